# --- The installed cache file ------------------------------------------------
#
# A cache file made when the library was built, installed beside it by
# whoever installed the library. It spares a user's first process the work
# that fills the user's own cache file. No user's key can authenticate it;
# it is trusted as the library file beside it is, which this user already
# runs as code: only a regular file of root's or this user's that neither
# group nor others may write is read, never through a link. Its digest only
# catches damage; its index must name this interpreter and this archive (an
# engine update that replaced the archive leaves it stale, and so unused).
# It is only read; what a process learns goes to the user's cache file.

_INSTALLED_MAGIC = b'REELSIFT-SHARED\n'
_INSTALLED_NAME = 'reelsift-engine.cache'
_installed_reads = {}               # identity of the file read: its sections


def _installed_cache_file():
    archive = _archive_path()
    return os.path.join(os.path.dirname(archive), _INSTALLED_NAME) if archive else None


def _installed_digest(data):
    return hashlib.blake2b(data, digest_size=_CACHE_MAC_BYTES).digest()


def _installed_bytes(archive, sections):
    index = {'python': _interpreter_key(), 'archive': archive, 'sections': {}}
    offset = 0
    for name, payload in sections.items():
        index['sections'][name] = (offset, len(payload))
        offset += len(payload)
    index_bytes = marshal.dumps(index)
    data = b''.join([_INSTALLED_MAGIC, struct.pack('<II', _CACHE_FORMAT, len(index_bytes)), index_bytes]
                    + list(sections.values()))
    return data + _installed_digest(data)


def _installed_sections_in(data, archive):
    head = len(_INSTALLED_MAGIC) + 8
    if len(data) < head + _CACHE_MAC_BYTES or data[:len(_INSTALLED_MAGIC)] != _INSTALLED_MAGIC \
            or _installed_digest(data[:-_CACHE_MAC_BYTES]) != data[-_CACHE_MAC_BYTES:]:
        return {}
    data = data[:-_CACHE_MAC_BYTES]
    try:
        version, index_size = struct.unpack('<II', data[len(_INSTALLED_MAGIC):head])
        if version != _CACHE_FORMAT:
            return {}
        index = marshal.loads(data[head:head + index_size])
        if not isinstance(index, dict) or index.get('python') != _interpreter_key() \
                or index.get('archive') != archive:
            return {}
        start = head + index_size
        sections = {}
        for name, (offset, size) in index['sections'].items():
            payload = data[start + offset:start + offset + size]
            if isinstance(name, str) and len(payload) == size:
                sections[name] = payload
        return sections
    except Exception:
        return {}


def _installed_file_trusted(status):
    return stat.S_ISREG(status.st_mode) and status.st_uid in (0, os.geteuid()) \
        and not status.st_mode & (stat.S_IWGRP | stat.S_IWOTH) and status.st_size <= _CACHE_MAX_BYTES


def _read_installed_cache(archive):
    path = _installed_cache_file()
    if not path or not archive:
        return {}
    try:
        with _open_without_waiting(path) as f:
            status = os.fstat(f.fileno())
            if not _installed_file_trusted(status):
                return {}
            identity = (path, archive, status.st_dev, status.st_ino, status.st_size,
                        status.st_mtime_ns, status.st_ctime_ns)
            if identity not in _installed_reads:
                data = _read_outside_allocator(f, status.st_size)
                _installed_reads.clear()
                _installed_reads[identity] = _installed_sections_in(data, archive) \
                    if len(data) <= _CACHE_MAX_BYTES else {}
            return dict(_installed_reads[identity])
    except Exception:
        return {}


def _read_caches(path, archive):
    # The installed file's sections under the user's: both are of this
    # archive, and the user's may hold more of what processes learnt.
    sections = _read_installed_cache(archive)
    if path:
        sections.update(_read_cache(path, archive))
    return sections


def _write_installed_cache(path):
    # Made from the sections that the user's cache file of this process
    # holds (the builder gives the process a cache folder of its own).
    # Written beside and renamed over, readable by all, writable by no one
    # but its owner.
    archive = _archive_digest()
    sections = _read_cache(_cache_file(), archive) if archive and _cache_file() else {}
    if not sections:
        return False
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix='.' + _INSTALLED_NAME + '.', dir=folder)
    try:
        with os.fdopen(handle, 'wb') as f:
            f.write(_installed_bytes(archive, sections))
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
        return True
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
