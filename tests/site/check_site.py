#!/usr/bin/python3
"""Checks that a running test site (testsite.py start DIR) answers as the
network tests expect: status codes, bodies, the header-guarded location,
ranges, the rate limit, the proxy and its log, the silent listener.

    check_site.py DIR
"""

import hashlib
import json
import os
import socket
import struct
import sys
import time
import urllib.error
import urllib.request

TIMEOUT = 10

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


# The environment's proxy settings must not get in the way.
direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
unredirected = urllib.request.build_opener(urllib.request.ProxyHandler({}), NoRedirect())


def fetch(url, headers=None, opener=direct, limit=None):
    """(status, headers, body); HTTP errors are answers too."""
    request = urllib.request.Request(url, headers=headers or {})
    try:
        response = opener.open(request, timeout=TIMEOUT)
    except urllib.error.HTTPError as e:
        with e:
            return e.code, e.headers, e.read()
    with response:
        return response.status, response.headers, response.read(limit) if limit else response.read()


def picture_size(data):
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return list(struct.unpack(">II", data[16:24]))
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return list(struct.unpack("<HH", data[6:10]))
    if data.startswith(b"\xff\xd8"):
        offset = 2
        while offset + 9 < len(data):
            if data[offset] != 0xFF:
                return None
            marker = data[offset + 1]
            length = struct.unpack(">H", data[offset + 2:offset + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                height, width = struct.unpack(">HH", data[offset + 5:offset + 9])
                return [width, height]
            offset += 2 + length
    return None


def wait_for_line(path, needle, timeout=3.0):
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if needle(line):
                        return line.rstrip("\n")
        except OSError:
            pass
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def main(directory):
    with open(os.path.join(directory, "site.json"), encoding="utf-8") as f:
        site = json.load(f)
    base = site["base"]
    www = site["www"]

    def local(path):
        with open(os.path.join(www, path.lstrip("/")), "rb") as f:
            return f.read()

    check(not base.endswith("/") and base.startswith("http://127.0.0.1:"), "base is " + base)

    # Pictures and the error cases around them
    for path, size in sorted(site["picture_sizes"].items()):
        status, headers, body = fetch(base + path)
        check(status == 200 and headers.get_content_maintype() == "image",
              "%s: %d %s" % (path, status, headers.get("Content-Type")))
        check(picture_size(body) == size, "%s is %s (expected %s)" % (path, picture_size(body), size))
    status, headers, body = fetch(base + site["not_a_picture"])
    check(status == 200 and headers.get_content_type() == "text/plain",
          "%s: %d %s" % (site["not_a_picture"], status, headers.get("Content-Type")))
    status, headers, body = fetch(base + site["missing_picture"])
    check(status == 404 and headers.get_content_type() == "text/html" and b"<html" in body,
          "%s: %d %s with an HTML body" % (site["missing_picture"], status, headers.get("Content-Type")))
    status, headers, body = fetch(base + site["redirect_picture"], opener=unredirected)
    location = headers.get("Location", "")
    check(status == 302 and location.endswith(site["picture_jpg"]),
          "%s: %d to %s" % (site["redirect_picture"], status, location))
    status, _, body = fetch(base + site["redirect_picture"])
    check(status == 200 and body == local(site["picture_jpg"]),
          "%s followed gives picture.jpg" % site["redirect_picture"])
    status, _, body = fetch(base + site["proxied_picture"])
    check(status == 200 and body == local(site["picture_jpg"]),
          "%s: %d, same bytes as picture.jpg" % (site["proxied_picture"], status))

    # Media and pages
    status, headers, body = fetch(base + site["clip_mp4"])
    check(status == 200 and headers.get_content_type() == "video/mp4"
          and len(body) == int(site["clip_mp4_size"])
          and hashlib.sha256(body).hexdigest() == site["clip_mp4_sha256"],
          "%s: %d %s, %d bytes" % (site["clip_mp4"], status, headers.get("Content-Type"), len(body)))
    for key in ("html5", "two_videos", "nonascii", "cannot"):
        status, headers, body = fetch(base + site[key])
        check(status == 200 and headers.get_content_type() == "text/html",
              "%s: %d %s" % (site[key], status, headers.get("Content-Type")))
    status, headers, body = fetch(base + site["nonascii"])
    check(headers.get_content_charset() == "utf-8"
          and ("<title>%s</title>" % site["nonascii_title"]).encode() in body,
          "%s carries the title %s in UTF-8" % (site["nonascii"], site["nonascii_title"]))
    status, _, body = fetch(base + site["missing_page"])
    check(status == 404, "%s: %d" % (site["missing_page"], status))

    status, headers, body = fetch(base + site["hls"])
    check(status == 200 and body.startswith(b"#EXTM3U") and body.count(b"#EXT-X-STREAM-INF") == 2,
          "%s: %d %s, two variants" % (site["hls"], status, headers.get("Content-Type")))
    hls_dir = site["hls"].rsplit("/", 1)[0]
    for line in body.decode().splitlines():
        if line and not line.startswith("#"):
            status, _, playlist = fetch(base + hls_dir + "/" + line)
            segments = [s for s in playlist.decode().splitlines() if s and not s.startswith("#")]
            check(status == 200 and len(segments) >= 2, "%s/%s: %d, %d segments"
                  % (hls_dir, line, status, len(segments)))
            variant_dir = (hls_dir + "/" + line).rsplit("/", 1)[0]
            for segment in segments:
                status, headers, data = fetch(base + variant_dir + "/" + segment)
                check(status == 200 and data[:1] == b"G" and len(data) % 188 == 0,
                      "%s/%s: %d, %d bytes of MPEG-TS" % (variant_dir, segment, status, len(data)))

    status, headers, body = fetch(base + site["dash"])
    check(status == 200 and b"<MPD" in body, "%s: %d %s" % (site["dash"], status, headers.get("Content-Type")))
    dash_dir = site["dash"].rsplit("/", 1)[0]
    import xml.etree.ElementTree as ElementTree
    ns = {"d": "urn:mpeg:dash:schema:mpd:2011"}
    mpd = ElementTree.fromstring(body)
    representations = mpd.findall(".//d:Representation", ns)
    check(len(representations) >= 2, "%s has %d representations" % (site["dash"], len(representations)))
    for representation in representations:
        name = representation.find("d:BaseURL", ns).text
        status, headers, data = fetch(base + dash_dir + "/" + name)
        check(status == 200 and data == local(dash_dir + "/" + name),
              "%s/%s: %d, %d bytes" % (dash_dir, name, status, len(data)))
        segment_base = representation.find("d:SegmentBase", ns)
        if segment_base is not None:
            first, last = (int(v) for v in segment_base.get("indexRange").split("-"))
            status, headers, index = fetch(base + dash_dir + "/" + name,
                                           {"Range": "bytes=%d-%d" % (first, last)})
            check(status == 206 and index[4:8] == b"sidx" and len(index) == last - first + 1,
                  "%s/%s: index range %d-%d is a sidx box" % (dash_dir, name, first, last))

    # Large file: ranges without and with the rate limit
    size = int(site["large_size"])
    big = local(site["large"])
    check(len(big) == size and hashlib.sha256(big).hexdigest() == site["large_sha256"],
          "%s on disk: %d bytes" % (site["large"], len(big)))
    status, headers, data = fetch(base + site["large"], {"Range": "bytes=1000-1999"})
    check(status == 206 and data == big[1000:2000]
          and headers.get("Content-Range") == "bytes 1000-1999/%d" % size,
          "%s with Range: %d %s" % (site["large"], status, headers.get("Content-Range")))
    status, headers, data = fetch(base + site["large"], {"Range": "bytes=%d-" % (size - 100)})
    check(status == 206 and data == big[-100:], "%s tail range: %d" % (site["large"], status))
    started = time.monotonic()
    # 512 KiB/s after a first second's worth sent at once: 1.5 MiB takes about 2 s
    length = 3 * 512 * 1024
    status, headers, data = fetch(base + site["large_slow"], {"Range": "bytes=0-%d" % (length - 1)})
    took = time.monotonic() - started
    check(status == 206 and data == big[:length] and took >= 1.5,
          "%s: 1.5 MiB range took %.1f s (rate limited)" % (site["large_slow"], took))
    status, headers, data = fetch(base + site["large_slow"], {"Range": "bytes=%d-" % (size - 10)})
    check(status == 206 and headers.get("Content-Range") == "bytes %d-%d/%d" % (size - 10, size - 1, size),
          "%s tail range: %d %s" % (site["large_slow"], status, headers.get("Content-Range")))

    # Header-guarded copy of the clip
    status, _, _ = fetch(base + site["needs_header"])
    check(status == 403, "%s without the header: %d" % (site["needs_header"], status))
    status, _, _ = fetch(base + site["needs_header"], {"X-Reelsift-Test": "no"})
    check(status == 403, "%s with X-Reelsift-Test: no: %d" % (site["needs_header"], status))
    status, _, body = fetch(base + site["needs_header"], {"X-Reelsift-Test": "yes"})
    check(status == 200 and body == local(site["clip_mp4"]),
          "%s with X-Reelsift-Test: yes: %d, %d bytes" % (site["needs_header"], status, len(body)))

    # The access log names ranges and the test header
    line = wait_for_line(site["access_log"], lambda l: "GET %s " % site["needs_header"] in l
                         and '"test=yes"' in l and " 200 " in l)
    check(line is not None, "access log records the test header: %s" % line)
    line = wait_for_line(site["access_log"], lambda l: "GET %s " % site["large"] in l
                         and '"range=bytes=1000-1999"' in l and " 206 1000 " in l)
    check(line is not None, "access log records the range: %s" % line)

    # Through the proxy
    proxied = urllib.request.build_opener(urllib.request.ProxyHandler({"http": site["proxy_url"]}))
    status, _, body = fetch(base + site["proxied_picture"], opener=proxied)
    check(status == 200 and body == local(site["picture_jpg"]),
          "%s through %s: %d" % (site["proxied_picture"], site["proxy"], status))
    line = wait_for_line(site["proxy_log"], lambda l: site["proxied_picture"] in l)
    check(line is not None, "proxy log names %s: %s" % (site["proxied_picture"], line))
    status, _, _ = fetch(base + site["missing_picture"], opener=proxied)
    check(status == 404, "%s through the proxy: %d" % (site["missing_picture"], status))

    # The silent listener accepts, then says nothing
    port = int(site["silent_port"])
    check(site["silent"] == "http://127.0.0.1:%d/thumb.jpg" % port, "silent is " + site["silent"])
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(b"GET /thumb.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        s.settimeout(2.0)
        started = time.monotonic()
        try:
            data = s.recv(1)
            answer = "closed" if data == b"" else "sent %r" % data
        except socket.timeout:
            answer = None
        check(answer is None, "silent listener answered nothing in %.1f s%s"
              % (time.monotonic() - started, "" if answer is None else " (but %s)" % answer))

    # Nothing listens on the unused port
    try:
        socket.create_connection(("127.0.0.1", int(site["unused_port"])), timeout=2).close()
        refused = False
    except ConnectionRefusedError:
        refused = True
    except OSError:
        refused = False
    check(refused, "unused port %s refuses connections" % site["unused_port"])

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: check_site.py DIR", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(os.path.abspath(sys.argv[1])))
