#!/usr/bin/python3
"""The local web site every Reelsift network test talks to.

    testsite.py start DIR   generate the content (or reuse it), start nginx,
                            tinyproxy and a silent listener, write DIR/site.json
    testsite.py stop DIR    stop all of them and remove DIR/site.json
    testsite.py serve DIR   start, print the base address, run until Ctrl-C or
                            SIGTERM, then stop

Everything binds 127.0.0.1 only, on ports picked when the site starts.  The
content in DIR/www does not depend on the ports, so it is generated once and
reused as long as this script and ffmpeg stay the same.

Only the standard library is used; media are made with /usr/bin/ffmpeg.
"""

import errno
import fcntl
import hashlib
import json
import os
import random
import selectors
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

NGINX = "/usr/sbin/nginx"
TINYPROXY = "/usr/bin/tinyproxy"
FFMPEG = "/usr/bin/ffmpeg"
PYTHON = "/usr/bin/python3"

# Bumped by hand when the generated content changes in a way the script's own
# bytes would not reveal.
CONTENT_VERSION = "1"

# Every generated file gets this modification time, so Last-Modified, ETag and
# the engine's "timestamp" are the same on every machine: 2023-01-02 03:04:05 UTC.
FIXED_MTIME = 1672628645

READY_TIMEOUT = 10.0           # seconds to wait for each server to accept
STOP_TIMEOUT = 5.0             # seconds to wait for a polite stop
KILL_TIMEOUT = 3.0             # seconds to wait after SIGKILL
REAP_TIMEOUT = 5.0             # seconds to wait for init to collect stopped daemons
LOCK_TIMEOUT = 120.0           # seconds to wait for another start/stop on DIR
FFMPEG_TIMEOUT = 120           # seconds for one ffmpeg run
SILENT_LIFETIME = 30 * 60      # the silent listener exits by itself after this
SILENT_MAX_CONNECTIONS = 256

NONASCII_TITLE = "Café – 東京 ✓"
HTML5_TITLE = "Reelsift test: one video"
TWO_VIDEOS_TITLE = "Reelsift test: two videos"
CANNOT_TITLE = "Reelsift test: nothing to see"

LARGE_SIZE = 32 * 1024 * 1024
LARGE_SEED = 20230304
CLIP_SECONDS = 3
SECOND_SECONDS = 2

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
    "needs_header": "/needs-header/media/clip.mp4",
}


class SiteError(Exception):
    pass


def log(message):
    print("testsite: " + message, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------
# Content generation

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
    sources = {"clip240": clip240, "clip120": clip120}

    def codecs_of(path):
        with open(path, "rb") as f:
            return avc_codec_string(f.read())

    # Web pages
    write_text(sub("html5.html"), html_page(HTML5_TITLE,
        "<h1>One video</h1>\n"
        "<video src=\"media/clip.mp4\" poster=\"pictures/poster.jpg\" controls width=\"320\" "
        "height=\"240\"></video>"))
    write_text(sub("two-videos.html"), html_page(TWO_VIDEOS_TITLE,
        "<h1>Two videos</h1>\n"
        "<video src=\"media/clip.mp4\" controls></video>\n"
        "<video src=\"media/second.mp4\" controls></video>"))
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


# ---------------------------------------------------------------------------
# Processes

def write_json(path, value):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=2, ensure_ascii=False, sort_keys=True)
        f.write("\n")
    os.replace(temporary, path)


def free_port(taken):
    """A port on 127.0.0.1 nobody listens on right now, not in taken."""
    for _ in range(50):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        finally:
            s.close()
        if port not in taken:
            taken.add(port)
            return port
    raise SiteError("no free port found")


def read_pid(path):
    try:
        with open(path, encoding="ascii") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def process_state(pid):
    """'alive', 'zombie' or None when the process does not exist."""
    try:
        with open("/proc/%d/stat" % pid, encoding="latin-1") as f:
            stat = f.read()
    except OSError:
        return None
    state = stat.rsplit(")", 1)[1].split()[0]
    return "zombie" if state in ("Z", "X") else "alive"


