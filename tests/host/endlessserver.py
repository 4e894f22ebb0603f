"""A server on 127.0.0.1 whose answers never end, sent as fast as the client
takes them: a chunked HTML page, the same page compressed with gzip (a few
bytes on the wire for every MiB it inflates to), an HLS manifest, and a page
whose video is that manifest; a page compressed twice that inflates to a
GiB; a page whose poster never ends, gzip-coded; and, for contrast, long
pages that do end, with a video. Bound to a free port, served by threads,
stopped on leaving the with-block.

    with EndlessServer() as server:
        server.url("/endless.html")
"""

import http.server
import threading
import zlib
from loopback import LoopbackServer

PIECE = 1024 * 1024  # bytes a chunk carries (before compression)
HTML_START = b'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>endless</title></head><body>\n'
HTML_PIECE = (b"<p>" + b"x" * 1020 + b"</p>\n") * (PIECE // 1028)
M3U8_START = b"#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n"
M3U8_PIECE = b"#EXTINF:1.0,\nsegment.ts\n" * (PIECE // 24)
M3U8_TYPE = "application/vnd.apple.mpegurl"


LONG_PIECES = 16  # a long page's pieces, well under the reader's cap
LONG_END = b'<video src="clip.mp4"></video></body></html>\n'


BOMB_PIECES = 1024  # pieces of zeros that a doubly compressed page inflates to


def zeros():
    zero = bytes(PIECE)
    for _ in range(BOMB_PIECES):
        yield zero


def long_page():
    yield HTML_START
    for _ in range(LONG_PIECES):
        yield HTML_PIECE
    yield LONG_END


def endless(start, piece):
    yield start
    while True:
        yield piece


def gzipped(pieces):
    compressor = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    for piece in pieces:
        yield compressor.compress(piece) + compressor.flush(zlib.Z_SYNC_FLUSH)
    yield compressor.flush()


class EndlessServer(LoopbackServer):
    def __enter__(self):
        stopping = self.stopping = threading.Event()

        def poster_page():
            yield HTML_START + b'<video src="clip.mp4" poster="/endless-poster.jpg"></video></body></html>\n'

        def hls_page():
            yield HTML_START + b'<video src="/endless.m3u8"></video></body></html>\n'

        # Path: (content type, content encoding or None, what makes the body's pieces)
        answers = {
            "/endless.html": ("text/html; charset=utf-8", None, lambda: endless(HTML_START, HTML_PIECE)),
            "/endless-gzip.html": ("text/html; charset=utf-8", "gzip",
                                   lambda: gzipped(endless(HTML_START, HTML_PIECE))),
            "/endless.m3u8": (M3U8_TYPE, None, lambda: endless(M3U8_START, M3U8_PIECE)),
            "/endless-hls.html": ("text/html; charset=utf-8", None, hls_page),
            # A few KiB that the handler's first inflating turns into a
            # MiB, and its second into a GiB.
            "/bomb.html": ("text/html; charset=utf-8", "gzip, gzip", lambda: gzipped(gzipped(zeros()))),
            "/endless-poster.html": ("text/html; charset=utf-8", None, poster_page),
            "/endless-poster.jpg": ("image/jpeg", "gzip", lambda: gzipped(endless(b"\xff\xd8\xff\xe0", bytes(PIECE)))),
            "/long.html": ("text/html; charset=utf-8", None, long_page),
            "/long-gzip.html": ("text/html; charset=utf-8", "gzip", lambda: gzipped(long_page())),
        }

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            timeout = 10

            def do_GET(self):
                path = self.path.split("?")[0]
                if path not in answers:
                    self.send_error(404)
                    return
                content_type, encoding, body = answers[path]
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                if encoding:
                    self.send_header("Content-Encoding", encoding)
                self.send_header("Transfer-Encoding", "chunked")
                self.send_header("Connection", "close")
                self.end_headers()
                try:
                    for piece in body():
                        if stopping.is_set():
                            return
                        if piece:  # an empty chunk would end the body
                            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    self.wfile.write(b"0\r\n\r\n")
                except OSError:
                    pass  # the client went away
                self.close_connection = True

            def log_message(self, *args):
                pass

        return self.serve(Handler)

    def __exit__(self, *exc):
        self.stopping.set()
        super().__exit__(*exc)
