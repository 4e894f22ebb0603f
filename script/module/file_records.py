# --- The record beside a partial file ----------------------------------------
#
# Beside a file that a download writes lies its record, NAME.ext.reelsift-part:
# the media's address, size and validators as the server gave them, removed
# when the file is complete. The record is also the lock: flock on its own
# open file description keeps a second download of the file out, from this
# process or another. Since the lock lives on the record, the record is
# rewritten in place and never replaced by a rename.

import fcntl

PART_SUFFIX = '.reelsift-part'
_RECORD_LIMIT = 65536


class DownloadRefused(Exception):
    """Why a download left its file alone."""


def _read_record(fd):
    """The record's content, or None when it holds none that can be read
    (empty, cut short, not ours)."""
    data = os.pread(fd, _RECORD_LIMIT + 1, 0)
    if len(data) > _RECORD_LIMIT:
        return None
    try:
        # The first value only: what follows may be the tail of a longer
        # earlier content that a kill kept from being cut off.
        record, _ = json.JSONDecoder().raw_decode(data.decode('utf-8'))
    except ValueError:
        return None
    if isinstance(record, dict) and isinstance(record.get('url'), str):
        return record
    return None


def _write_record(fd, record):
    # The new content goes over the old one before the file is cut to its
    # length, so that a kill between the two leaves a readable record (one
    # single write of a few hundred bytes is not split by a signal).
    data = json.dumps(record).encode('utf-8')
    os.pwrite(fd, data, 0)
    os.ftruncate(fd, len(data))


def _refuse_os_error(path, error):
    if error.errno == errno.ELOOP:
        return DownloadRefused('%s is a symbolic link; it is not followed' % path)
    return DownloadRefused('cannot open %s: %s' % (path, error.strerror))


def _refuse_strange_record(fd, record_path):
    # A record of ours is a plain file with one name; anything else at its
    # place (a FIFO, a device, a hard link to another file) is not written.
    held = os.fstat(fd)
    if not stat.S_ISREG(held.st_mode):
        raise DownloadRefused('%s is not a regular file; it is left alone' % record_path)
    if held.st_nlink > 1:
        raise DownloadRefused('%s has other links; it is left alone' % record_path)


def _open_record(record_path):
    """The record's descriptor, and whether this call made the record."""
    flags = os.O_RDWR | os.O_NOFOLLOW | os.O_CLOEXEC | os.O_NONBLOCK
    try:
        return os.open(record_path, flags | os.O_CREAT | os.O_EXCL, 0o644), True
    except FileExistsError:
        pass
    except OSError as error:
        raise _refuse_os_error(record_path, error)
    try:
        return os.open(record_path, flags), False
    except FileNotFoundError:
        return None, False
    except OSError as error:
        raise _refuse_os_error(record_path, error)


def _open_locked_record(path):
    """The locked record of path's file and whether it was made now."""
    record_path = path + PART_SUFFIX
    for _ in range(3):
        fd, created = _open_record(record_path)
        if fd is None:
            continue
        try:
            _refuse_strange_record(fd, record_path)
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            os.close(fd)
            raise DownloadRefused('another download is writing %s' % path)
        except BaseException:
            os.close(fd)
            raise
        # The download that held the lock may have removed the record meanwhile.
        held = os.fstat(fd)
        try:
            current = os.lstat(record_path)
            if (current.st_dev, current.st_ino) == (held.st_dev, held.st_ino):
                return fd, created
        except FileNotFoundError:
            pass
        os.close(fd)
    raise DownloadRefused('cannot lock %s' % record_path)
