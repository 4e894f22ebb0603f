"""Builds the ZIP archive that is appended to libReelsiftlib.so.

The archive holds the script module compiled as Reelsift.pyc at its root and
the engine package under the import name ReelsiftDll: every source file, its
compiled form in __pycache__ as the interpreter names it, and a compiled
NAME.pyc beside each NAME.py, which is the only compiled form the zip importer
uses. Every entry is deflated, and the archive holds nothing else: no folder
entries, no comment. Where the engine came from is written to a small record
beside the library (RECORD), which only informs. Run it with the interpreter
whose library is embedded: the bytecode must be that interpreter's.

    build_archive.py SCRIPT ENGINE OUTPUT [RECORD]   build the archive (and the record)
    build_archive.py --joined SCRIPT FILE            write the script's parts as one file
    build_archive.py --append LIBRARY ARCHIVE        append it to the library
    build_archive.py --replace LIBRARY ENGINE        put another engine into a library

SCRIPT is the folder of the script module's parts (see script_parts.py); the
joined file is for linters and editors, the archive holds the parts compiled.

ENGINE is a folder that is or holds the yt_dlp package, a wheel, or the
engine's single-file program. The same inputs give the same bytes: entries are
sorted, carry a fixed time, and all bytecode is hash-based, so it does not
depend on file times.
"""

import contextlib
import fcntl
import importlib.util
import io
import json
import marshal
import os
import signal
import struct
import subprocess
import sys
import tempfile
import zipfile
from concurrent.futures import ProcessPoolExecutor
from concurrent.futures.process import BrokenProcessPool

import engine_rename
import engine_source
import installed_cache

PACKAGE = engine_rename.NEW
SCRIPT = 'Reelsift.pyc'
ENTRY_TIME = (1980, 1, 1, 0, 0, 0)
# The record beside the library saying where its engine came from.
RECORD = 'reelsift-engine.json'
CHECK_TIMEOUT = 300
INSTALLED_CACHE_TIMEOUT = 300


class ArchiveError(Exception):
    """A build or replacement that cannot go ahead; the text says why."""


def hash_based_pyc(source, code):
    # Unchecked hash-based bytecode: valid without comparing times with the
    # source, and its bytes depend on the source alone.
    source_hash = importlib.util.source_hash(source)
    return importlib.util.MAGIC_NUMBER + struct.pack('<I', 1) + source_hash + marshal.dumps(code)


def script_module(folder):
    """The script module's joined source and compiled code, from its parts.

    Imported here alone: replacing the engine keeps the library's compiled
    script, so the installed builder has no parts to join.
    """
    import script_parts
    try:
        parts = script_parts.read_parts(folder)
        return script_parts.joined_source(parts), script_parts.module_code(parts)
    except script_parts.PartsError as error:
        raise ArchiveError(str(error)) from None


def engine_module(args):
    """The renamed source of one engine module and its compiled form.

    `name` is the module's path in the package as the user has it, for
    messages; `archived` its path in the archive, which tracebacks show.
    """
    name, archived, source = args
    source = engine_rename.rename(source, name)
    try:
        code = compile(source, archived, 'exec', dont_inherit=True, optimize=0)
    except SyntaxError as error:
        raise engine_rename.RenameError('%s:%d: syntax error: %s' % (name, error.lineno or 1, error.msg)) from None
    return source, hash_based_pyc(source, code)


def cache_name(name):
    folder, file = name.rsplit('/', 1)
    return '%s/__pycache__/%s.%s.pyc' % (folder, file[:-3], sys.implementation.cache_tag)