def process_alive(pid):
    # A zombie has done all it will do; its parent (init or "serve") reaps it.
    return process_state(pid) == "alive"


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, encoding="latin-1") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                found.append(int(entry))
        except (OSError, ValueError, IndexError):
            continue
    return found


def reap():
    """Collects exited children of this process (only "serve" has any)."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def wait_gone(pids, timeout):
    deadline = time.monotonic() + timeout
    while True:
        reap()
        alive = [p for p in pids if process_alive(p)]
        if not alive or time.monotonic() >= deadline:
            return alive
        time.sleep(0.05)


def stop_processes(targets):
    """Stops each (name, pid, token) whose command line still names token,
    together with its children; all at once, SIGKILL for those that linger.
    Returns the names that could not be stopped."""
    families = {}
    for name, pid, token in targets:
        if pid is None or not process_alive(pid):
            continue
        if token not in command_line(pid):
            log("pid %d in %s's pid file is not %s any more; left alone" % (pid, name, token))
            continue
        families[name] = [pid] + [c for c in children_of(pid) if token in command_line(c)]
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    everyone = [p for family in families.values() for p in family]
    left = wait_gone(everyone, STOP_TIMEOUT)
    if left:
        log("not stopped within %.0f s, killing: %s" % (STOP_TIMEOUT, " ".join(map(str, left))))
        for p in left:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        left = wait_gone(left, KILL_TIMEOUT)
    failed = [name for name, family in families.items() if set(family) & set(left)]
    if left:
        log("processes %s survived SIGKILL" % " ".join(map(str, left)))
    wait_reaped([p for p in everyone if p not in left], REAP_TIMEOUT)
    return failed


def wait_reaped(pids, timeout):
    """Gives init a moment to collect the exited daemons, so that no
    <defunct> entries are left behind for whoever looks next."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        reap()
        if all(process_state(p) is None for p in pids):
            return
        time.sleep(0.1)


def wait_accepting(port, timeout, process_check=None, what="server"):
    deadline = time.monotonic() + timeout
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            pass
        if process_check is not None and not process_check():
            raise SiteError("%s exited before accepting connections on port %d" % (what, port))
        if time.monotonic() >= deadline:
            raise SiteError("%s does not accept connections on 127.0.0.1:%d after %.0f s"
                            % (what, port, timeout))
        time.sleep(0.05)


def tail(path, lines=15):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return ""


def run_daemon(command, log_path, pid_path, what):
    """Runs a program that puts itself in the background and writes pid_path."""
    if os.path.exists(pid_path):
        os.remove(pid_path)
    with open(log_path, "wb") as out:
        try:
            result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=READY_TIMEOUT,
                                    close_fds=True)
        except subprocess.TimeoutExpired:
            raise SiteError("%s did not go to the background within %.0f s: %s"
                            % (what, READY_TIMEOUT, " ".join(command)))
    if result.returncode != 0:
        raise SiteError("%s failed to start (exit %d): %s\n%s" % (
            what, result.returncode, " ".join(command), tail(log_path)))
    deadline = time.monotonic() + READY_TIMEOUT
    while True:
        pid = read_pid(pid_path)
        if pid is not None and process_alive(pid):
            return pid
        if time.monotonic() >= deadline:
            raise SiteError("%s wrote no pid file %s within %.0f s\n%s"
                            % (what, pid_path, READY_TIMEOUT, tail(log_path)))
        time.sleep(0.05)


