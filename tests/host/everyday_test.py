#!/usr/bin/python3
"""'get' as it is used day to day, against the test site: every or chosen
videos of a playlist, cookies for a members' page, a batch of pages with
several at once, a rate limit, and file names made by a template.

    REELSIFT_PROGRAM=.../reelsift REELSIFT_TEST_SITE=DIR everyday_test.py [-v] [GROUP]
"""

import os
import re
import subprocess
import sys
import unittest

from host_test import (EXIT_FAILED, EXIT_STOPPED, EXIT_SUCCESS, EXIT_USAGE, GROW_TIMEOUT, HOSTILE_TITLE, PARTIAL_BYTES,
                       PROGRAM, RUN_TIMEOUT, SITE_DIR, HostTestCase, PageServer, engine_at_least, program_lines,
                       sha256_of)
from pageserver import SLASHED_TITLE  # noqa: E402

COOKIE_STORES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "site", "cookiestores.py")
MEMBER_COOKIE = ("reelsift_member", "yes")


class EverydayCase(HostTestCase):
    def www(self, *parts):
        return os.path.join(self.site["www"], *parts)

    def media(self, name):
        return self.www("media", name)

    def run_in(self, out, *args):
        """get ARGS into the folder `out` of the work folder."""
        return self.run_program("get", "--out", out, *args)

    def assertFilesCopy(self, result, expected):
        """stdout names exactly `expected`, [(file name in its folder, file of the site)] in order,
        each a byte for byte copy."""
        lines = result.stdout.splitlines()
        self.assertEqual([os.path.basename(line) for line in lines], [name for name, _ in expected], result.stderr)
        for line, (_, source) in zip(lines, expected):
            self.assertTrue(line.startswith(self.work + "/"), line)
            self.assertEqual(sha256_of(line), sha256_of(source), line)

    def assertFolderHolds(self, folder, names):
        self.assertEqual(sorted(os.listdir(os.path.join(self.work, folder))), sorted(names))

    def last_line(self, result):
        lines = program_lines(result.stderr)
        self.assertTrue(lines, result.stderr)
        return lines[-1]

    def entry_name(self, key, n):
        return "%s (%d).mp4" % (self.site[key + "_title"], n + 1)


class Playlists(EverydayCase):
    """--all and --entries: every or the chosen videos, one after the other."""

    def test_every_or_chosen_entries_are_byte_identical(self):
        videos = [self.media("clip.mp4"), self.media("second.mp4"), self.media("third.mp4")]
        cases = [
            # arguments, entries expected
            (["--all"], [0, 1, 2]),
            (["--entries", "0,2"], [0, 2]),
            (["--entries", "2,0,0"], [0, 2]),
            (["--entries", "1-9"], [1, 2]),
            (["--entries", "1"], [1]),
        ]
        for number, (args, entries) in enumerate(cases):
            with self.subTest(args=args):
                out = "out%d" % number
                result = self.run_in(out, self.url("three_videos"), *args)
                self.assertExit(result, EXIT_SUCCESS)
                expected = [(self.entry_name("three_videos", n), videos[n]) for n in entries]
                self.assertFilesCopy(result, expected)
                self.assertFolderHolds(out, [name for name, _ in expected])
                self.assertIn("%d of %d downloaded" % (len(entries), len(entries)), result.stderr.splitlines())
                self.assertEqual(program_lines(result.stderr), [])

    def test_a_dead_entry_does_not_stop_the_others(self):
        result = self.run_in("out", self.url("dead_entry"), "--all")
        self.assertExit(result, EXIT_FAILED)
        self.assertFilesCopy(result, [(self.entry_name("dead_entry", 0), self.media("clip.mp4")),
                                      (self.entry_name("dead_entry", 2), self.media("second.mp4"))])
        self.assertEqual(self.last_line(result),
                         "reelsift: 2 of 3 downloaded; entry 1 failed: the server answered HTTP 404 Not Found")
        # The entry's own line says which download failed and where the log is.
        failures = program_lines(result.stderr)[:-1]
        self.assertEqual(len(failures), 1, result.stderr)
        self.assertTrue(failures[0].startswith("reelsift: entry 1: the download of "), failures[0])
        self.assertIn("library log:", failures[0])
        self.assertFolderHolds("out", [self.entry_name("dead_entry", n) for n in (0, 2)])

    def test_entries_of_one_name_get_files_of_their_own(self):
        title = self.site["three_videos_title"]
        result = self.run_in("out", self.url("three_videos"), "--all", "-o", "{playlist}")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertFilesCopy(result, [(title + ".mp4", self.media("clip.mp4")),
                                      (title + " (1).mp4", self.media("second.mp4")),
                                      (title + " (2).mp4", self.media("third.mp4"))])

    def test_entries_the_page_does_not_have(self):
        for args in (["--entries", "3"], ["--entries", "0,5-7"]):
            with self.subTest(args=args):
                result = self.run_in("out", self.url("three_videos"), *args)
                self.assertExit(result, EXIT_USAGE)
                self.assertIn("there is no video", self.last_line(result))
                self.assertIn("(the page has 3)", self.last_line(result))
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(os.path.join(self.work, "out")))


