#!/usr/bin/python3
"""'reelsift info' on answers that never end, sent as fast as it reads them:
the parse stops reading at the reader's cap, the program says why, and its
memory stays small. Long pages that do end still parse.

    REELSIFT_PROGRAM=.../reelsift REELSIFT_TEST_SITE=DIR endless_page_test.py [-v]
"""

import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

from endlessserver import EndlessServer
from host_test import EXIT_FAILED, EXIT_SUCCESS, RUN_TIMEOUT, HostTestCase, engine_at_least

CAP_MESSAGE = "the page is larger than 64 MiB; it is not read"
# How much more a parse of an endless answer may take at its peak than one of
# a small page: the cap's bytes a few times over (pieces, joined, decoded).
PEAK_ALLOWANCE_KIB = 512 * 1024
# Beyond this much more the run is ended: without a cap it grows by GiB a second.
KILL_ALLOWANCE_KIB = 2 * 1024 * 1024
POLL = 0.02  # seconds between looks at a running program's memory


def resident_kib(pid):
    """The process's resident set in KiB, 0 once it is gone."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class EndlessAnswers(HostTestCase):
    """One program run per answer, its peak resident set taken from the kernel."""

    def run_measured(self, kill_above_kib, *args):
        """(result, peak resident set in KiB) of the program run with ARGS; it is
        killed once its resident set passes kill_above_kib or RUN_TIMEOUT ends."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            child = subprocess.Popen(self.command(*args), cwd=self.work, env=self.environment,
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            deadline = time.monotonic() + RUN_TIMEOUT
            while True:
                # Reaped here, not by Popen, for the child's own resource usage.
                pid, status, usage = os.wait4(child.pid, os.WNOHANG)
                if pid:
                    break
                if resident_kib(child.pid) > kill_above_kib or time.monotonic() > deadline:
                    os.kill(child.pid, signal.SIGKILL)
                time.sleep(POLL)
            child.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(child.args, child.returncode, out.read().decode("utf-8"),
                                                 err.read().decode("utf-8", errors="replace"))
        return result, usage.ru_maxrss

    def small_page_peak(self):
        """The peak resident set in KiB of a parse of a small page of the site."""
        result, peak = self.run_measured(KILL_ALLOWANCE_KIB * 4, "info", self.url("html5"))
        self.assertExit(result, EXIT_SUCCESS)
        return peak

    def test_the_reading_stops_at_the_cap(self):
        small_peak = self.small_page_peak()
        cases = {
            "page": "/endless.html",
            "gzip page": "/endless-gzip.html",
            "manifest": "/endless.m3u8",
            "page with the manifest as its video": "/endless-hls.html",
        }
        # Engines before 2023.10.07 undo one content coding only: to them the
        # page is no page, nothing to cap.
        if engine_at_least((2023, 10, 7)):
            cases["page compressed twice"] = "/bomb.html"
        with EndlessServer() as server:
            for name, path in cases.items():
                with self.subTest(answer=name):
                    result, peak = self.run_measured(small_peak + KILL_ALLOWANCE_KIB, "info", server.url(path))
                    self.assertLess(peak, small_peak + PEAK_ALLOWANCE_KIB,
                                    "peak %d KiB, a small page's %d KiB\n%s" % (peak, small_peak, result.stderr))
                    self.assertExit(result, EXIT_FAILED)
                    self.assertOneFailureLine(result, "no video found at %s: %s" % (server.url(path), CAP_MESSAGE))
                    self.assertEqual(result.stdout, "")

    def test_an_endless_poster_is_given_up(self):
        # The thumbnail fetch has a cap of its own, on what the poster
        # inflates to as well.
        small_peak = self.small_page_peak()
        with EndlessServer() as server:
            result, peak = self.run_measured(small_peak + KILL_ALLOWANCE_KIB, "info", server.url("/endless-poster.html"),
                                             "--json")
        self.assertLess(peak, small_peak + PEAK_ALLOWANCE_KIB, "peak %d KiB, a small page's %d KiB" % (peak, small_peak))
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual([video["ThumbnailPath"] for video in json.loads(result.stdout)], [""], result.stdout)

    def test_long_pages_within_the_cap_parse(self):
        with EndlessServer() as server:
            for path in ("/long.html", "/long-gzip.html"):
                with self.subTest(page=path):
                    result = self.run_program("info", server.url(path), "--json")
                    self.assertExit(result, EXIT_SUCCESS)
                    self.assertIn(server.url("/clip.mp4"), result.stdout)


if __name__ == "__main__":
    unittest.main()
