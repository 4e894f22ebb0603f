#!/usr/bin/python3
"""A small web server for thumbnail tests, showing what the nginx site cannot:
bodies that never end, trickle or are far too large once decoded, and pages
whose markup a test chooses.

    thumbserver.py     bind 127.0.0.1 on a free port, print the port on one
                       line, serve until stdin closes or LIFETIME passes

Paths:
    /endless             a JPEG start followed by zeros, without an end
    /trickle?every=S     one byte every S seconds (default 1), without an end
    /huge.png            a 20000x20000 picture, small on the wire
    /cut?src=U           the first half of what U (on 127.0.0.1) serves, under
                         a length header announcing all of it, then a close
    /page?title=T&poster=P[&poster=P...]
                         an HTML page titled T (inserted as markup, so
                         character references stay) with one video per poster

Every response is bounded: the never-ending ones stop after BODY_LIMIT bytes
or STREAM_LIFETIME seconds, and the whole server exits after LIFETIME.
"""

import html
import http.server
import os
import socketserver
import struct
import sys
import threading
import time
import urllib.parse
import urllib.request
import zlib

LIFETIME = 15 * 60
STREAM_LIFETIME = 120
BODY_LIMIT = 1 << 30
HUGE_SIDE = 20000


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def huge_png():
    """A one-bit grey PNG of HUGE_SIDE square: about 50 KB, 400 MP decoded."""
    row = b"\x00" + b"\x00" * ((HUGE_SIDE + 7) // 8)
    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(row) for _ in range(HUGE_SIDE)) + compressor.flush()
    header = struct.pack(">IIBBBBB", HUGE_SIDE, HUGE_SIDE, 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data)
            + png_chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    huge = None

    def log_message(self, format, *args):
        pass

    def head(self, kind, length=None):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        if length is None:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def stream(self, first, chunk, pause):
        started = time.monotonic()
        sent = 0
        try:
            self.wfile.write(first)
            while sent < BODY_LIMIT and time.monotonic() - started < STREAM_LIFETIME:
                self.wfile.write(chunk)
                self.wfile.flush()
                sent += len(chunk)
                if pause:
                    time.sleep(pause)
        except OSError:
            pass

    def do_GET(self):
        address = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(address.query)
        if address.path == "/endless":
            self.head("image/jpeg")
            self.stream(b"\xff\xd8\xff\xe0", b"\x00" * 65536, 0)
        elif address.path == "/trickle":
            self.head("image/jpeg")
            self.stream(b"\xff", b"\x00", float(query.get("every", ["1"])[0]))
        elif address.path == "/huge.png":
            self.head("image/png", len(Handler.huge))
            self.wfile.write(Handler.huge)
        elif address.path == "/cut":
            source = query.get("src", [""])[0]
            if urllib.parse.urlsplit(source).hostname != "127.0.0.1":
                self.send_error(403)
                return
            with urllib.request.urlopen(source, timeout=10) as answer:
                data = answer.read()
            self.head("image/jpeg", len(data))
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif address.path == "/page":
            title = query.get("title", [""])[0]
            videos = "".join(
                '<video src="/clip%d.mp4" poster="%s" controls></video>\n' % (n, html.escape(poster))
                for n, poster in enumerate(query.get("poster", [])))
            body = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title></head>\n"
                    "<body>\n%s</body></html>\n" % (title, videos)).encode("utf-8")
            self.head("text/html; charset=utf-8", len(body))
            self.wfile.write(body)
        else:
            self.send_error(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    Handler.huge = huge_png()
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    # Ends when the test closes our stdin (or dies), or after LIFETIME.
    reader = threading.Thread(target=sys.stdin.read, daemon=True)
    reader.start()
    reader.join(LIFETIME)
    server.shutdown()
    os._exit(0)


if __name__ == "__main__":
    main()