class Cookies(EverydayCase):
    """The members' pages answer 403 unless the visitor's cookie says member."""

    def write_cookies_file(self, value):
        path = os.path.join(self.work, "cookies-%s.txt" % value)
        with open(path, "w", encoding="utf-8") as f:
            f.write("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\t%s\t%s\n"
                    % (MEMBER_COOKIE[0], value))
        return os.path.basename(path)

    def browser_profile(self, browser):
        profile = os.path.join(self.work, "profile-" + browser)
        subprocess.run([sys.executable, COOKIE_STORES, browser, profile, "127.0.0.1"] + list(MEMBER_COOKIE),
                       check=True, timeout=RUN_TIMEOUT)
        return "%s:./%s" % (browser, os.path.basename(profile))

    def test_cookies_open_the_members_page(self):
        cases = [
            ("file", ["--cookies", self.write_cookies_file("yes")]),
            ("firefox", ["--cookies-from-browser", self.browser_profile("firefox")]),
        ]
        # Chromium's store from version 24 on leads each value with a hash of
        # its host, which engines before 2024.10.22 do not take off.
        if engine_at_least((2024, 10, 22)):
            cases.append(("chromium", ["--cookies-from-browser", self.browser_profile("chromium")]))
        for number, (name, args) in enumerate(cases):
            with self.subTest(cookies=name):
                out = "out%d" % number
                result = self.run_in(out, self.url("members"), *args)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertFilesCopy(result, [(self.site["html5_title"] + " (1).mp4", self.media("clip.mp4"))])
                result = self.run_in(out, self.url("members_three_videos"), "--entries", "2", *args)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertFilesCopy(result, [(self.entry_name("three_videos", 2), self.media("third.mp4"))])

    def test_a_refused_page_says_a_login_may_be_needed(self):
        hint = "the page may need a login (--cookies or --cookies-from-browser)"
        refused = "the server answered HTTP 403 Forbidden"
        cases = [
            # command, arguments, whether the hint is given
            ("info", [], True),
            ("get", [], True),
            # Cookies were given: a login would not be the news.
            ("get", ["--cookies", self.write_cookies_file("no")], False),
        ]
        for command, args, hinted in cases:
            with self.subTest(command=command, args=args):
                result = self.run_program(command, self.url("members"), *args)
                self.assertExit(result, EXIT_FAILED)
                line = self.assertOneFailureLine(result, refused)
                self.assertEqual(hint in line, hinted, line)
                if hinted:
                    self.assertIn("%s; %s" % (refused, hint), line)
        # An open page whose video is for members: the download is refused.
        with PageServer(self.base) as pages:
            result = self.run_program("get", pages.url("/members-video.html"))
        self.assertExit(result, EXIT_FAILED)
        line = self.assertOneFailureLine(result, "the download of", "%s; %s" % (refused, hint))
        result = self.run_in("out", self.url("members_three_videos"), "--all")
        self.assertExit(result, EXIT_FAILED)
        self.assertTrue(self.last_line(result).endswith("failed: no video found: %s; %s" % (refused, hint)),
                        result.stderr)


