#!/usr/bin/python3
"""What programs answered about themselves, kept in the cache file: ffmpeg's
version probe for the engine, `file` and `ldconfig` for the crypto package.

    REELSIFT_LIBRARY=.../libReelsiftlib.so [REELSIFT_TEST_SITE=DIR] programanswers_test.py [-v] [GROUP]

Every step is a fresh process with the script and the engine from the
library's archive, sharing one cache folder; an audit hook installed before
the import records every child process it starts, and the programs asked are
wrapper scripts that log their runs and run the real program.
"""

import json
import os
import shutil
import stat
import textwrap
import unittest

import scriptchild

CHILD_TIMEOUT = 300
SITE_DIR = os.environ.get("REELSIFT_TEST_SITE", "")
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"

PREAMBLE = textwrap.dedent("""
    import json, os, sys
    started = []

    def note(event, args):
        if event == 'subprocess.Popen':
            started.append([os.fsdecode(part) for part in args[1]])

    sys.addaudithook(note)
    sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
    import Reelsift
    import ReelsiftDll
""")

# The engine's own question: which ffmpeg and ffprobe, of which versions and
# features. The 2023 engine asks it for downloads only, the later ones before
# choosing a parse's default format; all three through this post-processor.
ENGINE_PROBE = """
    from ReelsiftDll.postprocessor.ffmpeg import FFmpegPostProcessor
    options = {'quiet': True}
    if os.environ.get('FFMPEG_LOCATION'):
        options['ffmpeg_location'] = os.environ['FFMPEG_LOCATION']
    versions, features = FFmpegPostProcessor.get_versions_and_features(ReelsiftDll.YoutubeDL(options))
    Reelsift.SaveCaches()
    print(json.dumps({'started': started, 'versions': versions, 'features': features}))
"""

# The crypto package's questions, asked when it is imported for real, and
# the same questions asked once more.
INTERPRETER = """
    import ctypes.util, importlib.util, platform
    answers = [list(platform.architecture()), ctypes.util.find_library('gmp')]
    Reelsift.SaveCaches()
    print(json.dumps({'started': started, 'answers': answers,
                      'crypto': importlib.util.find_spec('Cryptodome') is not None}))
"""

# What the engine's crypto module holds and decided: whether the package was
# imported with the engine, what the engine's module names (each module by
# its name, read through it), the dependencies the engine lists, and a
# message encrypted by the engine's own cipher code and decrypted by the
# package's, through the engine.
CRYPTO = """
    at_import = 'Cryptodome' in sys.modules
    from ReelsiftDll import aes, dependencies
    held = {}
    for name, value in sorted(vars(dependencies.Cryptodome).items()):
        if not name.startswith('__') or name == '__version__':
            held[name] = value if value is None or isinstance(value, str) else ['module', value.__name__]
    key, iv = bytes(range(16)), bytes(range(16, 32))
    message = b'sixteen byte msg' * 3
    decrypted = aes.aes_cbc_decrypt_bytes(aes.aes_cbc_encrypt_bytes(message, key, iv), key, iv)
    Reelsift.SaveCaches()
    print(json.dumps({'at_import': at_import, 'used': decrypted == message,
                      'held': [held, sorted(dependencies.available_dependencies)],
                      'package': sys.modules['Cryptodome'].__file__}))
"""

# The same for the tag editor, whose file classes the engine takes for
# embedding thumbnails: an object made through the engine's name for a class
# is one of the real class.
TAG_EDITOR = """
    at_import = type(sys.modules['mutagen']) is type(sys)
    from ReelsiftDll import dependencies
    from ReelsiftDll.postprocessor import embedthumbnail
    made = embedthumbnail.FLAC()
    import mutagen.flac, mutagen.mp4
    used = (type(made) is mutagen.flac.FLAC and isinstance(made, embedthumbnail.FLAC)
            and embedthumbnail.MP4Cover.FORMAT_JPEG == mutagen.mp4.MP4Cover.FORMAT_JPEG)
    Reelsift.SaveCaches()
    print(json.dumps({'at_import': at_import, 'used': used,
                      'held': [dependencies.mutagen.version_string, sorted(dependencies.available_dependencies),
                               sorted(name for name in vars(embedthumbnail) if not name.startswith('__'))],
                      'package': sys.modules['mutagen'].__file__}))
"""

