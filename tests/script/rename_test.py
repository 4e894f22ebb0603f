#!/usr/bin/python3
"""The archive builder's rename of the engine's references to itself, and
archives built from each engine on the machine.

    REELSIFT_ENGINE_DIR=... rename_test.py [-v]
"""

import io
import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT_DIR = os.path.join(HERE, '..', '..', 'script')
BUILDER_DIR = os.path.join(SCRIPT_DIR, 'archive')
sys.path.insert(0, BUILDER_DIR)

import engine_rename  # noqa: E402
from archive_layout import layout_faults  # noqa: E402
from enginepackages import engine_packages, engine_version  # noqa: E402

ENGINE_DIR = os.environ.get('REELSIFT_ENGINE_DIR', '')


class Rename(unittest.TestCase):
    def test_references_are_renamed(self):
        cases = [
            # source, renamed
            ('import yt_dlp\n', 'import ReelsiftDll as yt_dlp\n'),
            ('import yt_dlp.utils\nyt_dlp.utils.x()\n',
             'import ReelsiftDll.utils, ReelsiftDll as yt_dlp\nyt_dlp.utils.x()\n'),
            ('import os, yt_dlp.utils as u, sys\n', 'import os, ReelsiftDll.utils as u, sys\n'),
            ('import yt_dlp as y\n', 'import ReelsiftDll as y\n'),
            ('from yt_dlp.utils import parse_qs\n', 'from ReelsiftDll.utils import parse_qs\n'),
            ('def f():\n    from yt_dlp import (\n        YoutubeDL)\n',
             'def f():\n    from ReelsiftDll import (\n        YoutubeDL)\n'),
            ('if x: import yt_dlp.a.b as c\n', 'if x: import ReelsiftDll.a.b as c\n'),
            ("_module = 'yt_dlp.extractor.youtube'\n", "_module = 'ReelsiftDll.extractor.youtube'\n"),
            ('cls.__module__ = "yt_dlp.extractor.youtube"\n', 'cls.__module__ = "ReelsiftDll.extractor.youtube"\n'),
            ("importlib.import_module('yt_dlp.x')\n", "importlib.import_module('ReelsiftDll.x')\n"),
            ("m = sys.modules['yt_dlp']\n", "m = sys.modules['ReelsiftDll']\n"),
            ("importlib.import_module('yt_dlp.' + name)\n", "importlib.import_module('ReelsiftDll.' + name)\n"),
            ("n = f'yt_dlp.{name}'\n", "n = f'ReelsiftDll.{name}'\n"),
            ("'''yt_dlp.YoutubeDL\nis here'''\n", "'''ReelsiftDll.YoutubeDL\nis here'''\n"),
            ("x = 1  # import yt_dlp\n", "x = 1  # import yt_dlp\n"),
        ]
        for source, renamed in cases:
            with self.subTest(source=source):
                self.assertEqual(engine_rename.rename(source.encode(), 'm.py').decode(), renamed)

    def test_other_text_is_left_alone(self):
        for source in [
            'from . import utils\n',
            'from .utils import yt_dlp\n',
            'from ..yt_dlp import x\n',
            "PACKAGE_NAME = 'yt_dlp_plugins'\n",
            "import yt_dlp_plugins\n",
            "print('Use yt_dlp.utils.parse_bytes instead')\n",
            "path = 'yt_dlp/postprocessor/__init__.py'\n",
            "def g():\n    yield from yt_dlp_things()\n",
            "raise A from yt_dlp_error\n",
            "yt_dlp = 1\n",
        ]:
            with self.subTest(source=source):
                self.assertEqual(engine_rename.rename(source.encode(), 'm.py').decode(), source)

    def test_a_reference_it_cannot_rename_fails_with_file_and_line(self):
        cases = [
            # source, line named in the failure
            ("x = 1\nname = 'yt_' 'dlp.utils'\n", 2),
            ("import importlib\n\n\nimportlib.import_module(yt_dlp_package + '.x')\n", 4),
            ("x = 1\ny = 'yt\\x5fdlp.utils'\n", 2),
            ("__import__(f'{\"yt_dlp\"}.x')\n", 1),
            ("x = (\n1\n", 1),
            ('def f(:\n    pass\n', 1),
        ]
        for source, line in cases:
            with self.subTest(source=source):
                with self.assertRaises(engine_rename.RenameError) as caught:
                    engine_rename.rename(source.encode(), 'pkg/mod.py')
                self.assertTrue(str(caught.exception).startswith('pkg/mod.py:%d: ' % line), str(caught.exception))

    def test_encoding_and_line_structure_are_kept(self):
        source = '# -*- coding: latin-1 -*-\nfrom yt_dlp.utils import x  # caf\xe9\n'.encode('latin-1')
        self.assertEqual(engine_rename.rename(source, 'm.py'),
                         '# -*- coding: latin-1 -*-\nfrom ReelsiftDll.utils import x  # caf\xe9\n'.encode('latin-1'))


