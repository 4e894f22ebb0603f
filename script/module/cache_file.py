# --- The cache file ----------------------------------------------------------
#
# What a process learnt that the next one can use is kept in one file in the
# user's cache folder: sections of bytes, keyed by the interpreter's exact
# version and the archive's digest, the whole file authenticated with the
# user's cache key (cache_key.py). Nothing in a file is looked at before its
# authentication holds. A file of another interpreter or archive, a damaged
# or forged one, or anything but a regular file at its place gives no
# sections, and the next write replaces it; a folder that cannot be written,
# or no key, only costs the speed-up.

import hashlib
import hmac
import mmap
import struct
import tempfile

_CACHE_MAGIC = b'REELSIFT-CACHE\n\0'
_CACHE_FORMAT = 2
_CACHE_NAME = 'engine.cache'
_CACHE_MAX_BYTES = 64 * 1024 * 1024
_CACHE_MAC_BYTES = 32


def _cache_file():
    base = os.environ.get('XDG_CACHE_HOME', '')
    if not os.path.isabs(base):
        home = os.environ.get('HOME', '')
        if not os.path.isabs(home):
            return None
        base = os.path.join(home, '.cache')
    return os.path.join(base, 'reelsift', _CACHE_NAME)


def _interpreter_key():
    return '%s|%s|%x' % (sys.version, sys.implementation.cache_tag, sys.hexversion)


def _archive_path():
    # The file the script and the engine are imported from, as its zip
    # importer names it; also while the engine's package imports, before its
    # name is bound here, and before that from the script's own importer.
    loader = getattr(sys.modules.get('ReelsiftDll'), '__loader__', None) or globals().get('__loader__')
    return getattr(loader, 'archive', None)


def _archive_digest():
    # The archive's central directory names every entry with its CRC and
    # sizes: its digest changes with any module of the script or the engine.
    archive = _archive_path()
    if not archive:
        return None
    try:
        with open(archive, 'rb') as f:
            f.seek(0, os.SEEK_END)
            size = f.tell()
            f.seek(max(0, size - 22))
            end = f.read(22)
            if len(end) != 22 or end[:4] != b'PK\x05\x06':
                return None
            directory_size = struct.unpack('<I', end[12:16])[0]
            f.seek(max(0, size - 22 - directory_size))
            directory = f.read(directory_size)
    except OSError:
        return None
    return hashlib.blake2b(directory + end, digest_size=16).hexdigest()


def _cache_mac(key, data):
    return hashlib.blake2b(data, key=key, digest_size=_CACHE_MAC_BYTES).digest()


def _cache_sections(data, archive):
    # The sections of a cache file that this user's key authenticates and
    # that belongs to this interpreter and this archive, as {name: payload
    # bytes}; {} otherwise.
    key = _cache_key()
    head = len(_CACHE_MAGIC) + 8
    if key is None or len(data) < head + _CACHE_MAC_BYTES or data[:len(_CACHE_MAGIC)] != _CACHE_MAGIC \
            or not hmac.compare_digest(_cache_mac(key, data[:-_CACHE_MAC_BYTES]), data[-_CACHE_MAC_BYTES:]):
        return {}
    data = data[:-_CACHE_MAC_BYTES]
    version, index_size = struct.unpack('<II', data[len(_CACHE_MAGIC):head])
    if version != _CACHE_FORMAT:
        return {}
    try:
        index = marshal.loads(data[head:head + index_size])
        if index.get('python') != _interpreter_key() or index.get('archive') != archive:
            return {}
        start = head + index_size
        sections = {}
        for name, (offset, size) in index['sections'].items():
            payload = data[start + offset:start + offset + size]
            if len(payload) == size:
                sections[name] = payload
        return sections
    except Exception:
        return {}


def _cache_parts(archive, sections):
    # The file's pieces before its authentication, in order; None without a
    # key.
    key = _cache_key()
    if key is None:
        return None
    index = {'python': _interpreter_key(), 'archive': archive, 'sections': {}}
    offset = 0
    for name, payload in sections.items():
        index['sections'][name] = (offset, len(payload))
        offset += len(payload)
    index_bytes = marshal.dumps(index)
    return key, [_CACHE_MAGIC, struct.pack('<II', _CACHE_FORMAT, len(index_bytes)), index_bytes] \
        + list(sections.values())


