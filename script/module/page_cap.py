# --- A cap on what a parse reads ---------------------------------------------
#
# A parse reads whole answers into memory: the page, a manifest, a JSON
# document. A server that sends an answer without end, or a small compressed
# answer that inflates without end, would fill the memory long before the
# parse's time limit ends it. While a parse runs, every answer read on its
# thread may hold at most _PAGE_CAP bytes, counted as they come from the
# connection, as they inflate through their gzip and deflate codings and as
# the engine reads them; one byte more ends the parse with PageTooLarge. No
# real page or manifest comes near the cap. Downloads run on threads of
# their own and are not capped.

import http.client
import zlib

_PAGE_CAP = 64 * 1024 * 1024
# A read of a whole answer is done in pieces of this size, each counted
# before the next is read.
_CAP_PIECE = 64 * 1024


class PageTooLarge(BaseException):
    """Ends a parse that met an answer larger than _PAGE_CAP. It is not an
    Exception: the engine turns the failure of a request it can do without
    into a warning and goes on, and the user would never learn why."""

    def __init__(self):
        BaseException.__init__(self, 'the page is larger than %d MiB; it is not read' % (_PAGE_CAP >> 20))


_page_cap = threading.local()


def _capping():
    return getattr(_page_cap, 'on', False)


class _AnswersCapped(object):
    # While this is entered, the reads on this thread are capped.
    def __enter__(self):
        self._was = _capping()
        _page_cap.on = True

    def __exit__(self, *error):
        _page_cap.on = self._was


# The counts an answer keeps: what the connection gave, what that inflates
# to, what the engine read. The 2023 engine hands out the connection's answer
# itself, which then keeps all three.
_RECEIVED = '_reelsift_received'
_INFLATED = '_reelsift_inflated'
_DECODED = '_reelsift_decoded'


def _room(answer, count):
    # How much more `answer` may give, and one byte beyond to see the excess.
    return _PAGE_CAP + 1 - answer.__dict__.get(count, 0)


def _count(answer, count, size):
    total = answer.__dict__.get(count, 0) + size
    answer.__dict__[count] = total
    if total > _PAGE_CAP:
        raise PageTooLarge()


def _capped_read(answer, count, read, amt):
    # read(amt) of `answer`, capped; a read of the whole answer goes in pieces.
    if amt is not None and amt >= 0:
        data = read(min(amt, _room(answer, count)))
        _count(answer, count, len(data))
        return data
    pieces = []
    while True:
        piece = read(min(_CAP_PIECE, _room(answer, count)))
        if not piece:
            return b''.join(pieces)
        _count(answer, count, len(piece))
        pieces.append(piece)


class _Layer(object):
    # The inflating of one coding of an answer, a piece at a time. Deflate
    # data comes as zlib data or raw, which its first two bytes tell.
    def __init__(self, coding):
        self._coding = coding
        self._inflater = None

    def pieces(self, data):
        if self._inflater is None:
            if not data:
                return
            wbits = 16 + zlib.MAX_WBITS
            if self._coding == 'deflate':
                zlib_data = len(data) >= 2 and data[0] & 0x0f == 8 and (data[0] << 8 | data[1]) % 31 == 0
                wbits = zlib.MAX_WBITS if zlib_data else -zlib.MAX_WBITS
            self._inflater = zlib.decompressobj(wbits)
        yield self._inflater.decompress(data, _CAP_PIECE)
        while self._inflater.unconsumed_tail:
            yield self._inflater.decompress(self._inflater.unconsumed_tail, _CAP_PIECE)


def _layers_of(answer):
    # The codings of an answer that inflate, the last applied first, up to
    # one that does not.
    layers = []
    for coding in reversed((answer.headers.get('Content-Encoding') or '').lower().split(',')):
        coding = coding.strip()
        if coding in ('gzip', 'x-gzip', 'deflate'):
            layers.append(_Layer('deflate' if coding == 'deflate' else 'gzip'))
        elif coding not in ('', 'identity'):
            break
    return layers


def _count_inflated(answer, layers, data):
    if not layers:
        _count(answer, _INFLATED, len(data))
        return
    for piece in layers[0].pieces(data):
        _count_inflated(answer, layers[1:], piece)


def _count_received_inflated(answer, data):
    # A few compressed bytes can inflate to many GiB, and the engine's
    # handlers inflate an answer whole or a piece of any size at once: what
    # the bytes inflate to, through every coding, is counted as they come, a
    # piece at a time, before the handler sees them. Data that does not
    # inflate is the handler's to refuse.
    layers = answer.__dict__.get('_reelsift_layers')
    if layers is None:
        layers = answer.__dict__['_reelsift_layers'] = _layers_of(answer)
    if not layers or not data:
        return
    try:
        _count_inflated(answer, layers, data)
    except zlib.error:
        answer.__dict__['_reelsift_layers'] = []


def _received(answer, data):
    _count(answer, _RECEIVED, len(data))
    _count_received_inflated(answer, data)
    return data


def _capped_method(original, capped):
    # capped in place of the connection answer's method `original` while a
    # parse reads on this thread. One such method that calls another (older
    # interpreters read an amount through readinto) counts the bytes once.
    def method(self, *args):
        if not _capping() or getattr(_page_cap, 'inside', False):
            return original(self, *args)
        _page_cap.inside = True
        try:
            return capped(self, *args)
        finally:
            _page_cap.inside = False
    method._reelsift_capped = True
    return method


def _cap_connection_reads():
    # What the connection gives, before any decoding: the engine's handlers
    # (urllib's and urllib3's) read an answer through these methods.
    response = http.client.HTTPResponse
    if getattr(response.read, '_reelsift_capped', False):
        return
    read, read1, readinto = response.read, response.read1, response.readinto

    def capped_read(self, amt=None):
        if amt is not None and amt >= 0:
            return _received(self, read(self, min(amt, _room(self, _RECEIVED))))
        if not self.chunked and self.length is not None and self.length <= _PAGE_CAP:
            # Read at once, so that an answer cut short still fails as one.
            return _received(self, read(self, None))
        pieces = []
        while True:
            piece = read(self, min(_CAP_PIECE, _room(self, _RECEIVED)))
            if not piece:
                return b''.join(pieces)
            pieces.append(_received(self, piece))

    def capped_read1(self, n=-1):
        room = _room(self, _RECEIVED)
        return _received(self, read1(self, n if 0 <= n < room else room))

    def capped_readinto(self, buffer):
        view = memoryview(buffer).cast('B')
        got = readinto(self, view[:_room(self, _RECEIVED)])
        _received(self, view[:got or 0])
        return got

    response.read = _capped_method(read, capped_read)
    response.read1 = _capped_method(read1, capped_read1)
    response.readinto = _capped_method(readinto, capped_readinto)


def _capped_urlopen(urlopen):
    # The engine's urlopen, with what its answers give once decoded capped,
    # whatever the coding. The answer's own read method is held weakly: a
    # cycle would keep the answer, and its connection's descriptor, open
    # until a collection.
    def capped(request):
        answer = urlopen(request)
        read = getattr(type(answer), 'read', None)
        if read is not None:
            held = weakref.ref(answer)
            answer.read = lambda amt=None: _capped_read(held(), _DECODED, lambda size: read(held(), size), amt)
        return answer
    return capped


def _cap_answers(ydl):
    # The parse's engine object reads every answer capped.
    ydl.urlopen = _capped_urlopen(ydl.urlopen)
    return ydl


_cap_connection_reads()
