# --- What the engine's child processes write ----------------------------------
#
# ffmpeg, when it downloads a stream for the engine, would write its messages
# to the host's standard error, which it inherits. It gets a pipe instead,
# read by a thread of its own into the script's standard error, the log.

def _copy_child_output(read_end):
    with os.fdopen(read_end, 'rb', buffering=0) as pipe:
        while True:
            chunk = pipe.read(65536)
            if not chunk:
                return
            # ffmpeg ends its progress lines with a carriage return.
            sys.stderr.write(chunk.decode('utf-8', 'replace').replace('\r', '\n'))


def _child_with_logged_output(popen):
    class ChildWithLoggedOutput(popen):
        def __init__(self, *args, **kwargs):
            inherited = [name for name in ('stdout', 'stderr') if kwargs.get(name) is None]
            if len(args) > 4 or not inherited or _reelsift_output is None:
                super().__init__(*args, **kwargs)
                return
            read_end, write_end = os.pipe2(os.O_CLOEXEC)
            for name in inherited:
                kwargs[name] = write_end
            try:
                super().__init__(*args, **kwargs)
            except BaseException:
                os.close(read_end)
                raise
            finally:
                os.close(write_end)
            threading.Thread(target=_copy_child_output, args=(read_end,), daemon=True).start()
    return ChildWithLoggedOutput


def _log_external_downloads():
    external = sys.modules.get('ReelsiftDll.downloader.external')
    popen = getattr(external, 'Popen', None)
    if isinstance(popen, type):
        external.Popen = _child_with_logged_output(popen)


_log_external_downloads()