NGINX_CONF = """\
# Generated by testsite.py on each start; edits are lost.
{user}worker_processes 1;
daemon on;
master_process on;
pid "{dir}/nginx.pid";
lock_file "{dir}/nginx.lock";
error_log "{dir}/nginx-error.log" info;

events {{
    worker_connections 512;
}}

http {{
    types {{
        text/html                     html;
        text/plain                    txt;
        image/jpeg                    jpg jpeg;
        image/png                     png;
        image/gif                     gif;
        video/mp4                     mp4;
        audio/mp4                     m4a;
        video/mp2t                    ts;
        application/vnd.apple.mpegurl m3u8;
        application/dash+xml          mpd;
        application/octet-stream      bin;
    }}
    default_type application/octet-stream;
    charset utf-8;
    charset_types text/plain;

    log_format reelsift '$remote_addr [$time_local] "$request" $status $body_bytes_sent '
                        '"range=$http_range" "test=$http_x_reelsift_test" "$http_user_agent"';
    access_log "{dir}/access.log" reelsift;

    client_body_temp_path "{dir}/nginx-tmp/body";
    proxy_temp_path "{dir}/nginx-tmp/proxy";
    fastcgi_temp_path "{dir}/nginx-tmp/fastcgi";
    uwsgi_temp_path "{dir}/nginx-tmp/uwsgi";
    scgi_temp_path "{dir}/nginx-tmp/scgi";

    sendfile on;
    keepalive_timeout 30s;
    server_tokens off;

    server {{
        listen 127.0.0.1:{port};
        server_name 127.0.0.1 localhost;
        root "{www}";
        index index.html;

        error_page 404 /404.html;
        location = /404.html {{
            internal;
        }}

        location = /redirect.jpg {{
            return 302 /pictures/picture.jpg;
        }}

        # Same file as /large/, slow enough that a download can be stopped midway
        location /slow/ {{
            alias "{www}/large/";
            limit_rate 512k;
        }}

        # The HLS stream again, each segment trickling, so that its download
        # through ffmpeg lasts long enough to be stopped midway
        location /slow-hls/ {{
            alias "{www}/hls/";
            limit_rate 2k;
        }}

        # The whole site again, only for requests that carry the test header
        location /needs-header/ {{
            if ($http_x_reelsift_test != "yes") {{
                return 403;
            }}
            alias "{www}/";
        }}

        location / {{
        }}
    }}
}}
"""

TINYPROXY_CONF = """\
# Generated by testsite.py on each start; edits are lost.
Port {port}
Listen 127.0.0.1
Timeout 120
MaxClients 64
Allow 127.0.0.1
LogFile "{dir}/tinyproxy.log"
LogLevel Info
PidFile "{dir}/tinyproxy.pid"
DisableViaHeader Yes
"""


def start_nginx(directory, port):
    if not os.access(NGINX, os.X_OK):
        raise SiteError("%s is missing (Debian package nginx-light)" % NGINX)
    for sub in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
        os.makedirs(os.path.join(directory, "nginx-tmp", sub), exist_ok=True)
    conf = os.path.join(directory, "nginx.conf")
    # As root the workers would become "nobody", who may not be able to reach DIR.
    user = "user root;\n" if os.geteuid() == 0 else ""
    write_text(conf, NGINX_CONF.format(user=user, dir=directory, port=port,
                                       www=os.path.join(directory, "www")))
    pid = run_daemon([NGINX, "-p", directory + "/", "-e", os.path.join(directory, "nginx-error.log"),
                      "-c", conf],
                     os.path.join(directory, "nginx-start.log"),
                     os.path.join(directory, "nginx.pid"), "nginx")
    wait_accepting(port, READY_TIMEOUT, lambda: process_alive(pid), "nginx")
    return pid


def start_tinyproxy(directory, port):
    if not os.access(TINYPROXY, os.X_OK):
        raise SiteError("%s is missing (Debian package tinyproxy)" % TINYPROXY)
    conf = os.path.join(directory, "tinyproxy.conf")
    write_text(conf, TINYPROXY_CONF.format(port=port, dir=directory))
    pid = run_daemon([TINYPROXY, "-c", conf], os.path.join(directory, "tinyproxy-start.log"),
                     os.path.join(directory, "tinyproxy.pid"), "tinyproxy")
    wait_accepting(port, READY_TIMEOUT, lambda: process_alive(pid), "tinyproxy")
    return pid


