"""The test site's content: pictures, videos, HLS and DASH streams made with
/usr/bin/ffmpeg, the pages that show them, and the facts about them that
site.json passes on to the tests.

The content in DIR/www does not depend on the ports the servers use, so it is
generated once and reused as long as this module and ffmpeg stay the same.

Only the standard library is used.
"""

import hashlib
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

FFMPEG = "/usr/bin/ffmpeg"

# Bumped by hand when the generated content changes in a way this module's own
# bytes would not reveal.
CONTENT_VERSION = "1"

# Every generated file gets this modification time, so Last-Modified, ETag and
# the engine's "timestamp" are the same on every machine: 2023-01-02 03:04:05 UTC.
FIXED_MTIME = 1672628645

FFMPEG_TIMEOUT = 120           # seconds for one ffmpeg run

NONASCII_TITLE = "Café – 東京 ✓"
HTML5_TITLE = "Reelsift test: one video"
TWO_VIDEOS_TITLE = "Reelsift test: two videos"
CANNOT_TITLE = "Reelsift test: nothing to see"
THREE_VIDEOS_TITLE = "Reelsift test: three videos"
DEAD_ENTRY_TITLE = "Reelsift test: one video gone"

LARGE_SIZE = 32 * 1024 * 1024
LARGE_SEED = 20230304
CLIP_SECONDS = 3
SECOND_SECONDS = 2
THIRD_SECONDS = 1

PICTURES = {
    # path: (lavfi source, width, height)
    "/pictures/picture.jpg": ("testsrc", 64, 48),
    "/pictures/picture.png": ("testsrc2", 80, 60),
    "/pictures/picture.gif": ("smptebars", 96, 72),
    "/pictures/poster.jpg": ("testsrc", 320, 240),
}

DASH_VIDEO = [
    # representation id, file name, source, width, height
    ("video-240", "video-240.mp4", "clip240", 320, 240),
    ("video-120", "video-120.mp4", "clip120", 160, 120),
]
DASH_AUDIO = ("audio", "audio.m4a")

HLS_VARIANTS = [
    # directory, source, width, height
    ("240p", "clip240", 320, 240),
    ("120p", "clip120", 160, 120),
]

PATHS = {
    "clip_mp4": "/media/clip.mp4",
    "second_mp4": "/media/second.mp4",
    "html5": "/html5.html",
    "two_videos": "/two-videos.html",
    "third_mp4": "/media/third.mp4",
    "three_videos": "/three-videos.html",
    "dead_entry": "/dead-entry.html",
    "members_three_videos": "/members/three-videos.html",
    "nonascii": "/nonascii.html",
    "hls": "/hls/master.m3u8",
    "dash": "/dash/manifest.mpd",
    "cannot": "/cannot.html",
    "missing_page": "/missing.html",
    "picture_jpg": "/pictures/picture.jpg",
    "picture_png": "/pictures/picture.png",
    "picture_gif": "/pictures/picture.gif",
    "poster": "/pictures/poster.jpg",
    "not_a_picture": "/notapicture.txt",
    "missing_picture": "/missing.jpg",
    "redirect_picture": "/redirect.jpg",
    "proxied_picture": "/proxied/picture.jpg",
    "large": "/large/big.bin",
    "large_slow": "/slow/big.bin",
    "hls_slow": "/slow-hls/240p/index.m3u8",
    "hls_paced": "/paced-hls/240p/index.m3u8",
    "needs_header": "/needs-header/media/clip.mp4",
    "members": "/members/html5.html",
    "subtitles": "/subtitles.html",
    "subtitled_two": "/subtitled-two.html",
}


class SiteError(Exception):
    pass


def log(message):
    print("testsite: " + message, file=sys.stderr, flush=True)



def run_ffmpeg(args, cwd):
    command = [FFMPEG, "-nostdin", "-hide_banner", "-v", "error", "-y"] + args
    try:
        result = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=FFMPEG_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise SiteError("ffmpeg took longer than %d s: %s" % (FFMPEG_TIMEOUT, " ".join(command)))
    if result.returncode != 0:
        raise SiteError("ffmpeg failed (%d): %s\n%s" % (
            result.returncode, " ".join(command), result.stdout.decode(errors="replace")))


