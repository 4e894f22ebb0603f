#!/usr/bin/python3
"""Stopped, killed and broken downloads continued by the same command, against
a media server of the test's own (mediaserver.py): a pair stopped during its
audio stream, media that change under a download, damaged or linked records,
connections broken or reset inside the read loop, a rate limit.

    REELSIFT_PROGRAM=.../reelsift REELSIFT_TEST_SITE=DIR resume_test.py [-v]
"""

import hashlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from host_test import (EXIT_FAILED, EXIT_STOPPED, EXIT_SUCCESS, FFPROBE, GROW_TIMEOUT, RUN_TIMEOUT,
                       HostTestCase, sha256_of)
from mediaserver import MediaServer

RECORD_SUFFIX = ".reelsift-part"
DOWNLOAD_BLOCK = 512 * 1024   # the script's read size: a partial file grows by this much


def sha256_bytes(data):
    return hashlib.sha256(data).hexdigest()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


class ResumeTestCase(HostTestCase):
    def server(self, **options):
        server = MediaServer(**options).__enter__()
        self.addCleanup(server.__exit__, None, None, None)
        return server

    def out(self, *names):
        return os.path.join(self.work, "out", *names)

    def stop_when(self, child, condition, how):
        """Ends child with the signal `how` once condition() holds."""
        self.wait_while_running(child, condition, GROW_TIMEOUT, "the download ended before it could be stopped",
                                "the download did not get far enough to be stopped")
        child.send_signal(how)
        _, stderr = child.communicate(timeout=RUN_TIMEOUT)
        return stderr.decode("utf-8", errors="replace")


