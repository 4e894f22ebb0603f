# --- Stopping an external program --------------------------------------------

import signal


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
