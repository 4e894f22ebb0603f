"""Reads an engine package from where a user has it.

A source is a folder that is the yt_dlp package or holds it, a wheel (.whl),
or the engine's single-file program (a ZIP, perhaps behind a #! line, holding
__main__.py and yt_dlp/). The result is the package's Python modules by their
path inside the package, and a description of where they came from.
"""

import ast
import os
import zipfile

PACKAGE = 'yt_dlp'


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
    except (zipfile.BadZipFile, OSError, EOFError) as error:
        raise SourceError('%s: cannot read the ZIP file: %s' % (source, error)) from None


def _folder_files(folder):
    # The folder holding the package, or the package's own folder.
    if os.path.isfile(os.path.join(folder, PACKAGE, '__init__.py')):
        folder = os.path.join(folder, PACKAGE)
    if not os.path.isfile(os.path.join(folder, '__init__.py')):
        raise SourceError('%s: holds no %s package (no %s/__init__.py)' % (folder, PACKAGE, PACKAGE))
    folder = folder.rstrip(os.sep) or os.sep
    files = {}
    for root, dirs, names in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if d != '__pycache__')
        for name in sorted(names):
            if name.endswith('.py'):
                path = os.path.join(root, name)
                with open(path, 'rb') as file:
                    files[os.path.relpath(path, folder).replace(os.sep, '/')] = file.read()
    return files


def _archive_files(archive, source):
    files = {}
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
        files[relative] = archive.read(info)
    if '__init__.py' not in files:
        raise SourceError('%s: holds no %s package (no %s/__init__.py)' % (source, PACKAGE, PACKAGE))
    return files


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
