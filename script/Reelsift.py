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
from ctypes import *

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
    try:
        ydl = _new_engine(ydl_opts)
        info = ydl.extract_info(url, False)
        result = json.dumps(info)
    except BaseException:
        result = traceback.format_exc()
    return result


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