class PairResume(ResumeTestCase):
    """A video+audio pair stopped while its audio stream comes."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        dash = os.path.join(cls.site["www"], "dash")
        cls.video = read_bytes(os.path.join(dash, "video-240.mp4"))
        cls.manifest = read_bytes(os.path.join(dash, "manifest.mpd"))
        # An audio stream of a few read blocks, so that it can be stopped
        # with part of it on disk.
        folder = tempfile.mkdtemp(prefix="reelsift-audio.")
        try:
            audio = os.path.join(folder, "audio.m4a")
            subprocess.run(["/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=90",
                            "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart", audio],
                           check=True, timeout=RUN_TIMEOUT)
            cls.audio = read_bytes(audio)
        finally:
            shutil.rmtree(folder, True)
        assert len(cls.audio) > 3 * DOWNLOAD_BLOCK, len(cls.audio)

    def pair_server(self):
        server = self.server()
        server.put("/dash/manifest.mpd", self.manifest)
        server.put("/dash/video-240.mp4", self.video)
        server.put("/dash/audio.m4a", self.audio)
        return server

    def test_a_pair_stopped_in_its_audio_stream_resumes(self):
        cases = [
            # how it is stopped, what that exits with, merged
            ("Ctrl-C", signal.SIGINT, EXIT_STOPPED, False),
            ("SIGKILL", signal.SIGKILL, -signal.SIGKILL, False),
            ("SIGKILL, then merged", signal.SIGKILL, -signal.SIGKILL, True),
        ]
        for number, (label, how, stopped_exit, merged) in enumerate(cases):
            with self.subTest(case=label):
                name = "pair%d" % number
                server = self.pair_server()
                server.pace("/dash/audio.m4a", 32 * 1024, 0.1)
                args = ["get", server.url("/dash/manifest.mpd"), "--out", "out", "--name", name]
                args += [] if merged else ["--no-merge"]
                video, audio = self.out(name + "0.mp4"), self.out(name + "1.m4a")
                with self.started(*args) as child:
                    stderr = self.stop_when(child, lambda: os.path.exists(audio) and os.path.getsize(audio) > 0, how)
                self.assertEqual(child.returncode, stopped_exit, stderr)
                self.assertEqual(read_bytes(video), self.video, "the video stream is complete")
                self.assertLess(os.path.getsize(audio), len(self.audio), "the audio stream is partial")

                server.pace("/dash/audio.m4a", 0, 0)
                result = self.run_program(*args)
                self.assertExit(result, EXIT_SUCCESS)
                if merged:
                    target = self.out(name + ".mp4")
                    self.assertEqual(result.stdout.splitlines(), [target])
                    probe = subprocess.run([FFPROBE, "-v", "error", "-show_entries", "stream=codec_type", "-of",
                                            "json", target], capture_output=True, text=True, timeout=RUN_TIMEOUT)
                    self.assertEqual(sorted(s["codec_type"] for s in json.loads(probe.stdout)["streams"]),
                                     ["audio", "video"], probe.stderr)
                else:
                    self.assertEqual(result.stdout.splitlines(), [video, audio])
                    self.assertEqual(read_bytes(video), self.video)
                    self.assertEqual(sha256_of(audio), sha256_bytes(self.audio))
                self.assertEqual([n for n in os.listdir(self.out()) if n.startswith(name) and
                                  n.endswith(RECORD_SUFFIX)], [])
                # The complete video stream was not asked for again.
                self.assertEqual(len(server.requests_for("/dash/video-240.mp4")), 1, server.requests)


class CompleteFile(ResumeTestCase):
    """A whole file beside a record that does not know its size."""

    def test_a_416_for_a_file_of_the_whole_size_means_complete(self):
        server = self.server()
        media = os.urandom(2 * DOWNLOAD_BLOCK)
        server.put("/media/whole.mp4", media)
        url = server.url("/media/whole.mp4")
        os.makedirs(self.out())
        target = self.out("whole.mp4")
        write_bytes(target, media)
        write_bytes(target + RECORD_SUFFIX, json.dumps({"url": url}).encode())
        result = self.run_program("get", url, "--out", "out", "--name", "whole")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual(result.stdout.splitlines(), [target])
        self.assertEqual(read_bytes(target), media)
        self.assertEqual(os.listdir(self.out()), ["whole.mp4"])
        self.assertEqual(server.requests[-1][1:], ("bytes=%d-" % len(media), None, 416), server.requests)


class ChangedMedia(ResumeTestCase):
    """The same address and size with new bytes: never old bytes spliced with new ones."""

    SIZE = 6 * DOWNLOAD_BLOCK
    PATH = "/media/changing.mp4"

    def versions(self):
        old, new = os.urandom(self.SIZE), os.urandom(self.SIZE)
        self.assertNotEqual(old[:DOWNLOAD_BLOCK], new[:DOWNLOAD_BLOCK])
        return old, new

    def test_media_changed_between_runs_are_fetched_again(self):
        cases = [
            # server's validators, whether it honours If-Range
            ("ETag and Last-Modified, If-Range honoured", True, True, True),
            ("ETag and Last-Modified, If-Range ignored", True, True, False),
            ("Last-Modified only, If-Range honoured", False, True, True),
            ("Last-Modified only, If-Range ignored", False, True, False),
        ]
        for number, (label, etag, last_modified, honoured) in enumerate(cases):
            with self.subTest(case=label):
                server = self.server(honour_if_range=honoured)
                old, new = self.versions()
                server.put(self.PATH, old, etag, last_modified)
                server.pace(self.PATH, 64 * 1024, 0.1)
                name = "changing%d" % number
                target = self.out(name + ".mp4")
                args = ["get", server.url(self.PATH), "--out", "out", "--name", name]
                with self.started(*args) as child:
                    stderr = self.stop_when(child, lambda: os.path.exists(target) and os.path.getsize(target) > 0,
                                            signal.SIGINT)
                self.assertEqual(child.returncode, EXIT_STOPPED, stderr)
                kept = os.path.getsize(target)
                self.assertGreater(kept, 0)
                self.assertLess(kept, self.SIZE)

                server.put(self.PATH, new, etag, last_modified)
                server.pace(self.PATH, 0, 0)
                result = self.run_program(*args)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(result.stdout.splitlines(), [target])
                self.assertEqual(sha256_of(target), sha256_bytes(new), "old media spliced with new")
                resumed = [r for r in server.requests_for(self.PATH) if r[1] == "bytes=%d-" % kept]
                self.assertTrue(resumed, server.requests)
                self.assertTrue(all(r[2] for r in resumed), "a continuation without If-Range: %s" % resumed)

    def test_a_retry_continues_only_the_same_media(self):
        broken_at = 2 * DOWNLOAD_BLOCK + 1000
        cases = [
            # media changed at the break, If-Range honoured, status of the continuation
            ("unchanged", False, True, 206),
            ("changed, If-Range honoured", True, True, 200),
            ("changed, If-Range ignored", True, False, 206),
        ]
        for number, (label, changed, honoured, continued) in enumerate(cases):
            with self.subTest(case=label):
                server = self.server(honour_if_range=honoured)
                old, new = self.versions()
                server.put(self.PATH, old)
                # The engine reads the address once before the download: the
                # download's own answer is the second.
                server.break_once(self.PATH, broken_at, new if changed else None, answer=2)
                name = "retried%d" % number
                target = self.out(name + ".mp4")
                result = self.run_program("get", server.url(self.PATH), "--out", "out", "--name", name)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(sha256_of(target), sha256_bytes(new if changed else old),
                                 "old media spliced with new" if changed else "the file differs")
                continuation = [r for r in server.requests_for(self.PATH) if r[1] == "bytes=%d-" % broken_at]
                self.assertEqual([(bool(r[2]), r[3]) for r in continuation], [(True, continued)], server.requests)


class Records(ResumeTestCase):
    """What lies at a record's place: a damaged record of ours, links."""

    SIZE = 3 * DOWNLOAD_BLOCK
    PATH = "/media/clip.mp4"

    def test_a_damaged_record_beside_a_partial_file_is_recovered(self):
        server = self.server()
        media = os.urandom(self.SIZE)
        server.put(self.PATH, media)
        url = server.url(self.PATH)
        record_of = json.dumps({"url": url}).encode()
        cases = [
            # record's bytes, partial file's bytes
            ("empty record", b"", os.urandom(1000)),
            ("record cut short", record_of[:len(record_of) // 2], os.urandom(1000)),
            ("record with the tail of a longer one", record_of + b', "size": 1234567}', media[:DOWNLOAD_BLOCK]),
        ]
        for number, (label, record, partial) in enumerate(cases):
            with self.subTest(case=label):
                name = "damaged%d" % number
                os.makedirs(self.out(), exist_ok=True)
                target = self.out(name + ".mp4")
                write_bytes(target, partial)
                write_bytes(target + RECORD_SUFFIX, record)
                result = self.run_program("get", url, "--out", "out", "--name", name)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(result.stdout.splitlines(), [target])
                self.assertEqual(sha256_of(target), sha256_bytes(media))
                self.assertEqual(sorted(n for n in os.listdir(self.out()) if n.startswith(name)), [name + ".mp4"])

    def test_what_is_not_ours_to_write_is_left_alone_and_the_console_says_why(self):
        server = self.server()
        media = os.urandom(self.SIZE)
        server.put(self.PATH, media)
        url = server.url(self.PATH)
        record = json.dumps({"url": url, "size": self.SIZE}).encode()
        other_media = json.dumps({"url": server.url("/media/other.mp4"), "size": self.SIZE + 1}).encode()
        cases = [
            # what is a hard link to the file elsewhere, the record's bytes, the reason
            ("record with a second name", RECORD_SUFFIX, record, "linked.mp4%s has other links" % RECORD_SUFFIX),
            ("partial file with a second name", "", record, "linked.mp4 has other links"),
            ("partial file of other media", None, other_media, "linked.mp4 was started for other media"),
        ]
        for label, linked, record_bytes, reason in cases:
            with self.subTest(case=label):
                top = tempfile.mkdtemp(prefix="case.", dir=self.work)
                out, elsewhere = os.path.join(top, "out"), os.path.join(top, "elsewhere")
                os.makedirs(out)
                os.makedirs(elsewhere)
                target = os.path.join(out, "linked.mp4")
                write_bytes(target, media[:DOWNLOAD_BLOCK])
                write_bytes(target + RECORD_SUFFIX, record_bytes)
                if linked is not None:
                    os.link(target + linked, os.path.join(elsewhere, "victim"))
                before = {p: read_bytes(p) for p in [target, target + RECORD_SUFFIX]}
                result = self.run_program("get", url, "--out", out, "--name", "linked")
                self.assertExit(result, EXIT_FAILED)
                self.assertOneFailureLine(result, os.path.join(out, reason))
                self.assertEqual({p: read_bytes(p) for p in before}, before)
                self.assertEqual(sorted(os.listdir(out)), sorted(["linked.mp4", "linked.mp4" + RECORD_SUFFIX]))


class ReadLoop(ResumeTestCase):
    """The download's reads of whole blocks into one buffer: a connection
    that ends or fails anywhere in or between blocks, and a stop between
    reads, continue byte-exact; a rate limit still spaces the blocks."""

    SIZE = 5 * DOWNLOAD_BLOCK
    PATH = "/media/blocks.mp4"

    def test_a_connection_broken_anywhere_continues_byte_exact(self):
        cases = [
            # where the first answer's body stops, whether the connection is reset
            ("closed after the first byte", 1, False),
            ("closed at the end of a block", 2 * DOWNLOAD_BLOCK, False),
            ("closed inside a block", 2 * DOWNLOAD_BLOCK + 1000, False),
            ("closed a byte before the end", self.SIZE - 1, False),
            ("reset inside a block", 2 * DOWNLOAD_BLOCK + 1000, True),
            ("reset at the end of a block", 3 * DOWNLOAD_BLOCK, True),
        ]
        for number, (label, broken_at, reset) in enumerate(cases):
            with self.subTest(case=label):
                server = self.server()
                media = os.urandom(self.SIZE)
                server.put(self.PATH, media)
                # The engine reads the address once before the download: the
                # download's own answer is the second.
                server.break_once(self.PATH, broken_at, answer=2, reset=reset)
                name = "broken%d" % number
                target = self.out(name + ".mp4")
                result = self.run_program("get", server.url(self.PATH), "--out", "out", "--name", name)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(result.stdout.splitlines(), [target])
                self.assertEqual(sha256_of(target), sha256_bytes(media), "the file differs")
                self.assertEqual(sorted(n for n in os.listdir(self.out()) if n.startswith(name)), [name + ".mp4"])
                # The parse's answer, the broken one and one retry. A reset
                # drops the bytes still on their way, so the retry starts at
                # most where the body stopped (from the first byte when none
                # had been read).
                requests = server.requests_for(self.PATH)
                self.assertEqual(len(requests), 3, requests)
                retry_from = int(re.match(r"bytes=(\d+)-$", requests[2][1]).group(1)) if requests[2][1] else 0
                if reset:
                    self.assertLessEqual(retry_from, broken_at, requests)
                else:
                    self.assertEqual(retry_from, broken_at, requests)

    def test_a_stop_between_reads_continues_byte_exact(self):
        server = self.server()
        media = os.urandom(self.SIZE)
        server.put(self.PATH, media)
        server.pace(self.PATH, 64 * 1024, 0.05)
        target = self.out("stopped.mp4")
        args = ["get", server.url(self.PATH), "--out", "out", "--name", "stopped"]
        with self.started(*args) as child:
            stderr = self.stop_when(child, lambda: os.path.exists(target) and os.path.getsize(target) > DOWNLOAD_BLOCK,
                                    signal.SIGINT)
        self.assertEqual(child.returncode, EXIT_STOPPED, stderr)
        kept = os.path.getsize(target)
        self.assertLess(kept, self.SIZE)
        self.assertEqual(kept % DOWNLOAD_BLOCK, 0, "a stop comes between whole blocks")
        self.assertEqual(read_bytes(target), media[:kept])
        server.pace(self.PATH, 0, 0)
        result = self.run_program(*args)
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual(sha256_of(target), sha256_bytes(media))
        self.assertTrue([r for r in server.requests_for(self.PATH) if r[1] == "bytes=%d-" % kept], server.requests)

    def test_a_rate_limit_spaces_the_blocks(self):
        # The engine lets the first block through at once and then holds the
        # bytes to the rate: the whole run cannot take less than the rest of
        # the file at that rate (unlimited, the run takes a fraction of it).
        size, rate = 16 * DOWNLOAD_BLOCK, 2 * 1024 * 1024
        server = self.server()
        media = os.urandom(size)
        server.put(self.PATH, media)
        target = self.out("limited.mp4")
        started = time.monotonic()
        result = self.run_program("get", server.url(self.PATH), "--out", "out", "--name", "limited",
                                  "--limit-rate", "2M")
        took = time.monotonic() - started
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual(sha256_of(target), sha256_bytes(media))
        self.assertGreaterEqual(took, (size - DOWNLOAD_BLOCK) / rate)


class KilledSingleFile(ResumeTestCase):
    """A single file killed at random points, each run continuing the last."""

    SIZE = 12 * DOWNLOAD_BLOCK
    PATH = "/media/killed.mp4"
    KILLS = 8

    def test_random_kills_resume_byte_identical(self):
        seed = int.from_bytes(os.urandom(4), "big")
        chance = random.Random(seed)
        server = self.server()
        media = os.urandom(self.SIZE)
        server.put(self.PATH, media)
        server.pace(self.PATH, 64 * 1024, 0.05)
        target = self.out("killed.mp4")
        args = ["get", server.url(self.PATH), "--out", "out", "--name", "killed"]

        def finished():
            return os.path.exists(target) and not os.path.exists(target + RECORD_SUFFIX)

        for kill in range(self.KILLS):
            if finished():
                break
            with self.started(*args) as child:
                time.sleep(chance.uniform(0.3, 3.0))
                child.kill()
                child.communicate(timeout=RUN_TIMEOUT)
            if os.path.exists(target):
                size = os.path.getsize(target)
                self.assertEqual(read_bytes(target), media[:size], "seed %d, after kill %d" % (seed, kill))
        server.pace(self.PATH, 0, 0)
        if not finished():
            result = self.run_program(*args)
            self.assertExit(result, EXIT_SUCCESS)
            self.assertEqual(result.stdout.splitlines(), [target])
        self.assertEqual(sha256_of(target), sha256_bytes(media), "seed %d" % seed)
        self.assertEqual(os.listdir(self.out()), ["killed.mp4"])


if __name__ == "__main__":
    unittest.main()
