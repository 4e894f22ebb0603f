# The library's script module: the only code that talks to the engine.
#
# SniffingURL turns a page address into the engine's information document as
# JSON text; ParseDownload downloads one stream, or a video stream with its
# audio stream as two files, and reports progress to the callback library,
# whose answer can stop the download. Both report failure as text and never
# let an exception out.

import sys
import traceback
import json
import platform
import _socket
import errno
import fcntl
import os
import signal
import socket
import stat
import threading
import weakref
from ctypes import *

import ReelsiftDll
from ReelsiftDll.downloader import get_suitable_downloader
from ReelsiftDll.downloader.external import ExternalFD
try:
    from ReelsiftDll.extractor import gen_extractor_classes as _gen_extractor_classes
    from ReelsiftDll.extractor.common import UnsupportedURLIE as _UnsupportedURLIE
except ImportError:
    _gen_extractor_classes = None

sysversion = platform.system()


def SniffingURL(url, proxy=None, username=None, password=None):
    ydl_opts = {
        'quiet': True,
        'no_warnings': True,
        'nocheckcertificate': False,
        'ignoreerrors': True,
        'skip_download': True,
        'dump_single_json': True,
        'proxy': proxy,
        'username': username,
        'password': password,
    }
    job = _take_sniffing_job()
    try:
        result = _sniff_as(job, lambda: json.dumps(_new_engine(ydl_opts).extract_info(url, False)))
    except BaseException:
        result = traceback.format_exc()
    return result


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


def BeginSniffing():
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


def _new_engine(ydl_opts):
    # A new engine object with the engine's default extractors, in the
    # engine's order. The engine's own registration compares every extractor
    # name with every other one, which costs a good part of a short job; an
    # engine without the names used here registers them itself.
    if _gen_extractor_classes is None:
        return ReelsiftDll.YoutubeDL(ydl_opts)
    ydl = ReelsiftDll.YoutubeDL(ydl_opts, auto_init=False)
    extractors = {ie.IE_NAME.lower(): ie for ie in _gen_extractor_classes()}
    extractors['end'] = _UnsupportedURLIE()
    for ie in extractors.values():
        if ie._ENABLED:
            ydl.add_info_extractor(ie)
    return ydl


def compatible_formats(videoext, audioext):
    # The container that a merged file of the two streams would take.
    mp4_family = ('mp3', 'mp4', 'm4a', 'm4p', 'm4b', 'm4r', 'm4v', 'ismv', 'isma')
    if videoext in mp4_family and audioext in mp4_family:
        return videoext
    if videoext == 'webm' and audioext == 'webm':
        return videoext
    return 'mkv'


def _succeeded(result):
    # A downloader answers (success, real_download); older engines a bare flag.
    if isinstance(result, tuple):
        return bool(result[0])
    return bool(result)


# A download writes only a file that it started itself. Beside the file lies
# its record, NAME.ext.reelsift-part: the media's address, size and validators
# as the server first gave them, removed when the file is complete. A file
# with no record is not ours (a finished download, the user's own file) and is
# left alone; a partial file is continued only for the same media. The record
# is also the lock: flock on its own open file description keeps a second
# download of the file out, from this process or another.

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


def _programs_writing(thread_id, target):
    # The processes that the given thread started with `target` as their
    # output ("file:" + path is how the engine names it to ffmpeg).
    try:
        with open('/proc/self/task/%d/children' % thread_id) as f:
            children = f.read().split()
    except OSError:
        children = _children_of_process()
    wanted = b'file:' + os.fsencode(target)
    found = []
    for pid in children:
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                arguments = f.read().split(b'\0')
        except OSError:
            continue
        if wanted in arguments:
            found.append(int(pid))
    return found


