#!/usr/bin/python3
"""Runs the reelsift program as a user does, from a folder of its own, against
the test site that the "site" fixture started.

    REELSIFT_PROGRAM=.../reelsift REELSIFT_TEST_SITE=DIR host_test.py [-v]
"""

import contextlib
import hashlib
import json
import os
import re
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from pageserver import HOSTILE_TITLE, PageServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "site"))
from enginecommand import engine_command  # noqa: E402

PROGRAM = os.environ.get("REELSIFT_PROGRAM", "")
SITE_DIR = os.environ.get("REELSIFT_TEST_SITE", "")
ENGINE_DIR = os.environ.get("REELSIFT_ENGINE_DIR", "")  # the engine packed into the library


def engine_at_least(version):
    """Whether the packed engine is `version` (year, month, day) or newer."""
    try:
        with open(os.path.join(ENGINE_DIR, "version.py"), encoding="utf-8") as f:
            found = re.search(r"^__version__ = '(\d+)\.(\d+)\.(\d+)", f.read(), re.M)
    except OSError:
        return True
    return not found or tuple(int(n) for n in found.groups()) >= tuple(version)
FFPROBE = "/usr/bin/ffprobe"

RUN_TIMEOUT = 180              # seconds for one run of the program
GROW_TIMEOUT = 60              # seconds for an interrupted download to get going
PARTIAL_BYTES = 1024 * 1024    # how much of it must be on disk before the interrupt

EXIT_SUCCESS, EXIT_STOPPED, EXIT_FAILED, EXIT_USAGE = 0, 1, 2, 64

MEDIA_INFO_KEYS = ["Duration", "Url", "Title", "ThumbnailPath", "Formats", "RequestedFormats", "Subtitles",
                   "EngineVersion"]
MEDIA_FORMAT_KEYS = ["Url", "Format", "Label", "FileSize", "Ext", "Kind", "Height", "Width", "HttpHeadersMap"]
FORMAT_PAIR_KEYS = ["Video", "Audio"]
AUDIO_AND_VIDEO, VIDEO_ONLY, AUDIO_ONLY = 0, 1, 2


def load_site():
    with open(os.path.join(SITE_DIR, "site.json"), encoding="utf-8") as f:
        return json.load(f)


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def user_environment(environment):
    """The caller's environment less what a user's shell does not set: proxy
    settings, and the interpreter's variables (PYTHONUNBUFFERED once hid a
    lost error line)."""
    return {k: v for k, v in environment.items()
            if not k.lower().endswith("_proxy") and not k.startswith("PYTHON")}


def ordered_json(text):
    """Parses JSON keeping every object's keys in document order."""
    return json.loads(text, object_pairs_hook=lambda pairs: pairs)


def as_dict(pairs):
    """An ordered_json object as a dict, all the way down."""
    if isinstance(pairs, list) and all(isinstance(p, tuple) and len(p) == 2 for p in pairs) and pairs:
        return {k: as_dict(v) for k, v in pairs}
    if isinstance(pairs, list):
        return [as_dict(v) for v in pairs]
    return pairs


def program_lines(stderr):
    """The lines the program itself wrote to stderr, not the engine's."""
    return [line for line in stderr.splitlines() if line.startswith("reelsift: ")]