def engine_dirs():
    """Every engine package this machine has at hand: the packed one, the system's, cached ones."""
    return engine_packages([ENGINE_DIR] if ENGINE_DIR else [])


def build_archive(folder, output, *extra):
    subprocess.run([sys.executable, os.path.join(BUILDER_DIR, 'build_archive.py'),
                    os.path.join(SCRIPT_DIR, 'module'), folder, output, *extra], check=True)


def small_archive(extra=(), comment=b'', stored=(), left_out=()):
    """A tiny archive in the layout, with the given deviations."""
    tag = sys.implementation.cache_tag
    names = ['Reelsift.pyc', 'ReelsiftDll/__init__.py', 'ReelsiftDll/__init__.pyc',
             'ReelsiftDll/__pycache__/__init__.%s.pyc' % tag, 'ReelsiftDll/utils/net.py', 'ReelsiftDll/utils/net.pyc',
             'ReelsiftDll/utils/__pycache__/net.%s.pyc' % tag]
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as archive:
        for name in [n for n in names if n not in left_out] + list(extra):
            method = zipfile.ZIP_STORED if name in stored else zipfile.ZIP_DEFLATED
            archive.writestr(zipfile.ZipInfo(name), b'' if name.endswith('/') else b'x = 1\n', compress_type=method)
        archive.comment = comment
    return zipfile.ZipFile(io.BytesIO(buffer.getvalue()))


class Layout(unittest.TestCase):
    def test_each_departure_from_the_layout_is_named(self):
        tag = sys.implementation.cache_tag
        self.assertEqual(layout_faults(small_archive()), [])
        cases = [
            # deviations, the faults named
            (dict(extra=['engine.json']), 'unexpected entry engine.json'),
            (dict(extra=['ReelsiftBuild/build_archive.pyc']), 'unexpected entry ReelsiftBuild/build_archive.pyc'),
            (dict(extra=['ReelsiftDll/']), 'unexpected entry ReelsiftDll/', 'folder entry ReelsiftDll/'),
            (dict(extra=['ReelsiftDll/extractor/__pycache__/gone.%s.pyc' % tag]),
             'unexpected entry ReelsiftDll/extractor/__pycache__/gone.%s.pyc' % tag),
            (dict(left_out=['ReelsiftDll/utils/net.pyc']), 'missing entry ReelsiftDll/utils/net.pyc'),
            (dict(left_out=['Reelsift.pyc']), 'missing entry Reelsift.pyc'),
            (dict(stored=['ReelsiftDll/__init__.py']), 'entry ReelsiftDll/__init__.py is not deflated'),
            (dict(comment=b'built by hand'), "archive comment b'built by hand'"),
        ]
        for deviations, *faults in cases:
            with self.subTest(deviations=deviations):
                self.assertEqual(layout_faults(small_archive(**deviations)), faults)


