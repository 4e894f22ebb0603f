#!/usr/bin/python3
"""Starting the desktop program while it runs: the second start hands its
page address to the window that is open and ends; a lock left by a killed
program is taken over; junk on the program's socket changes nothing.

    REELSIFT_GUI=.../reelsift-gui REELSIFT_TEST_SITE=DIR second_start_test.py [-v]
"""

import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = os.environ.get("REELSIFT_GUI", "")
SITE_DIR = os.environ.get("REELSIFT_TEST_SITE", "")
START_TIMEOUT = 60
RUN_TIMEOUT = 30
SANITIZER_OPTIONS = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}


def wait_for(test, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.1)
    raise AssertionError("timed out after %d s waiting for %s" % (timeout, what))


class SecondStart(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(SITE_DIR, "site.json"), encoding="utf-8") as f:
            self.site = json.load(f)
        self.home = tempfile.TemporaryDirectory(prefix="reelsift-second-start-")
        self.addCleanup(self.home.cleanup)
        home = self.home.name
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        self.socket_path = os.path.join(runtime, "reelsift", "reelsift-gui.socket")
        self.env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "QT_QPA_PLATFORM": "offscreen",
                    "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                    "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache")}
        # A sanitizer build's options (and its list of known leaks) reach the program.
        self.env.update({name: value for name, value in os.environ.items() if name in SANITIZER_OPTIONS})
        self.running = []

    def tearDown(self):
        for process in self.running:
            if process.poll() is None:
                process.kill()
            process.wait(RUN_TIMEOUT)

    def start_first(self):
        process = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.running.append(process)
        wait_for(lambda: os.path.exists(self.socket_path) or process.poll() is not None, START_TIMEOUT, "the socket")
        self.assertIsNone(process.poll(), "the first start ended")
        return process

    def start_again(self, *args):
        return subprocess.run([PROGRAM, *args], env=self.env, capture_output=True, text=True, timeout=RUN_TIMEOUT)

    def answers(self):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            try:
                s.connect(self.socket_path)
                return True
            except OSError:
                return False

    def page_requests(self, path):
        with open(self.site["access_log"], encoding="utf-8", errors="replace") as f:
            return sum(1 for line in f if ('"GET %s ' % path) in line)

    def test_second_start_hands_its_address_over(self):
        first = self.start_first()
        page = "/html5.html?second-start=%d" % os.getpid()
        second = self.start_again(self.site["base"] + page)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("running already", second.stderr)
        # The running window finds the page; the second start fetched nothing.
        wait_for(lambda: self.page_requests(page) == 1, START_TIMEOUT, "the window's find of " + page)
        self.assertIsNone(first.poll())
        # Without an address it only brings the window forward.
        again = self.start_again()
        self.assertEqual(again.returncode, 0, again.stderr)
        first.send_signal(signal.SIGTERM)
        self.assertEqual(first.wait(RUN_TIMEOUT), 0)

    def test_lock_of_a_killed_program_is_taken_over(self):
        first = self.start_first()
        first.kill()
        first.wait(RUN_TIMEOUT)
        # The killed program's socket is left, answering nobody.
        self.assertTrue(os.path.exists(self.socket_path))
        self.assertFalse(self.answers())
        # The next start is the first again: it listens anew and stays.
        third = self.start_first()
        wait_for(self.answers, START_TIMEOUT, "the socket to answer")
        self.assertIsNone(third.poll())
        fourth = self.start_again()
        self.assertEqual(fourth.returncode, 0, fourth.stderr)
        self.assertIsNone(third.poll())

    def test_junk_on_the_socket_changes_nothing(self):
        first = self.start_first()
        # A line longer than any address, then a line that is no address.
        for junk in (b"x" * (1 << 20), b"\x00\xff not an address\n"):
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(RUN_TIMEOUT)
                s.connect(self.socket_path)
                try:
                    s.sendall(junk)
                    s.recv(1)
                except (BrokenPipeError, ConnectionResetError):
                    pass
        self.assertIsNone(first.poll())
        second = self.start_again()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIsNone(first.poll())


if __name__ == "__main__":
    if not PROGRAM or not SITE_DIR:
        sys.exit("set REELSIFT_GUI and REELSIFT_TEST_SITE")
    unittest.main()
