# --- A download read into one buffer ------------------------------------------
#
# The engine's downloader reads a file's body with read(n) in blocks of the
# job's size: every block is a new bytes object that the socket's data is
# copied into, written to the file and dropped. The answer below reads each
# block into one buffer instead, straight from the socket, and hands the
# engine a view of it: the file write then reads memory still in the
# processor's cache. The engine's loop writes a block and counts its length
# before it reads the next, so no view is read after the buffer changes.
# The block sizes, the errors that a broken connection raises and the close
# at the end are those of the engine's own read. Answers this does not know
# (a body the engine decoded, chunked transfer, another HTTP library) keep
# the engine's read.


def _read_errors_of(response):
    """For an answer of the engine's urllib handler, the function that
    turns a read error of the standard library's response into the engine's
    own; a function that leaves the error as it is for the standard
    library's response itself (what older engines hand); None otherwise."""
    if isinstance(response, http.client.HTTPResponse):
        return lambda error: None
    module = sys.modules.get(type(response).__module__)
    adapter = getattr(module, 'UrllibResponseAdapter', None)
    translate = getattr(module, 'handle_response_read_exceptions', None)
    if type(response) is adapter and callable(translate) \
            and isinstance(getattr(response, 'fp', None), http.client.HTTPResponse):
        return translate
    return None


class _OneBufferAnswer(object):
    """The engine's answer, with reads of a given size into one buffer."""

    def __init__(self, response, translate):
        self._response = response
        self._raw = response if isinstance(response, http.client.HTTPResponse) else response.fp
        self._translate = translate
        self._buffer = memoryview(b'')

    def __getattr__(self, name):
        return getattr(self._response, name)

    def read(self, amt=None):
        if amt is None or amt <= 0 or self._raw.chunked:
            return self._response.read(amt)
        if self._response.closed:
            return b''
        if len(self._buffer) < amt:
            self._buffer = memoryview(bytearray(amt))
        block = self._buffer[:amt]
        try:
            count = self._raw.readinto(block)
        except Exception as error:
            self._translate(error)
            raise
        if self._raw.fp is None and self._response is not self._raw:
            # The engine's answer closes itself once the standard library's
            # response has read its end.
            self._response.close()
        return block[:count]


def _reads_blocks(fd):
    # The engine's HTTP downloader (and its subclasses) is the reader whose
    # loop is described above; the other downloaders keep their reads.
    from ReelsiftDll.downloader.http import HttpFD
    return isinstance(fd, HttpFD)


def _read_into_one_buffer(response):
    translate = _read_errors_of(response)
    return response if translate is None else _OneBufferAnswer(response, translate)