def mp4_boxes(data):
    """Top-level boxes of an ISO media file: list of (type, start, size)."""
    boxes = []
    offset = 0
    while offset + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[offset:offset + 8])
        if size == 1:
            size = struct.unpack(">Q", data[offset + 8:offset + 16])[0]
        elif size == 0:
            size = len(data) - offset
        if size < 8:
            break
        boxes.append((kind.decode("latin-1"), offset, size))
        offset += size
    return boxes


def avc_codec_string(data):
    """RFC 6381 codec string of the first H.264 track, from its avcC box."""
    at = data.find(b"avcC")
    if at < 0:
        raise SiteError("no avcC box in generated video")
    profile, compat, level = data[at + 5], data[at + 6], data[at + 7]
    return "avc1.%02x%02x%02x" % (profile, compat, level)


def segment_base(data):
    """(initialization range, index range) of a file with a global sidx."""
    boxes = mp4_boxes(data)
    init_end = index = None
    for kind, start, size in boxes:
        if kind == "moov":
            init_end = start + size - 1
        elif kind == "sidx" and index is None:
            index = (start, start + size - 1)
    if init_end is None or index is None:
        return None
    return "0-%d" % init_end, "%d-%d" % index


def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def write_json(path, value):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=2, ensure_ascii=False, sort_keys=True)
        f.write("\n")
    os.replace(temporary, path)


def html_page(title, body, head=""):
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>%s</title>\n%s</head>\n<body>\n%s\n</body>\n</html>\n" % (title, head, body))


