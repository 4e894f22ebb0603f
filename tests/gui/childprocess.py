"""Processes a test starts and must not outlive: each gets SIGTERM from the
kernel when the test's process dies, however it dies, and is stopped within
a bounded time by stop().

Only the standard library is used.
"""

import ctypes
import os
import select
import signal
import subprocess
import time

PR_SET_PDEATHSIG = 1
STOP_TIMEOUT = 15.0            # seconds for a polite stop
KILL_TIMEOUT = 5.0             # seconds after SIGKILL


def _die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start(command, **options):
    """Popen of `command`, which gets SIGTERM when this process ends."""
    return subprocess.Popen(command, preexec_fn=_die_with_parent, **options)


def stop(process, signal_number=signal.SIGTERM):
    """Stops `process` with `signal_number`, then SIGKILL; returns its exit status."""
    if process.poll() is None:
        process.send_signal(signal_number)
        try:
            return process.wait(STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
    return process.wait(KILL_TIMEOUT)


def read_line(fd, timeout):
    """The first line the pipe `fd` gives within `timeout` seconds, or None."""
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        chunk = os.read(fd, 4096)
        if not chunk:
            return None
        data += chunk
    return data.split(b"\n", 1)[0].decode(errors="replace")
