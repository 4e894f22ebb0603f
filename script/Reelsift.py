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
import array
import hashlib
import marshal
import os
import re
import struct
import ssl
import tempfile
try:
    import _sre
    from re import _compiler as _sre_compiler, _parser as _sre_parser
except ImportError:
    _sre_compiler = _sre_parser = None


# --- Importing the engine once, cheaply -----------------------------------
#
# The standard zip importer of these interpreters builds a module's code
# object to answer get_filename() when the module's spec is made, drops it,
# and builds it again to run the module: every archive module is read,
# inflated and unmarshalled twice. The importer below keeps the first code
# object until the module runs. Other interpreters import the standard way.

def _zip_importer_keeping_code():
    import zipimport
    if sys.version_info[:2] not in ((3, 10), (3, 11), (3, 12)):
        return None
    build = getattr(zipimport, '_get_module_code', None)
    if build is None:
        return None

    class ZipImporterKeepingCode(zipimport.zipimporter):
        def get_filename(self, fullname):
            code, ispackage, modpath = build(self, fullname)
            self.__dict__.setdefault('_kept_code', {})[fullname] = code
            return modpath

        def get_code(self, fullname):
            kept = self.__dict__.get('_kept_code')
            if kept and fullname in kept:
                return kept.pop(fullname)
            return super().get_code(fullname)

    return ZipImporterKeepingCode


def _install_zip_importer():
    import zipimport
    importer = _zip_importer_keeping_code()
    if importer is None:
        return
    sys.path_hooks[:] = [importer if hook is zipimport.zipimporter else hook for hook in sys.path_hooks]
    for path, finder in list(sys.path_importer_cache.items()):
        if type(finder) is zipimport.zipimporter:
            try:
                sys.path_importer_cache[path] = importer(path)
            except (zipimport.ZipImportError, OSError):
                pass


_install_zip_importer()
# No collection while the engine's modules load: they all stay, and walking
# them over and over costs a good part of the import.
import gc as _gc
_gc_enabled_at_import = _gc.isenabled()
_gc.disable()

import importlib.abc
import importlib.machinery


class _PluginsOffLoader(importlib.abc.Loader):
    # Loads the engine's plugin module as usual, then makes it find nothing.
    def __init__(self, loader):
        self._loader = loader

    def create_module(self, spec):
        return self._loader.create_module(spec)

    def exec_module(self, module):
        self._loader.exec_module(module)
        _turn_off_plugins(module)


class _EngineWithoutPlugins(importlib.abc.MetaPathFinder):
    # The engine imports extractor and post-processor plugins from the user's
    # configuration folders, from beside itself and from yt_dlp_plugins
    # packages on the module path; an engine embedded in someone else's
    # program must not run such code. The 2023 engine loads them while its
    # package imports, the 2025 engine when an engine object is made; both
    # through their plugins module, whose finders are switched off as it loads.
    def find_spec(self, fullname, path=None, target=None):
        if fullname != 'ReelsiftDll.plugins':
            return None
        spec = importlib.machinery.PathFinder.find_spec(fullname, path)
        if spec is not None and spec.loader is not None:
            spec.loader = _PluginsOffLoader(spec.loader)
        return spec


def _turn_off_plugins(plugins):
    plugins.load_plugins = lambda *args, **kwargs: {}
    plugins.iter_modules = lambda *args, **kwargs: iter(())
    plugins.directories = lambda: []
    # The 2025 engine also keeps the plugin folders to search in a global.
    folders = getattr(plugins, 'plugin_dirs', None)
    if folders is not None:
        folders.value = []


# By name: a module imported anew brings a class of the same name.
if not any(type(finder).__name__ == '_EngineWithoutPlugins' for finder in sys.meta_path):
    sys.meta_path.insert(0, _EngineWithoutPlugins())

import ReelsiftDll
from ReelsiftDll.downloader import get_suitable_downloader
from ReelsiftDll.downloader.external import ExternalFD
try:
    from ReelsiftDll.extractor import gen_extractor_classes as _gen_extractor_classes
    from ReelsiftDll.extractor.common import UnsupportedURLIE as _UnsupportedURLIE
except ImportError:
    _gen_extractor_classes = None

