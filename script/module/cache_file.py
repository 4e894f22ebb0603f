# --- The cache file ----------------------------------------------------------
#
# What a process learnt that the next one can use is kept in one file in the
# user's cache folder: sections of bytes, keyed by the interpreter's exact
# version and the archive's digest and guarded by checksums. A file of
# another interpreter or archive, or a damaged one, gives no sections; a
# folder that cannot be written only costs the speed-up.

import hashlib
import struct
import tempfile

_CACHE_MAGIC = b'REELSIFT-CACHE\n\0'
_CACHE_FORMAT = 1
_CACHE_NAME = 'engine.cache'
_CACHE_MAX_BYTES = 64 * 1024 * 1024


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


def _archive_digest():
    # The archive's central directory names every entry with its CRC and
    # sizes: its digest changes with any module of the script or the engine.
    archive = getattr(getattr(ReelsiftDll, '__loader__', None), 'archive', None)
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


def _cache_sections(data, archive):
    # The sections of a cache file that belongs to this interpreter and this
    # archive and whose checksums hold, as {name: payload bytes}; {} otherwise.
    head = len(_CACHE_MAGIC) + 8
    if len(data) < head + 16 or data[:len(_CACHE_MAGIC)] != _CACHE_MAGIC:
        return {}
    version, index_size = struct.unpack('<II', data[len(_CACHE_MAGIC):head])
    index_bytes = data[head:head + index_size]
    digest = data[head + index_size:head + index_size + 16]
    if version != _CACHE_FORMAT or len(index_bytes) != index_size \
            or hashlib.blake2b(index_bytes, digest_size=16).digest() != digest:
        return {}
    try:
        index = marshal.loads(index_bytes)
        if index.get('python') != _interpreter_key() or index.get('archive') != archive:
            return {}
        start = head + index_size + 16
        sections = {}
        for name, (offset, size, checksum) in index['sections'].items():
            payload = data[start + offset:start + offset + size]
            if len(payload) == size and hashlib.blake2b(payload, digest_size=16).digest() == checksum:
                sections[name] = payload
        return sections
    except (ValueError, TypeError, KeyError, AttributeError, EOFError):
        return {}


def _cache_bytes(archive, sections):
    index = {'python': _interpreter_key(), 'archive': archive, 'sections': {}}
    offset = 0
    for name, payload in sections.items():
        index['sections'][name] = (offset, len(payload), hashlib.blake2b(payload, digest_size=16).digest())
        offset += len(payload)
    index_bytes = marshal.dumps(index)
    return b''.join([_CACHE_MAGIC, struct.pack('<II', _CACHE_FORMAT, len(index_bytes)), index_bytes,
                     hashlib.blake2b(index_bytes, digest_size=16).digest()] + list(sections.values()))


def _read_cache(path, archive):
    try:
        with open(path, 'rb') as f:
            if os.fstat(f.fileno()).st_size > _CACHE_MAX_BYTES:
                return {}
            return _cache_sections(f.read(_CACHE_MAX_BYTES + 1), archive)
    except OSError:
        return {}


def _write_cache(path, archive, sections):
    # Written beside the old file and renamed over it: a reader sees the old
    # file or the new one, never a part.
    folder = os.path.dirname(path)
    try:
        os.makedirs(folder, mode=0o700, exist_ok=True)
        handle, temporary = tempfile.mkstemp(prefix='.' + _CACHE_NAME + '.', dir=folder)
    except OSError:
        return False
    try:
        with os.fdopen(handle, 'wb') as f:
            f.write(_cache_bytes(archive, sections))
        os.replace(temporary, path)
        return True
    except OSError:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        return False