def hls_media_playlist_stats(directory):
    """(peak bits/s, average bits/s) of the media playlist in directory."""
    peak = 0.0
    total_bits = 0.0
    total_seconds = 0.0
    duration = None
    with open(os.path.join(directory, "index.m3u8"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#EXTINF:"):
                duration = float(line[len("#EXTINF:"):].split(",")[0])
            elif line and not line.startswith("#") and duration:
                bits = os.path.getsize(os.path.join(directory, line)) * 8.0
                peak = max(peak, bits / duration)
                total_bits += bits
                total_seconds += duration
                duration = None
    if not total_seconds:
        raise SiteError("empty HLS media playlist in " + directory)
    return int(peak + 0.999), int(total_bits / total_seconds + 0.999)


def generate(www, scratch):
    """Writes the whole site into www (an empty directory); returns facts for site.json."""
    facts = {}

    def sub(*parts):
        path = os.path.join(www, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    # Pictures
    sizes = {}
    for path, (source, width, height) in PICTURES.items():
        run_ffmpeg(["-f", "lavfi", "-i", "%s=size=%dx%d:rate=1" % (source, width, height),
                    "-frames:v", "1", sub(path.lstrip("/"))], www)
        if path != "/pictures/poster.jpg":
            sizes[path] = [width, height]
    facts["picture_sizes"] = sizes
    shutil.copyfile(sub("pictures", "picture.jpg"), sub("proxied", "picture.jpg"))

    write_text(sub("notapicture.txt"), "This is plain text, not a picture.\n")
    write_text(sub("404.html"), html_page(
        "404 Not Found", "<h1>Not Found</h1>\n<p>The requested address is not on this site.</p>"))
    write_text(sub("index.html"), html_page("Reelsift test site", "<p>Reelsift test site.</p>"))

    # Videos.  One encoder thread keeps the output identical from run to run.
    x264 = ["-c:v", "libx264", "-threads", "1", "-preset", "veryfast", "-profile:v", "main",
            "-pix_fmt", "yuv420p", "-g", "15", "-keyint_min", "15", "-sc_threshold", "0"]
    aac = ["-c:a", "aac", "-b:a", "48k", "-ac", "2", "-ar", "44100"]

    def encode(target, video_source, width, height, seconds, frequency, bitrate, extra=()):
        run_ffmpeg(["-f", "lavfi", "-i", "%s=size=%dx%d:rate=15:duration=%d"
                    % (video_source, width, height, seconds),
                    "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=44100:duration=%d"
                    % (frequency, seconds)]
                   + x264 + ["-b:v", bitrate] + aac
                   + ["-shortest", "-map_metadata", "-1"] + list(extra) + [target], www)

    clip240 = sub("media", "clip.mp4")
    encode(clip240, "testsrc", 320, 240, CLIP_SECONDS, 440, "150k", ["-movflags", "+faststart"])
    clip120 = os.path.join(scratch, "clip120.mp4")
    encode(clip120, "testsrc", 160, 120, CLIP_SECONDS, 440, "60k", ["-movflags", "+faststart"])
    encode(sub("media", "second.mp4"), "smptebars", 160, 120, SECOND_SECONDS, 880, "60k",
           ["-movflags", "+faststart"])
    encode(sub("media", "third.mp4"), "rgbtestsrc", 160, 120, THIRD_SECONDS, 660, "60k",
           ["-movflags", "+faststart"])
    sources = {"clip240": clip240, "clip120": clip120}

    def codecs_of(path):
        with open(path, "rb") as f:
            return avc_codec_string(f.read())

    # Web pages
    write_text(sub("subtitles/en.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n")
    write_text(sub("subtitles/de.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000\nHallo\n")
    write_text(sub("subtitles.html"), html_page("Subtitled clip",
        "<video src=\"media/clip.mp4\" controls>\n"
        "<track kind=\"subtitles\" src=\"subtitles/en.vtt\" srclang=\"en\" label=\"English\">\n"
        "<track kind=\"subtitles\" src=\"subtitles/de.vtt\" srclang=\"de\" label=\"Deutsch\">\n"
        "</video>"))
    # Two videos with languages of their own and one in common.
    write_text(sub("subtitles/fr.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000\nBonjour\n")
    write_text(sub("subtitled-two.html"), html_page("Two subtitled clips",
        "<video src=\"media/clip.mp4\" controls>\n"
        "<track kind=\"subtitles\" src=\"subtitles/en.vtt\" srclang=\"en\" label=\"English\">\n"
        "<track kind=\"subtitles\" src=\"subtitles/de.vtt\" srclang=\"de\" label=\"Deutsch\">\n"
        "</video>\n"
        "<video src=\"media/second.mp4\" controls>\n"
        "<track kind=\"subtitles\" src=\"subtitles/fr.vtt\" srclang=\"fr\" label=\"Fran\u00e7ais\">\n"
        "<track kind=\"subtitles\" src=\"subtitles/en.vtt\" srclang=\"en\" label=\"English\">\n"
        "</video>"))
    write_text(sub("html5.html"), html_page(HTML5_TITLE,
        "<h1>One video</h1>\n"
        "<video src=\"media/clip.mp4\" poster=\"pictures/poster.jpg\" controls width=\"320\" "
        "height=\"240\"></video>"))
    write_text(sub("two-videos.html"), html_page(TWO_VIDEOS_TITLE,
        "<h1>Two videos</h1>\n"
        "<video src=\"media/clip.mp4\" controls></video>\n"
        "<video src=\"media/second.mp4\" controls></video>"))
    # Playlists for downloads of several entries; the second entry of the
    # dead one names a file the site does not have.
    write_text(sub("three-videos.html"), html_page(THREE_VIDEOS_TITLE,
        "<h1>Three videos</h1>\n"
        "<video src=\"media/clip.mp4\" controls></video>\n"
        "<video src=\"media/second.mp4\" controls></video>\n"
        "<video src=\"media/third.mp4\" controls></video>"))
    write_text(sub("dead-entry.html"), html_page(DEAD_ENTRY_TITLE,
        "<h1>One video gone</h1>\n"
        "<video src=\"media/clip.mp4\" controls></video>\n"
        "<video src=\"media/gone.mp4\" controls></video>\n"
        "<video src=\"media/second.mp4\" controls></video>"))
    facts["three_videos_title"] = THREE_VIDEOS_TITLE
    facts["dead_entry_title"] = DEAD_ENTRY_TITLE
    # The video is announced by Open Graph rather than a <video> element: the
    # engine then keeps the page title as it is, without a " (1)" suffix.
    write_text(sub("nonascii.html"), html_page(NONASCII_TITLE,
        "<h1>%s</h1>\n<p>Ünïcödé text: naïve façade, 日本語, Ελληνικά.</p>" % NONASCII_TITLE,
        '<meta property="og:video" content="media/clip.mp4">\n'
        '<meta property="og:video:type" content="video/mp4">\n'))
    write_text(sub("cannot.html"), html_page(CANNOT_TITLE,
        "<h1>Nothing to see</h1>\n<p>This page has text only: no video, no audio, "
        "no player.</p>"))

    # HLS: one media playlist per frame size, master playlist written here
    master = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-INDEPENDENT-SEGMENTS"]
    for name, source, width, height in HLS_VARIANTS:
        directory = os.path.dirname(sub("hls", name, "index.m3u8"))
        run_ffmpeg(["-i", sources[source], "-map", "0", "-c", "copy", "-f", "hls",
                    "-hls_time", "1", "-hls_list_size", "0", "-hls_playlist_type", "vod",
                    "-hls_segment_type", "mpegts", "-hls_flags", "independent_segments",
                    "-hls_segment_filename", os.path.join(directory, "segment%03d.ts"),
                    os.path.join(directory, "index.m3u8")], www)
        peak, average = hls_media_playlist_stats(directory)
        master.append("#EXT-X-STREAM-INF:BANDWIDTH=%d,AVERAGE-BANDWIDTH=%d,"
                      "CODECS=\"%s,mp4a.40.2\",RESOLUTION=%dx%d,FRAME-RATE=15.000"
                      % (peak, average, codecs_of(sources[source]), width, height))
        master.append("%s/index.m3u8" % name)
    write_text(sub("hls", "master.m3u8"), "\n".join(master) + "\n")

    # DASH: whole-file representations (on-demand profile), one video-only and
    # one audio-only adaptation set
    fragmented = ["-movflags", "frag_keyframe+empty_moov+default_base_moof+global_sidx"]
    video_representations = []
    for rid, name, source, width, height in DASH_VIDEO:
        target = sub("dash", name)
        run_ffmpeg(["-i", sources[source], "-map", "0:v", "-an", "-c", "copy",
                    "-map_metadata", "-1"] + fragmented + ["-f", "mp4", target], www)
        video_representations.append((rid, name, target, width, height))
    audio_target = sub("dash", DASH_AUDIO[1])
    run_ffmpeg(["-i", clip240, "-map", "0:a", "-vn", "-c", "copy", "-map_metadata", "-1",
                "-movflags", "empty_moov+default_base_moof+global_sidx",
                "-frag_duration", "1000000", "-f", "mp4", audio_target], www)

    def representation(rid, name, target, attributes, inner=""):
        with open(target, "rb") as f:
            data = f.read()
        bandwidth = int(len(data) * 8 / CLIP_SECONDS)
        base = segment_base(data)
        text = '      <Representation id="%s" bandwidth="%d" %s>\n' % (rid, bandwidth, attributes)
        text += inner
        text += "        <BaseURL>%s</BaseURL>\n" % name
        if base:
            text += ('        <SegmentBase indexRange="%s" indexRangeExact="true">\n'
                     '          <Initialization range="%s"/>\n'
                     "        </SegmentBase>\n" % (base[1], base[0]))
        text += "      </Representation>\n"
        return text

    mpd = ['<?xml version="1.0" encoding="UTF-8"?>\n'
           '<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static"\n'
           '     profiles="urn:mpeg:dash:profile:isoff-on-demand:2011"\n'
           '     mediaPresentationDuration="PT%d.000S" minBufferTime="PT1.500S">\n'
           '  <Period id="0" start="PT0.000S">\n' % CLIP_SECONDS,
           '    <AdaptationSet id="0" contentType="video" mimeType="video/mp4" '
           'segmentAlignment="true" subsegmentAlignment="true" subsegmentStartsWithSAP="1">\n']
    for rid, name, target, width, height in video_representations:
        mpd.append(representation(rid, name, target,
                                  'codecs="%s" width="%d" height="%d" frameRate="15" sar="1:1"'
                                  % (codecs_of(target), width, height)))
    mpd.append("    </AdaptationSet>\n"
               '    <AdaptationSet id="1" contentType="audio" mimeType="audio/mp4" lang="en" '
               'segmentAlignment="true" subsegmentAlignment="true" subsegmentStartsWithSAP="1">\n')
    mpd.append(representation(DASH_AUDIO[0], DASH_AUDIO[1], audio_target,
                              'codecs="mp4a.40.2" audioSamplingRate="44100"',
                              '        <AudioChannelConfiguration schemeIdUri="urn:mpeg:dash:'
                              '23003:3:audio_channel_configuration:2011" value="2"/>\n'))
    mpd.append("    </AdaptationSet>\n  </Period>\n</MPD>\n")
    write_text(sub("dash", "manifest.mpd"), "".join(mpd))

    # Large file for interrupted and resumed downloads: pseudo-random, so no
    # compression or deduplication along the way can shorten it
    data = random.Random(LARGE_SEED).randbytes(LARGE_SIZE)
    with open(sub("large", "big.bin"), "wb") as f:
        f.write(data)
    facts["large_size"] = str(LARGE_SIZE)
    facts["large_sha256"] = hashlib.sha256(data).hexdigest()
    with open(clip240, "rb") as f:
        clip = f.read()
    facts["clip_mp4_size"] = str(len(clip))
    facts["clip_mp4_sha256"] = hashlib.sha256(clip).hexdigest()
    facts["dash_video_ids"] = ",".join(r[0] for r in DASH_VIDEO)
    facts["dash_audio_id"] = DASH_AUDIO[0]

    # Readable by nginx workers whatever user they run as; same dates everywhere
    for root, dirs, files in os.walk(www):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)
        for name in files:
            path = os.path.join(root, name)
            os.chmod(path, 0o644)
            os.utime(path, (FIXED_MTIME, FIXED_MTIME))
    os.chmod(www, 0o755)
    return facts


def content_key():
    h = hashlib.sha256()
    h.update(CONTENT_VERSION.encode())
    with open(os.path.abspath(__file__), "rb") as f:
        h.update(f.read())
    try:
        st = os.stat(FFMPEG)
        h.update(("%s %d %d" % (FFMPEG, st.st_size, int(st.st_mtime))).encode())
    except OSError:
        pass
    return h.hexdigest()


def ensure_content(directory):
    """Generates DIR/www unless it is there and was made from the same inputs."""
    www = os.path.join(directory, "www")
    stamp = os.path.join(directory, "www.stamp")
    key = content_key()
    try:
        with open(stamp, encoding="utf-8") as f:
            saved = json.load(f)
        if saved.get("key") == key and all(
                os.path.isfile(os.path.join(www, p)) for p in saved.get("files", [])):
            return saved["facts"]
    except (OSError, ValueError, KeyError):
        pass

    if not os.access(FFMPEG, os.X_OK):
        raise SiteError("%s is missing (Debian package ffmpeg)" % FFMPEG)
    log("generating content in " + www)
    started = time.monotonic()
    if os.path.exists(stamp):
        os.remove(stamp)
    fresh = os.path.join(directory, "www.new")
    shutil.rmtree(fresh, ignore_errors=True)
    os.makedirs(fresh)
    scratch = tempfile.mkdtemp(prefix="scratch.", dir=directory)
    try:
        facts = generate(fresh, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    shutil.rmtree(www, ignore_errors=True)
    os.rename(fresh, www)
    files = []
    for root, _, names in os.walk(www):
        for name in names:
            files.append(os.path.relpath(os.path.join(root, name), www))
    write_json(stamp, {"key": key, "facts": facts, "files": sorted(files)})
    log("content generated in %.1f s" % (time.monotonic() - started))
    return facts
