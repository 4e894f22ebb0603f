"""A small page server for the host's message tests, for what the nginx test
site cannot show: a page whose title holds terminal control sequences, a page
whose video is missing and an address that redirects to itself. Bound to 127.0.0.1 on a free port, served by
a thread, stopped on leaving the with-block.

    with PageServer(media_base) as server:
        server.url("/hostile.html")
"""

import http.server
from loopback import REQUEST_TIMEOUT, LoopbackServer

# A title that would set the window title, clear the screen, turn the text
# red (an 8-bit CSI) and reverse the rest of the line if printed raw.
HOSTILE_TITLE = "Evil\x1b]0;pwned\x07\x1b[2J \x9b31mclip\u202egnp.exe"
# A title that would name a file outside the download folder if taken as a path.
SLASHED_TITLE = "../../escaped/clip"

# Page path: (title, path of its video on the media site)
PAGES = {
    "/hostile.html": (HOSTILE_TITLE, "/media/clip.mp4"),
    "/dead-video.html": ("A video that is not there", "/media/missing.mp4"),
    "/slashes.html": (SLASHED_TITLE, "/media/clip.mp4"),
    "/members-video.html": ("A video for members", "/members/media/clip.mp4"),
}


class PageServer(LoopbackServer):
    def __init__(self, media_base):
        self.media_base = media_base

    def __enter__(self):
        media_base = self.media_base

        class Handler(http.server.BaseHTTPRequestHandler):
            timeout = REQUEST_TIMEOUT

            def do_GET(self):
                if self.path.startswith("/loop"):
                    self.send_response(302)
                    self.send_header("Location", self.path)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif self.path in PAGES:
                    title, video = PAGES[self.path]
                    body = ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>%s</title></head>\n'
                            '<body><video src="%s%s" poster="%s/pictures/poster.jpg"></video>'
                            '</body></html>\n' % (title, media_base, video, media_base)).encode("utf-8")
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                else:
                    self.send_error(404)

            def log_message(self, *args):
                pass

        return self.serve(Handler)
