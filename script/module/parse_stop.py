# --- Stopping a parse --------------------------------------------------------

import _socket
import socket


class ParseStopped(BaseException):
    """Ends a page parse that the library was asked to stop. It is not an
    Exception, so the engine, which reports ordinary errors and goes on with
    the next step, lets it through to SniffingURL."""


class _SniffingJob(object):
    # The stop handle of one page parse: the sockets that the parse opened on
    # its thread, and whether a stop was asked for. stop() may come from any
    # thread; shutting a socket down wakes a receive blocked on it at once.
    #
    # While `interruptible` is true, the library's stopping thread also has
    # ParseStopped raised on `thread` at its next step in the interpreter,
    # once, so that the engine goes no further with what it has read. The
    # library reads these attributes and raises it without running any
    # interpreter code in between, so no step of this thread comes between
    # its check and the raising.
    interruption = ParseStopped

    def __init__(self):
        self.stopped = False
        self.interruptible = False
        self.thread = None
        self._lock = threading.Lock()
        self._sockets = weakref.WeakSet()

    def adopt(self, sock):
        with self._lock:
            self.check()
            self._sockets.add(sock)

    def check(self):
        if self.stopped:
            raise ParseStopped('the parse was stopped')

    def stop(self):
        with self._lock:
            self.stopped = True
            sockets = list(self._sockets)
        for sock in sockets:
            try:
                # The plain socket's shutdown: a TLS socket's own would also
                # drop its state under the thread that is reading.
                _socket.socket.shutdown(sock, socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        # On the parse's thread once the engine is done: connections that
        # the engine keeps for reuse would otherwise live on until a garbage
        # collection.
        with self._lock:
            sockets = list(self._sockets)
            self._sockets = weakref.WeakSet()
        for sock in sockets:
            try:
                sock.close()
            except OSError:
                pass


_sniffing = threading.local()


def _begin_sniffing():
    # The stop handle of the next SniffingURL call on this thread. The
    # library keeps it so that another thread can stop that parse.
    job = _SniffingJob()
    _sniffing.pending = job
    return job


def _take_sniffing_job():
    job = getattr(_sniffing, 'pending', None)
    _sniffing.pending = None
    return job


def _sniff_as(job, extract):
    # Runs extract() with the sockets that it opens on this thread held by
    # job; raises ParseStopped when the job was stopped before or during it.
    # Nothing can interrupt this thread once the call returns.
    if job is None:
        return extract()
    job.thread = threading.get_ident()
    _sniffing.job = job
    job.interruptible = True
    try:
        job.check()
        result = extract()
        job.check()
    finally:
        job.interruptible = False
        _sniffing.job = None
        try:
            # An interruption that has not been raised yet is raised here.
            _take_interruption()
        finally:
            job.close()
    return result


def _take_interruption():
    pass


def _watch_sockets(event, args):
    # Every socket made on a thread that runs a parse belongs to that parse;
    # once it is stopped, it makes, connects and looks up nothing more.
    if not event.startswith('socket.'):
        return
    job = getattr(_sniffing, 'job', None)
    if job is None:
        return
    if event == 'socket.__new__':
        job.adopt(args[0])
    else:
        job.check()


sys.addaudithook(_watch_sockets)