class HostTestCase(unittest.TestCase):
    """Each test runs the program from a fresh folder, with its own state and cache folders."""

    @classmethod
    def setUpClass(cls):
        cls.site = load_site()
        cls.base = cls.site["base"]

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="reelsift-host.")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.state = os.path.join(self.work, "state")
        self.cache = os.path.join(self.work, "cache")
        self.environment = user_environment(os.environ)
        self.environment.update({"XDG_STATE_HOME": self.state, "XDG_CACHE_HOME": self.cache, "LC_ALL": "C.UTF-8"})

    def url(self, key):
        return self.base + self.site[key]

    def command(self, *args):
        return [PROGRAM] + list(args)

    def run_program(self, *args):
        result = subprocess.run(self.command(*args), cwd=self.work, env=self.environment,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)
        result.stdout = result.stdout.decode("utf-8")
        result.stderr = result.stderr.decode("utf-8", errors="replace")
        return result

    @contextlib.contextmanager
    def started(self, *args):
        """The program running with ARGS from the work folder, its output piped;
        killed should the block leave it running."""
        child = subprocess.Popen(self.command(*args), cwd=self.work, env=self.environment,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            yield child
        finally:
            if child.poll() is None:
                child.kill()
                child.communicate()

    def wait_while_running(self, child, condition, timeout, ended_early, too_late):
        """Waits until condition() holds; fails when child ends first or after timeout seconds."""
        deadline = time.monotonic() + timeout
        while not condition():
            self.assertIsNone(child.poll(), ended_early)
            self.assertLess(time.monotonic(), deadline, too_late)
            time.sleep(0.1)

    @staticmethod
    def interrupt(child):
        """Ctrl-C for a running child: its stdout, its stderr as text and the seconds it took to end."""
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        stdout, stderr = child.communicate(timeout=RUN_TIMEOUT)
        return stdout, stderr.decode("utf-8", errors="replace"), time.monotonic() - sent

    def assertExit(self, result, code):
        self.assertEqual(result.returncode, code,
                         "exit %d, expected %d\nstdout:\n%s\nstderr:\n%s"
                         % (result.returncode, code, result.stdout, result.stderr))

    def assertOneFailureLine(self, result, *needles):
        lines = program_lines(result.stderr)
        self.assertEqual(len(lines), 1, result.stderr)
        for needle in needles:
            self.assertIn(needle, lines[0])
        return lines[0]

    def info_json(self, key, *args):
        result = self.run_program("info", self.url(key), "--json", *args)
        self.assertExit(result, EXIT_SUCCESS)
        return ordered_json(result.stdout)

    def thumbnails_folder(self):
        return os.path.join(self.cache, "reelsift", "thumbnails") + "/"


class InfoText(HostTestCase):
    """What 'info' prints for each page of the site."""

    def videos(self, stdout):
        """[(title, [row columns...])] from the listing."""
        videos = []
        for line in stdout.splitlines():
            title = re.match(r"^\[(\d+)\] (.*)$", line)
            if title:
                self.assertEqual(int(title.group(1)), len(videos), stdout)
                videos.append((title.group(2), []))
                continue
            row = re.match(r"^  ([ *])  (\d+)  (.*)$", line)
            if row and videos:
                columns = re.split(r"\s{2,}", row.group(3))
                videos[-1][1].append([row.group(1) == "*", int(row.group(2))] + columns)
        return videos

    def test_titles_and_renditions(self):
        site = self.site
        # page: [(title, [(label or None, ext, kind, "height x width" or "-", chosen)])]
        mp4 = [(None, "mp4", "audio+video", "-", False)]
        cases = {
            "html5": [(site["html5_title"] + " (1)", mp4)],
            "two_videos": [("PT(0)%s (1)" % site["two_videos_title"], mp4),
                           ("PT(1)%s (2)" % site["two_videos_title"], mp4)],
            "nonascii": [(site["nonascii_title"], mp4)],
            "clip_mp4": [("clip", mp4)],
            "hls": [("master", [("160 x 120", "mp4", "audio+video", "120 x 160", False),
                                ("320 x 240", "mp4", "audio+video", "240 x 320", False)])],
            "dash": [("manifest", [(None, "m4a", "audio only", "-", True),
                                   ("160 x 120", "mp4", "video only", "120 x 160", False),
                                   ("320 x 240", "mp4", "video only", "240 x 320", True)])],
        }
        for key, expected in cases.items():
            with self.subTest(page=key):
                result = self.run_program("info", self.url(key))
                self.assertExit(result, EXIT_SUCCESS)
                videos = self.videos(result.stdout)
                self.assertEqual([title for title, _ in videos], [title for title, _ in expected], result.stdout)
                for (_, rows), (_, wanted) in zip(videos, expected):
                    self.assertEqual(len(rows), len(wanted), result.stdout)
                    got = sorted((r[3], r[4], r[6], r[0]) for r in rows)
                    self.assertEqual(got, sorted((w[1], w[2], w[3], w[4]) for w in wanted), result.stdout)
                    labels = {r[2] for r in rows}
                    for label in (w[0] for w in wanted if w[0]):
                        self.assertIn(label, labels, result.stdout)

    def test_chosen_pair_names_its_rows(self):
        result = self.run_program("info", self.url("dash"))
        self.assertExit(result, EXIT_SUCCESS)
        rows = self.videos(result.stdout)[0][1]
        video = [r[1] for r in rows if r[2] == "320 x 240"]
        audio = [r[1] for r in rows if r[4] == "audio only"]
        self.assertIn("* chosen pair: video #%d + audio #%d" % (video[0], audio[0]), result.stdout)

    def test_thumbnail_is_stored_and_named(self):
        result = self.run_program("info", self.url("html5"))
        self.assertExit(result, EXIT_SUCCESS)
        path = self.thumbnails_folder() + (self.site["html5_title"] + " (1)").replace(" ", "") + ".jpg"
        self.assertIn("Thumbnail: " + path, result.stdout)
        with open(path, "rb") as f:
            self.assertEqual(f.read(2), b"\xff\xd8")


class InfoJson(HostTestCase):
    """'info --json' against what the engine itself reports for the same page:
    the engine packed into the library, run as its own command line."""

    def engine_document(self, url):
        result = subprocess.run(engine_command(ENGINE_DIR) + ["--ignore-config", "--no-cache-dir", "--proxy", "", "-J", url],
                                env=self.environment, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    @staticmethod
    def kind(f):
        if (f.get("acodec") or "").lower() == "none":
            return VIDEO_ONLY
        if (f.get("vcodec") or "").lower() == "none":
            return AUDIO_ONLY
        return AUDIO_AND_VIDEO

    def assertFormat(self, got, f):
        self.assertEqual([k for k, _ in got], MEDIA_FORMAT_KEYS)
        got = as_dict(got)
        width, height = f.get("width") or 0, f.get("height") or 0
        self.assertEqual(got["Url"], f.get("url", ""))
        self.assertEqual(got["Format"], f.get("format", ""))
        self.assertEqual(got["Label"], "%d x %d" % (width, height) if width and height else f.get("format", ""))
        self.assertEqual(got["FileSize"], f.get("filesize") or 0)
        self.assertEqual(got["Ext"], f.get("ext", ""))
        self.assertEqual(got["Kind"], self.kind(f))
        self.assertEqual((got["Height"], got["Width"]), (height, width))
        headers = got["HttpHeadersMap"] or {}
        self.assertEqual(list(headers), sorted(f.get("http_headers", {})))
        for name, value in headers.items():
            if name != "User-Agent":  # the engine picks one per process
                self.assertEqual(value, f["http_headers"][name])

    def assertVideo(self, got, video, title, page):
        self.assertEqual([k for k, _ in got], MEDIA_INFO_KEYS)
        record = dict(got)
        self.assertEqual(record["Duration"], int(video.get("duration") or 0))
        self.assertEqual(record["Url"], page)
        self.assertEqual(record["Title"], title)
        if video.get("thumbnail"):
            self.assertEqual(record["ThumbnailPath"], self.thumbnails_folder() + title.replace(" ", "") + ".jpg")
            self.assertTrue(os.path.isfile(record["ThumbnailPath"]))
        else:
            self.assertEqual(record["ThumbnailPath"], "")

        requested = video.get("requested_formats")
        formats = video.get("formats") or ([] if requested else [video])
        self.assertEqual(len(record["Formats"]), len(formats))
        for got_format, f in zip(record["Formats"], formats):
            self.assertFormat(got_format, f)

        self.assertEqual(len(record["RequestedFormats"]), 1 if requested is not None else 0)
        for pair in record["RequestedFormats"]:
            self.assertEqual([k for k, _ in pair], FORMAT_PAIR_KEYS)
            pair = dict(pair)
            for name, kind in (("Video", VIDEO_ONLY), ("Audio", AUDIO_ONLY)):
                members = [f for f in requested if self.kind(f) == kind]
                if members:
                    self.assertFormat(pair[name], members[-1])
                else:
                    self.assertIsNone(pair[name])

    def test_records_match_the_engine(self):
        for key in ("html5", "two_videos", "nonascii", "clip_mp4", "hls", "dash"):
            with self.subTest(page=key):
                page = self.url(key)
                got = self.info_json(key)
                document = self.engine_document(page)
                # The command line marks single videos with "_type" too.
                if document.get("_type") == "playlist":
                    videos = document["entries"]
                    titles = ["PT(%d)%s" % (n, v.get("title", "")) for n, v in enumerate(videos)]
                else:
                    videos = [document]
                    titles = [document.get("title", "")]
                self.assertEqual(len(got), len(videos))
                for record, video, title in zip(got, videos, titles):
                    self.assertVideo(record, video, title, page)

    def test_dash_pair_is_the_240_video_with_the_audio(self):
        record = as_dict(self.info_json("dash"))[0]
        pair = record["RequestedFormats"][0]
        self.assertEqual(pair["Video"]["Url"], self.base + "/dash/video-240.mp4")
        self.assertEqual(pair["Audio"]["Url"], self.base + "/dash/audio.m4a")
        self.assertEqual((pair["Video"]["Kind"], pair["Audio"]["Kind"]), (VIDEO_ONLY, AUDIO_ONLY))


class Failures(HostTestCase):
    """Exit codes and the one line that says what went wrong."""

    def test_pages_without_video_fail(self):
        log_folder = os.path.join(self.state, "reelsift", "log") + "/"
        for key, url in (("cannot", self.url("cannot")),
                         ("missing_page", self.url("missing_page")),
                         ("missing stream", self.base + "/media/missing.mp4")):
            for args in (["info", url], ["get", url, "--out", "out"]):
                with self.subTest(page=key, command=args[0]):
                    result = self.run_program(*args)
                    self.assertExit(result, EXIT_FAILED)
                    line = self.assertOneFailureLine(result, "no video found at " + url)
                    log = re.search(r"\(library log: (.*)\)$", line).group(1)
                    self.assertRegex(log, "^" + re.escape(log_folder) + r"/\d{4}_\d\d_\d\d_Reelsiftlib\.log$")
                    self.assertTrue(os.path.isfile(log), log)
                    self.assertEqual(result.stdout, "")
                    self.assertFalse(os.path.exists(os.path.join(self.work, "out")))

    def test_failed_downloads(self):
        with open(os.path.join(self.work, "blocker"), "w") as f:
            f.write("a file where the folder should be\n")
        url = self.url("clip_mp4")
        cases = [
            (["--out", "blocker"], ["cannot create the folder " + os.path.join(self.work, "blocker")]),
        ]
        for args, needles in cases:
            with self.subTest(args=args[0]):
                result = self.run_program("get", url, *args)
                self.assertExit(result, EXIT_FAILED)
                self.assertOneFailureLine(result, *needles)
                self.assertEqual(result.stdout, "")

    def test_usage_errors(self):
        url = self.url("html5")
        cases = [
            ([], "no command"),
            (["fetch", url], "unknown command"),
            (["info"], "needs the address"),
            (["info", url, url], "unexpected argument"),
            (["info", url, "--bogus"], "unknown option"),
            (["info", url, "--format", "1"], "--format applies to 'get' only"),
            (["info", url, "--no-merge"], "--no-merge applies to 'get' only"),
            (["get", url, "--json"], "--json applies to 'info' only"),
            (["get", url, "--format", "x"], "--format needs a rendition number"),
            (["get", url, "--entry", "-1"], "--entry needs a video number"),
            (["get", url, "--name", "a/b"], "--name needs a file name"),
            (["get", url, "--name", ""], "--name needs a name"),
            (["get", url, "--name", " "], "--name needs a name"),
            (["get", url, "--proxy"], "missing value"),
            (["get", url, "--entry", "5"], "there is no video 5"),
            (["get", url, "--format", "9"], "there is no rendition 9"),
        ]
        for args, needle in cases:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertExit(result, EXIT_USAGE)
                self.assertOneFailureLine(result, needle)
                self.assertEqual(result.stdout, "")

    def test_help(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag=flag):
                result = self.run_program(flag)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertTrue(result.stdout.startswith("Usage: reelsift info URL"), result.stdout)
                for word in ("get URL", "--format N", "--entry K", "--out DIR", "--name NAME", "--no-merge",
                             "--proxy P", "--thumbnails DIR", "--json", "--log-dir DIR", "64 usage error"):
                    self.assertIn(word, result.stdout)


class Folders(HostTestCase):
    """Where the thumbnails and the log go, whatever the current folder."""

    def test_thumbnails_and_log_folders(self):
        cases = [
            ([], os.path.join(self.cache, "reelsift", "thumbnails"), os.path.join(self.state, "reelsift", "log")),
            (["--thumbnails", "pictures", "--log-dir", "logs"],
             os.path.join(self.work, "pictures"), os.path.join(self.work, "logs")),
            (["--thumbnails", os.path.join(self.work, "abs", "pics"),
              "--log-dir", os.path.join(self.work, "abs", "log")],
             os.path.join(self.work, "abs", "pics"), os.path.join(self.work, "abs", "log")),
        ]
        thumbnail = (self.site["html5_title"] + " (1)").replace(" ", "") + ".jpg"
        for args, pictures, logs in cases:
            with self.subTest(args=args):
                result = self.run_program("info", self.url("html5"), *args)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertIn("Thumbnail: %s/%s" % (pictures, thumbnail), result.stdout)
                self.assertTrue(os.path.isfile(os.path.join(pictures, thumbnail)))
                self.assertTrue(any(re.match(r"^\d{4}_\d\d_\d\d_Reelsiftlib\.log$", n) for n in os.listdir(logs)),
                                os.listdir(logs))

    def test_proxy_carries_the_requests(self):
        page = self.url("html5")
        result = self.run_program("info", page, "--proxy", self.site["proxy"])
        self.assertExit(result, EXIT_SUCCESS)
        with open(self.site["proxy_log"], encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertIn(page, log)
        self.assertIn(self.url("poster"), log)


class Get(HostTestCase):
    """Downloads, merges, interrupts and resumes."""

    def www(self, *parts):
        return os.path.join(self.site["www"], *parts)

    def get(self, key_or_url, *args):
        url = self.url(key_or_url) if key_or_url in self.site else key_or_url
        result = self.run_program("get", url, *args)
        self.assertExit(result, EXIT_SUCCESS)
        return result.stdout.splitlines()

    def streams(self, path):
        result = subprocess.run([FFPROBE, "-v", "error", "-show_entries", "stream=codec_type,width,height",
                                 "-of", "json", path], capture_output=True, text=True, timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)["streams"]

    def test_single_streams_are_byte_identical(self):
        site = self.site
        dash_numbers = {f["Url"].rsplit("/", 1)[1]: n
                        for n, f in enumerate(as_dict(self.info_json("dash"))[0]["Formats"])}
        cases = [
            # page, arguments, file expected in out/, file of the site it copies
            ("clip_mp4", [], "clip.mp4", self.www("media", "clip.mp4")),
            ("html5", [], site["html5_title"] + " (1).mp4", self.www("media", "clip.mp4")),
            ("nonascii", [], site["nonascii_title"] + ".mp4", self.www("media", "clip.mp4")),
            ("two_videos", ["--entry", "1"], "%s (2).mp4" % site["two_videos_title"],
             self.www("media", "second.mp4")),
            ("dash", ["--format", str(dash_numbers["video-120.mp4"]), "--name", "small"], "small.mp4",
             self.www("dash", "video-120.mp4")),
            ("dash", ["--format", str(dash_numbers["audio.m4a"]), "--name", "sound"], "sound.m4a",
             self.www("dash", "audio.m4a")),
        ]
        for key, args, name, source in cases:
            with self.subTest(page=key, args=args):
                out = os.path.join(self.work, "out-%s" % key)
                lines = self.get(key, "--out", os.path.basename(out), *args)
                target = os.path.join(out, name)
                self.assertEqual(lines, [target])
                self.assertEqual(sha256_of(target), sha256_of(source))
        self.assertEqual(sha256_of(self.www("media", "clip.mp4")), site["clip_mp4_sha256"])

    def test_dash_pair_merged_or_kept(self):
        out = os.path.join(self.work, "out")
        cases = [
            ([], ["manifest.mp4"]),
            (["--name", "kept", "--no-merge"], ["kept0.mp4", "kept1.m4a"]),
        ]
        for args, names in cases:
            with self.subTest(args=args):
                before = set(os.listdir(out)) if os.path.isdir(out) else set()
                lines = self.get("dash", "--out", out, *args)
                self.assertEqual(lines, [os.path.join(out, n) for n in names])
                self.assertEqual(set(os.listdir(out)) - before, set(names))
        self.assertEqual(sorted(s["codec_type"] for s in self.streams(os.path.join(out, "manifest.mp4"))),
                         ["audio", "video"])
        video = [s for s in self.streams(os.path.join(out, "manifest.mp4")) if s["codec_type"] == "video"][0]
        self.assertEqual((video["width"], video["height"]), (320, 240))
        self.assertEqual(sha256_of(os.path.join(out, "kept0.mp4")), sha256_of(self.www("dash", "video-240.mp4")))
        self.assertEqual(sha256_of(os.path.join(out, "kept1.m4a")), sha256_of(self.www("dash", "audio.m4a")))

    def test_names_too_long_for_a_file_are_cut_at_a_character(self):
        clip = self.www("media", "clip.mp4")
        cases = [
            # name given, name of the files, arguments, files made, the files they copy
            ("x" * 300, "x" * 200, [], ["%s.mp4"], [clip]),
            ("\u00e9" * 150, "\u00e9" * 100, [], ["%s.mp4"], [clip]),
            ("a" + "\u00e9" * 150, "a" + "\u00e9" * 99, [], ["%s.mp4"], [clip]),
            ("\U0001f3ac" * 80, "\U0001f3ac" * 50, [], ["%s.mp4"], [clip]),
            ("y" * 300, "y" * 200, ["--no-merge"], ["%s0.mp4", "%s1.m4a"],
             [self.www("dash", "video-240.mp4"), self.www("dash", "audio.m4a")]),
        ]
        for given, name, args, patterns, sources in cases:
            with self.subTest(name=given[:3], args=args):
                out = tempfile.mkdtemp(prefix="out-", dir=self.work)
                page = "dash" if args else "clip_mp4"
                lines = self.get(page, "--out", out, "--name", given, *args)
                files = [os.path.join(out, pattern % name) for pattern in patterns]
                self.assertEqual(lines, files)
                self.assertEqual(sorted(os.listdir(out)), sorted(os.path.basename(f) for f in files))
                for file, source in zip(files, sources):
                    self.assertLessEqual(len(os.path.basename(file).encode()) + len(".reelsift-part"), 255)
                    self.assertEqual(sha256_of(file), sha256_of(source))
        # A second download of the name takes the numbered one.
        out = tempfile.mkdtemp(prefix="out-", dir=self.work)
        self.get("clip_mp4", "--out", out, "--name", "z" * 300)
        self.assertEqual(self.get("second_mp4", "--out", out, "--name", "z" * 300),
                         [os.path.join(out, "z" * 200 + " (1).mp4")])

    def test_hls_rendition_is_downloaded(self):
        lines = self.get("hls", "--out", "out")
        target = os.path.join(self.work, "out", "master.mp4")
        self.assertEqual(lines, [target])
        streams = self.streams(target)
        self.assertEqual(sorted(s["codec_type"] for s in streams), ["audio", "video"])
        self.assertEqual([(s["width"], s["height"]) for s in streams if s["codec_type"] == "video"], [(320, 240)])

    def test_progress_lines_without_a_terminal(self):
        result = self.run_program("get", self.url("large"), "--out", "out")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertNotIn("\r", result.stderr)
        self.assertNotIn("\x1b", result.stderr)
        progress = [re.match(r"^\s*(\d+)%  (\S+ \S+)  \S+ \S+/s  ", line) for line in result.stderr.splitlines()]
        progress = [(int(m.group(1)), m.group(2)) for m in progress if m]
        self.assertTrue(progress, result.stderr)
        steps = [percent // 10 for percent, _ in progress]
        self.assertEqual(steps, sorted(set(steps)), result.stderr)
        self.assertEqual(progress[-1], (100, "32.0 MiB"), result.stderr)

    def test_interrupted_download_resumes(self):
        out = os.path.join(self.work, "out")
        # The engine picks the extension: the 2025 engine calls one outside its
        # list of safe extensions "unknown_video" where the 2023 engine keeps "bin".
        ext = as_dict(self.info_json("large"))[0]["Formats"][0]["Ext"]
        self.assertIn(ext, ("bin", "unknown_video"))
        partial = os.path.join(out, "big." + ext)
        with self.started("get", self.url("large_slow"), "--out", "out", "--name", "big") as child:
            self.wait_while_running(child, lambda: os.path.exists(partial) and os.path.getsize(partial) > PARTIAL_BYTES,
                                    GROW_TIMEOUT, "the download ended before it could be interrupted",
                                    "the partial file did not grow past 1 MiB")
            stdout, stderr, _ = self.interrupt(child)
        self.assertEqual(child.returncode, EXIT_STOPPED, stderr)
        self.assertEqual(stdout, b"")
        self.assertEqual(len(program_lines(stderr)), 1, stderr)
        self.assertIn(partial, program_lines(stderr)[0])
        kept = os.path.getsize(partial)
        self.assertGreater(kept, PARTIAL_BYTES)
        self.assertLess(kept, int(self.site["large_size"]))

        self.assertEqual(self.get("large", "--out", "out", "--name", "big"), [partial])
        self.assertEqual(sha256_of(partial), self.site["large_sha256"])
        with open(self.site["access_log"], encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertRegex(log, r'"GET %s HTTP/1\.1" 206 \d+ "range=bytes=%d-"' % (re.escape(self.site["large"]), kept))

    # A download never writes over, appends to or follows what it did not start.

    def get_into(self, out, url, *args):
        result = self.run_program("get", url, "--out", out, *args)
        self.assertExit(result, EXIT_SUCCESS)
        return result.stdout.splitlines()

    def snapshot(self, folder):
        """{path: link target or bytes' hash} of everything under folder."""
        entries = {}
        for root, dirs, files in os.walk(folder):
            for name in dirs + files:
                path = os.path.join(root, name)
                if os.path.islink(path):
                    entries[path] = "link to " + os.readlink(path)
                elif os.path.isfile(path):
                    entries[path] = sha256_of(path)
        return entries

    def test_a_taken_name_gives_a_numbered_one(self):
        clip = os.path.join(self.site["www"], "media", "clip.mp4")
        second = os.path.join(self.site["www"], "media", "second.mp4")
        notes = b"the user's own notes\n" * 10000

        def write(path, data):
            with open(path, "wb") as f:
                f.write(data)

        def finished_other_media(out, elsewhere):
            self.get_into(out, self.base + "/media/second.mp4", "--name", "Same")

        def link_to(target):
            def prepare(out, elsewhere):
                write(os.path.join(elsewhere, "victim.mp4"), notes)
                os.symlink(os.path.join(elsewhere, target), os.path.join(out, "Same.mp4"))
            return prepare

        cases = [
            # what lies at the name, page, arguments, the file written, what it copies
            ("finished download of other media", finished_other_media, self.url("clip_mp4"), ["--name", "Same"],
             "Same (1).mp4", clip),
            ("user's larger file", lambda out, _: write(os.path.join(out, "Same.mp4"), notes),
             self.url("clip_mp4"), ["--name", "Same"], "Same (1).mp4", clip),
            ("user's smaller file", lambda out, _: write(os.path.join(out, "Same.mp4"), b"short"),
             self.url("clip_mp4"), ["--name", "Same"], "Same (1).mp4", clip),
            ("link to a file elsewhere", link_to("victim.mp4"), self.url("clip_mp4"), ["--name", "Same"],
             "Same (1).mp4", clip),
            ("dangling link out of the folder", link_to("planted.mp4"), self.base + "/media/second.mp4",
             ["--name", "Same"], "Same (1).mp4", second),
            ("user's file at the merged name", lambda out, _: write(os.path.join(out, "manifest.mp4"), notes),
             self.url("dash"), [], "manifest (1).mp4", None),
        ]
        for label, prepare, url, args, name, source in cases:
            with self.subTest(case=label):
                top = tempfile.mkdtemp(prefix="case.", dir=self.work)
                out, elsewhere = os.path.join(top, "out"), os.path.join(top, "elsewhere")
                os.makedirs(out)
                os.makedirs(elsewhere)
                prepare(out, elsewhere)
                before = self.snapshot(top)
                self.assertEqual(self.get_into(out, url, *args), [os.path.join(out, name)])
                after = self.snapshot(top)
                written = os.path.join(out, name)
                self.assertEqual({p: h for p, h in after.items() if p != written}, before)
                if source:
                    self.assertEqual(after[written], sha256_of(source))
                else:
                    kinds = sorted(s["codec_type"] for s in self.streams(written))
                    self.assertEqual(kinds, ["audio", "video"])

    def grown_file(self, folder, child):
        """The file in folder that grows past PARTIAL_BYTES while child runs."""
        grown = []

        def found():
            names = os.listdir(folder) if os.path.isdir(folder) else []
            grown[:] = [os.path.join(folder, n) for n in names if os.path.getsize(os.path.join(folder, n)) > PARTIAL_BYTES]
            return bool(grown)

        self.wait_while_running(child, found, GROW_TIMEOUT, "the download ended early", "no file grew past 1 MiB")
        return grown[0]

    def test_a_second_download_of_one_file_is_refused(self):
        out = os.path.join(self.work, "out")
        with self.started("get", self.url("large_slow"), "--out", "out", "--name", "big") as first:
            partial = self.grown_file(out, first)
            second = self.run_program("get", self.url("large_slow"), "--out", "out", "--name", "big")
            self.assertExit(second, EXIT_FAILED)
            self.assertOneFailureLine(second, "another download is writing", partial)
            self.assertIsNone(first.poll(), "the first download goes on")
            _, stderr, _ = self.interrupt(first)
        self.assertEqual(first.returncode, EXIT_STOPPED, stderr)
        result = self.run_program("get", self.url("large"), "--out", "out", "--name", "big")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual(result.stdout.splitlines(), [partial])
        self.assertEqual(sha256_of(partial), self.site["large_sha256"])
        self.assertEqual(os.listdir(out), [os.path.basename(partial)])

    def test_a_stopped_hls_download_ends_at_once_and_says_what_is_kept(self):
        out = os.path.join(self.work, "out")
        with self.started("get", self.url("hls_slow"), "--out", "out", "--name", "stream") as child:
            self.wait_while_running(child, lambda: os.path.exists(os.path.join(out, "stream.mp4")), GROW_TIMEOUT,
                                    "the download ended before it could be stopped", "the download did not begin")
            time.sleep(2)
            self.assertIsNone(child.poll(), "the trickling stream lasts half a minute")
            _, stderr, waited = self.interrupt(child)
        self.assertEqual(child.returncode, EXIT_STOPPED, stderr)
        self.assertLess(waited, 10, "the stop ends ffmpeg, not the stream's end")
        self.assertEqual(program_lines(stderr),
                         ["reelsift: stopped; nothing was kept, the same command starts the download again"])
        self.assertEqual(os.listdir(out), [])


# What the engine says for itself and the user must not read.
ENGINE_NOISE = ("ERROR:", "Traceback", "python __init__ end", "yt-dlp -U", "report this issue", "--default-search",
                "SystemExit", "caused by")
RAW_CONTROLS = ("\x1b", "\x07", "\x9b", "\u202e")


class Messages(HostTestCase):
    """What the user reads: one clear line with the reason, no secrets, no raw control characters."""

    def log_folder(self):
        return os.path.join(self.state, "reelsift", "log")

    def log_text(self, folder=None):
        folder = folder or self.log_folder()
        names = [n for n in os.listdir(folder) if re.match(r"^\d{4}_\d\d_\d\d_Reelsiftlib\.log$", n)]
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(folder, names[0]), encoding="utf-8", errors="replace") as f:
            return f.read()

    def assertNoEngineNoise(self, text):
        for word in ENGINE_NOISE:
            self.assertNotIn(word, text)

    def test_failures_say_why_in_one_line(self):
        with PageServer(self.base) as pages:
            cases = [
                (["info"], self.url("missing_page"), "no video found at %s: the server answered HTTP 404 Not Found"),
                (["info"], "http://127.0.0.1:%s/page.html" % self.site["unused_port"],
                 "no video found at %s: the connection was refused"),
                (["info"], pages.url("/loop"), "no video found at %s: the address redirects in a loop"),
                (["info"], "notaurl", "no video found at %s: this is not a web address"),
                (["info"], "http://no-such-host.invalid/page.html", "no video found at %s: the host name was not found"),
                (["info"], self.site["silent"], "no video found at %s: the server did not answer in time"),
                (["get", "--out", "out"], pages.url("/dead-video.html"),
                 "the download of %s failed: the server answered HTTP 404 Not Found"),
            ]
            for command, url, needle in cases:
                with self.subTest(command=command[0], url=url):
                    result = self.run_program(command[0], url, *command[1:])
                    self.assertExit(result, EXIT_FAILED)
                    line = self.assertOneFailureLine(result, needle % url, "(library log: ")
                    self.assertNoEngineNoise(result.stderr)
                    if command[0] == "info":
                        self.assertEqual(result.stderr.splitlines(), [line])
        log = self.log_text()
        for full_text in ("ERROR:", "HTTP Error 404", "HTTP Error 302", "Connection refused", "timed out"):
            self.assertIn(full_text, log)

    def test_stop_shows_no_traceback(self):
        out = os.path.join(self.work, "out")

        def begun():
            # Whatever extension the engine gives the stream.
            return os.path.isdir(out) and any(os.path.getsize(os.path.join(out, n)) > 0 for n in os.listdir(out))

        with self.started("get", self.url("large_slow"), "--out", "out", "--name", "big") as child:
            self.wait_while_running(child, begun, RUN_TIMEOUT, "the download ended before it could be interrupted",
                                    "the download did not begin")
            _, stderr, _ = self.interrupt(child)
        self.assertEqual(child.returncode, EXIT_STOPPED, stderr)
        self.assertNoEngineNoise(stderr)
        self.assertIn("SystemExit", self.log_text())

    def test_secrets_stay_out_of_messages_and_the_log(self):
        with_user = self.base.replace("://", "://viewer:Password1@")
        missing = with_user + self.site["missing_page"] + "?v=1&token=Token2&sig=Sig3"
        result = self.run_program("info", missing)
        self.assertExit(result, EXIT_FAILED)
        self.assertOneFailureLine(result, "no video found at %s%s?v=1&token=***&sig=***: "
                                  % (self.base.replace("://", "://***@"), self.site["missing_page"]))
        page = self.url("html5") + "?token=Token4"
        downloaded = self.run_program("get", page, "--out", "out")
        self.assertExit(downloaded, EXIT_SUCCESS)
        existing = os.path.join(self.work, "existing")
        os.mkdir(existing, 0o755)
        os.chmod(existing, 0o755)
        listed = self.run_program("info", page, "--log-dir", existing)
        self.assertExit(listed, EXIT_SUCCESS)

        with open(self.site["access_log"], encoding="utf-8", errors="replace") as f:
            access = f.read()
        self.assertIn("token=Token2&sig=Sig3", access, "the engine got the real address")
        self.assertIn("token=Token4", access)
        shown = result.stderr + downloaded.stderr + listed.stderr + self.log_text() + self.log_text(existing)
        for secret in ("Password1", "Token2", "Sig3", "Token4"):
            self.assertNotIn(secret, shown)
        self.assertIn("url:%s?token=*** " % self.url("html5"), self.log_text())

        folder = self.log_folder()
        log = os.path.join(folder, os.listdir(folder)[0])
        modes = [(log, 0o600), (folder, 0o700), (os.path.dirname(folder), 0o700), (existing, 0o755)]
        modes += [(os.path.join(existing, n), 0o600) for n in os.listdir(existing)]
        for path, mode in modes:
            self.assertEqual(oct(stat.S_IMODE(os.stat(path).st_mode)), oct(mode), path)

    def test_control_characters_are_escaped(self):
        escaped = "Evil\\x1b]0;pwned\\x07\\x1b[2J \\x9b31mclip\\u202egnp.exe"
        with PageServer(self.base) as pages:
            url = pages.url("/hostile.html")
            text = self.run_program("info", url)
            listing = self.run_program("info", url, "--json")
            downloaded = self.run_program("get", url, "--out", "out")
        for result in (text, listing, downloaded):
            self.assertExit(result, EXIT_SUCCESS)
            for control in RAW_CONTROLS:
                self.assertNotIn(control, result.stdout + result.stderr)
        self.assertIn("[0] " + escaped, text.stdout)
        thumbnail = [line for line in text.stdout.splitlines() if "Thumbnail:" in line]
        self.assertTrue(thumbnail and "\\x1b" in thumbnail[0], text.stdout)
        self.assertIn('Downloading "%s' % escaped, downloaded.stderr)
        self.assertTrue(as_dict(ordered_json(listing.stdout))[0]["Title"].startswith(HOSTILE_TITLE), listing.stdout)

    def test_arguments_are_cleaned_or_refused(self):
        page = self.url("html5")
        title_line = "[0] %s (1)" % self.site["html5_title"]
        accepted = [
            (["info", "  %s \t" % page], None),
            (["info", page + "?via=proxy-url", "--proxy", self.site["proxy_url"]], page + "?via=proxy-url"),
            (["info", page + "?via=proxy-url-slash", "--proxy", self.site["proxy_url"] + "/"],
             page + "?via=proxy-url-slash"),
        ]
        for args, proxied in accepted:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertIn(title_line, result.stdout)
                if proxied:
                    with open(self.site["proxy_log"], encoding="utf-8", errors="replace") as f:
                        self.assertIn(proxied, f.read())
        port = self.site["proxy"].rsplit(":", 1)[1]
        refused = [
            (["info", "  "], "needs the address"),
            (["info", page, "--proxy", "http://user:Pw5@127.0.0.1:" + port], "user name or password"),
            (["info", page, "--proxy", "user:Pw5@127.0.0.1:" + port], "user name or password"),
            (["info", page, "--proxy", "socks5://127.0.0.1:" + port], "HTTP proxy only"),
            (["info", page, "--proxy", "127.0.0.1"], "--proxy needs host:port"),
            (["info", page, "--proxy", "http://127.0.0.1:%s/path" % port], "--proxy needs host:port"),
            (["get", page, "--name", ".."], "--name needs a file name"),
            (["get", page, "--name", "."], "--name needs a file name"),
        ]
        for args, needle in refused:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertExit(result, EXIT_USAGE)
                self.assertOneFailureLine(result, needle)
                self.assertNotIn("Pw5", result.stderr)
                self.assertEqual(result.stdout, "")


class StalledPages(HostTestCase):
    """A page that never finishes: the time limit and Ctrl-C end the reading."""

    TRICKLE_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "site", "trickleserver.py")
    STOP_BOUND = 10          # seconds from the stop to the program's end: "at once", generously
    SETTLE = 2               # seconds for the program to be well into its read

    def trickling_page(self):
        """A page of a server started for this test that sends a byte a second."""
        # Unbuffered, so that select() sees every line that was not read yet.
        server = subprocess.Popen([sys.executable, self.TRICKLE_SERVER, "1", "300"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, bufsize=0)
        self.addCleanup(self.stop_server, server)
        first = self.server_line(server, RUN_TIMEOUT)
        self.assertTrue(first.startswith("port "), first)
        return "http://127.0.0.1:%d/slow.html" % int(first.split()[1]), server

    @staticmethod
    def stop_server(server):
        server.stdin.close()
        try:
            server.wait(timeout=20)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        server.stdout.close()

    @staticmethod
    def server_line(server, timeout):
        """The server's next line, or "" when it says nothing within timeout seconds."""
        ready, _, _ = select.select([server.stdout], [], [], timeout)
        return server.stdout.readline().decode("ascii").strip() if ready else ""

    def stalled_pages(self):
        """(name, address, trickling server or None) of the pages that never finish."""
        page, server = self.trickling_page()
        return [("trickling", page, server), ("silent", self.site["silent"], None)]

    def log_text(self):
        folder = os.path.join(self.state, "reelsift", "log")
        return "".join(open(os.path.join(folder, name), encoding="utf-8", errors="replace").read()
                       for name in os.listdir(folder))

    def test_time_limit_ends_the_reading(self):
        for name, page, _ in self.stalled_pages():
            for command in (["info", page], ["get", page, "--out", "out"]):
                with self.subTest(page=name, command=command[0]):
                    started = time.monotonic()
                    result = self.run_program(*command, "--timeout", "2")
                    took = time.monotonic() - started
                    self.assertExit(result, EXIT_FAILED)
                    self.assertOneFailureLine(result, "reading %s took longer than 2 s" % page, "library log: ")
                    self.assertLess(took, 2 + self.STOP_BOUND, result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assertFalse(os.path.exists(os.path.join(self.work, "out")))
        self.assertIn("[SniffingURL] stopped", self.log_text())

    def test_first_interrupt_ends_the_reading(self):
        for name, page, server in self.stalled_pages():
            for command, message in ((["info", page], "stopped"),
                                     (["get", page, "--out", "out"], "stopped before the download began")):
                with self.subTest(page=name, command=command[0]):
                    with self.started(*command) as child:
                        if server:
                            self.assertEqual(self.server_line(server, RUN_TIMEOUT), "open",
                                             "the program did not ask for the page")
                        time.sleep(self.SETTLE)
                        self.assertIsNone(child.poll(), "the program ended before it was interrupted")
                        stdout, stderr, took = self.interrupt(child)
                    self.assertEqual(child.returncode, EXIT_STOPPED, stderr)
                    self.assertEqual(program_lines(stderr), ["reelsift: " + message], stderr)
                    self.assertLess(took, self.STOP_BOUND, stderr)
                    self.assertEqual(stdout, b"")
                    if server:
                        self.assertEqual(self.server_line(server, self.STOP_BOUND), "closed",
                                         "the page's connection stayed open")
        self.assertIn("[SniffingURL] stopped", self.log_text())

    def test_time_limit_option(self):
        result = self.run_program("--help")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertIn("--timeout S", result.stdout)
        url = self.url("html5")
        for value in ("-1", "x", "1.5", ""):
            with self.subTest(value=value):
                result = self.run_program("info", url, "--timeout", value)
                self.assertExit(result, EXIT_USAGE)
                self.assertOneFailureLine(result, "--timeout needs a number of seconds")
        # No limit, and a limit that a quick page never reaches.
        for value in ("0", "60"):
            with self.subTest(value=value):
                result = self.run_program("info", url, "--timeout", value)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertIn(self.site["html5_title"], result.stdout)


class JsRuntime(HostTestCase):
    """--js-runtime: refused with the reason before anything runs, or handed
    to the engine, which runs the program named to learn its version (an
    engine older than its JavaScript runtimes runs none)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        library = os.path.join(os.path.dirname(PROGRAM), "libReelsiftlib.so")
        code = ("import sys; sys.path.insert(0, sys.argv[1]); import ReelsiftDll\n"
                "try:\n"
                "    from ReelsiftDll.globals import supported_js_runtimes\n"
                "except ImportError:\n"
                "    supported_js_runtimes = None\n"
                "print(bool(supported_js_runtimes and supported_js_runtimes.value))")
        result = subprocess.run(["/usr/bin/python3", "-I", "-c", code, library], capture_output=True, text=True,
                                timeout=RUN_TIMEOUT, check=True)
        cls.engine_runs_runtimes = result.stdout.strip() == "True"

    def found(self, text):
        """The report line of a parse, with what the engine found."""
        if not self.engine_runs_runtimes:
            text = "none; this engine runs no JavaScript runtime"
        return "\nengine: JS runtime for this job: %s\n" % text

    def write_stand_in(self, name, version):
        """An executable stand-in for a runtime in work/bin: each run appends
        "NAME ARGUMENTS" to work/bin/calls and prints `version`."""
        folder = os.path.join(self.work, "bin")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write('#!/bin/sh\nprintf \'%%s %%s\\n\' "${0##*/}" "$*" >> "${0%%/*}/calls"\necho \'%s\'\n' % version)
        os.chmod(path, stat.S_IRWXU)
        return path

    def calls(self):
        try:
            with open(os.path.join(self.work, "bin", "calls"), encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def log_text(self):
        folder = os.path.join(self.state, "reelsift", "log")
        texts = []
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                texts.append(f.read())
        return "".join(texts)

    def test_an_unusable_runtime_is_a_usage_error(self):
        plain = os.path.join(self.work, "node")
        with open(plain, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\n")
        os.makedirs(os.path.join(self.work, "folder", "deno"))
        url = self.url("html5")
        cases = [
            ("missing/node", "--js-runtime is not an executable file: " + os.path.join(self.work, "missing", "node")),
            ("node", "--js-runtime is not an executable file: " + plain),
            ("folder/deno", "--js-runtime is not an executable file: " + os.path.join(self.work, "folder", "deno")),
            ("rhino:node", "--js-runtime names 'rhino', not one of deno, node, bun or quickjs"),
            ("/usr/bin/env", "--js-runtime cannot be told from the program's name 'env'; name it as RUNTIME:PATH"),
            ("node:", "--js-runtime needs a program"),
            ("", "--js-runtime needs a program"),
        ]
        for value, needle in cases:
            for command in (["info", url], ["get", url, "--out", "out"]):
                with self.subTest(value=value, command=command[0]):
                    result = self.run_program(*command, "--js-runtime", value)
                    self.assertExit(result, EXIT_USAGE)
                    self.assertOneFailureLine(result, needle, "(see reelsift --help)")
                    self.assertEqual(result.stdout, "")
                    self.assertFalse(os.path.exists(os.path.join(self.work, "out")))
        self.assertFalse(os.path.exists(self.state), "no job ran, so no log was opened")
        result = self.run_program("engine", "--js-runtime", "/usr/bin/env")
        self.assertExit(result, EXIT_USAGE)
        self.assertOneFailureLine(result, "--js-runtime does not apply to 'engine'")

    def test_the_runtime_reaches_the_engine(self):
        node = self.write_stand_in("node", "v22.11.0")
        result = self.run_program("info", self.url("html5"), "--js-runtime", "bin/node")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertIn(self.site["html5_title"], result.stdout)
        self.assertEqual(self.calls(), ["node --version"] if self.engine_runs_runtimes else [])
        log = self.log_text()
        self.assertIn('engine options:{"js_runtimes":{"node":{"path":"%s"}}}' % node, log)
        self.assertIn(self.found("node 22.11.0 at %s" % node), log)
        self.assertNotIn("JS runtime for this job", result.stdout + result.stderr)

    def test_get_names_the_runtime_to_both_jobs(self):
        qjs = self.write_stand_in("qjs", "QuickJS version 2024-01-13")
        result = self.run_program("get", self.url("clip_mp4"), "--out", "out", "--name", "clip",
                                  "--js-runtime", "quickjs:" + qjs)
        self.assertExit(result, EXIT_SUCCESS)
        with open(os.path.join(self.site["www"], self.site["clip_mp4"].lstrip("/")), "rb") as f:
            served = f.read()
        with open(os.path.join(self.work, "out", "clip.mp4"), "rb") as f:
            self.assertEqual(f.read(), served)
        self.assertEqual(self.calls(), ["qjs --help"] if self.engine_runs_runtimes else [])
        log = self.log_text()
        self.assertEqual(log.count('engine options:{"js_runtimes":{"quickjs":{"path":"%s"}}}' % qjs), 2, log)
        self.assertIn(self.found("quickjs 2024-01-13 at %s" % qjs), log)

    def test_help_names_the_option(self):
        result = self.run_program("--help")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertIn("[--js-runtime PATH]", result.stdout)
        self.assertIn("  --js-runtime PATH ", result.stdout)
        self.assertIn("RUNTIME:PATH", result.stdout)


if __name__ == "__main__":
    if not os.access(PROGRAM, os.X_OK) or not os.path.isfile(os.path.join(SITE_DIR, "site.json")):
        print("REELSIFT_PROGRAM must name the program and REELSIFT_TEST_SITE a running test site", file=sys.stderr)
        sys.exit(2)
    unittest.main()
