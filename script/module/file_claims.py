# --- The files a download may write ------------------------------------------
#
# A download writes only a file that it started itself: a file with a record
# beside it (see file_records.py). A file with no record is not ours (a
# finished download, the user's own file) and is left alone; a partial file is
# continued only for the same media, and only while the server's size and
# validators stay those the record kept.
#
# A record that holds nothing readable (its download killed before it wrote
# the record, or while an older version rewrote it) beside a partial file
# still says that a download of ours started that file: no one else makes
# records, it is a plain file of one name, and we hold its lock. What media
# the file holds is lost with the content, so the file is emptied and the
# download starts again from its first byte, for the address it is asked to
# fetch; nothing but our own partial bytes is lost.


class _StreamComplete(Exception):
    """The server says the file already holds the whole stream."""


def _media_file_fd(path, flags):
    # A file of ours has one name: a hard link to it would let the download
    # write into another file.
    try:
        fd = os.open(path, flags | os.O_NOFOLLOW | os.O_CLOEXEC | os.O_NONBLOCK, 0o644)
    except OSError as error:
        raise _refuse_os_error(path, error)
    st = os.fstat(fd)
    if not stat.S_ISREG(st.st_mode) or st.st_nlink > 1:
        os.close(fd)
        what = 'has other links' if stat.S_ISREG(st.st_mode) else 'is not a regular file'
        raise DownloadRefused('%s %s; it is left alone' % (path, what))
    return fd


def _empty_file(fd):
    # Only a file that holds bytes is cut: ext4 takes any file cut to
    # nothing for one being replaced and starts writing all of it back to
    # the disk when it is closed, which the close waits for (a quarter
    # second for 1 GiB). The data is written back all the same later; the
    # close no longer waits on it.
    if os.fstat(fd).st_size:
        os.ftruncate(fd, 0)


class _FileClaim(object):
    """The right to write one download's file, from the constructor to release()."""

    def __init__(self, path, url):
        self.path = path
        self.url = url
        self._record = None
        self._identity = None
        self.keep_partial = True
        self._fd, created = _open_locked_record(path)
        try:
            self._take_file(created)
        except BaseException:
            if created:
                os.unlink(path + PART_SUFFIX)
            os.close(self._fd)
            raise

    def _take_file(self, created):
        record = None if created else _read_record(self._fd)
        try:
            st = os.lstat(self.path)
        except FileNotFoundError:
            st = None
        if st is not None and stat.S_ISLNK(st.st_mode):
            raise DownloadRefused('%s is a symbolic link; it is not followed' % self.path)
        if st is not None and (not stat.S_ISREG(st.st_mode) or created):
            raise DownloadRefused('%s was not started by this download; it is left alone' % self.path)
        if st is None:
            fd = _media_file_fd(self.path, os.O_WRONLY | os.O_CREAT | os.O_EXCL)
        else:
            fd = _media_file_fd(self.path, os.O_WRONLY)
        st = os.fstat(fd)
        if record is None:
            _empty_file(fd)
            record = {'url': self.url}
            _write_record(self._fd, record)
        os.close(fd)
        self._record = record
        self._identity = (st.st_dev, st.st_ino)

    def _file_size(self):
        try:
            st = os.lstat(self.path)
        except FileNotFoundError:
            return None
        return st.st_size if (st.st_dev, st.st_ino) == self._identity else None

    def is_complete(self, total=None):
        """Whether the file holds the whole stream: as many bytes as the
        record kept (and as the server says, when it says)."""
        size = self._record.get('size')
        if total is not None and size is not None and total != size:
            return False
        expected = size if size is not None else total
        return expected is not None and expected > 0 and self._file_size() == expected

    def resume_validator(self):
        return _resume_validator(self._record)

    def continues(self, status, headers):
        """False for a partial answer whose media are not those the file holds."""
        return status != 206 or not _media_changed(self._record, _media_seen(self.url, status, headers))

    def check_answer(self, status, headers, close):
        """Refuses an answer for other media than the partial file holds."""
        seen = _media_seen(self.url, status, headers)
        if status == 200 and self._record.get('url') == self.url:
            # The whole file comes again from its first byte.
            record = seen
        elif _same_media(self._record, seen):
            record = dict((key, self._record.get(key) or value) for key, value in seen.items())
        else:
            close()
            raise DownloadRefused('%s was started for other media; it is left alone' % self.path)
        self._record = record
        _write_record(self._fd, record)

    def open_for_writing(self, filename, open_mode):
        """The engine's way to open the file, without following a link to another one."""
        fd = _media_file_fd(filename, os.O_WRONLY | os.O_CREAT | (os.O_APPEND if 'a' in open_mode else 0))
        st = os.fstat(fd)
        if (st.st_dev, st.st_ino) != self._identity:
            os.close(fd)
            raise DownloadRefused('%s was replaced during the download' % filename)
        if 'a' not in open_mode:
            _empty_file(fd)
        return os.fdopen(fd, open_mode), filename

    def _is_ours(self):
        return self._file_size() is not None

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
