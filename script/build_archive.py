"""Builds the ZIP archive that is appended to libReelsiftlib.so.

The archive holds the script module compiled as Reelsift.pyc at its root and
the engine package under the import name ReelsiftDll: every source file, its
compiled form in __pycache__ as the interpreter names it, and a compiled
NAME.pyc beside each NAME.py, which is the only compiled form the zip importer
uses. Run it with the interpreter whose library is embedded: the bytecode must
be that interpreter's.

    build_archive.py SCRIPT ENGINE_DIR OUTPUT        build the archive
    build_archive.py --append LIBRARY ARCHIVE        append it to the library

The same inputs give the same bytes: entries are sorted, carry a fixed time,
and the engine's bytecode is hash-based, so it does not depend on file times.
"""

import importlib.util
import io
import os
import re
import struct
import sys
import zipfile
from concurrent.futures import ProcessPoolExecutor

PACKAGE = 'ReelsiftDll'
ENTRY_TIME = (1980, 1, 1, 0, 0, 0)
# The engine names its own modules in a few strings (lazy extractor classes
# import their real module by name); those must stay inside the archive.
SELF_REFERENCE = re.compile(rb"""(['"])yt_dlp\.""")


def script_pyc(path):
    source = open(path, 'rb').read()
    stat = os.stat(path)
    code = compile(source, 'Reelsift.py', 'exec', dont_inherit=True, optimize=0)
    import marshal
    header = importlib.util.MAGIC_NUMBER + struct.pack(
        '<III', 0, int(stat.st_mtime) & 0xFFFFFFFF, len(source) & 0xFFFFFFFF)
    return header + marshal.dumps(code)


def engine_pyc(args):
    name, source = args
    import marshal
    code = compile(source, name, 'exec', dont_inherit=True, optimize=0)
    # Unchecked hash-based bytecode: valid without comparing times with the source.
    source_hash = importlib.util.source_hash(source)
    return importlib.util.MAGIC_NUMBER + struct.pack('<I', 1) + source_hash + marshal.dumps(code)


def engine_sources(engine_dir):
    sources = []
    for root, dirs, files in os.walk(engine_dir):
        dirs[:] = sorted(d for d in dirs if d != '__pycache__')
        for file in sorted(files):
            if not file.endswith('.py'):
                continue
            path = os.path.join(root, file)
            relative = os.path.relpath(path, engine_dir).replace(os.sep, '/')
            source = SELF_REFERENCE.sub(rb'\1' + PACKAGE.encode() + b'.', open(path, 'rb').read())
            sources.append((PACKAGE + '/' + relative, source))
    return sources


def cache_name(name):
    folder, file = name.rsplit('/', 1)
    return '%s/__pycache__/%s.%s.pyc' % (folder, file[:-3], sys.implementation.cache_tag)


def add(archive, name, data):
    info = zipfile.ZipInfo(name, ENTRY_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)


def build(script, engine_dir, output):
    sources = engine_sources(engine_dir)
    if not any(name == PACKAGE + '/__init__.py' for name, _ in sources):
        sys.exit('build_archive: %s holds no engine package' % engine_dir)
    with ProcessPoolExecutor() as pool:
        compiled = list(pool.map(engine_pyc, sources, chunksize=32))

    entries = {'Reelsift.pyc': script_pyc(script)}
    for (name, source), pyc in zip(sources, compiled):
        entries[name] = source
        entries[name[:-3] + '.pyc'] = pyc
        entries[cache_name(name)] = pyc

    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as archive:
        for name in sorted(entries):
            add(archive, name, entries[name])
    data = buffer.getvalue()
    if os.path.exists(output) and open(output, 'rb').read() == data:
        return
    with open(output + '.tmp', 'wb') as out:
        out.write(data)
    os.replace(output + '.tmp', output)


def append(library, archive):
    with open(library, 'ab') as out:
        out.write(open(archive, 'rb').read())


def main(argv):
    if len(argv) == 4 and argv[1] == '--append':
        append(argv[2], argv[3])
    elif len(argv) == 4:
        build(argv[1], argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
