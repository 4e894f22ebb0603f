# --- The cache file's key ----------------------------------------------------
#
# The cache file holds compiled regular expressions, which the interpreter's
# internal compiler takes on trust (crafted code crashes the process), and
# the verdicts of the embed index, which decide what the generic extractor
# asks. A checksum anyone can recompute proves nothing about who wrote the
# file, and checking every stored pattern against its text would cost the
# compile that the cache saves; so the whole file is authenticated with a key
# only this user can read (cache_file.py).
#
# Whoever can write the cache folder without being this user (a shared or
# loosely permitted cache folder, a cache copied from elsewhere) must neither
# read the key nor put one of their own in its place. The key is therefore
# kept outside the cache, below $XDG_STATE_HOME (state of this machine,
# neither configuration nor data that travels), in a folder of its own that
# this user owns and no one else can write (not the program's state folder,
# which a umask of 002 leaves writable by the group), in a regular file of
# this user's that no one else can read; neither is reached through a link.
# Anything else gives no key, and no key means no cache file is read or
# written.

_KEY_NAME = 'cache.key'
_KEY_BYTES = 32
_cache_keys = {}                    # key folder: its key, or None


def _key_folder():
    base = os.environ.get('XDG_STATE_HOME', '')
    if not os.path.isabs(base):
        home = os.environ.get('HOME', '')
        if not os.path.isabs(home):
            return None
        base = os.path.join(home, '.local', 'state')
    return os.path.join(base, 'reelsift', 'keys')


def _private_folder(folder):
    # A descriptor of the folder when this user owns it and no one else can
    # write it; None otherwise.
    os.makedirs(folder, mode=0o700, exist_ok=True)
    handle = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC)
    status = os.fstat(handle)
    if status.st_uid == os.geteuid() and not status.st_mode & (stat.S_IWGRP | stat.S_IWOTH):
        return handle
    os.close(handle)
    return None


def _stored_key(folder):
    # The key in the folder; None when there is none, b'' when the file at
    # its place is no key of this user's alone.
    try:
        handle = os.open(_KEY_NAME, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC, dir_fd=folder)
    except FileNotFoundError:
        return None
    except OSError:
        return b''
    try:
        status = os.fstat(handle)
        if not stat.S_ISREG(status.st_mode) or status.st_uid != os.geteuid() \
                or status.st_mode & 0o077 or status.st_size != _KEY_BYTES:
            return b''
        key = os.read(handle, _KEY_BYTES + 1)
        return key if len(key) == _KEY_BYTES else b''
    finally:
        os.close(handle)


def _place_new_key(folder, over):
    # Written whole under a name of its own, then linked to the key's name:
    # no process reads a part of a key, and of two that make one at once,
    # both use the one linked first. A file that is no key is replaced.
    temporary = '.%s.%s' % (_KEY_NAME, os.urandom(8).hex())
    handle = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC,
                     0o600, dir_fd=folder)
    try:
        try:
            os.write(handle, os.urandom(_KEY_BYTES))
        finally:
            os.close(handle)
        if over:
            os.replace(temporary, _KEY_NAME, src_dir_fd=folder, dst_dir_fd=folder)
        else:
            os.link(temporary, _KEY_NAME, src_dir_fd=folder, dst_dir_fd=folder)
    except FileExistsError:
        pass
    finally:
        try:
            os.unlink(temporary, dir_fd=folder)
        except OSError:
            pass


def _key_in(path):
    try:
        folder = _private_folder(path)
    except OSError:
        return None
    if folder is None:
        return None
    try:
        key = _stored_key(folder)
        if not key:
            _place_new_key(folder, over=key == b'')
            key = _stored_key(folder)
        return key or None
    except OSError:
        return None
    finally:
        os.close(folder)


def _cache_key():
    # This user's key for the cache file, made on first use; None when there
    # is no safe place for it. Looked up once per process and folder.
    path = _key_folder()
    if path is None:
        return None
    if path not in _cache_keys:
        _cache_keys[path] = _key_in(path)
    return _cache_keys[path]