# The engine's modules live as long as the interpreter: later collections
# need not look at them again.
_gc.freeze()
if _gc_enabled_at_import:
    _gc.enable()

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
    _prepare_url_patterns()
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
        fd = _quiet_downloader(get_suitable_downloader(info, ydl_opts))(ydl, ydl_opts)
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
        ydl_opts.update(_download_speed_options())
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


# --- The compiled URL patterns, kept between processes ---------------------
#
# The first parser job of a process matches the address against the URL
# pattern of every extractor, which compiles ~1800 regular expressions. Their
# compiled form is kept in a cache file, keyed by the interpreter's exact
# version and the archive's digest and guarded by checksums; a pattern is
# looked up by its own text, so the cache can only give the pattern the
# engine would have compiled. Any mismatch, damage or unknown interpreter
# means compiling normally; a folder that cannot be written only costs the
# speed-up. The compiled patterns are process-wide like the classes that
# hold them, and carry nothing of a job.

_CACHE_MAGIC = b'REELSIFT-CACHE\n\0'
_CACHE_FORMAT = 1
_CACHE_NAME = 'engine.cache'
_CACHE_MAX_BYTES = 64 * 1024 * 1024
_PATTERN_SECTION = 'url-patterns'
_url_patterns_ready = False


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


def _pattern_parts(pattern, flags=0):
    # What the interpreter's own compile passes to _sre.compile, with the
    # program as 32-bit words.
    parsed = _sre_parser.parse(pattern, flags)
    code = _sre_compiler._code(parsed, flags)
    groupindex = dict(parsed.state.groupdict)
    indexgroup = [None] * parsed.state.groups
    for name, number in groupindex.items():
        indexgroup[number] = name
    return (flags | parsed.state.flags, array.array('I', code).tobytes(), parsed.state.groups - 1,
            groupindex, tuple(indexgroup))


def _pattern_from_parts(pattern, parts):
    flags, code, groups, groupindex, indexgroup = parts
    return _sre.compile(pattern, flags, array.array('I', code).tolist(), groups, groupindex, indexgroup)


def _patterns_supported():
    # The parts above are those of these interpreters' regular expression
    # compiler; elsewhere the engine compiles its patterns itself.
    return (sys.version_info[:2] == (3, 11) and _sre_compiler is not None
            and getattr(_sre, 'CODESIZE', 0) == 4 and array.array('I').itemsize == 4
            and hasattr(_sre_compiler, '_code') and hasattr(_sre_parser, 'parse'))


def _url_pattern_texts(classes):
    texts = set()
    for ie in classes:
        value = getattr(ie, '_VALID_URL', None)
        for text in (value,) if isinstance(value, str) else (value if isinstance(value, (tuple, list)) else ()):
            if isinstance(text, str):
                texts.add(text)
    return texts


def _compiled_url_patterns(texts, payload):
    # {pattern text: compiled pattern} from the cache payload, compiling what
    # it lacks; the second value tells whether the cache lacked anything.
    compiled = {}
    if payload:
        try:
            stored = marshal.loads(payload)
            for text in texts:
                parts = stored.get(text)
                if parts is not None:
                    compiled[text] = _pattern_from_parts(text, parts)
        except (ValueError, TypeError, EOFError, RuntimeError, AttributeError, OverflowError):
            compiled = {}
    missing = texts.difference(compiled)
    new_parts = {}
    for text in missing:
        try:
            new_parts[text] = _pattern_parts(text)
            compiled[text] = _pattern_from_parts(text, new_parts[text])
        except Exception:
            compiled.pop(text, None)
    return compiled, bool(missing), new_parts


def _give_url_patterns(classes, compiled):
    # Sets each extractor's compiled URL pattern where the engine keeps it,
    # in the form the engine's own matching code leaves there: learnt from
    # one extractor that the engine compiled itself, for every extractor that
    # shares that matching code.
    shapes = {}
    for ie in classes:
        match = getattr(getattr(ie, '_match_valid_url', None), '__func__', None)
        if match is None or '_VALID_URL_RE' in ie.__dict__:
            continue
        value = getattr(ie, '_VALID_URL', None)
        if match not in shapes:
            if not isinstance(value, str):
                continue
            try:
                ie._match_valid_url('')
            except Exception:
                shapes[match] = None
                continue
            kept = ie.__dict__.get('_VALID_URL_RE')
            shapes[match] = tuple if isinstance(kept, tuple) else (re.Pattern if isinstance(kept, re.Pattern) else None)
            continue
        shape = shapes[match]
        if shape is tuple:
            texts = (value,) if isinstance(value, str) else value
            if isinstance(texts, (tuple, list)) and texts and all(text in compiled for text in texts):
                ie._VALID_URL_RE = tuple(compiled[text] for text in texts)
        elif shape is re.Pattern and isinstance(value, str) and value in compiled:
            ie._VALID_URL_RE = compiled[value]


