#!/usr/bin/python3
"""Runs the command line of the engine that the build packed against a running
test site and checks that each page extracts the way the network tests assume.

    check_engine.py DIR ENGINE_DIR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from enginecommand import engine_command  # noqa: E402

COMMON = ["--ignore-config", "--no-cache-dir", "--proxy", "", "--no-warnings", "--no-progress"]
TIMEOUT = 120

failures = []
ENGINE = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def engine(*args):
    result = subprocess.run(ENGINE + COMMON + list(args), stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr.strip()


def info(url):
    code, out, err = engine("-J", url)
    if not check(code == 0, "%s extracts (%s)" % (url, err.splitlines()[-1] if err else "no message")):
        return {}
    return json.loads(out)


def main(directory):
    with open(os.path.join(directory, "site.json"), encoding="utf-8") as f:
        site = json.load(f)
    base = site["base"]
    clip = base + site["clip_mp4"]

    d = info(clip)
    formats = d.get("formats", [])
    check(d.get("_type") == "video" and d.get("id") == "clip" and d.get("title") == "clip"
          and d.get("ext") == "mp4" and d.get("direct") is True,
          "direct mp4: one video, id/title 'clip', direct: %s %r %r" % (d.get("_type"), d.get("id"), d.get("title")))
    check(len(formats) == 1 and formats[0].get("format_id") == "mp4" and formats[0].get("url") == clip,
          "direct mp4: one format 'mp4' at the file's address")

    d = info(base + site["html5"])
    check(d.get("_type") == "video" and d.get("url") == clip and d.get("ext") == "mp4",
          "html5: one video at %s" % d.get("url"))
    check(d.get("title") == site["html5_title"] + " (1)" and d.get("id") == "html5-1",
          "html5: title %r, id %r" % (d.get("title"), d.get("id")))
    check(d.get("thumbnail") == base + site["poster"], "html5: thumbnail %r" % d.get("thumbnail"))

    d = info(base + site["two_videos"])
    entries = d.get("entries") or []
    check(d.get("_type") == "playlist" and len(entries) == 2 and d.get("title") == site["two_videos_title"],
          "two videos: playlist %r of %d entries" % (d.get("title"), len(entries)))
    check([e.get("url") for e in entries] == [clip, base + site["second_mp4"]],
          "two videos: entries are clip.mp4 and second.mp4")
    check([e.get("title") for e in entries] == ["%s (%d)" % (site["two_videos_title"], n) for n in (1, 2)],
          "two videos: entry titles %r" % [e.get("title") for e in entries])

    d = info(base + site["nonascii"])
    check(d.get("title") == site["nonascii_title"] and d.get("url") == clip,
          "non-ASCII page: title %r, video %s" % (d.get("title"), d.get("url")))

    d = info(base + site["hls"])
    formats = d.get("formats", [])
    heights = sorted(f.get("height") or 0 for f in formats)
    check(len(formats) == 2 and heights == [120, 240], "hls: two renditions, heights %s" % heights)
    check(all((f.get("vcodec") or "").startswith("avc1.") and f.get("acodec") == "mp4a.40.2"
              and f.get("protocol") == "m3u8_native" for f in formats),
          "hls: H.264 + AAC over m3u8_native: %s" % [(f.get("format_id"), f.get("vcodec"), f.get("acodec"))
                                                     for f in formats])
    check(d.get("height") == 240, "hls: the engine picks the 240 rendition (%s)" % d.get("format_id"))

    d = info(base + site["dash"])
    formats = {f.get("format_id"): f for f in d.get("formats", [])}
    video_ids = site["dash_video_ids"].split(",")
    audio_id = site["dash_audio_id"]
    check(sorted(formats) == sorted(video_ids + [audio_id]), "dash: formats %s" % sorted(formats))
    check(all(formats.get(v, {}).get("acodec") == "none" for v in video_ids),
          "dash: %s are video only" % video_ids)
    check(formats.get(audio_id, {}).get("vcodec") == "none", "dash: %s is audio only" % audio_id)
    requested = [f.get("format_id") for f in d.get("requested_formats") or []]
    check(requested == [video_ids[0], audio_id], "dash: requested formats %s" % requested)

    work = tempfile.mkdtemp(prefix="reelsift-engine.")
    try:
        code, _, err = engine("-k", "-f", "+".join(requested), "-P", work, "-o", "dash.%(ext)s",
                              base + site["dash"])
        check(code == 0, "dash: download of %s (%s)" % ("+".join(requested), err or "no message"))
        for format_id in requested:
            name = os.path.basename(formats[format_id]["url"])
            expected = os.path.getsize(os.path.join(site["www"], "dash", name))
            got = [n for n in os.listdir(work) if n.startswith("dash.f%s." % format_id)]
            size = os.path.getsize(os.path.join(work, got[0])) if got else -1
            check(size == expected, "dash: %s fetched whole (%d of %d bytes)" % (format_id, size, expected))
        check(os.path.exists(os.path.join(work, "dash.mp4")), "dash: merged into dash.mp4")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    code, _, err = engine("-J", base + site["cannot"])
    check(code != 0 and "Unsupported URL" in err, "cannot.html fails: %s" % err.splitlines()[-1:])
    code, _, err = engine("-J", base + site["missing_page"])
    check(code != 0 and "404" in err, "missing.html fails: %s" % err[:100])

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: check_engine.py DIR ENGINE_DIR", file=sys.stderr)
        sys.exit(2)
    ENGINE.extend(engine_command(sys.argv[2]))
    sys.exit(main(os.path.abspath(sys.argv[1])))