class Batches(EverydayCase):
    """-a FILE and -j N: pages one a line, several at once, one summary."""

    def write_batch(self, lines):
        path = os.path.join(self.work, "batch.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return "batch.txt"

    def test_a_batch_goes_on_past_a_failed_page(self):
        missing = self.url("clip_mp4").replace("clip.mp4", "missing.mp4")
        batch = self.write_batch(["# the week's clips", "", "  %s  " % self.url("html5"), "#%s" % self.url("hls"),
                                  missing, self.url("two_videos")])
        summary = "reelsift: 2 of 3 downloaded; %s failed: no video found: the server answered HTTP 404 Not Found"
        for jobs in ("1", "3"):
            with self.subTest(jobs=jobs):
                out = "out" + jobs
                result = self.run_in(out, "-a", batch, "-j", jobs)
                self.assertExit(result, EXIT_FAILED)
                files = sorted(result.stdout.splitlines())
                expected = sorted([(self.site["html5_title"] + " (1).mp4", self.media("clip.mp4")),
                                   (self.entry_name("two_videos", 0), self.media("clip.mp4"))])
                self.assertEqual([os.path.basename(f) for f in files], [name for name, _ in expected])
                for f, (_, source) in zip(files, expected):
                    self.assertEqual(sha256_of(f), sha256_of(source))
                self.assertFolderHolds(out, [name for name, _ in expected])
                self.assertEqual(self.last_line(result), summary % missing)

    def test_pages_of_one_name_at_once_get_files_of_their_own(self):
        batch = self.write_batch([self.url("html5")] * 3)
        result = self.run_in("out", "--batch-file", batch, "--jobs", "3")
        self.assertExit(result, EXIT_SUCCESS)
        name = self.site["html5_title"] + " (1)"
        expected = sorted([name + ".mp4", name + " (1).mp4", name + " (2).mp4"])
        self.assertEqual(sorted(os.path.basename(f) for f in result.stdout.splitlines()), expected)
        for f in expected:
            self.assertEqual(sha256_of(os.path.join(self.work, "out", f)), sha256_of(self.media("clip.mp4")))
        self.assertIn("3 of 3 downloaded", result.stderr.splitlines())

    def test_addresses_from_standard_input_and_the_command_line(self):
        child = subprocess.run(self.command("get", self.url("clip_mp4"), "-a", "-", "--out", "out"), cwd=self.work,
                               env=self.environment, input=(self.url("nonascii") + "\n").encode(),
                               capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(child.returncode, EXIT_SUCCESS, child.stderr)
        self.assertEqual([os.path.basename(f) for f in child.stdout.decode().splitlines()],
                         ["clip.mp4", self.site["nonascii_title"] + ".mp4"])
        self.assertIn("2 of 2 downloaded", child.stderr.decode().splitlines())

    def test_a_stopped_batch_is_resumed_by_the_same_command(self):
        out = os.path.join(self.work, "out")
        html5 = os.path.join(out, self.site["html5_title"] + " (1).mp4")

        def partial():
            files = [os.path.join(out, f) for f in os.listdir(out)] if os.path.isdir(out) else []
            return [f for f in files if os.path.basename(f).startswith("big.") and not f.endswith(".reelsift-part")]

        batch = self.write_batch([self.url("large_slow"), self.url("html5")])
        with self.started("get", "-a", batch, "--out", "out") as child:
            self.wait_while_running(child, lambda: partial() and os.path.getsize(partial()[0]) > PARTIAL_BYTES,
                                    GROW_TIMEOUT, "the download ended before it could be interrupted",
                                    "the partial file did not grow past 1 MiB")
            stdout, stderr, _ = self.interrupt(child)
        self.assertEqual(child.returncode, EXIT_STOPPED, stderr)
        self.assertEqual(stdout, b"")
        self.assertEqual(program_lines(stderr)[-1],
                         "reelsift: 0 of 2 downloaded; stopped, the same command resumes the rest")
        self.assertFalse(os.path.exists(html5))
        kept = os.path.getsize(partial()[0])
        self.assertLess(kept, int(self.site["large_size"]))

        # The same list from the fast location of the big file.
        batch = self.write_batch([self.url("large"), self.url("html5")])
        result = self.run_in("out", "-a", batch)
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual(result.stdout.splitlines(), partial() + [html5])
        self.assertEqual(sha256_of(partial()[0]), self.site["large_sha256"])
        self.assertEqual(sha256_of(html5), sha256_of(self.media("clip.mp4")))
        self.assertIn("2 of 2 downloaded", result.stderr.splitlines())

    def test_unusable_batch_files(self):
        cases = [
            (["-a", "absent.txt"], "cannot read the batch file"),
            (["-a", self.write_batch(["# nothing", "", "   "])], "holds no address"),
            (["-a", "/dev/null"], "holds no address"),
        ]
        for args, needle in cases:
            with self.subTest(args=args):
                result = self.run_program("get", *args)
                self.assertExit(result, EXIT_USAGE)
                self.assertOneFailureLine(result, needle)

    def test_the_rate_limit_reaches_both_jobs(self):
        log_folder = os.path.join(self.work, "log")
        result = self.run_in("out", self.url("clip_mp4"), "--limit-rate", "500K", "--log-dir", log_folder)
        self.assertExit(result, EXIT_SUCCESS)
        self.assertFilesCopy(result, [("clip.mp4", self.media("clip.mp4"))])
        text = ""
        for name in os.listdir(log_folder):
            with open(os.path.join(log_folder, name), encoding="utf-8", errors="replace") as f:
                text += f.read()
        options = re.findall(r"engine options:(\{.*\})", text)
        self.assertEqual(len(options), 2, text)
        for found in options:
            self.assertIn('"ratelimit":%d' % (500 * 1024), found)


class Templates(EverydayCase):
    """-o TEMPLATE: the fields, cleaned as titles are, and never a path."""

    def test_fields_name_the_file(self):
        three = self.site["three_videos_title"]
        cases = [
            # page, arguments, file name, file of the site it copies
            ("clip_mp4", ["-o", "{title} [{id}]"], "clip [clip].mp4", self.media("clip.mp4")),
            ("clip_mp4", ["-o", "{date}-{title}.{ext}"], "20230102-clip.mp4", self.media("clip.mp4")),
            ("clip_mp4", ["-o", "{playlist} {entry}"], "NA 0.mp4", self.media("clip.mp4")),
            ("hls", ["-o", "{title} {height}p", "--format", "1"], "master 240p.mp4", None),
            ("three_videos", ["-o", "{playlist} {entry} {id}", "--entries", "1"],
             "%s 1 three-videos-2.mp4" % three, self.media("second.mp4")),
            ("html5", ["-o", "{ext}.{ext}"], "mp4.mp4", self.media("clip.mp4")),
        ]
        for number, (key, args, name, source) in enumerate(cases):
            with self.subTest(page=key, args=args):
                out = "out%d" % number
                result = self.run_in(out, self.url(key), *args)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(result.stdout.splitlines(), [os.path.join(self.work, out, name)])
                if source:
                    self.assertEqual(sha256_of(os.path.join(self.work, out, name)), sha256_of(source))

    def test_a_hostile_title_is_cleaned_in_a_template(self):
        with PageServer(self.base) as pages:
            plain = self.run_in("plain", pages.url("/hostile.html"))
            templated = self.run_in("templated", pages.url("/hostile.html"), "-o", "{title}")
            with_text = self.run_in("text", pages.url("/hostile.html"), "-o", "x {title} y")
        for result in (plain, templated, with_text):
            self.assertExit(result, EXIT_SUCCESS)
        plain_name = os.path.basename(plain.stdout.strip())
        self.assertEqual(os.listdir(os.path.join(self.work, "templated")), [plain_name])
        stem, ext = os.path.splitext(plain_name)
        self.assertEqual(os.listdir(os.path.join(self.work, "text")), ["x %s y%s" % (stem, ext)])
        self.assertNotIn("\x1b", plain_name)
        self.assertIn("clip", HOSTILE_TITLE)

    def test_a_title_with_slashes_stays_in_the_folder(self):
        out = os.path.join(self.work, "deep", "out")
        with PageServer(self.base) as pages:
            results = [self.run_program("get", pages.url("/slashes.html"), "--out", out, "-o", template)
                       for template in ("{title}", "{playlist}{title}.{ext}", ".{title}")]
        for result in results:
            self.assertExit(result, EXIT_SUCCESS)
            self.assertEqual(os.path.dirname(result.stdout.strip()), out)
            self.assertEqual(sha256_of(result.stdout.strip()), sha256_of(self.media("clip.mp4")))
        cleaned = SLASHED_TITLE.replace("/", "_") + " (1)"
        self.assertEqual(sorted(os.listdir(out)),
                         sorted([cleaned + ".mp4", "NA%s.mp4" % cleaned, ".%s.mp4" % cleaned]))
        self.assertEqual(os.listdir(os.path.join(self.work, "deep")), ["out"])


class Usage(EverydayCase):
    """Bad values of the new options are usage errors that say why; --help names the options."""

    def test_bad_values_are_refused(self):
        url = self.url("html5")
        cases = [
            (["get", url, "--entries", "1,x"], "--entries needs video numbers and ranges like 0,2,5-7, got '1,x'"),
            (["get", url, "--entries", "3-1"], "--entries needs video numbers"),
            (["get", url, "--entries", ""], "--entries needs video numbers"),
            (["get", url, "--entries", "-2"], "--entries needs video numbers"),
            (["get", url, "--all", "--entries", "1"], "--all, --entries and --entry go one at a time"),
            (["get", url, "--all", "--entry", "1"], "--all, --entries and --entry go one at a time"),
            (["get", url, "-j", "0"], "--jobs needs a number from 1 to 16, got '0'"),
            (["get", url, "--jobs", "many"], "--jobs needs a number from 1 to 16"),
            (["get", url, "--limit-rate", "fast"], "--limit-rate needs bytes a second like 500K or 2M, got 'fast'"),
            (["get", url, "--limit-rate", "0"], "--limit-rate needs bytes a second"),
            (["get", url, "-o", "a/{title}"], "--output names a file in the download folder: no '/' and no '..'"),
            (["get", url, "-o", "..{title}"], "no '/' and no '..'"),
            (["get", url, "-o", "/tmp/{title}"], "no '/' and no '..'"),
            (["get", url, "-o", "{uploader}"], "--output knows the fields {title}, {id}, {entry}"),
            (["get", url, "-o", "{title"], "--output knows the fields"),
            (["get", url, "-o", "title}"], "--output knows the fields"),
            (["get", url, "-o", " "], "--output needs a name template"),
            (["get", url, "-o", "{title}", "--name", "x"], "--name and --output go one at a time"),
            (["get", url, "--cookies", "absent.txt"], "--cookies needs a cookies file, got 'absent.txt'"),
            (["get", url, "--cookies", "."], "--cookies needs a cookies file"),
            (["get", url, "--cookies-from-browser", "netscape"],
             "--cookies-from-browser needs BROWSER or BROWSER:PROFILE, BROWSER one of firefox, chromium"),
            (["info", url, "--cookies-from-browser", "firefox:"], "--cookies-from-browser needs BROWSER"),
            (["get", url, "-a", ""], "--batch-file needs a file"),
            (["get"], "'get' needs the address of a page"),
            (["info", url, "--all"], "--all applies to 'get' only"),
            (["info", url, "--entries", "1"], "--entries applies to 'get' only"),
            (["info", url, "-o", "{id}"], "--output applies to 'get' only"),
            (["info", url, "--limit-rate", "1M"], "--limit-rate applies to 'get' only"),
            (["info", url, "-j", "2"], "--jobs applies to 'get' only"),
            (["engine", "--cookies", "x"], "--cookies does not apply to 'engine'"),
        ]
        for args, needle in cases:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertExit(result, EXIT_USAGE)
                self.assertOneFailureLine(result, needle)
                self.assertEqual(result.stdout, "")

    def test_help_names_every_new_option(self):
        result = self.run_program("--help")
        self.assertExit(result, EXIT_SUCCESS)
        for words in ("  --all ", "  --entries LIST ", "  -o, --output TEMPLATE", "  -a, --batch-file FILE",
                      "  -j, --jobs N ", "  --limit-rate RATE ", "  --cookies FILE ",
                      "  --cookies-from-browser NAME[:PROFILE]", "{title}", "{id}", "{entry}", "{playlist}",
                      "{height}", "{ext}", "{date}"):
            self.assertIn(words, result.stdout)


if __name__ == "__main__":
    if not os.access(PROGRAM, os.X_OK) or not os.path.isfile(os.path.join(SITE_DIR, "site.json")):
        print("REELSIFT_PROGRAM must name the program and REELSIFT_TEST_SITE a running test site", file=sys.stderr)
        sys.exit(2)
    unittest.main()
