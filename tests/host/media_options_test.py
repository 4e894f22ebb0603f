#!/usr/bin/python3
"""'reelsift get' choosing streams by frame size, saving audio files, fetching
and embedding subtitles and writing tags, run as a user does against the test
site, with the files checked by ffprobe and byte comparison.

    REELSIFT_PROGRAM=.../reelsift REELSIFT_TEST_SITE=DIR media_options_test.py [-v] [GROUP]
"""

import http.server
import json
import os
import subprocess
import threading
import unittest

from host_test import (EXIT_SUCCESS, EXIT_USAGE, FFPROBE, RUN_TIMEOUT, HOSTILE_TITLE, HostTestCase, as_dict,
                       program_lines, sha256_of)
from loopback import REQUEST_TIMEOUT, LoopbackServer

FFMPEG = "/usr/bin/ffmpeg"
SUBTITLE_CAP = 16 * 1024 * 1024  # the most a subtitle file may hold


class MediaTestCase(HostTestCase):
    def www(self, *parts):
        return os.path.join(self.site["www"], *parts)

    def get(self, url, *args):
        result = self.run_program("get", url, *args)
        self.assertExit(result, EXIT_SUCCESS)
        return result

    def probe(self, path):
        result = subprocess.run([FFPROBE, "-v", "error", "-show_entries",
                                 "stream=codec_name,codec_type,width,height,bit_rate:stream_disposition=attached_pic"
                                 ":stream_tags=title,artist,language:format_tags=title,artist", "-of", "json", path],
                                capture_output=True, text=True, timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def streams(self, path):
        return self.probe(path)["streams"]

    def tags(self, path):
        """The file's title and artist tags; an Ogg file keeps them with its stream."""
        probed = self.probe(path)
        tags = dict(probed.get("format", {}).get("tags", {}))
        for stream in probed["streams"]:
            if stream["codec_type"] == "audio":
                tags = dict(stream.get("tags", {}), **tags)
        return {k.lower(): v for k, v in tags.items()}

    def packets_hash(self, path, stream):
        """The MD5 of a stream's packets as they are: equal for a copy, different once re-encoded."""
        result = subprocess.run([FFMPEG, "-nostdin", "-v", "error", "-i", path, "-map", "0:%s" % stream,
                                 "-c", "copy", "-f", "md5", "-"], capture_output=True, text=True,
                                timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def out_folder(self, name):
        return os.path.join(self.work, name)


class OwnPages(LoopbackServer):
    """Pages the test site does not have, served on 127.0.0.1 by a thread:
    PATH -> (content type, body bytes, extra headers), or PATH -> a function
    that answers the request itself."""

    def __init__(self, pages):
        self.pages = pages

    def __enter__(self):
        pages = self.pages

        class Handler(http.server.BaseHTTPRequestHandler):
            timeout = REQUEST_TIMEOUT

            def do_GET(self):
                if self.path not in pages:
                    return self.send_error(404)
                if callable(pages[self.path]):
                    return pages[self.path](self)
                kind, body, headers = pages[self.path]
                self.send_response(headers.get("status", 200))
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                for name, value in headers.items():
                    if name != "status":
                        self.send_header(name, value)
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass

            def log_message(self, *args):
                pass

        return self.serve(Handler)


def html(title, body, head=""):
    return ("text/html; charset=utf-8",
            ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>%s</title>%s</head>\n<body>%s</body></html>\n'
             % (title, head, body)).encode("utf-8"), {})


def linked_data_page(base, title, author):
    """A page announcing its video by JSON-LD only: the engine then takes the author as the uploader."""
    data = {"@context": "https://schema.org", "@type": "VideoObject", "name": title,
            "contentUrl": base + "/media/clip.mp4", "thumbnailUrl": base + "/pictures/poster.jpg",
            "author": {"@type": "Person", "name": author}, "uploadDate": "2020-01-01"}
    return html("page", "", '<script type="application/ld+json">%s</script>' % json.dumps(data))


class Quality(MediaTestCase):
    """--quality: the largest frame at most that high, with the best audio merged when it has none."""

    def test_largest_frame_at_most_the_height(self):
        cases = [
            # page, quality, (width, height) of the video, whether the file has audio
            ("dash", "180", (160, 120), True),
            ("dash", "240", (320, 240), True),
            ("dash", "2160", (320, 240), True),
            ("dash", "best", (320, 240), True),
            ("hls", "180", (160, 120), True),
            ("hls", "1080", (320, 240), True),
        ]
        for page, quality, frame, audio in cases:
            with self.subTest(page=page, quality=quality):
                out = self.out_folder("out-%s-%s" % (page, quality))
                lines = self.get(self.url(page), "--quality", quality, "--out", out).stdout.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertEqual(os.listdir(out), [os.path.basename(lines[0])])
                streams = self.streams(lines[0])
                self.assertEqual([(s["width"], s["height"]) for s in streams if s["codec_type"] == "video"],
                                 [frame])
                self.assertEqual(any(s["codec_type"] == "audio" for s in streams), audio)

    def test_audio_and_unknown_frames(self):
        cases = [
            # page, quality, file expected, the site's file it copies
            ("dash", "audio", "manifest.m4a", self.www("dash", "audio.m4a")),
            # No rendition tells its frame: the program's own choice.
            ("html5", "360", self.site["html5_title"] + " (1).mp4", self.www("media", "clip.mp4")),
        ]
        for page, quality, name, source in cases:
            with self.subTest(page=page, quality=quality):
                out = self.out_folder("out-%s-%s" % (page, quality))
                lines = self.get(self.url(page), "--quality", quality, "--out", out).stdout.splitlines()
                self.assertEqual(lines, [os.path.join(out, name)])
                self.assertEqual(sha256_of(lines[0]), sha256_of(source))


class AudioFiles(MediaTestCase):
    """--audio: the best audio alone, converted only when its codec is not the target's, with tags."""

    def test_formats(self):
        clip = self.www("media", "clip.mp4")
        dash_audio = self.www("dash", "audio.m4a")
        cases = [
            # page, arguments, extension, codec, the file whose audio it copies (None: re-encoded), bit rate
            ("dash", ["--audio", "m4a"], "m4a", "aac", dash_audio, None),
            ("dash", ["--audio", "keep"], "m4a", "aac", dash_audio, None),
            ("html5", ["--audio", "m4a"], "m4a", "aac", clip, None),
            ("html5", ["--audio", "keep"], "m4a", "aac", clip, None),
            ("dash", ["--audio", "mp3", "--audio-quality", "96"], "mp3", "mp3", None, "96000"),
            ("dash", ["--audio", "mp3"], "mp3", "mp3", None, "192000"),
            ("html5", ["--audio", "opus", "--audio-quality", "64"], "opus", "opus", None, None),
        ]
        for page, args, ext, codec, copied, bit_rate in cases:
            with self.subTest(page=page, args=args):
                out = self.out_folder("out-%s-%s" % (page, "-".join(args)))
                lines = self.get(self.url(page), "--out", out, "--name", "sound", *args).stdout.splitlines()
                target = os.path.join(out, "sound." + ext)
                self.assertEqual(lines, [target])
                # The downloaded stream is gone; no other file is left.
                self.assertEqual(os.listdir(out), ["sound." + ext])
                streams = self.streams(target)
                self.assertEqual([s["codec_name"] for s in streams], [codec])
                if copied:
                    self.assertEqual(self.packets_hash(target, "a:0"), self.packets_hash(copied, "a:0"))
                else:
                    self.assertNotEqual(self.packets_hash(target, "a:0"), self.packets_hash(dash_audio, "a:0"))
                if bit_rate:
                    self.assertEqual(streams[0].get("bit_rate"), bit_rate)
                title = "manifest" if page == "dash" else self.site["html5_title"] + " (1)"
                self.assertEqual(self.tags(target).get("title"), title)

    def test_title_and_uploader_are_tags(self):
        title = "A song \"quoted\" -metadata x=1; $(rm -rf /)"
        with OwnPages({"/song.html": linked_data_page(self.base, title, "The Band")}) as pages:
            result = self.get(pages.url("/song.html"), "--audio", "m4a", "--out", "out")
        target = result.stdout.splitlines()[0]
        self.assertEqual(os.path.dirname(target), os.path.join(self.work, "out"))
        tags = self.tags(target)
        self.assertEqual((tags.get("title"), tags.get("artist")), (title, "The Band"))

    def test_a_name_taken_by_another_file_is_left_alone(self):
        cases = [
            # --audio, the file that is there already, the file made
            ("mp3", "sound.mp3", "sound (1).mp3"),
            ("m4a", "sound.m4a", "sound (1).m4a"),
            ("opus", "sound.opus", "sound (1).opus"),
        ]
        for target, there, made in cases:
            with self.subTest(audio=target):
                out = self.out_folder("out-" + target)
                os.makedirs(out)
                with open(os.path.join(out, there), "wb") as f:
                    f.write(b"not ours")
                result = self.get(self.url("dash"), "--audio", target, "--out", out, "--name", "sound")
                self.assertEqual(result.stdout.splitlines(), [os.path.join(out, made)])
                self.assertEqual(sorted(os.listdir(out)), sorted([there, made]))
                with open(os.path.join(out, there), "rb") as f:
                    self.assertEqual(f.read(), b"not ours")


class Subtitles(MediaTestCase):
    """info lists the subtitle languages; --subs saves them beside the file, --embed-subs puts them in."""

    def subtitle(self, language):
        return self.www("subtitles", "%s.vtt" % language)

    def test_info_lists_the_languages(self):
        result = self.run_program("info", self.url("subtitles"))
        self.assertExit(result, EXIT_SUCCESS)
        self.assertIn("    Subtitles: de, en\n", result.stdout)
        result = self.run_program("info", self.url("html5"))
        self.assertIn("    Subtitles: none\n", result.stdout)
        records = as_dict(self.info_json("subtitles"))
        self.assertEqual([(s["Language"], s["Url"], s["Ext"]) for s in records[0]["Subtitles"]],
                         [(lang, self.base + "/subtitles/%s.vtt" % lang, "vtt") for lang in ("de", "en")])
        self.assertEqual(as_dict(self.info_json("html5"))[0]["Subtitles"], [])

    def test_saved_beside_the_media(self):
        name = "Subtitled clip (1)"
        cases = [
            # --subs, languages saved, languages warned of
            ("en,de", ["en", "de"], []),
            ("all", ["de", "en"], []),
            ("fr,en", ["en"], ["fr"]),
            ("fr", [], ["fr"]),
        ]
        for choice, saved, missing in cases:
            with self.subTest(subs=choice):
                out = self.out_folder("out-" + choice)
                result = self.get(self.url("subtitles"), "--subs", choice, "--out", out)
                files = [os.path.join(out, "%s.%s.vtt" % (name, lang)) for lang in saved]
                media = os.path.join(out, name + ".mp4")
                self.assertEqual(result.stdout.splitlines(), [media] + files)
                self.assertEqual(sorted(os.listdir(out)), sorted(os.path.basename(f) for f in [media] + files))
                self.assertEqual(sha256_of(media), sha256_of(self.www("media", "clip.mp4")))
                for lang, file in zip(saved, files):
                    self.assertEqual(sha256_of(file), sha256_of(self.subtitle(lang)))
                self.assertEqual(program_lines(result.stderr),
                                 ["reelsift: warning: the video has no %s subtitles" % lang for lang in missing])

    def test_streams_kept_apart_get_their_subtitles_step(self):
        out = self.out_folder("out")
        result = self.get(self.url("dash"), "--no-merge", "--subs", "en", "--embed-metadata", "--out", out,
                          "--name", "kept")
        self.assertEqual(result.stdout.splitlines(), [os.path.join(out, n) for n in ("kept0.mp4", "kept1.m4a")])
        self.assertEqual(sha256_of(os.path.join(out, "kept1.m4a")), sha256_of(self.www("dash", "audio.m4a")))
        self.assertEqual(program_lines(result.stderr),
                         ["reelsift: warning: the video has no en subtitles",
                          "reelsift: warning: the two streams kept by --no-merge get no subtitles or tags put in"])

    def test_the_proxy_carries_the_subtitle_requests(self):
        result = self.get(self.url("subtitles"), "--subs", "de", "--proxy", self.site["proxy"], "--out", "out")
        self.assertEqual(len(result.stdout.splitlines()), 2, result.stdout)
        with open(self.site["proxy_log"], encoding="utf-8", errors="replace") as f:
            self.assertIn(self.base + "/subtitles/de.vtt", f.read())

    def test_a_stop_while_subtitles_are_fetched_keeps_the_media(self):
        asked, release = threading.Event(), threading.Event()

        def stall(handler):
            handler.send_response(200)
            handler.send_header("Content-Type", "text/vtt")
            handler.send_header("Content-Length", "1000")
            handler.end_headers()
            handler.wfile.write(b"WEBVTT\n")
            handler.wfile.flush()
            asked.set()
            release.wait(RUN_TIMEOUT)

        body = '<video src="%s/media/clip.mp4"><track src="/stall.vtt" srclang="en"></video>' % self.base
        with OwnPages({"/page.html": html("Stalled subtitles", body), "/stall.vtt": stall}) as server:
            self.addCleanup(release.set)
            with self.started("get", server.url("/page.html"), "--subs", "en", "--out", "out", "--name", "v") as child:
                self.wait_while_running(child, asked.is_set, RUN_TIMEOUT, "ended before the subtitles were asked for",
                                        "the subtitles were never asked for")
                _, stderr, _ = self.interrupt(child)
        self.assertEqual(child.returncode, 1, stderr)
        self.assertEqual(program_lines(stderr), ["reelsift: stopped; the download is complete in %s/out/" % self.work])
        out = os.path.join(self.work, "out")
        self.assertEqual(os.listdir(out), ["v.mp4"])
        self.assertEqual(sha256_of(os.path.join(out, "v.mp4")), sha256_of(self.www("media", "clip.mp4")))

    def test_embedded(self):
        out = self.out_folder("out")
        result = self.get(self.url("subtitles"), "--subs", "en,de", "--embed-subs", "--out", out)
        media = result.stdout.splitlines()[0]
        streams = self.streams(media)
        self.assertEqual([(s["codec_name"], s.get("tags", {}).get("language"))
                          for s in streams if s["codec_type"] == "subtitle"],
                         [("mov_text", "eng"), ("mov_text", "deu")])
        # The video and audio are copied as they were.
        for stream in ("v:0", "a:0"):
            self.assertEqual(self.packets_hash(media, stream), self.packets_hash(self.www("media", "clip.mp4"), stream))
        text = subprocess.run([FFMPEG, "-nostdin", "-v", "error", "-i", media, "-map", "0:s:1", "-f", "webvtt", "-"],
                              capture_output=True, text=True, timeout=RUN_TIMEOUT).stdout
        self.assertIn("Hallo", text)

    def test_hostile_tracks_stay_in_the_folder_and_bounded(self):
        big = b"WEBVTT\n\n" + b"x" * SUBTITLE_CAP
        tracks = [
            ("../../escape", "/sub/ok.vtt"),
            ("big", "/sub/big.vtt"),
            ("moved", "/sub/to-file"),
            ("gone", "/sub/missing.vtt"),
        ]
        body = "<video src=\"%s/media/clip.mp4\">%s</video>" % (self.base, "".join(
            '<track kind="subtitles" src="%s" srclang="%s">' % (src, lang) for lang, src in tracks))
        pages = {
            "/page.html": html("Hostile subtitles", body),
            "/sub/ok.vtt": ("text/vtt", b"WEBVTT\n\n00:00.000 --> 00:01.000\nok\n", {}),
            "/sub/big.vtt": ("text/vtt", big, {}),
            "/sub/to-file": ("text/plain", b"", {"status": 302, "Location": "file:///etc/passwd"}),
        }
        with OwnPages(pages) as server:
            result = self.get(server.url("/page.html"), "--subs", "all", "--out", "out", "--name", "v")
        out = os.path.join(self.work, "out")
        self.assertEqual(sorted(os.listdir(self.work)), sorted(["out", "state", "cache"]))
        self.assertEqual(sorted(os.listdir(out)), ["v.escape.vtt", "v.mp4"])
        warnings = "\n".join(program_lines(result.stderr))
        for needle in ("the big subtitles were not saved: larger than 16 MiB", "the moved subtitles were not saved",
                       "the gone subtitles were not saved"):
            self.assertIn(needle, warnings)


class Metadata(MediaTestCase):
    """--embed-metadata: the title and uploader as tags, the thumbnail as cover where the container holds one."""

    def cover(self, streams):
        return [(s["codec_name"], s["width"], s["height"]) for s in streams if s["disposition"]["attached_pic"]]

    def poster(self):
        streams = self.streams(self.www("pictures", "poster.jpg"))
        return [(streams[0]["codec_name"], streams[0]["width"], streams[0]["height"])]

    def test_title_and_cover(self):
        title = self.site["html5_title"] + " (1)"
        cases = [
            # arguments, extension, whether the cover goes in
            ([], "mp4", True),
            (["--audio", "m4a"], "m4a", True),
            (["--audio", "mp3"], "mp3", True),
            (["--audio", "opus"], "opus", False),
        ]
        for args, ext, cover in cases:
            with self.subTest(args=args):
                out = self.out_folder("out-" + ext)
                result = self.get(self.url("html5"), "--embed-metadata", "--out", out, *args)
                media = result.stdout.splitlines()[0]
                self.assertEqual(media, os.path.join(out, title + "." + ext))
                self.assertEqual(os.listdir(out), [title + "." + ext])
                self.assertEqual(self.tags(media).get("title"), title)
                self.assertEqual(self.cover(self.streams(media)), self.poster() if cover else [])
        clip = self.www("media", "clip.mp4")
        media = os.path.join(self.out_folder("out-mp4"), title + ".mp4")
        for stream in ("v:0", "a:0"):
            self.assertEqual(self.packets_hash(media, stream), self.packets_hash(clip, stream))

    def test_hostile_title_is_one_clean_tag(self):
        with OwnPages({"/song.html": linked_data_page(self.base, HOSTILE_TITLE, "Band\nNUL\x00")}) as pages:
            result = self.get(pages.url("/song.html"), "--embed-metadata", "--out", "out")
        media = result.stdout.splitlines()[0]
        self.assertEqual(os.path.dirname(media), os.path.join(self.work, "out"))
        tags = self.tags(media)
        self.assertFalse(any(ord(c) < 0x20 for c in tags.get("title", "") + tags.get("artist", "")), tags)
        self.assertIn("clip", tags.get("title", ""))
        self.assertTrue(tags.get("artist", "").startswith("Band"), tags)


class MediaUsage(MediaTestCase):
    """Bad values and combinations are usage errors with one clear line; --help names every option."""

    def test_usage_errors(self):
        url = self.url("dash")
        cases = [
            (["get", url, "--quality", "100"], "--quality needs best, 2160, 1440, 1080, 720, 480, 360, 240, 180 or "
                                               "audio, got '100'"),
            (["get", url, "--quality", "720", "--format", "0"], "--quality and --format exclude each other"),
            (["get", url, "--audio", "wav"], "--audio needs keep, mp3, m4a or opus, got 'wav'"),
            (["get", url, "--audio", "mp3", "--quality", "720"], "--audio takes the best audio"),
            (["get", url, "--audio-quality", "96"], "--audio-quality goes only with --audio"),
            (["get", url, "--audio", "mp3", "--audio-quality", "0"], "--audio-quality needs kilobits a second from 8 "
                                                                     "to 512, got '0'"),
            (["get", url, "--audio", "mp3", "--audio-quality", "fast"], "got 'fast'"),
            (["get", url, "--subs", "en;touch x"], "--subs needs languages such as en,de or all, got 'en;touch x'"),
            (["get", url, "--subs", "en,"], "--subs needs languages"),
            (["get", url, "--embed-subs"], "--embed-subs needs --subs LANGS"),
            (["get", url, "--audio", "m4a", "--subs", "en", "--embed-subs"], "--embed-subs does not go with --audio"),
            (["info", url, "--quality", "720"], "--quality applies to 'get' only"),
            (["info", url, "--embed-metadata"], "--embed-metadata applies to 'get' only"),
            (["engine", "--subs", "en"], "--subs does not apply to 'engine'"),
        ]
        for args, needle in cases:
            with self.subTest(args=args[2:]):
                result = self.run_program(*args)
                self.assertExit(result, EXIT_USAGE)
                self.assertOneFailureLine(result, needle)
                self.assertEqual(os.listdir(self.work), [])

    def test_help_names_every_option(self):
        result = self.run_program("--help")
        self.assertExit(result, EXIT_SUCCESS)
        for option in ("--quality Q", "--audio FORMAT", "--audio-quality KBPS", "--subs LANGS", "--embed-subs",
                       "--embed-metadata", "keep", "mp3", "m4a", "opus", "mov_text"):
            self.assertIn(option, result.stdout)


if __name__ == "__main__":
    unittest.main()
