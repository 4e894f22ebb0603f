# --- Downloads ---------------------------------------------------------------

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


class _StreamDownload(object):
    _p = 0
    _mylib = None
    _counts = 0
    _currentIndex = 0
    _progress_detail = None
    _downloaded = []
    _last_percent = 0

    def __init__(self):
        self._mylib = cdll.LoadLibrary("libDownloadCallback.so")
        self._p = 0
        self._counts = 0
        self._currentIndex = 0
        self._downloaded = []
        print("python __init__ end")

    def _file_name(self, outpath, filename, ext, index=None):
        if index is None:
            return "%s%s.%s" % (outpath, filename, ext)
        return "%s%s%d.%s" % (outpath, filename, index, ext)

    def _downloader(self, ydl, info, ydl_opts):
        fd = _quiet_downloader(get_suitable_downloader(info, ydl_opts))(ydl, ydl_opts)
        fd.add_progress_hook(self.report_progress)
        return fd

    def DownloadVideo(self, p=None, outpath=None, filename=None, videourl=None, videoext=None,
                      audiourl=None, audioext=None, proxy=None, ffmpeglocation=None,
                      http_headers=None, engine_options=None, progress_detail=None):
        self._p = p
        self._progress_detail = progress_detail
        _begin_job_outcome()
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
            # A connection that breaks midway is continued in the same run,
            # under the same checks as a later run's continuation.
            'retries': 3,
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
            'logger': _JobLogger(),
        }
        ydl_opts.update(_download_speed_options())
        ydl_opts = _with_job_options(ydl_opts, engine_options)
        # A download drives the downloaders directly and never looks up an
        # extractor, so the engine skips registering them (a third of a second).
        ydl = ReelsiftDll.YoutubeDL(ydl_opts, auto_init=False)

        success = True
        complete = False
        self._claims = []
        try:
            _read_cookies(ydl, engine_options)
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
            # In the log as the engine says its errors; the job's outcome
            # carries the reason to the host.
            sys.stderr.write("ERROR: %s\n" % refusal)
            _note_failure(refusal, '%s' % refusal)
            return "refused: %s" % refusal
        except BaseException as error:
            text = traceback.format_exc()
            print(text)
            _note_failure(error, text.rstrip().rsplit('\n', 1)[-1])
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
        if _reads_blocks(fd):
            ydl.urlopen = lambda request: _read_into_one_buffer(_checked_urlopen(ydl, claim, request))
        else:
            ydl.urlopen = lambda request: _checked_urlopen(ydl, claim, request)
        fd.sanitize_open = claim.open_for_writing
        watch = _StopWatch(self._ask_stop, name) if isinstance(fd, ExternalFD) else None
        claim.keep_partial = watch is None
        if claim.is_complete():
            # The other stream of a pair was stopped: this one is not fetched again.
            self.report_progress({'status': 'finished'})
            return True
        try:
            if watch:
                watch.start()
            finished = _succeeded(fd.download(name, info))
        except _StreamComplete:
            self.report_progress({'status': 'finished'})
            finished = True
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
        if self._progress_detail is not None:
            _report_detail(self._progress_detail, info, self._currentIndex if self._counts == 2 else 0)
        answer = self._mylib.PythonDownloadCallback(c_longlong(self._p), percent, percent)
        if answer == 1:
            sys.exit(0)
