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
import socket
import _socket
import threading
import weakref
from ctypes import *

import ReelsiftDll
from ReelsiftDll.downloader import get_suitable_downloader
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


class ParseDownload(object):
    _p = 0
    _mylib = None
    _counts = 0
    _currentIndex = 0
    _downloaded = []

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
        try:
            if pair:
                self._counts = 2
                for stream in info['requested_formats']:
                    stream_info = dict(info)
                    stream_info.update(stream)
                    fd = self._downloader(ydl, stream_info, ydl_opts)
                    name = self._file_name(outpath, filename, stream_info['ext'], self._currentIndex)
                    self._downloaded.append(name)
                    if not _succeeded(fd.download(name, stream_info)):
                        success = False
                    self._currentIndex += 1
            else:
                self._counts = 1
                fd = self._downloader(ydl, info, ydl_opts)
                name = self._file_name(outpath, filename, info['ext'])
                success = _succeeded(fd.download(name, info))
                self._downloaded.append(name)
        except BaseException:
            text = traceback.format_exc()
            print(text)
            return text
        return "true" if success else "false"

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
        answer = self._mylib.PythonDownloadCallback(c_longlong(self._p), percent, percent)
        if answer == 1:
            sys.exit(0)
