#!/usr/bin/python3
"""Makes the cache file installed beside the library: runs the library's own
script module in a fresh interpreter, with cache and state folders of its
own, warms it up, asks ffmpeg what the engine asks it as a host's first
job would, parses two sample pages that a server of its own serves on the
loopback address (a page with an HTML5 video and an HLS master playlist, so
that the file holds the patterns such first jobs compile), and writes what
it learnt in the installed file's form.

    installed_cache.py LIBRARY OUTPUT
"""

import os
import subprocess
import sys
import tempfile

# Its name, where the library's script looks for it beside the library.
NAME = 'reelsift-engine.cache'

CHILD = """
import contextlib, http.server, io, sys, threading
sys.path.insert(0, sys.argv[1])
import Reelsift

PAGES = {
    '/sample.html': ('text/html; charset=utf-8', b'<!DOCTYPE html><html><head><meta charset="utf-8">'
                     b'<title>Sample</title></head><body><video src="sample.mp4" poster="sample.jpg" controls>'
                     b'</video></body></html>'),
    '/sample.m3u8': ('application/vnd.apple.mpegurl', b'#EXTM3U\\n#EXT-X-STREAM-INF:BANDWIDTH=160000,'
                     b'CODECS="avc1.4d400c,mp4a.40.2",RESOLUTION=320x240\\n240p.m3u8\\n'),
}


class Sample(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        kind, body = PAGES.get(self.path.split('?')[0], ('text/plain', b''))
        self.send_response(200 if body else 404)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Last-Modified', 'Mon, 02 Jan 2023 03:04:05 GMT')
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


for step in (Reelsift._warm_up, Reelsift._ask_ffmpeg_ahead):
    done = step()
    if done != 'true':
        sys.exit(done)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Sample)
threading.Thread(target=server.serve_forever, daemon=True).start()
for path in PAGES:
    # The engine's own notes on the samples are of no use to the build.
    notes = io.StringIO()
    with contextlib.redirect_stderr(notes):
        text = Reelsift.SniffingURL('http://127.0.0.1:%d%s' % (server.server_address[1], path))
    if not text.startswith('{'):
        sys.exit('the sample page %s gave no document: %s%s' % (path, text[-500:], notes.getvalue()[-500:]))
server.shutdown()
done = Reelsift._save_caches()
if done != 'true':
    sys.exit(done)
sys.exit(0 if Reelsift._write_installed_cache(sys.argv[2]) else 'no cache sections to install')
"""


def beside(library):
    return os.path.join(os.path.dirname(os.path.abspath(library)), NAME)


def make(library, output, quiet=False, timeout=None):
    """Writes the installed cache file of `library` at `output`; true when it
    is in place. `quiet` keeps the child's messages from the caller's streams."""
    arguments = [os.path.abspath(library), os.path.abspath(output)]
    os.makedirs(os.path.dirname(arguments[1]), exist_ok=True)
    quiet_streams = {'stdout': subprocess.DEVNULL, 'stderr': subprocess.DEVNULL} if quiet else {}
    with tempfile.TemporaryDirectory(prefix='reelsift-installed-cache.') as scratch:
        env = {'PATH': '/usr/bin:/bin', 'HOME': scratch,
               'XDG_CACHE_HOME': os.path.join(scratch, 'cache'),
               'XDG_STATE_HOME': os.path.join(scratch, 'state')}
        try:
            done = subprocess.run([sys.executable, '-I', '-c', CHILD] + arguments, env=env,
                                  stdin=subprocess.DEVNULL, cwd=scratch, timeout=timeout, **quiet_streams)
        except subprocess.TimeoutExpired:
            return False
    return done.returncode == 0


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    if not make(*argv[1:]):
        print('installed_cache: cannot make the cache file of %s' % argv[1], file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
