"""Reads an engine package from where a user has it.

A source is a folder that is the yt_dlp package or holds it, a wheel (.whl),
or the engine's single-file program (a ZIP, perhaps behind a #! line, holding
__main__.py and yt_dlp/). The result is the package's Python modules by their
path inside the package, and a description of where they came from.
"""

import ast
import os
import zipfile
import zlib

PACKAGE = 'yt_dlp'
# The most one module and the whole package may hold once inflated. The
# engine's package holds some 20 MiB of modules, the largest under 1 MiB; a
# source that declares or inflates to more is refused before it fills memory.
LARGEST_MODULE = 64 * 1024 * 1024
LARGEST_PACKAGE = 256 * 1024 * 1024
_CHUNK = 1024 * 1024


class SourceError(Exception):
    """A source that holds no usable engine package."""


class Engine:
    def __init__(self, files, origin, kind):
        self.files = files          # {'YoutubeDL.py': bytes, 'extractor/youtube.py': bytes, ...}
        self.origin = origin        # the folder or file it was read from
        self.kind = kind            # 'folder', 'wheel' or 'zip program'
        self.version = _version(files)


def read(source):
    origin = os.path.abspath(source)
    if os.path.isdir(source):
        return Engine(_folder_files(source), origin, 'folder')
    if not os.path.isfile(source):
        raise SourceError('%s: no such file or folder' % source)
    if not zipfile.is_zipfile(source):
        raise SourceError('%s: neither a folder nor a ZIP file (a wheel or the single-file program)' % source)
    try:
        with zipfile.ZipFile(source) as archive:
            names = archive.namelist()
            kind = 'zip program' if '__main__.py' in names else 'wheel'
            return Engine(_archive_files(archive, source), origin, kind)
    except (zipfile.BadZipFile, zlib.error, OSError, EOFError) as error:
        raise SourceError('%s: cannot read the ZIP file: %s' % (source, error)) from None


def _folder_files(folder):
    # The folder holding the package, or the package's own folder.
    if os.path.isfile(os.path.join(folder, PACKAGE, '__init__.py')):
        folder = os.path.join(folder, PACKAGE)
    if not os.path.isfile(os.path.join(folder, '__init__.py')):
        raise SourceError('%s: holds no %s package (no %s/__init__.py)' % (folder, PACKAGE, PACKAGE))
    folder = folder.rstrip(os.sep) or os.sep
    paths = {}
    for root, dirs, names in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if d != '__pycache__')
        for name in sorted(names):
            if name.endswith('.py'):
                path = os.path.join(root, name)
                paths[os.path.relpath(path, folder).replace(os.sep, '/')] = path
    modules = _Modules(folder, {name: os.path.getsize(path) for name, path in paths.items()})
    for name, path in paths.items():
        with open(path, 'rb') as file:
            modules.add(name, file)
    return modules.read


def _archive_files(archive, source):
    members = {}
    prefix = PACKAGE + '/'
    for info in archive.infolist():
        name = info.filename
        if not name.startswith(prefix) or not name.endswith('.py') or info.is_dir():
            continue
        relative = name[len(prefix):]
        parts = relative.split('/')
        if '__pycache__' in parts:
            continue
        if any(part in ('', '.', '..') for part in parts) or '\\' in relative:
            raise SourceError('%s: unsafe entry name %r' % (source, name))
        members[relative] = info
    if '__init__.py' not in members:
        raise SourceError('%s: holds no %s package (no %s/__init__.py)' % (source, PACKAGE, PACKAGE))
    modules = _Modules(source, {name: info.file_size for name, info in members.items()})
    for name, info in members.items():
        with archive.open(info) as member:
            modules.add(name, member)
    return modules.read


class _Modules:
    """The modules of a source, read within the sizes allowed one module and
    the package. The sizes the source states are checked before anything is
    read, and the bytes are counted as they are read: a ZIP file's stated
    sizes may be false."""

    def __init__(self, source, stated):
        self.source = source
        self.read = {}
        self.size = 0
        for name, size in stated.items():
            self._check(name, size)
        self._check_package(sum(stated.values()))

    def add(self, name, file):
        data = bytearray()
        while True:
            chunk = file.read(_CHUNK)
            if not chunk:
                break
            data += chunk
            self._check(name, len(data))
            self._check_package(self.size + len(data))
        self.read[name] = bytes(data)
        self.size += len(data)

    def _check(self, name, size):
        if size > LARGEST_MODULE:
            raise SourceError('%s: %s/%s holds more than %d MiB unpacked, more than any engine module'
                              % (self.source, PACKAGE, name, LARGEST_MODULE >> 20))

    def _check_package(self, size):
        if size > LARGEST_PACKAGE:
            raise SourceError('%s: the %s package holds more than %d MiB unpacked, more than any engine'
                              % (self.source, PACKAGE, LARGEST_PACKAGE >> 20))


def _version(files):
    # version.py assigns __version__ a literal in every release.
    try:
        tree = ast.parse(files.get('version.py', b''))
    except SyntaxError:
        return 'unknown'
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, 'id', None) == '__version__' for t in node.targets):
            if isinstance(node.value, ast.Constant) and isinstance(node.value.value, str):
                return node.value.value
    return 'unknown'
