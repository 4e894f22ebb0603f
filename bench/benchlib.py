"""What bench/parse and bench/download have in common: building the benchmark
host, a scratch folder on a real disk, the local test site, and running one
program while measuring its wall time and peak resident memory.

Only the standard library is used. Every child gets a time-out; the site and
the scratch folder go away on exit, Ctrl-C and SIGTERM alike.
"""

import json
import os
import selectors
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(BENCH_DIR)
DEFAULT_BUILD_DIR = os.path.join(SOURCE_DIR, "build")
TESTSITE = os.path.join(SOURCE_DIR, "tests", "site", "testsite.py")
sys.path.insert(0, os.path.dirname(TESTSITE))
from enginecommand import engine_command, packed_engine  # noqa: E402
PYTHON = "/usr/bin/python3"
TIME = "/usr/bin/time"

BUILD_TIMEOUT = 1800
SITE_TIMEOUT = 300        # the first start generates the site's content


class BenchError(Exception):
    pass


def say(text=""):
    print(text, flush=True)


def note(text):
    print("bench: " + text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------
# Build

def build(build_dir, skip):
    """Builds the host program (and with it the library) unless told not to;
    returns the output folder."""
    out = os.path.join(build_dir, "out")
    if not skip:
        if not os.path.isfile(os.path.join(build_dir, "CMakeCache.txt")):
            note("configuring " + build_dir)
            run_checked(["cmake", "-S", SOURCE_DIR, "-B", build_dir], BUILD_TIMEOUT)
        note("building reelsift_benchhost and reelsift in " + build_dir)
        run_checked(["cmake", "--build", build_dir, "--target", "reelsift_benchhost", "reelsift",
                     "reelsift_installed_cache"], BUILD_TIMEOUT)
    for name in ("benchhost", "reelsift", "libReelsiftlib.so", "libDownloadCallback.so", "libReelsiftPictures.so"):
        if not os.path.isfile(os.path.join(out, name)):
            raise BenchError("%s is missing in %s; build first" % (name, out))
    return out


def run_checked(command, timeout):
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise BenchError("took longer than %d s: %s" % (timeout, " ".join(command)))
    if result.returncode != 0:
        sys.stderr.write(result.stdout.decode(errors="replace")[-4000:])
        raise BenchError("failed (%d): %s" % (result.returncode, " ".join(command)))


# ---------------------------------------------------------------------------
# Scratch folder

def filesystem_type(path):
    """Type of the file system that holds path, from /proc/mounts."""
    path = os.path.realpath(path)
    best, kind = "", None
    try:
        with open("/proc/mounts", encoding="utf-8", errors="replace") as f:
            for line in f:
                fields = line.split()
                if len(fields) < 3:
                    continue
                point = fields[1].replace("\\040", " ")
                inside = path == point or path.startswith(point.rstrip("/") + "/")
                if inside and len(point) > len(best):
                    best, kind = point, fields[2]
    except OSError:
        pass
    return kind


def scratch_folder(requested, build_dir):
    """A new folder for the site and the downloads, on a disk: the system's
    temporary folder unless that lives in memory, then the build folder."""
    if requested:
        parent = requested
    else:
        parent = tempfile.gettempdir()
        if filesystem_type(parent) in ("tmpfs", "ramfs"):
            parent = build_dir
    os.makedirs(parent, exist_ok=True)
    return tempfile.mkdtemp(prefix="reelsift-bench.", dir=parent)


# ---------------------------------------------------------------------------
# Clean-up on every way out

_cleanups = []


def on_exit(function):
    _cleanups.append(function)


def run_cleanups():
    while _cleanups:
        function = _cleanups.pop()
        try:
            function()
        except Exception as error:  # keep cleaning whatever failed
            note("clean-up step failed: %s" % error)


def _terminate(signum, _frame):
    raise KeyboardInterrupt("signal %d" % signum)


def main_wrapper(main):
    signal.signal(signal.SIGTERM, _terminate)
    signal.signal(signal.SIGHUP, _terminate)
    try:
        return main()
    except BenchError as error:
        note(str(error))
        return 2
    except KeyboardInterrupt:
        note("interrupted")
        return 130
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        run_cleanups()


# ---------------------------------------------------------------------------
# Test site

def start_site(directory):
    """Starts the site in directory; stopped again on exit. Returns site.json."""
    os.makedirs(directory, exist_ok=True)
    on_exit(lambda: stop_site(directory))
    run_checked([PYTHON, TESTSITE, "start", directory], SITE_TIMEOUT)
    with open(os.path.join(directory, "site.json"), encoding="utf-8") as f:
        return json.load(f)


def stop_site(directory):
    subprocess.run([PYTHON, TESTSITE, "stop", directory], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


# ---------------------------------------------------------------------------
# Measuring one process

def child_environment():
    """The environment less any proxy settings: everything talks to 127.0.0.1."""
    env = dict(os.environ)
    for name in list(env):
        if name.lower() in ("http_proxy", "https_proxy", "all_proxy", "ftp_proxy", "no_proxy"):
            del env[name]
    return env


class Run:
    """One finished process: wall time from just before it was spawned to its
    exit, the moment its standard output first had data, its peak resident set
    in KiB and CPU seconds (as GNU time saw them), exit status and output."""

    def __init__(self, command, spawned, first_output, ended, returncode, usage, stdout, stderr):
        self.command = command
        self.spawned = spawned
        self.first_output = first_output
        self.ended = ended
        self.wall = ended - spawned
        self.peak_kib, self.user, self.system = usage
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr

    def values(self):
        """The key=value lines of the benchmark host."""
        found = {}
        for line in self.stdout.decode(errors="replace").splitlines():
            key, sep, value = line.partition("=")
            if sep:
                found[key.strip()] = value.strip()
        return found

    def describe(self):
        return "%s exited %d\n%s%s" % (" ".join(self.command), self.returncode,
                                       self.stdout.decode(errors="replace")[-2000:],
                                       self.stderr.decode(errors="replace")[-2000:])


def read_usage(path):
    """(peak KiB, user s, system s) from the file GNU time wrote."""
    with open(path, encoding="ascii", errors="replace") as f:
        lines = [line for line in f.read().splitlines() if line.startswith("usage ")]
    if not lines:
        raise BenchError("GNU time wrote no figures to " + path)
    fields = lines[-1].split()
    return int(fields[1]), float(fields[2]), float(fields[3])


def measure(command, cwd, timeout, keep_stdout=True, extra_env=None):
    """Runs command under GNU time, reading its output as it comes.

    The peak resident set comes from GNU time rather than from this script's
    own wait4(): Linux carries the peak of the address space that a process
    replaces at exec into its ru_maxrss, so a program spawned from this
    script would count at least this script's own resident set. GNU time is
    small, and its one fork and exec add about a millisecond to every wall
    time alike."""
    env = child_environment()
    env.update(extra_env or {})
    handle, usage_file = tempfile.mkstemp(prefix="reelsift-bench-usage.")
    os.close(handle)
    try:
        wrapped = [TIME, "-o", usage_file, "-f", "usage %M %U %S"] + list(command)
        return _measure(command, wrapped, cwd, env, timeout, keep_stdout, usage_file)
    finally:
        os.remove(usage_file)


def stop_group(process, signum):
    try:
        os.killpg(process.pid, signum)
    except ProcessLookupError:
        pass


def _measure(command, wrapped, cwd, env, timeout, keep_stdout, usage_file):
    spawned = time.monotonic()
    process = subprocess.Popen(wrapped, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    first_output = None
    chunks = {process.stdout: [], process.stderr: []}
    deadline = spawned + timeout
    try:
        with selectors.DefaultSelector() as selector:
            selector.register(process.stdout, selectors.EVENT_READ)
            selector.register(process.stderr, selectors.EVENT_READ)
            while selector.get_map():
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BenchError("took longer than %d s: %s" % (timeout, " ".join(command)))
                for key, _ in selector.select(min(left, 1.0)):
                    data = os.read(key.fd, 65536)
                    if not data:
                        selector.unregister(key.fileobj)
                        continue
                    if key.fileobj is process.stdout and first_output is None:
                        first_output = time.monotonic()
                    if keep_stdout or key.fileobj is process.stderr:
                        chunks[key.fileobj].append(data)
                        if key.fileobj is process.stderr and len(chunks[key.fileobj]) > 64:
                            del chunks[key.fileobj][:32]
            # Both pipes are closed: the program has exited and GNU time is
            # writing its figures.
            while process.poll() is None:
                if time.monotonic() >= deadline:
                    raise BenchError("did not exit in time: %s" % " ".join(command))
                time.sleep(0.0005)
        ended = time.monotonic()
    except BaseException:
        if process.poll() is None:
            # GNU time does not pass signals on: stop its whole group, which
            # holds only it and the program it runs.
            stop_group(process, signal.SIGTERM)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                stop_group(process, signal.SIGKILL)
                process.wait()
        raise
    finally:
        process.stdout.close()
        process.stderr.close()
    returncode = process.returncode
    return Run(command, spawned, first_output, ended, returncode, read_usage(usage_file),
               b"".join(chunks[process.stdout]), b"".join(chunks[process.stderr]))


# ---------------------------------------------------------------------------
# Printing

def peer_command(build_dir):
    """The command line of the engine that the build packed: the peer, of the
    library's own engine version."""
    engine = packed_engine(build_dir)
    if not engine:
        raise BenchError("%s names no packed engine (REELSIFT_ENGINE_DIR)" % build_dir)
    return engine_command(engine)


def peer_version(peer):
    done = subprocess.run(peer + ["--version"], stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    return done.stdout.strip() or "unknown version"


def median(values):
    return statistics.median(values)


def seconds(value):
    if value >= 10:
        return "%.2f s" % value
    if value >= 1:
        return "%.3f s" % value
    return "%.1f ms" % (value * 1000)


def mebibytes(kib):
    return "%.1f MiB" % (kib / 1024.0)


def verdict(ratio, target):
    return "met" if ratio <= target else "MISSED"


def ratio_line(label, ratio, target):
    if target is None:
        return "  %-44s %7.3f x" % (label, ratio)
    return "  %-44s %7.3f x   (target <= %.3g x: %s)" % (label, ratio, target, verdict(ratio, target))


def runs_text(values, form):
    return ", ".join(form(v) for v in values)