def launch_silent(directory, port=0, detach=True):
    """Starts the silent listener; returns (Popen, port)."""
    port_file = os.path.join(directory, "silent.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    out = open(os.path.join(directory, "silent.log"), "ab")
    try:
        child = subprocess.Popen(
            [PYTHON, os.path.abspath(__file__), "_silent", directory, str(port),
             str(SILENT_LIFETIME)],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
            close_fds=True, start_new_session=detach)
    finally:
        out.close()
    with open(os.path.join(directory, "silent.pid"), "w", encoding="ascii") as f:
        f.write("%d\n" % child.pid)
    deadline = time.monotonic() + READY_TIMEOUT
    while True:
        chosen = read_pid(port_file)
        if chosen:
            break
        if child.poll() is not None:
            raise SiteError("silent listener exited (%s)\n%s"
                            % (child.returncode, tail(os.path.join(directory, "silent.log"))))
        if time.monotonic() >= deadline:
            raise SiteError("silent listener did not start within %.0f s" % READY_TIMEOUT)
        time.sleep(0.05)
    wait_accepting(chosen, READY_TIMEOUT, lambda: child.poll() is None, "silent listener")
    return child, chosen


def run_silent(directory, port, lifetime):
    """Accepts connections and never answers; gives up after lifetime seconds."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(64)
    server.setblocking(False)
    port_file = os.path.join(directory, "silent.port")
    with open(port_file + ".tmp", "w", encoding="ascii") as f:
        f.write("%d\n" % server.getsockname()[1])
    os.replace(port_file + ".tmp", port_file)

    selector = selectors.DefaultSelector()
    selector.register(server, selectors.EVENT_READ)
    connections = []
    deadline = time.monotonic() + lifetime
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            break
        for key, _ in selector.select(timeout=min(remaining, 5.0)):
            if key.fileobj is server:
                try:
                    connection, _ = server.accept()
                except OSError:
                    continue
                connection.setblocking(False)
                selector.register(connection, selectors.EVENT_READ)
                connections.append(connection)
                if len(connections) > SILENT_MAX_CONNECTIONS:
                    oldest = connections.pop(0)
                    selector.unregister(oldest)
                    oldest.close()
            else:
                # Swallow whatever the client sends; close when it does.
                connection = key.fileobj
                try:
                    data = connection.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                if not data:
                    selector.unregister(connection)
                    connection.close()
                    connections.remove(connection)
    for connection in connections:
        connection.close()
    server.close()


# ---------------------------------------------------------------------------
# Commands

class Lock:
    """Exclusive lock on DIR so that a start and a stop never overlap."""

    def __init__(self, directory):
        self.path = os.path.join(directory, ".lock")

    def __enter__(self):
        self.file = open(self.path, "w")
        deadline = time.monotonic() + LOCK_TIMEOUT
        while True:
            try:
                fcntl.flock(self.file, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return self
            except OSError as e:
                if e.errno not in (errno.EAGAIN, errno.EACCES):
                    raise
            if time.monotonic() >= deadline:
                raise SiteError("another testsite.py holds %s" % self.path)
            time.sleep(0.1)

    def __exit__(self, *_):
        self.file.close()


def stop_all(directory):
    site = os.path.join(directory, "site.json")
    if os.path.exists(site):
        os.remove(site)
    services = (("nginx", "nginx.pid", "nginx"),
                ("tinyproxy", "tinyproxy.pid", "tinyproxy"),
                ("silent listener", "silent.pid", "_silent"))
    failed = stop_processes([(name, read_pid(os.path.join(directory, pid_file)), token)
                             for name, pid_file, token in services])
    for name, pid_file, _ in services:
        path = os.path.join(directory, pid_file)
        if name not in failed and os.path.exists(path):
            os.remove(path)
    return not failed


def start_all(directory, detach=True):
    """Starts everything and writes site.json; returns the silent listener's Popen."""
    stop_all(directory)  # whatever an earlier run left behind
    facts = ensure_content(directory)
    taken = set()
    web_port = free_port(taken)
    proxy_port = free_port(taken)
    for name in ("access.log", "tinyproxy.log"):
        # Each run starts with empty logs, so tests find only their own requests.
        open(os.path.join(directory, name), "w").close()
    nginx_pid = start_nginx(directory, web_port)
    proxy_pid = start_tinyproxy(directory, proxy_port)
    silent, silent_port = launch_silent(directory, detach=detach)
    taken.add(silent_port)
    unused = free_port(taken)

    site = {
        "base": "http://127.0.0.1:%d" % web_port,
        "port": str(web_port),
        "proxy": "127.0.0.1:%d" % proxy_port,
        "proxy_url": "http://127.0.0.1:%d" % proxy_port,
        "proxy_log": os.path.join(directory, "tinyproxy.log"),
        "access_log": os.path.join(directory, "access.log"),
        "silent": "http://127.0.0.1:%d/thumb.jpg" % silent_port,
        "silent_port": str(silent_port),
        "unused_port": str(unused),
        "www": os.path.join(directory, "www"),
        "dir": directory,
        "nonascii_title": NONASCII_TITLE,
        "html5_title": HTML5_TITLE,
        "two_videos_title": TWO_VIDEOS_TITLE,
        "cannot_title": CANNOT_TITLE,
        "nginx_pid": str(nginx_pid),
        "tinyproxy_pid": str(proxy_pid),
        "silent_pid": str(silent.pid),
    }
    site.update(PATHS)
    site.update(facts)
    write_json(os.path.join(directory, "site.json"), site)
    return site, silent


def command_start(directory):
    with Lock(directory):
        try:
            site, _ = start_all(directory)
        except (SiteError, OSError) as e:
            log("start failed: %s" % e)
            stop_all(directory)
            return 1
    log("running at %s (proxy %s)" % (site["base"], site["proxy"]))
    return 0


def command_stop(directory):
    if not os.path.isdir(directory):
        return 0
    with Lock(directory):
        ok = stop_all(directory)
    if not ok:
        log("some processes could not be stopped")
        return 1
    return 0


def command_serve(directory):
    stopping = []

    def on_signal(number, _):
        stopping.append(number)

    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    with Lock(directory):
        try:
            site, silent = start_all(directory, detach=False)
        except (SiteError, OSError) as e:
            log("start failed: %s" % e)
            stop_all(directory)
            return 1
    print(site["base"], flush=True)
    silent_port = int(site["silent_port"])
    try:
        while not stopping:
            time.sleep(0.5)
            if silent.poll() is not None and not stopping:
                # It ran out its lifetime; keep the same address for the whole session.
                try:
                    silent, _ = launch_silent(directory, silent_port, detach=False)
                except SiteError as e:
                    log("could not restart the silent listener: %s" % e)
                    break
    finally:
        with Lock(directory):
            ok = stop_all(directory)
        if silent.poll() is None:
            silent.kill()
            silent.wait(KILL_TIMEOUT)
    return 0 if ok else 1


def main(argv):
    if len(argv) >= 2 and argv[1] == "_silent" and len(argv) == 5:
        run_silent(argv[2], int(argv[3]), float(argv[4]))
        return 0
    if len(argv) != 3 or argv[1] not in ("start", "stop", "serve"):
        print("usage: testsite.py start|stop|serve DIR", file=sys.stderr)
        return 2
    directory = os.path.abspath(argv[2])
    if argv[1] != "stop":
        os.makedirs(directory, exist_ok=True)
    return {"start": command_start, "stop": command_stop, "serve": command_serve}[argv[1]](directory)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
