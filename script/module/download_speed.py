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
        or bool(params.get('consoletitle')) or _shows_progress(params.get('logger'))


def _shows_progress(logger):
    # A job's own logger drops progress lines; a logger of the engine's
    # caller would show them.
    return logger is not None and not isinstance(logger, _JobLogger)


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