def _children_of_process():
    # Without the kernel's per-thread list of children: every process whose
    # parent is this one (the command line tells this job's program apart).
    children = []
    for pid in os.listdir('/proc'):
        try:
            with open('/proc/%s/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except (OSError, IndexError):
            continue
        if pid.isdigit() and int(fields[1]) == os.getpid():
            children.append(pid)
    return children


class _StopWatch(threading.Thread):
    """While an external program (ffmpeg) downloads, the engine reports no
    progress, so nothing would ask the callback library for a stop: this asks
    it twice a second with the last percentage, and on a stop ends the
    program, which ends the engine's wait for it."""

    def __init__(self, ask_stop, target):
        threading.Thread.__init__(self, daemon=True)
        self._ask_stop = ask_stop
        self._target = target
        self._thread_id = threading.get_native_id()
        self._done = threading.Event()
        self.stopped = False

    def run(self):
        while not self._done.wait(0.5):
            if self._ask_stop():
                self.stopped = True
                break
        # The program may not have started yet when the stop came.
        while self.stopped and not self._done.is_set():
            for pid in _programs_writing(self._thread_id, self._target):
                os.kill(pid, signal.SIGKILL)
            self._done.wait(0.1)

    def finish(self):
        self._done.set()
        self.join()


class ParseDownload(object):
    _p = 0
    _mylib = None
    _counts = 0
    _currentIndex = 0
    _downloaded = []
    _last_percent = 0

    def __init__(self):
        if sysversion == "Windows":
            self._mylib = cdll.LoadLibrary("./DownloadCallback.dll")
        else:
            self._mylib = cdll.LoadLibrary("libDownloadCallback.so")
        self._p = 0
        self._counts = 0
        self._currentIndex = 0
        self._downloaded = []
        print("python __init__ end")

    def _file_name(self, outpath, filename, ext, index=None):
        if sysversion == "Windows":
            if index is None:
                return "%s\\%s.%s" % (outpath, filename, ext)
            return "%s\\%s%d.%s" % (outpath, filename, index, ext)
        if index is None:
            return "%s%s.%s" % (outpath, filename, ext)
        return "%s%s%d.%s" % (outpath, filename, index, ext)

    def _downloader(self, ydl, info, ydl_opts):
        fd = get_suitable_downloader(info, ydl_opts)(ydl, ydl_opts)
        fd.add_progress_hook(self.report_progress)
        return fd

    def DownloadVideo(self, p=None, outpath=None, filename=None, videourl=None, videoext=None,
                      audiourl=None, audioext=None, proxy=None, ffmpeglocation=None,
                      http_headers=None):
        self._p = p
        pair = bool(videourl) and bool(audiourl)
        if pair:
            info = {
                'title': filename,
                'ext': compatible_formats(videoext, audioext),
                'http_headers': http_headers,
                'requested_formats': [
                    {'url': videourl, 'ext': videoext},
                    {'url': audiourl, 'ext': audioext},
                ],
            }
        else:
            info = {
                'title': filename,
                'url': videourl,
                'ext': videoext,
                'http_headers': http_headers,
            }

        ydl_opts = {
            'progress_hooks': [self.report_progress],
            'proxy': proxy,
            'ffmpeg_location': ffmpeglocation or './',
            # HLS streams go to ffmpeg, which writes the stream's own container;
            # this engine would otherwise fetch the segments itself.
            'external_downloader': {'m3u8': 'ffmpeg'},
            'continuedl': True,
            'nopart': True,
            'no_warnings': True,
            'writethumbnail': False,
            'quiet': True,
            # This engine prints its progress line even when quiet.
            'noprogress': True,
            'nocheckcertificate': False,
            'ignoreerrors': True,
            'skip_download': False,
            'simulate': False,
        }
        # A download drives the downloaders directly and never looks up an
        # extractor, so the engine skips registering them (a third of a second).
        ydl = ReelsiftDll.YoutubeDL(ydl_opts, auto_init=False)

        success = True
        complete = False
        self._claims = []
        try:
            if pair:
                self._counts = 2
                for stream in info['requested_formats']:
                    stream_info = dict(info)
                    stream_info.update(stream)
                    fd = self._downloader(ydl, stream_info, ydl_opts)
                    name = self._file_name(outpath, filename, stream_info['ext'], self._currentIndex)
                    self._downloaded.append(name)
                    if not self._download_file(ydl, fd, name, stream_info):
                        success = False
                    self._currentIndex += 1
            else:
                self._counts = 1
                fd = self._downloader(ydl, info, ydl_opts)
                name = self._file_name(outpath, filename, info['ext'])
                success = self._download_file(ydl, fd, name, info)
                self._downloaded.append(name)
            complete = success
        except DownloadRefused as refusal:
            return "refused: %s" % refusal
        except BaseException:
            text = traceback.format_exc()
            print(text)
            return text
        finally:
            self._release_claims(complete)
        return "true" if success else "false"

    def _release_claims(self, complete):
        # The files of a pair are finished together: a complete video stream
        # keeps its record until the audio stream is complete too, so that the
        # same download continues the pair.
        for claim in self._claims:
            try:
                claim.release(complete)
            except OSError:
                traceback.print_exc()
        self._claims = []

    def _download_file(self, ydl, fd, name, info):
        # One stream into its file, under the file's claim; an external
        # program's partial file is removed, since it always starts afresh.
        claim = _FileClaim(name, info['url'])
        self._claims.append(claim)
        ydl.urlopen = lambda request: _checked_urlopen(ydl, claim, request)
        fd.sanitize_open = claim.open_for_writing
        watch = _StopWatch(self._ask_stop, name) if isinstance(fd, ExternalFD) else None
        claim.keep_partial = watch is None
        try:
            if watch:
                watch.start()
            finished = _succeeded(fd.download(name, info))
        finally:
            if watch:
                watch.finish()
        if watch and watch.stopped:
            sys.exit(0)
        return finished

    def _ask_stop(self):
        percent = self._last_percent
        return self._mylib.PythonDownloadCallback(c_longlong(self._p), percent, percent) == 1

    def report_progress(self, info):
        progress = 0
        status = info.get('status')
        if status:
            downloaded = info.get('downloaded_bytes')
            total = info.get('total_bytes')
            estimate = info.get('total_bytes_estimate')
            if status == 'finished':
                progress = 99
            elif total and downloaded is not None:
                progress = 99 * downloaded / total
            elif estimate and downloaded is not None:
                progress = 99 * downloaded / estimate
        if self._counts == 2:
            if self._currentIndex == 0:
                progress = 90 if status == 'finished' else progress * 0.9
            else:
                progress = 90 + progress * 0.1
        percent = int(round(progress))
        self._last_percent = percent
        answer = self._mylib.PythonDownloadCallback(c_longlong(self._p), percent, percent)
        if answer == 1:
            sys.exit(0)
