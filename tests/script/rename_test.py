#!/usr/bin/python3
"""The archive builder's rename of the engine's references to itself, and
archives built from each engine on the machine.

    REELSIFT_ENGINE_DIR=... rename_test.py [-v]
"""

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT_DIR = os.path.join(HERE, '..', '..', 'script')
sys.path.insert(0, SCRIPT_DIR)

import engine_rename  # noqa: E402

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
    found = [ENGINE_DIR] if ENGINE_DIR else []
    system = subprocess.run(['/usr/bin/python3', '-I', '-c', 'import os, yt_dlp; print(os.path.dirname(yt_dlp.__file__))'],
                            capture_output=True, text=True, cwd='/')
    if system.returncode == 0:
        found.append(system.stdout.strip())
    cache = os.path.join(os.environ.get('XDG_CACHE_HOME') or os.path.expanduser('~/.cache'), 'reelsift', 'engines')
    if os.path.isdir(cache):
        for name in sorted(os.listdir(cache)):
            package = os.path.join(cache, name, 'usr', 'lib', 'python3', 'dist-packages', 'yt_dlp')
            if os.path.isfile(os.path.join(package, '__init__.py')):
                found.append(package)
    unique = []
    for folder in found:
        if os.path.realpath(folder) not in map(os.path.realpath, unique):
            unique.append(folder)
    return unique


class WholeEngines(unittest.TestCase):
    def test_archives_of_every_engine_name_no_yt_dlp_module(self):
        folders = engine_dirs()
        self.assertTrue(folders, 'no engine package found')
        for folder in folders:
            with self.subTest(engine=folder), tempfile.TemporaryDirectory() as work:
                output = os.path.join(work, 'archive.zip')
                subprocess.run([sys.executable, os.path.join(SCRIPT_DIR, 'build_archive.py'),
                                os.path.join(SCRIPT_DIR, 'Reelsift.py'), folder, output], check=True)
                with zipfile.ZipFile(output) as archive:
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
            result = subprocess.run([sys.executable, os.path.join(SCRIPT_DIR, 'build_archive.py'),
                                     os.path.join(SCRIPT_DIR, 'Reelsift.py'), package, os.path.join(work, 'a.zip')],
                                    capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn('yt_dlp/extractor/__init__.py:3: a string naming yt_dlp is left', result.stderr)
            self.assertFalse(os.path.exists(os.path.join(work, 'a.zip')))


if __name__ == '__main__':
    unittest.main()