def engine_entries(engine):
    names = sorted(engine.files)
    sources = [(engine_source.PACKAGE + '/' + name, PACKAGE + '/' + name, engine.files[name]) for name in names]
    try:
        with ProcessPoolExecutor(max_workers=min(os.cpu_count() or 1, 8)) as pool:
            compiled = list(pool.map(engine_module, sources, chunksize=32))
    except engine_rename.RenameError as error:
        raise ArchiveError('%s: %s' % (engine.origin, error)) from None
    except BrokenProcessPool:
        raise ArchiveError('a worker process of the builder ended abruptly') from None
    entries = {}
    for name, (source, pyc) in zip(names, compiled):
        archived = PACKAGE + '/' + name
        entries[archived] = source
        entries[archived[:-3] + '.pyc'] = pyc
        entries[cache_name(archived)] = pyc
    return entries


def record_bytes(engine):
    record = {'engine': 'yt-dlp', 'version': engine.version, 'source': engine.origin, 'kind': engine.kind}
    return json.dumps(record, sort_keys=True).encode() + b'\n'


def write_if_changed(path, data):
    if os.path.exists(path) and open(path, 'rb').read() == data:
        return
    with open(path + '.tmp', 'wb') as out:
        out.write(data)
    os.replace(path + '.tmp', path)


def write_record(folder, engine):
    """Replaces the record in `folder` whole, or leaves the old one: readers never see half a file."""
    handle, temporary = tempfile.mkstemp(prefix='.' + RECORD + '.', dir=folder)
    try:
        with os.fdopen(handle, 'wb') as out:
            out.write(record_bytes(engine))
            os.fchmod(out.fileno(), 0o644)
        os.replace(temporary, os.path.join(folder, RECORD))
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def archive_bytes(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as archive:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, ENTRY_TIME)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, entries[name], compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    return buffer.getvalue()


def read_engine(source):
    try:
        return engine_source.read(source)
    except engine_source.SourceError as error:
        raise ArchiveError(str(error)) from None


def build(script, engine_dir, output, record=None):
    engine = read_engine(engine_dir)
    entries = {SCRIPT: hash_based_pyc(*script_module(script))}
    entries.update(engine_entries(engine))
    write_if_changed(output, archive_bytes(entries))
    if record:
        write_if_changed(record, record_bytes(engine))


def append(library, archive):
    with open(library, 'ab') as out:
        out.write(open(archive, 'rb').read())


def archive_start(data):
    """Where the archive appended to a library file begins."""
    end = data.rfind(b'PK\x05\x06', max(0, len(data) - 65536 - 22))
    if end < 0 or len(data) < end + 22:
        raise ArchiveError('the library holds no script archive')
    directory_size, directory_offset = struct.unpack('<II', data[end + 12:end + 20])
    start = end - directory_size - directory_offset
    if start < 0 or data[start:start + 4] != b'PK\x03\x04':
        raise ArchiveError('the library\'s script archive is damaged')
    return start


# Runs in a fresh interpreter of the embedded kind: the new library's script
# and engine import, an engine object can be made, and no module comes from
# anywhere but the new file. Then it computes the new engine's embed index.
_CHECK = r"""
import sys
library = sys.argv[1]
sys.path.insert(0, library)
import Reelsift, ReelsiftDll
Reelsift._new_engine({'quiet': True})
stray = sorted(n for n, m in sys.modules.items()
               if n.split('.')[0] == 'yt_dlp'
               or (n.split('.')[0] in ('Reelsift', 'ReelsiftDll') and not (getattr(m, '__file__', '') or '').startswith(library)))
if stray:
    sys.exit('modules from outside the new library: %s' % ', '.join(stray[:5]))
# The new engine's embed index goes into the user's cache file now, so that
# the first parse after the update does not load every extractor. It is keyed
# by the archive's contents, which the rename does not change; a failure costs
# speed only.
Reelsift.BuildEmbedIndex()
"""


