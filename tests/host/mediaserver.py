"""A media server for the resume tests, for what the nginx test site cannot
show: media that change under a download (same address and size, a new ETag
and Last-Modified), a server that ignores If-Range, a stream sent slowly
enough to stop the download during it, and a connection that breaks or is
reset midway.
Bound to 127.0.0.1 on a free port, served by threads, stopped on leaving the
with-block.

    with MediaServer() as server:
        server.put("/v.mp4", data)              # a new version of the media
        server.pace("/v.mp4", 4096, 0.05)       # 4 KiB every 50 ms
        server.url("/v.mp4")
"""

import email.utils
import hashlib
import http.server
import re
import socket
import struct
import threading
import time
from loopback import REQUEST_TIMEOUT, LoopbackServer

BLOCK = 64 * 1024      # bytes per write when not paced


class Media:
    """One version of the bytes at an address."""

    def __init__(self, data, version, etag=True, last_modified=True):
        self.data = data
        self.etag = '"%s-%d"' % (hashlib.sha256(data).hexdigest()[:16], version) if etag else None
        # A date a day apart per version: If-Range compares dates exactly.
        stamp = 1700000000 + version * 86400
        self.last_modified = email.utils.formatdate(stamp, usegmt=True) if last_modified else None


class MediaServer(LoopbackServer):
    def __init__(self, honour_if_range=True):
        self.honour_if_range = honour_if_range
        self._lock = threading.Lock()
        self._media = {}     # path: Media
        self._pacing = {}    # path: (bytes, seconds)
        self._breaks = {}    # path: [answers to go, bytes sent before the connection drops, media put then]
        self._versions = 0
        self.requests = []   # (path, Range, If-Range, status)

    def put(self, path, data, etag=True, last_modified=True):
        with self._lock:
            self._versions += 1
            self._media[path] = Media(data, self._versions, etag, last_modified)

    def pace(self, path, size, interval):
        """Sends path's body size bytes every interval seconds; size 0 at once."""
        with self._lock:
            if size:
                self._pacing[path] = (size, interval)
            else:
                self._pacing.pop(path, None)

    def break_once(self, path, after, replacement=None, answer=1, reset=False):
        """Drops the connection of path's answer number `answer` from now (1:
        the next one) after `after` bytes of its body, first putting
        `replacement` at path when given; closed, or with reset, reset (the
        client's read fails instead of ending)."""
        with self._lock:
            self._breaks[path] = [answer, after, replacement, reset]

    def requests_for(self, path):
        with self._lock:
            return [r for r in self.requests if r[0] == path]

    def _answer(self, path, range_header, if_range):
        """(status, media, first byte, last byte) for a GET."""
        with self._lock:
            media = self._media.get(path)
        if media is None:
            return 404, None, 0, -1
        size = len(media.data)
        match = re.match(r"^bytes=(\d+)-(\d*)$", range_header or "")
        changed = if_range is not None and if_range not in (media.etag, media.last_modified)
        if match and changed and self.honour_if_range:
            match = None
        if not match:
            return 200, media, 0, size - 1
        first = int(match.group(1))
        last = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
        if first >= size:
            return 416, media, 0, -1
        return 206, media, first, last

    def _send_body(self, handler, path, body):
        with self._lock:
            size, interval = self._pacing.get(path, (BLOCK, 0))
            broken = self._breaks.get(path)
            if broken:
                broken[0] -= 1
                if broken[0] == 0:
                    del self._breaks[path]
                else:
                    broken = None
        if broken:
            _, after, replacement, reset = broken
            handler.wfile.write(body[:after])
            handler.wfile.flush()
            if replacement is not None:
                self.put(path, replacement)
            handler.close_connection = True
            if reset:
                # With a zero linger time the close sends a reset; the socket
                # closes once the handler lets go of its files, with no
                # orderly shutdown before.
                handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                handler.connection.close()
            return
        for start in range(0, len(body), size):
            handler.wfile.write(body[start:start + size])
            handler.wfile.flush()
            if interval:
                time.sleep(interval)

    def __enter__(self):
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            timeout = REQUEST_TIMEOUT

            def answer(self, with_body):
                path = self.path.split("?", 1)[0]
                range_header, if_range = self.headers.get("Range"), self.headers.get("If-Range")
                status, media, first, last = owner._answer(path, range_header, if_range)
                with owner._lock:
                    owner.requests.append((path, range_header, if_range, status))
                self.send_response(status)
                if media is not None:
                    if media.etag:
                        self.send_header("ETag", media.etag)
                    if media.last_modified:
                        self.send_header("Last-Modified", media.last_modified)
                    self.send_header("Accept-Ranges", "bytes")
                    if status == 206:
                        self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(media.data)))
                    elif status == 416:
                        self.send_header("Content-Range", "bytes */%d" % len(media.data))
                self.send_header("Content-Type", "application/dash+xml" if path.endswith(".mpd") else "video/mp4")
                body = media.data[first:last + 1] if media is not None else b""
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    if with_body and body:
                        owner._send_body(self, path, body)
                except OSError:
                    self.close_connection = True

            def do_GET(self):
                self.answer(True)

            def do_HEAD(self):
                self.answer(False)

            def log_message(self, *args):
                pass

        return self.serve(Handler)
