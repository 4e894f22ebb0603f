# --- The files a download may write ------------------------------------------
#
# A download writes only a file that it started itself. Beside the file lies
# its record, NAME.ext.reelsift-part: the media's address, size and validators
# as the server first gave them, removed when the file is complete. A file
# with no record is not ours (a finished download, the user's own file) and is
# left alone; a partial file is continued only for the same media. The record
# is also the lock: flock on its own open file description keeps a second
# download of the file out, from this process or another.

import fcntl
import stat

PART_SUFFIX = '.reelsift-part'
_RECORD_LIMIT = 65536


class DownloadRefused(Exception):
    """Why a download left its file alone."""


def _read_record(fd):
    data = os.pread(fd, _RECORD_LIMIT + 1, 0)
    try:
        record = json.loads(data.decode('utf-8')) if len(data) <= _RECORD_LIMIT else None
    except ValueError:
        return None
    if isinstance(record, dict) and isinstance(record.get('url'), str):
        return record
    return None


def _write_record(fd, record):
    os.ftruncate(fd, 0)
    os.pwrite(fd, json.dumps(record).encode('utf-8'), 0)


def _refuse_os_error(path, error):
    if error.errno == errno.ELOOP:
        return DownloadRefused('%s is a symbolic link; it is not followed' % path)
    return DownloadRefused('cannot open %s: %s' % (path, error.strerror))


def _open_locked_record(path):
    record_path = path + PART_SUFFIX
    for _ in range(3):
        try:
            fd = os.open(record_path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o644)
        except OSError as error:
            raise _refuse_os_error(record_path, error)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            os.close(fd)
            raise DownloadRefused('another download is writing %s' % path)
        # The download that held the lock may have removed the record meanwhile.
        held = os.fstat(fd)
        try:
            current = os.lstat(record_path)
            if (current.st_dev, current.st_ino) == (held.st_dev, held.st_ino):
                return fd
        except FileNotFoundError:
            pass
        os.close(fd)
    raise DownloadRefused('cannot lock %s' % record_path)


def _total_size(status, headers):
    content_range = headers.get('Content-Range') or ''
    if '/' in content_range:
        total = content_range.rsplit('/', 1)[1].strip()
        return int(total) if total.isdigit() else None
    length = headers.get('Content-Length') or ''
    return int(length) if status == 200 and length.isdigit() else None


def _answer_of(error):
    # The status and headers of a refused request (416 tells the size too).
    response = getattr(error, 'response', None)
    headers = getattr(response, 'headers', None) or getattr(error, 'headers', None)
    status = getattr(error, 'status', None) or getattr(error, 'code', None)
    return (status, headers) if headers is not None else (None, None)


def _checked_urlopen(ydl, claim, request):
    try:
        response = type(ydl).urlopen(ydl, request)
    except Exception as error:
        status, headers = _answer_of(error)
        if status == 416:
            claim.check_answer(status, headers, lambda: None)
        raise
    claim.check_answer(getattr(response, 'status', None) or response.getcode(), response.headers, response.close)
    return response


def _same_media(record, seen):
    size = record.get('size')
    if size is not None and seen['size'] is not None and size != seen['size']:
        return False
    if record.get('url') == seen['url']:
        return True
    # Another address of the same file: equal size and an equal validator.
    if size is None or size != seen['size']:
        return False
    return any(record.get(key) and record.get(key) == seen[key] for key in ('etag', 'last_modified'))


class _FileClaim(object):
    """The right to write one download's file, from the constructor to release()."""

    def __init__(self, path, url):
        self.path = path
        self.url = url
        self._record = None
        self._checked = False
        self._identity = None
        self.keep_partial = True
        self._fd = _open_locked_record(path)
        try:
            self._take_file()
        except BaseException:
            if os.fstat(self._fd).st_size == 0:
                os.unlink(path + PART_SUFFIX)
            os.close(self._fd)
            raise

    def _take_file(self):
        record = _read_record(self._fd)
        try:
            st = os.lstat(self.path)
        except FileNotFoundError:
            st = None
        if st is None:
            try:
                fd = os.open(self.path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o644)
            except OSError as error:
                raise _refuse_os_error(self.path, error)
            st = os.fstat(fd)
            os.close(fd)
            record = {'url': self.url}
            _write_record(self._fd, record)
            self._checked = False
        elif stat.S_ISLNK(st.st_mode):
            raise DownloadRefused('%s is a symbolic link; it is not followed' % self.path)
        elif not stat.S_ISREG(st.st_mode) or record is None:
            raise DownloadRefused('%s was not started by this download; it is left alone' % self.path)
        self._record = record
        self._identity = (st.st_dev, st.st_ino)

    def check_answer(self, status, headers, close):
        """Refuses an answer for other media than the partial file holds."""
        if self._checked:
            return
        seen = {'url': self.url, 'size': _total_size(status, headers),
                'etag': headers.get('ETag'), 'last_modified': headers.get('Last-Modified')}
        if not _same_media(self._record, seen):
            close()
            raise DownloadRefused('%s was started for other media; it is left alone' % self.path)
        self._record = dict((key, self._record.get(key) or value) for key, value in seen.items())
        _write_record(self._fd, self._record)
        self._checked = status != 416

    def open_for_writing(self, filename, open_mode):
        """The engine's way to open the file, without following a link to another one."""
        flags = os.O_WRONLY | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC
        flags |= os.O_APPEND if 'a' in open_mode else os.O_TRUNC
        try:
            fd = os.open(filename, flags, 0o644)
        except OSError as error:
            raise _refuse_os_error(filename, error)
        st = os.fstat(fd)
        if (st.st_dev, st.st_ino) != self._identity:
            os.close(fd)
            raise DownloadRefused('%s was replaced during the download' % filename)
        return os.fdopen(fd, open_mode), filename

    def _is_ours(self):
        try:
            st = os.lstat(self.path)
        except FileNotFoundError:
            return False
        return (st.st_dev, st.st_ino) == self._identity

    def release(self, finished):
        """Ends the claim: a finished file loses its record; a partial file
        that cannot be continued (or holds nothing yet) goes with it."""
        try:
            if not finished and self._is_ours() and (not self.keep_partial or os.lstat(self.path).st_size == 0):
                os.unlink(self.path)
                finished = True
            if finished:
                os.unlink(self.path + PART_SUFFIX)
        finally:
            os.close(self._fd)