def check_library(path):
    """Runs the check on the library file at `path` in a process group of its
    own, and ends whatever of that group is left when the check has ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        check = subprocess.Popen([sys.executable, '-I', '-c', _CHECK, path], stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=err, start_new_session=True)
        try:
            status = check.wait(CHECK_TIMEOUT)
        except subprocess.TimeoutExpired:
            status = None
        finally:
            left = end_group(check)
        if status is None:
            raise ArchiveError('the new engine\'s check did not end in %d s' % CHECK_TIMEOUT)
        if left:
            raise ArchiveError('the new engine started a process that kept running after its check; '
                               'an engine that does so on import is not taken')
        if status != 0:
            lines = (last_output(err) or last_output(out)).strip().splitlines()
            raise ArchiveError('the new engine does not work: %s' % (lines[-1] if lines else 'exit status %d' % status))


def end_group(process):
    """Kills the process group that `process` leads and waits for `process`;
    true when the group still held a process. Once `process` has been waited
    for, that is one it left behind: the group's number stays taken while any
    process is in it, so it names no other group."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
        killed = True
    except ProcessLookupError:
        killed = False
    process.wait()
    return killed


def last_output(file, size=65536):
    file.seek(0, os.SEEK_END)
    file.seek(max(0, file.tell() - size))
    return file.read().decode('utf-8', 'replace')


def replace_engine(library, source):
    """Puts the engine at `source` into `library`, or leaves the library as it was.

    The new file is written beside the old one, checked, flushed to disk and
    renamed over it: a process that has the old file loaded keeps its copy.
    One replacement at a time goes ahead in a library's folder; another one
    started meanwhile is refused, as it would start from the file this one
    replaces.
    """
    engine = read_engine(source)
    library = os.path.realpath(library)
    folder = os.path.dirname(library)
    with replacement_lock(folder, library):
        put_engine(library, engine)
        sync_folder(folder)
        try:
            write_record(folder, engine)
        except OSError:
            remove_quietly(os.path.join(folder, RECORD))
        # The installed cache file beside the library was made for the old
        # engine, and the script ignores it now. One for the new engine takes
        # its place where this user may write it; where not, the user's own
        # cache file serves the first jobs. Either way the install stands.
        cache = installed_cache.beside(library)
        if not installed_cache.make(library, cache, quiet=True, timeout=INSTALLED_CACHE_TIMEOUT):
            remove_quietly(cache)


def remove_quietly(path):
    try:
        os.unlink(path)
    except OSError:
        pass


@contextlib.contextmanager
def replacement_lock(folder, library):
    # The folder, not the library file: the file is replaced by another one.
    handle = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise ArchiveError('another engine install into %s is under way; try again once it has ended'
                               % library) from None
        yield
    finally:
        os.close(handle)


def put_engine(library, engine):
    with open(library, 'rb') as file:
        data = file.read()
    start = archive_start(data)
    with zipfile.ZipFile(io.BytesIO(data[start:])) as old:
        if SCRIPT not in old.namelist():
            raise ArchiveError('the library\'s script archive holds no script module')
        kept = {SCRIPT: old.read(SCRIPT)}
    kept.update(engine_entries(engine))
    new_data = data[:start] + archive_bytes(kept)

    folder = os.path.dirname(library)
    handle, temporary = tempfile.mkstemp(prefix='.' + os.path.basename(library) + '.', dir=folder)
    try:
        with os.fdopen(handle, 'wb') as out:
            out.write(new_data)
            out.flush()
            os.fchmod(out.fileno(), os.stat(library).st_mode & 0o7777)
            os.fsync(out.fileno())
        check_library(temporary)
        os.replace(temporary, library)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def sync_folder(folder):
    directory = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(directory)
    finally:
        os.close(directory)


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == '--append':
            append(argv[2], argv[3])
        elif len(argv) == 4 and argv[1] == '--joined':
            write_if_changed(argv[3], script_module(argv[2])[0])
        elif len(argv) == 4 and argv[1] == '--replace':
            replace_engine(argv[2], argv[3])
        elif len(argv) in (4, 5) and not argv[1].startswith('--'):
            build(*argv[1:])
        else:
            sys.exit(__doc__)
    except (ArchiveError, OSError) as error:
        sys.exit('build_archive: %s' % error)


if __name__ == '__main__':
    main(sys.argv)