# The same for the database module, which the engine holds for reading
# browsers' cookie stores and marks with the library's version.
DATABASE = """
    at_import = type(sys.modules['sqlite3']) is type(sys)
    from ReelsiftDll import dependencies
    used = dependencies.sqlite3.connect(':memory:').execute('select 40 + 2').fetchone() == (42,)
    import sqlite3
    Reelsift.SaveCaches()
    print(json.dumps({'at_import': at_import, 'used': used and type(sys.modules['sqlite3']) is type(sys),
                      'held': [getattr(dependencies.sqlite3, '_yt_dlp__version', None), dependencies.sqlite3.sqlite_version,
                               sqlite3.sqlite_version, 'sqlite3' in dependencies.available_dependencies],
                      'package': sqlite3.__file__}))
"""

# The same for the character detector that requests imports: whether it was
# imported with the engine, the version requests read from it, and a guess
# made through requests' own reference to it.
CHARSET_GUESS = """
    at_import = type(sys.modules['chardet']) is type(sys)
    import requests
    latin = 'Grüße aus Köln, schön und süß'.encode('latin-1')
    guess = requests.compat.chardet.detect(latin)
    import chardet
    Reelsift.SaveCaches()
    print(json.dumps({'at_import': at_import, 'used': guess == chardet.detect(latin) and bool(guess['encoding']),
                      'held': [requests.chardet_version, requests.__version__, chardet.__version__],
                      'package': chardet.__file__}))
"""

# A first parse, as the library's parser job runs it.
PARSE = """
    document = json.loads(Reelsift.SniffingURL(os.environ['PAGE']))
    Reelsift.SaveCaches()
    chosen = [document.get('format_id'), [f.get('format_id') for f in document.get('requested_formats') or []]]
    print(json.dumps({'started': started, 'chosen': chosen, 'formats': len(document.get('formats') or [])}))
"""


def wrapper(path, real, log):
    """A program at `path` that logs each run to `log` and runs `real`."""
    with open(path, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\necho "$*" >> "%s"\nexec %s "$@"\n' % (log, real))
    os.chmod(path, 0o755)


def runs_of(started, name):
    return [argv for argv in started if argv and os.path.basename(argv[0]) == name]


class AnswersTestCase(scriptchild.ScratchTestCase):
    SCRATCH_PREFIX = "reelsift-answers-test."

    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.scratch, "bin")
        os.mkdir(self.bin)
        self.log = os.path.join(self.scratch, "runs.log")

    def step(self, body, path_first=(), **env):
        extra = {"PATH": ":".join(list(path_first) + [SYSTEM_PATH])}
        extra.update(env)
        return scriptchild.run_child(PREAMBLE, body, self.cache_home(), extra, CHILD_TIMEOUT)

    def logged(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return f.read().splitlines()

    def touch_later(self, path):
        status = os.stat(path)
        os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns + 10 ** 9))

    def grow(self, path):
        with open(path, "a", encoding="utf-8") as f:
            f.write("# a line more\n")

    def replace_same_size_and_times(self, path):
        # Another file (a new inode) at the path, of the same size and times.
        status = os.stat(path)
        copy = path + ".new"
        shutil.copy2(path, copy)
        os.rename(copy, path)
        os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns))