def _prepare_url_patterns():
    global _url_patterns_ready
    if _url_patterns_ready or _gen_extractor_classes is None:
        return
    _url_patterns_ready = True
    if not _patterns_supported():
        return
    archive = _archive_digest()
    path = _cache_file()
    sections = _read_cache(path, archive) if archive and path else {}
    classes = list(_gen_extractor_classes())
    texts = _url_pattern_texts(classes)
    compiled, lacked, new_parts = _compiled_url_patterns(texts, sections.get(_PATTERN_SECTION))
    _give_url_patterns(classes, compiled)
    _prime_regex_cache(sections.get(_REGEX_SECTION), archive, path)
    if lacked and archive and path:
        stored = {}
        if sections.get(_PATTERN_SECTION):
            try:
                stored = marshal.loads(sections[_PATTERN_SECTION])
            except (ValueError, TypeError, EOFError):
                stored = {}
        if not isinstance(stored, dict):
            stored = {}
        stored = {text: parts for text, parts in stored.items() if text in texts}
        stored.update(new_parts)
        sections[_PATTERN_SECTION] = marshal.dumps(stored)
        _write_cache(path, archive, sections)


# --- One TLS context per set of TLS options --------------------------------
#
# Every job makes a new engine object, and every engine object would build a
# new TLS context and load the whole CA bundle into it. A context built from
# the same options is the same immutable object, so one is kept per set of
# options (verification on or off, legacy renegotiation, which CA store, the
# key log file, the handler class using it) and handed to every later engine
# that asks for that set. Contexts with a client certificate are never kept.
# Engines lacking the functions wrapped here build their contexts themselves.

_tls_contexts = {}


def _tls_context_key(*parts):
    key = parts + (os.environ.get('SSLKEYLOGFILE') or None,)
    try:
        hash(key)
    except TypeError:
        return None
    return key


def _share_request_handler_contexts():
    # Engines with the networking package: every request handler builds its
    # context in RequestHandler._make_sslcontext.
    try:
        from ReelsiftDll.networking.common import RequestHandler
    except ImportError:
        return False
    build = RequestHandler.__dict__.get('_make_sslcontext')
    if build is None or getattr(build, '_reelsift_shared', False):
        return build is not None

    def _make_sslcontext(self, legacy_ssl_support=None, **kwargs):
        client = getattr(self, '_client_cert', None)
        key = None
        if not client and not kwargs:
            legacy = legacy_ssl_support if legacy_ssl_support is not None else getattr(self, 'legacy_ssl_support', None)
            key = _tls_context_key('handler', type(self), bool(getattr(self, 'verify', True)), bool(legacy),
                                   bool(getattr(self, 'prefer_system_certs', False)))
        context = _tls_contexts.get(key) if key is not None else None
        if context is None:
            context = build(self, legacy_ssl_support=legacy_ssl_support, **kwargs)
            if key is not None and isinstance(context, ssl.SSLContext):
                _tls_contexts[key] = context
        return context

    _make_sslcontext._reelsift_shared = True
    RequestHandler._make_sslcontext = _make_sslcontext
    return True


