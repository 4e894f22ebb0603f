"""An HTTP server of a test's own on 127.0.0.1, on a free port, serving on a
thread of its own while its with-block runs. A subclass's __enter__ makes its
request handler and returns self.serve(handler)."""

import http.server
import threading

REQUEST_TIMEOUT = 10  # seconds a connection may stay idle


class LoopbackServer:
    def serve(self, handler):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=REQUEST_TIMEOUT)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.server.server_address[1], path)