class EngineProbe(AnswersTestCase):
    """ffmpeg is run again for its version exactly when its program changed."""

    def ffmpeg_steps(self, ffmpeg, path_first, env):
        # (what is done before the step, whether the step runs ffmpeg)
        other = os.path.join(self.scratch, "other")
        return [
            ("first process", lambda: None, True),
            ("unchanged", lambda: None, False),
            ("unchanged once more", lambda: None, False),
            ("a later modification time", lambda: self.touch_later(ffmpeg), True),
            ("unchanged after it", lambda: None, False),
            ("a size of its own", lambda: self.grow(ffmpeg), True),
            ("another file of the same size and times", lambda: self.replace_same_size_and_times(ffmpeg), True),
            ("unchanged after that", lambda: None, False),
        ] + ([] if env else [
            ("another program of the name ahead on PATH",
             lambda: (os.mkdir(other), wrapper(os.path.join(other, "ffmpeg"), "/usr/bin/ffmpeg", self.log),
                      path_first.insert(0, other)), True),
            ("that program again", lambda: None, False),
        ])

    def check_steps(self, path_first, env):
        ffmpeg = os.path.join(self.bin, "ffmpeg")
        wrapper(ffmpeg, "/usr/bin/ffmpeg", self.log)
        first = None
        for what, change, probes in self.ffmpeg_steps(ffmpeg, path_first, env):
            with self.subTest(what):
                change()
                before = len(self.logged())
                result = self.step(ENGINE_PROBE, path_first, **env)
                started = [argv[1:] for argv in runs_of(result["started"], "ffmpeg")]
                self.assertEqual(started, [["-bsfs"]] if probes else [])
                self.assertEqual(self.logged()[before:], ["-bsfs"] if probes else [])
                # The real ffmpeg's answer, whoever gave it.
                self.assertIn("ffmpeg", result["versions"])
                if first is None:
                    first = result
                self.assertEqual((result["versions"], result["features"]), (first["versions"], first["features"]))

    def test_ffmpeg_on_path(self):
        self.check_steps([self.bin], {})

    def test_ffmpeg_location(self):
        self.check_steps([], {"FFMPEG_LOCATION": os.path.join(self.bin, "ffmpeg")})

    def test_a_failing_program_is_asked_every_time(self):
        # Only a program that answered has its answer kept.
        broken = os.path.join(self.bin, "ffmpeg")
        with open(broken, "w", encoding="utf-8") as f:
            f.write('#!/bin/sh\necho "$*" >> "%s"\nexit 3\n' % self.log)
        os.chmod(broken, 0o755)
        for step in range(2):
            with self.subTest(step=step):
                result = self.step(ENGINE_PROBE, [], FFMPEG_LOCATION=broken)
                self.assertEqual([argv[1:] for argv in runs_of(result["started"], "ffmpeg")], [["-bsfs"]])
                self.assertNotIn("ffmpeg", result["versions"])
        self.assertEqual(self.logged(), ["-bsfs", "-bsfs"])


class InterpreterQuestions(AnswersTestCase):
    """`file -b` and `ldconfig -p` run while the engine imports, once per
    `file` program and loader cache."""

    def test_file_and_ldconfig(self):
        program = os.path.join(self.bin, "file")
        wrapper(program, "/usr/bin/file", self.log)
        steps = [("first process", lambda: None, True),
                 ("unchanged", lambda: None, False),
                 ("another file program", lambda: self.replace_same_size_and_times(program), True),
                 ("unchanged after it", lambda: None, False)]
        first = None
        for what, change, asks_file in steps:
            with self.subTest(what):
                change()
                before = len(self.logged())
                result = self.step(INTERPRETER, [self.bin])
                if not result["crypto"]:
                    self.skipTest("no crypto package: the engine's import asks no program")
                self.assertEqual(len(runs_of(result["started"], "file")), 1 if asks_file else 0)
                self.assertEqual(len(self.logged()) - before, 1 if asks_file else 0)
                if first is None:
                    first = result
                    self.assertEqual(len(runs_of(result["started"], "ldconfig")), 1)
                else:
                    self.assertEqual(runs_of(result["started"], "ldconfig"), [])
                self.assertEqual(result["answers"], first["answers"])
                self.assertTrue(result["answers"][1])