def _share_opener_contexts():
    # Older engines: YoutubeDL._setup_opener builds its HTTPS handler, and the
    # context inside it, with make_HTTPS_handler of the engine's utils.
    engine_module = sys.modules.get('ReelsiftDll.YoutubeDL')
    utils = sys.modules.get('ReelsiftDll.utils')
    build = getattr(engine_module, 'make_HTTPS_handler', None)
    handler_class = getattr(utils, 'YoutubeDLHTTPSHandler', None)
    if build is None or handler_class is None or getattr(build, '_reelsift_shared', False):
        return

    def make_HTTPS_handler(params, **kwargs):
        key = None
        if not params.get('client_certificate'):
            key = _tls_context_key('opener', not params.get('nocheckcertificate'),
                                   bool(params.get('legacyserverconnect')),
                                   'no-certifi' in (params.get('compat_opts') or ()))
        context = _tls_contexts.get(key) if key is not None else None
        if context is not None:
            return handler_class(params, context=context, **kwargs)
        handler = build(params, **kwargs)
        if key is not None and isinstance(getattr(handler, '_context', None), ssl.SSLContext):
            _tls_contexts[key] = handler._context
        return handler

    make_HTTPS_handler._reelsift_shared = True
    engine_module.make_HTTPS_handler = make_HTTPS_handler


def _share_tls_contexts():
    if not _share_request_handler_contexts():
        _share_opener_contexts()


_share_tls_contexts()


# --- No collections in the first parser job --------------------------------
#
# The first parser job loads the real class of nearly every extractor (a
# thousand modules), which the collector would walk again and again. That
# job runs without collections; what it loaded is frozen afterwards like the
# engine's import, and later jobs collect as usual.

_first_parse_done = False


def _first_parse_without_collections(sniff):
    def job(*args, **kwargs):
        global _first_parse_done
        if _first_parse_done:
            return sniff(*args, **kwargs)
        _first_parse_done = True
        enabled = _gc.isenabled()
        _gc.disable()
        try:
            return sniff(*args, **kwargs)
        finally:
            _gc.freeze()
            if enabled:
                _gc.enable()
    job.__name__ = sniff.__name__
    job.__doc__ = sniff.__doc__
    return job


SniffingURL = _first_parse_without_collections(SniffingURL)


# --- Warm start --------------------------------------------------------------
#
# For hosts that start the interpreter long before their first job: loads
# the URL patterns and the real extractor classes, as the first parser job
# would, so that this job costs what a later one does.

def WarmUp():
    global _first_parse_done
    try:
        enabled = _gc.isenabled()
        _gc.disable()
        try:
            _prepare_url_patterns()
            _prepare_embed_index()
            if _gen_extractor_classes is not None:
                for ie in _gen_extractor_classes():
                    if ie not in _embed_skipped and ie not in _embed_pattern_only:
                        getattr(ie, 'real_class', None)
                _build_embed_index_if_paid()
        finally:
            _gc.freeze()
            if enabled:
                _gc.enable()
        _first_parse_done = True
        return "true"
    except BaseException:
        return traceback.format_exc()


# --- Downloads at disk speed -------------------------------------------------
#
# The engine starts reading with 1 KiB blocks and resizes them after every
# block up to 4 MiB; a fixed 512 KiB block keeps the reads and writes large
# without the resizing. Blocks of 256 KiB to 1 MiB copy a local 1 GiB file
# fastest (the block stays in the processor's cache between the socket read
# and the file write); 4 MiB blocks took about twice as long. With progress printing off the engine still formats
# its progress line for every block; the downloader subclass below skips
# that while the line is printed nowhere. The reports to the host come from
# the script's own hook, which sees the same values in the same order.

_DOWNLOAD_BLOCK = 512 * 1024
_quiet_downloaders = {}


def _download_speed_options():
    return {'buffersize': _DOWNLOAD_BLOCK, 'noresizebuffer': True}


def _prints_progress(params):
    return not params.get('noprogress') or bool(params.get('progress_template')) \
        or bool(params.get('consoletitle')) or bool(params.get('logger'))


def _quiet_downloader(downloader):
    # The downloader class with a progress display that does nothing while
    # the download runs, when nothing would show that display.
    if not isinstance(downloader, type) or not callable(getattr(downloader, 'report_progress', None)):
        return downloader
    quiet = _quiet_downloaders.get(downloader)
    if quiet is None:
        def report_progress(self, s):
            if s.get('status') == 'downloading' and not _prints_progress(self.params):
                return
            return downloader.report_progress(self, s)
        quiet = type(downloader.__name__, (downloader,), {'report_progress': report_progress})
        _quiet_downloaders[downloader] = quiet
    return quiet