class WholeEngines(unittest.TestCase):
    def test_archives_of_every_engine_name_no_yt_dlp_module(self):
        folders = engine_dirs()
        self.assertTrue(folders, 'no engine package found')
        for folder in folders:
            with self.subTest(engine=folder), tempfile.TemporaryDirectory() as work:
                output = os.path.join(work, 'archive.zip')
                record = os.path.join(work, 'record.json')
                build_archive(folder, output, record)
                with open(record, encoding='utf-8') as f:
                    self.assertEqual(json.load(f), {'engine': 'yt-dlp', 'version': engine_version(folder),
                                                    'source': os.path.abspath(folder), 'kind': 'folder'})
                with zipfile.ZipFile(output) as archive:
                    self.assertEqual(layout_faults(archive), [])
                    sources = [n for n in archive.namelist() if n.startswith('ReelsiftDll/') and n.endswith('.py')]
                    self.assertGreater(len(sources), 100)
                    for name in sources:
                        engine_rename.check_no_reference(archive.read(name).decode('utf-8'), name)
                # The archive alone, first on the path of a fresh interpreter.
                probe = ("import sys; sys.path.insert(0, sys.argv[1]); import Reelsift, ReelsiftDll\n"
                         "Reelsift._new_engine({'quiet': True})\n"
                         "print(sorted(n for n in sys.modules if n.startswith('yt_dlp')))\n")
                result = subprocess.run([sys.executable, '-I', '-c', probe, output], capture_output=True, text=True,
                                        timeout=300, cwd=work)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, '[]\n')

    def test_a_broken_engine_fails_the_build_naming_the_file(self):
        with tempfile.TemporaryDirectory() as work:
            package = os.path.join(work, 'yt_dlp')
            os.makedirs(os.path.join(package, 'extractor'))
            for name, text in (('__init__.py', 'from .extractor import x\n'), ('version.py', "__version__ = '1'\n"),
                               ('extractor/__init__.py', "x = 1\n\nname = 'yt_' 'dlp.extractor'\n")):
                with open(os.path.join(package, name), 'w') as f:
                    f.write(text)
            result = subprocess.run([sys.executable, os.path.join(BUILDER_DIR, 'build_archive.py'),
                                     os.path.join(SCRIPT_DIR, 'module'), package, os.path.join(work, 'a.zip')],
                                    capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn('yt_dlp/extractor/__init__.py:3: a string naming yt_dlp is left', result.stderr)
            self.assertFalse(os.path.exists(os.path.join(work, 'a.zip')))

    def test_replacing_the_engine_keeps_the_script_and_drops_other_entries(self):
        """A library whose archive an older builder filled with more entries comes out in the layout."""
        self.assertTrue(ENGINE_DIR, 'REELSIFT_ENGINE_DIR is not set')
        with tempfile.TemporaryDirectory() as work:
            archive = os.path.join(work, 'archive.zip')
            build_archive(ENGINE_DIR, archive)
            with zipfile.ZipFile(archive, 'a') as extended:
                extended.writestr('engine.json', '{"version": "0"}\n', compress_type=zipfile.ZIP_STORED)
                extended.writestr('ReelsiftBuild/__init__.py', '', compress_type=zipfile.ZIP_DEFLATED)
                extended.writestr('ReelsiftDll/extractor/stale.py', 'x = 1\n', compress_type=zipfile.ZIP_DEFLATED)
                script = extended.read('Reelsift.pyc')
            folder = os.path.join(work, 'lib')
            os.mkdir(folder)
            library = os.path.join(folder, 'libReelsiftlib.so')
            head = b'\x7fELF' + bytes(range(256)) * 64
            with open(library, 'wb') as out, open(archive, 'rb') as data:
                out.write(head + data.read())
            result = subprocess.run([sys.executable, os.path.join(BUILDER_DIR, 'build_archive.py'), '--replace',
                                     library, ENGINE_DIR], capture_output=True, text=True, timeout=600)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(library, 'rb') as f:
                self.assertEqual(f.read(len(head)), head)
            with zipfile.ZipFile(library) as replaced:
                self.assertEqual(layout_faults(replaced), [])
                self.assertEqual(replaced.read('Reelsift.pyc'), script)
                self.assertNotIn('ReelsiftDll/extractor/stale.py', replaced.namelist())
            # Beside it the cache file made for the new engine.
            self.assertEqual(sorted(os.listdir(folder)),
                             ['libReelsiftlib.so', 'reelsift-engine.cache', 'reelsift-engine.json'])
            with open(os.path.join(folder, 'reelsift-engine.json'), encoding='utf-8') as f:
                self.assertEqual(json.load(f), {'engine': 'yt-dlp', 'version': engine_version(ENGINE_DIR),
                                                'source': os.path.abspath(ENGINE_DIR), 'kind': 'folder'})


if __name__ == '__main__':
    unittest.main()