class AtFirstUse(AnswersTestCase):
    """The engine's import imports PACKAGE only while no kept answer
    describes the package it would find; the engine holds and decides the
    same either way, and what it uses of the package is the real one."""

    PACKAGE = ""
    IMPORTED_AS = ""    # the module that shows the engine imported it, when not PACKAGE
    BODY = ""

    def setUp(self):
        super().setUp()
        import importlib.util
        found = importlib.util.find_spec(self.PACKAGE)
        if found is None:
            self.skipTest("no %s package" % self.PACKAGE)
        self.system_package = os.path.dirname(found.origin)
        self.packages = os.path.join(self.scratch, "packages")

    def package_step(self):
        # An engine whose import does not import the package has nothing to check.
        absent = ("\n    if %r not in sys.modules:\n        print(json.dumps({'absent': True}))\n"
                  "        sys.exit(0)\n" % (self.IMPORTED_AS or self.PACKAGE))
        result = self.step(absent + self.BODY, PYTHONPATH=self.packages)
        if result.get("absent"):
            self.skipTest("this engine's import does not import %s" % self.PACKAGE)
        return result

    def check_steps(self, steps):
        first = None
        for what, change, imported in steps:
            with self.subTest(what):
                change()
                result = self.package_step()
                self.assertEqual(result["at_import"], imported)
                self.assertTrue(result["used"])
                if first is None:
                    first = result
                self.assertEqual(result["held"], first["held"])

    def test_the_system_package(self):
        self.check_steps([("first process", lambda: None, True),
                          ("kept answer", lambda: None, False),
                          ("kept answer again", lambda: None, False)])

    def test_a_changed_or_other_package_is_imported(self):
        copy = os.path.join(self.packages, self.PACKAGE)
        ignored = shutil.ignore_patterns("SelfTest")
        shutil.copytree(self.system_package, copy, ignore=ignored)
        inner = sorted(entry.path for entry in os.scandir(copy) if entry.is_dir() and entry.name != "__pycache__")
        folder = inner[0] if inner else copy
        self.check_steps([
            ("first process", lambda: None, True),
            ("kept answer", lambda: None, False),
            ("a file more in one of its folders", lambda: open(os.path.join(folder, "extra.py"), "w").close(), True),
            ("kept answer after it", lambda: None, False),
            ("a package of its own at the path",
             lambda: (shutil.rmtree(copy), shutil.copytree(self.system_package, copy, ignore=ignored)), True),
            ("the system's package, found when the copy is gone", lambda: shutil.rmtree(copy), True),
            ("kept answer for it", lambda: None, False),
        ])
        self.assertTrue(self.package_step()["package"].startswith(self.system_package))


class CryptoAtFirstUse(AtFirstUse):
    PACKAGE = "Cryptodome"
    IMPORTED_AS = "ReelsiftDll.dependencies.Cryptodome"
    BODY = CRYPTO


class TagEditorAtFirstUse(AtFirstUse):
    PACKAGE = "mutagen"
    BODY = TAG_EDITOR


class DatabaseAtFirstUse(AtFirstUse):
    PACKAGE = "sqlite3"
    BODY = DATABASE


class CharsetGuessAtFirstUse(AtFirstUse):
    PACKAGE = "chardet"
    BODY = CHARSET_GUESS


class FirstParse(AnswersTestCase):
    """A first parse of the DASH page, whose video and audio streams the
    engine merges when it finds ffmpeg: the same choice from a stored
    answer, and no child process."""

    def test_same_choice_without_probe(self):
        if not os.path.isfile(os.path.join(SITE_DIR, "site.json")):
            self.skipTest("REELSIFT_TEST_SITE names no running test site")
        with open(os.path.join(SITE_DIR, "site.json"), encoding="utf-8") as f:
            site = json.load(f)
        wrapper(os.path.join(self.bin, "ffmpeg"), "/usr/bin/ffmpeg", self.log)
        page = site["base"] + site["dash"]
        results = [self.step(PARSE, [self.bin], PAGE=page) for _ in range(3)]
        self.assertEqual(results[0]["chosen"][1], ["video-240", "audio"])
        for later in results[1:]:
            self.assertEqual(later["chosen"], results[0]["chosen"])
            self.assertEqual(later["formats"], results[0]["formats"])
            self.assertEqual(later["started"], [])
        # The later engines ask before choosing, the 2023 one does not.
        self.assertIn(self.logged(), ([], ["-bsfs"]))


if __name__ == "__main__":
    unittest.main()