# --- The other patterns of a first parser job ------------------------------
#
# Beside the URL patterns, the first parser job compiles a few hundred more
# (the extractors' embed patterns, module-level ones) through the regular
# expression module, which keeps them in its own bounded cache. Those that
# the module's cache holds when the interpreter shuts down are kept in a
# section of the cache file, and put back into the module's cache before the
# next process's first job: each under the same pattern text and flags it
# would have been compiled for.

_REGEX_SECTION = 'regex-module'
_regex_section_state = None


def _regex_cache_supported():
    return (_patterns_supported() and isinstance(getattr(re, '_cache', None), dict)
            and isinstance(getattr(re, '_MAXCACHE', None), int))


def _prime_regex_cache(payload, archive, path):
    global _regex_section_state
    if not _regex_cache_supported():
        return
    if not payload:
        # Written at shutdown, when the module's cache holds what this
        # process needed.
        _regex_section_state = (archive, path) if archive and path else None
        return
    try:
        stored = marshal.loads(payload)
        for (text, flags), parts in stored.items():
            if len(re._cache) >= re._MAXCACHE:
                break
            key = (str, text, flags)
            if key not in re._cache:
                re._cache[key] = _pattern_from_parts(text, parts)
    except (ValueError, TypeError, EOFError, RuntimeError, AttributeError, OverflowError):
        _regex_section_state = (archive, path) if archive and path else None


def _cacheable_regex_keys():
    # Pattern texts and flags the regular expression module's cache holds;
    # debug and template flags (which print or warn) are left out.
    keys = []
    for key in list(re._cache):
        if len(key) == 3 and key[0] is str and isinstance(key[1], str) and type(key[2]) is int \
                and not key[2] & (re.DEBUG | 1):
            keys.append((key[1], key[2]))
    return keys


def SaveCaches():
    """Called once before the interpreter shuts down: writes what the cache
    file lacked and this process learnt. Never raises."""
    global _regex_section_state
    state, _regex_section_state = _regex_section_state, None
    try:
        if state is None or not _regex_cache_supported():
            return "true"
        archive, path = state
        stored = {}
        for text, flags in _cacheable_regex_keys():
            try:
                stored[(text, flags)] = _pattern_parts(text, flags)
            except Exception:
                pass
        if stored:
            sections = _read_cache(path, archive)
            sections[_REGEX_SECTION] = marshal.dumps(stored)
            _write_cache(path, archive, sections)
        return "true"
    except BaseException:
        return traceback.format_exc()

# --- Embedded players: the extractors that can find none --------------------
#
# On a page that no specific extractor claims, the generic extractor asks
# every extractor, in the engine's order, for players embedded in the page.
# Asking a lazy extractor class loads its real module, so that first job
# would import about a thousand modules, although only the real classes that
# bring an embed search of their own can ever answer with something: those
# with embed patterns, or defining one of the embed methods below the
# engine's base extractor anywhere in their method resolution order. The
# others answer with nothing.
#
# The index names those others. It is computed once per archive by loading
# every real class, and kept in the cache file with the engine's version and
# class count. A lazy class whose exact name the index holds answers the
# generic extractor with nothing and stays unloaded; every other class,
# including a lazy subclass of one in the index, is asked as before. The index
# is not used when it was computed for another engine, when the engine has no
# lazy extractors, or when plugins could have added or replaced extractors.
#
# Most of the classes that can find embeds search only for their embed
# patterns, with the base extractor's code. The index names those too, with
# their patterns: while such a class is not loaded, a page on which none of
# its patterns matches gets the same nothing without loading it. The compiled
# embed patterns are kept with the index as well.

_EMBED_SECTION = 'embed-index'
_EMBED_FORMAT = 1
_EMBED_MEMBERS = ('_extract_embed_urls', '_extract_from_webpage', 'extract_from_webpage', '_EMBED_URL_RE')
_LAZY_MODULE = 'ReelsiftDll.extractor.lazy_extractors'
_embed_skipped = frozenset()        # lazy classes answering with nothing
_embed_pattern_only = {}            # lazy class: its embed patterns' texts
_embed_compiled = {}                # lazy class: its compiled embed patterns
_embed_prepared = False
_embed_index_wanted = False         # no matching index was found
_embed_verdict = (None, False)      # (weak reference to an engine object, plugins seen)