def _cache_bytes(archive, sections):
    # None without a key.
    made = _cache_parts(archive, sections)
    if made is None:
        return None
    key, parts = made
    data = b''.join(parts)
    return data + _cache_mac(key, data)


# Until the first engine object is made, the reads of the cache file share
# one authentication: the engine's import reads the file for the programs'
# answers, that object for the embed index and the URL patterns. A read of
# the file that was read before (same path, archive, inode, size and times;
# a writer renames a new file into place) gets the sections of that read
# again. Later reads, which only a few jobs make, read the file anew.
_shared_cache_read = {}             # identity of the file read: its sections
_cache_reads_shared = True


def _stop_sharing_cache_reads():
    global _cache_reads_shared
    _cache_reads_shared = False
    _shared_cache_read.clear()


def _sharing_cache_reads_until_done(work):
    # `work` that stops the sharing once it has run.
    def run(*args, **kwargs):
        try:
            return work(*args, **kwargs)
        finally:
            if _cache_reads_shared:
                _stop_sharing_cache_reads()
    run.__name__ = work.__name__
    run.__doc__ = work.__doc__
    return run


def _read_outside_allocator(f, size):
    # Up to size + 1 bytes of f (at most _CACHE_MAX_BYTES + 1), in a mapping
    # of their own rather than the C allocator's memory: glibc's malloc,
    # given back a block of a few MiB that it had mapped, raises its trim
    # threshold to twice that size for the rest of the process, after which
    # the freed memory of every later job stays resident.
    buffer = mmap.mmap(-1, min(size, _CACHE_MAX_BYTES) + 1)
    view = memoryview(buffer)
    got = 0
    while got < len(view):
        count = f.readinto(view[got:])
        if not count:
            break
        got += count
    return view[:got].toreadonly()


def _open_without_waiting(path):
    # Opened without waiting (a pipe at the file's place would block the
    # open for good) and without following a link.
    return open(os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC), 'rb')


def _read_cache(path, archive):
    # Only a regular file of a sane size is read.
    try:
        with _open_without_waiting(path) as f:
            status = os.fstat(f.fileno())
            if not stat.S_ISREG(status.st_mode) or status.st_size > _CACHE_MAX_BYTES:
                return {}
            identity = (path, archive, status.st_dev, status.st_ino, status.st_size,
                        status.st_mtime_ns, status.st_ctime_ns)
            shared = _shared_cache_read.get(identity) if _cache_reads_shared else None
            if shared is not None:
                return dict(shared)
            data = _read_outside_allocator(f, status.st_size)
    except (OSError, ValueError):
        return {}
    sections = _cache_sections(data, archive) if len(data) <= _CACHE_MAX_BYTES else {}
    if _cache_reads_shared:
        _shared_cache_read.clear()
        _shared_cache_read[identity] = dict(sections)
    return sections


def _write_cache(path, archive, sections):
    # Written beside the old file and renamed over it: a reader sees the old
    # file or the new one, never a part, and whatever was at the file's place
    # (a link, a pipe) is replaced, not followed or opened.
    made = _cache_parts(archive, sections)
    if made is None:
        return False
    key, parts = made
    folder = os.path.dirname(path)
    try:
        os.makedirs(folder, mode=0o700, exist_ok=True)
        handle, temporary = tempfile.mkstemp(prefix='.' + _CACHE_NAME + '.', dir=folder)
    except OSError:
        return False
    try:
        # Written and authenticated piece by piece: one joined copy of the
        # file would be such a block for the allocator (see above).
        mac = hashlib.blake2b(key=key, digest_size=_CACHE_MAC_BYTES)
        with os.fdopen(handle, 'wb') as f:
            for part in parts:
                mac.update(part)
                f.write(part)
            f.write(mac.digest())
        os.replace(temporary, path)
        return True
    except OSError:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        return False