def _lazy_extractors():
    # (lazy extractor module, the engine's extractor classes) when those
    # classes are the module's lazy ones; None otherwise.
    if _gen_extractor_classes is None:
        return None
    classes = list(_gen_extractor_classes())
    module = sys.modules.get(_LAZY_MODULE)
    if module is None:
        return None
    meta = getattr(module, 'LazyLoadMetaClass', None)
    base = getattr(module, 'LazyLoadExtractor', None)
    if not isinstance(meta, type) or not isinstance(base, type):
        return None
    if not classes or not all(type(ie) is meta for ie in classes):
        return None
    return module, classes


def _engine_version():
    version = sys.modules.get('ReelsiftDll.version')
    return str(getattr(version, '__version__', '')) or None


def _plugins_present():
    # Whether the engine holds extractors from plugins, or plugin classes
    # that replace a real class. An engine whose plugin records are not
    # where these engines keep them counts as having plugins.
    globals_module = sys.modules.get('ReelsiftDll.globals')
    if globals_module is not None:
        try:
            return bool(globals_module.plugin_ies.value) \
                or any(globals_module.plugin_ies_overrides.value.values())
        except AttributeError:
            return True
    extractors = sys.modules.get('ReelsiftDll.extractor.extractors')
    common = sys.modules.get('ReelsiftDll.extractor.common')
    try:
        return bool(extractors._PLUGIN_CLASSES) or any(common._PLUGIN_OVERRIDES.values())
    except AttributeError:
        return True


def _own_embed_member(klass, name):
    # The base extractor keeps the compiled embed patterns of a class in its
    # _EMBED_URL_RE once asked; an empty one, kept or written, finds nothing.
    if name not in klass.__dict__:
        return False
    return name != '_EMBED_URL_RE' or klass.__dict__[name] != ()


def _can_find_embeds(real, base):
    # Whether a real extractor class has an embed search of its own: embed
    # patterns, or an embed method defined below the base extractor.
    if not isinstance(real, type) or not issubclass(real, base) or type(real) is not type(base):
        return True
    above = set(base.__mro__)
    for klass in real.__mro__:
        if klass not in above and any(_own_embed_member(klass, name) for name in _EMBED_MEMBERS):
            return True
    patterns = getattr(real, '_EMBED_REGEX', None)
    return not isinstance(patterns, (list, tuple)) or len(patterns) > 0


def _embed_index_names(classes):
    # The names of the lazy classes whose real class can find no embed.
    from ReelsiftDll.extractor.common import InfoExtractor
    names = []
    for ie in classes:
        try:
            real = ie.real_class
        except Exception:
            continue
        if not _can_find_embeds(real, InfoExtractor):
            names.append(ie.__name__)
    return names


def _pattern_only_search(real, base):
    # The embed patterns of a real class whose whole embed search is the base
    # extractor's search for those patterns, each with one address group;
    # None for any other class. Such a class finds nothing on a page where
    # none of its patterns matches.
    if not isinstance(real, type) or not issubclass(real, base) or type(real) is not type(base):
        return None
    patterns = getattr(real, '_EMBED_REGEX', None)
    if not isinstance(patterns, (list, tuple)) or not patterns \
            or not all(isinstance(text, str) and text.count('(?P<url>') == 1 for text in patterns):
        return None
    above = set(base.__mro__)
    for klass in real.__mro__:
        if klass in above:
            continue
        for name in _EMBED_MEMBERS:
            if name == '_EMBED_URL_RE' and name in klass.__dict__ \
                    and _compiled_from(klass.__dict__[name], getattr(klass, '_EMBED_REGEX', None)):
                continue
            if name in klass.__dict__:
                return None
    return list(patterns)


def _compiled_from(kept, patterns):
    # Whether kept is the base extractor's compiled form of these patterns.
    if not isinstance(patterns, (list, tuple)) or not all(isinstance(text, str) for text in patterns):
        return False
    return isinstance(kept, tuple) and len(kept) == len(patterns) and all(
        isinstance(p, re.Pattern) and p.pattern == text and p.flags == re.compile(text).flags
        for p, text in zip(kept, patterns))


def _pattern_only_classes(classes, names):
    from ReelsiftDll.extractor.common import InfoExtractor
    skipped = set(names)
    found = {}
    for ie in classes:
        if ie.__name__ in skipped or '_real_class' not in ie.__dict__:
            continue
        patterns = _pattern_only_search(ie.real_class, InfoExtractor)
        if patterns is not None:
            found[ie.__name__] = patterns
    return found


def _embed_pattern_parts(classes, names):
    # The compiled embed patterns of the classes that can find embeds, in
    # the form the URL pattern cache keeps; {} where that form is unknown.
    if not _patterns_supported():
        return {}
    skipped = set(names)
    parts = {}
    for ie in classes:
        if ie.__name__ in skipped or '_real_class' not in ie.__dict__:
            continue
        patterns = getattr(ie.real_class, '_EMBED_REGEX', None)
        for text in patterns if isinstance(patterns, (list, tuple)) else ():
            if isinstance(text, str) and text not in parts:
                try:
                    parts[text] = _pattern_parts(text)
                except Exception:
                    pass
    return parts


def _embed_payload(classes, names):
    return marshal.dumps({'format': _EMBED_FORMAT, 'engine': _engine_version(),
                          'classes': len(classes), 'names': sorted(names),
                          'patterns': _embed_pattern_parts(classes, names),
                          'pattern-only': _pattern_only_classes(classes, names)})


def _give_embed_patterns(stored):
    # The engine compiles a class's embed patterns with re.compile the first
    # time the class is asked; the regular expression module's own cache,
    # filled here from the stored parts, answers that compile. A pattern is
    # looked up by its own text and flags, so it is the one the compile
    # would have made. Only a part of that cache is filled.
    if not _patterns_supported() or not isinstance(stored, dict):
        return
    cache = getattr(re, '_cache', None)
    room = getattr(re, '_MAXCACHE', 0) // 2
    if not isinstance(cache, dict) or len(cache) >= room:
        return
    for text, parts in stored.items():
        if len(cache) >= room:
            break
        key = (str, text, 0)
        if isinstance(text, str) and key not in cache:
            try:
                cache[key] = _pattern_from_parts(text, parts)
            except Exception:
                pass


def _embed_index_from(payload, classes, module):
    # The lazy classes the stored index names, when it was computed for this
    # engine and these classes; None otherwise.
    if not payload:
        return None
    try:
        index = marshal.loads(payload)
        if not isinstance(index, dict) or index.get('format') != _EMBED_FORMAT \
                or index.get('engine') != _engine_version() or index.get('classes') != len(classes):
            return None
        names = index.get('names')
        if not isinstance(names, list) or not all(isinstance(name, str) for name in names):
            return None
    except (ValueError, TypeError, EOFError):
        return None
    known = set(classes)
    skipped = set()
    for name in names:
        ie = getattr(module, name, None)
        if ie not in known:
            return None
        skipped.add(ie)
    pattern_only = {}
    stored = index.get('pattern-only')
    if not isinstance(stored, dict):
        return None
    for name, texts in stored.items():
        ie = getattr(module, name, None) if isinstance(name, str) else None
        if ie not in known or ie in skipped or not isinstance(texts, list) or not texts \
                or not all(isinstance(text, str) for text in texts):
            return None
        pattern_only[ie] = tuple(texts)
    _give_embed_patterns(index.get('patterns'))
    return frozenset(skipped), pattern_only


def _plugins_in(ydl):
    # Whether plugins were loaded for this engine object; looked at once per
    # object, as the engine loads its plugins before any job runs on it.
    global _embed_verdict
    seen, verdict = _embed_verdict
    if seen is None or seen() is not ydl:
        verdict = _plugins_present()
        try:
            _embed_verdict = (weakref.ref(ydl), verdict)
        except TypeError:
            pass
    return verdict


def _nothing_to_find(cls, ydl, webpage):
    # Whether the lazy class cls answers the generic extractor with nothing:
    # it is in the index, or its whole search is for its embed patterns, its
    # real class is not loaded yet, and none of the patterns matches.
    if cls in _embed_skipped:
        return not _plugins_in(ydl)
    texts = _embed_pattern_only.get(cls)
    if texts is None or not isinstance(webpage, str) or '_real_class' in cls.__dict__ or _plugins_in(ydl):
        return False
    patterns = _embed_compiled.get(cls)
    if patterns is None:
        patterns = _embed_compiled[cls] = tuple(re.compile(text) for text in texts)
    return not any(pattern.search(webpage) for pattern in patterns)


def _install_embed_hook(module, skipped, pattern_only):
    global _embed_skipped, _embed_pattern_only
    _embed_compiled.clear()
    _embed_pattern_only = pattern_only
    _embed_skipped = skipped
    base = module.LazyLoadExtractor
    if getattr(base.__dict__.get('extract_from_webpage'), '_reelsift_embed_index', False):
        return

    def extract_from_webpage(cls, ydl, url, webpage):
        if _nothing_to_find(cls, ydl, webpage):
            return iter(())
        return cls.real_class.extract_from_webpage(ydl, url, webpage)

    hook = classmethod(extract_from_webpage)
    hook._reelsift_embed_index = True
    base.extract_from_webpage = hook


def _prepare_embed_index():
    # Once per process: the index from the cache file, and the hook when it
    # matches this engine.
    global _embed_prepared, _embed_index_wanted
    if _embed_prepared:
        return
    _embed_prepared = True
    lazy = _lazy_extractors()
    archive = _archive_digest()
    path = _cache_file()
    if lazy is None or not archive or not path or _plugins_present():
        return
    module, classes = lazy
    index = _embed_index_from(_read_cache(path, archive).get(_EMBED_SECTION), classes, module)
    if index is None:
        _embed_index_wanted = True
        return
    _install_embed_hook(module, *index)


def _build_embed_index():
    # Computes the index for the engine of this process, keeps it in the cache
    # file and turns the hook on. Loads every real extractor class.
    global _embed_index_wanted, _embed_prepared
    lazy = _lazy_extractors()
    if lazy is None:
        return 'the engine has no lazy extractors'
    if _plugins_present():
        return 'plugins may have changed the extractors'
    module, classes = lazy
    names = _embed_index_names(classes)
    archive = _archive_digest()
    path = _cache_file()
    if not archive or not path:
        return 'no cache file for this archive'
    sections = _read_cache(path, archive)
    sections[_EMBED_SECTION] = _embed_payload(classes, names)
    if not _write_cache(path, archive, sections):
        return 'cannot write %s' % path
    _embed_index_wanted = False
    _embed_prepared = True
    index = _embed_index_from(sections[_EMBED_SECTION], classes, module)
    if index is None:
        return 'the index just computed does not hold'
    _install_embed_hook(module, *index)
    return 'true'


def BuildEmbedIndex():
    """Computes the embed index of the engine this process imported and keeps
    it in the cache file: "true", or why not. For a host that has just put a
    new engine in place, in a process that imports that engine."""
    try:
        enabled = _gc.isenabled()
        _gc.disable()
        try:
            return _build_embed_index()
        finally:
            _gc.freeze()
            if enabled:
                _gc.enable()
    except BaseException:
        return traceback.format_exc()


def _loaded_share(classes):
    return sum(1 for ie in classes if '_real_class' in ie.__dict__) / max(1, len(classes))


def _build_embed_index_if_paid():
    # Without a matching index, the process whose job has already loaded most
    # real classes (the generic extractor asked them all) computes it: the few
    # left cost little. Any other process leaves it for later.
    global _embed_index_wanted
    if not _embed_index_wanted:
        return
    lazy = _lazy_extractors()
    if lazy is not None and _loaded_share(lazy[1]) >= 0.5:
        # Once per process, whether or not the cache file can be written.
        _embed_index_wanted = False
        BuildEmbedIndex()


def _with_embed_index(new_engine):
    def engine(ydl_opts):
        _prepare_embed_index()
        return new_engine(ydl_opts)
    engine.__name__ = new_engine.__name__
    engine.__doc__ = new_engine.__doc__
    return engine


def _embed_index_after_parse(sniff):
    # A stopped parse returns at once; the next one may compute the index.
    def job(*args, **kwargs):
        handle = getattr(_sniffing, 'pending', None)
        try:
            return sniff(*args, **kwargs)
        finally:
            if handle is None or not handle.stopped:
                try:
                    _build_embed_index_if_paid()
                except Exception:
                    pass
    job.__name__ = sniff.__name__
    job.__doc__ = sniff.__doc__
    return job


_new_engine = _with_embed_index(_new_engine)
SniffingURL = _embed_index_after_parse(SniffingURL)
