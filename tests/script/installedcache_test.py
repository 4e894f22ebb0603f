#!/usr/bin/python3
"""The cache file installed beside the library: a fresh user's first job
takes its URL patterns from it instead of compiling them, the programs'
answers instead of starting them, and the patterns a first parse of a page
compiles; an installed file that is not the
library's own (changed, of another archive, writable by others, reached
through a link, another user's, something else at its place) is left
unread, with the patterns compiled as without it and the same as those.

    REELSIFT_LIBRARY=.../libReelsiftlib.so REELSIFT_INSTALLED_CACHE=.../reelsift-engine.cache \\
        REELSIFT_TEST_SITE=DIR installedcache_test.py [-v] [GROUP]
"""

import json
import os
import shutil
import stat
import unittest

import scriptchild

PREAMBLE = """
import json, marshal, os, re, sys
sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
import Reelsift
"""

# counting(owner, name): the list of patterns that owner.name compiles from
# now on.
COUNTER = """
def counting(owner, name):
    calls = []
    compile_pattern = getattr(owner, name)
    def counted(pattern, flags=0):
        calls.append(pattern)
        return compile_pattern(pattern, flags)
    setattr(owner, name, counted)
    return calls
"""

# How many URL patterns the first job compiled, and the patterns every
# extractor got, as text and flags.
FIRST_JOB = COUNTER + """
compiled = counting(Reelsift, '_pattern_parts')
Reelsift._prepare_url_patterns()
given = []
for ie in Reelsift._gen_extractor_classes():
    kept = ie.__dict__.get('_VALID_URL_RE')
    for pattern in kept if isinstance(kept, tuple) else (kept,) if kept is not None else ():
        given.append([ie.__name__, pattern.pattern, pattern.flags])
print(json.dumps({'compiled': len(compiled), 'given': sorted(given)}))
"""

# The programs a first job starts: the crypto package's questions while the
# engine imports, then the engine's question to ffmpeg and ffprobe before it
# chooses a parse's default format.
WATCHED_PREAMBLE = """
import os, sys
started = []
def note(event, args):
    if event == 'subprocess.Popen':
        started.append(os.path.basename(os.fsdecode(args[1][0])))
sys.addaudithook(note)
""" + PREAMBLE
FIRST_PROGRAMS = """
import ReelsiftDll
from ReelsiftDll.postprocessor.ffmpeg import FFmpegPostProcessor
FFmpegPostProcessor.get_versions_and_features(ReelsiftDll.YoutubeDL({'quiet': True}))
print(json.dumps({'started': sorted(set(started))}))
"""

# How many patterns the regular expression module compiled while the script
# and engine imported, then while a first parser job read the page
# sys.argv[1], and the document it gave.
COUNTING_PREAMBLE = COUNTER + """
from re import _compiler
compiled = counting(_compiler, 'compile')
""" + PREAMBLE
FIRST_PARSE = """
at_import = len(compiled)
text = Reelsift.SniffingURL(sys.argv[1])
print(json.dumps({'at_import': at_import, 'compiled': len(compiled) - at_import,
                  'document': json.loads(text) if text.startswith('{') else text}))
"""

# Writes the installed file of the built one's sections, in the form of
# FORM, at sys.argv[1]'s place.
REWRITE = """
import hashlib, struct
archive = Reelsift._archive_digest()
sections = Reelsift._read_installed_cache(archive)
assert sections, 'the built library has no installed cache file'
if FORM == 'another archive':
    data = Reelsift._installed_bytes('0' * 32, sections)
elif FORM == 'another interpreter':
    key = Reelsift._interpreter_key
    Reelsift._interpreter_key = lambda: key() + 'x'
    data = Reelsift._installed_bytes(archive, sections)
elif FORM == 'index is no index':
    body = Reelsift._INSTALLED_MAGIC + struct.pack('<II', Reelsift._CACHE_FORMAT, 4) + b'\\xff\\x00\\x01\\x02'
    data = body + Reelsift._installed_digest(body)
elif FORM == 'sections out of place':
    index = marshal.dumps({'python': Reelsift._interpreter_key(), 'archive': archive,
                           'sections': {'url-patterns': ('a', None)}})
    body = Reelsift._INSTALLED_MAGIC + struct.pack('<II', Reelsift._CACHE_FORMAT, len(index)) + index
    data = body + Reelsift._installed_digest(body)
elif FORM == 'changed byte':
    data = bytearray(Reelsift._installed_bytes(archive, sections))
    data[len(data) // 2] ^= 0x20
    data = bytes(data)
with open(sys.argv[1], 'wb') as f:
    f.write(data)
print(json.dumps({'written': len(data)}))
"""

NAME = "reelsift-engine.cache"


class InstalledCacheTestCase(scriptchild.ScratchTestCase):
    SCRATCH_PREFIX = "reelsift-installed-cache-test."

    def setUp(self):
        super().setUp()
        self.built = os.environ.get("REELSIFT_INSTALLED_CACHE", "")
        if not os.path.isfile(self.built):
            self.fail("REELSIFT_INSTALLED_CACHE names no file")
        # A copy of the library in a folder of its own, so that each case
        # puts its own file beside it.
        self.folder = os.path.join(self.scratch, "lib")
        os.mkdir(self.folder)
        self.library = os.path.join(self.folder, os.path.basename(scriptchild.LIBRARY))
        shutil.copyfile(scriptchild.LIBRARY, self.library)
        self.installed = os.path.join(self.folder, NAME)
        self.runs = 0

    def child(self, body, library=None, argv=(), preamble=PREAMBLE):
        self.runs += 1
        home = self.cache_home("cache-%d" % self.runs)
        code = "sys.argv[1:] = %r\n" % list(argv) + body
        return scriptchild.run_child(preamble, code, home, {"REELSIFT_LIBRARY": library or self.library})

    def first_job(self):
        return self.child(FIRST_JOB)

    def install_built(self):
        """The build's installed file beside the library copy, as an install puts it."""
        shutil.copyfile(self.built, self.installed)
        os.chmod(self.installed, 0o644)

    def place(self, make):
        if os.path.lexists(self.installed):
            if os.path.isdir(self.installed) and not os.path.islink(self.installed):
                os.rmdir(self.installed)
            else:
                os.unlink(self.installed)
        make()


class FreshUser(InstalledCacheTestCase):
    def test_first_job_takes_the_patterns_from_the_installed_file(self):
        without = self.first_job()
        self.assertGreater(without["compiled"], 1000, "without the installed file the job compiles")
        self.install_built()
        first = self.first_job()
        self.assertEqual(first["compiled"], 0, "no URL pattern compiled with an empty user cache")
        self.assertEqual(first["given"], without["given"])


    def test_the_users_file_gets_the_installed_sections_at_shutdown(self):
        # The installed file may be gone by the user's next process.
        self.install_built()
        home = self.cache_home("kept")
        library = {"REELSIFT_LIBRARY": self.library}
        first = scriptchild.run_child(PREAMBLE, FIRST_JOB + "assert Reelsift._save_caches() == 'true'\n", home, library)
        self.assertEqual(first["compiled"], 0)
        os.unlink(self.installed)
        later = scriptchild.run_child(PREAMBLE, FIRST_JOB, home, library)
        self.assertEqual(later["compiled"], 0, "the user's file lacked the patterns")
        self.assertEqual(later["given"], first["given"])

    def test_first_job_starts_no_program(self):
        without = self.child(FIRST_PROGRAMS, preamble=WATCHED_PREAMBLE)
        self.assertIn("ffmpeg", without["started"], "without the installed file the engine asks ffmpeg")
        self.install_built()
        self.assertEqual(self.child(FIRST_PROGRAMS, preamble=WATCHED_PREAMBLE)["started"], [])


def without_varying_fields(document):
    """The document without what differs from run to run: the engine's
    randomly chosen User-Agent and the time of the parse."""
    if isinstance(document, dict):
        return {k: without_varying_fields(v) for k, v in document.items() if k not in ("User-Agent", "epoch")}
    if isinstance(document, list):
        return [without_varying_fields(v) for v in document]
    return document


class FirstParses(InstalledCacheTestCase):
    def test_a_fresh_users_first_import_and_parse_compile_next_to_nothing_and_read_the_same(self):
        with open(os.path.join(os.environ.get("REELSIFT_TEST_SITE", ""), "site.json"), encoding="utf-8") as f:
            site = json.load(f)
        for key in ("html5", "hls"):
            with self.subTest(key):
                url = site["base"] + site[key]
                self.place(lambda: None)
                without = self.child(FIRST_PARSE, argv=[url], preamble=COUNTING_PREAMBLE)
                self.place(self.install_built)
                first = self.child(FIRST_PARSE, argv=[url], preamble=COUNTING_PREAMBLE)
                self.assertGreater(without["at_import"], 100, "without the installed file the import compiles")
                self.assertLess(first["at_import"], 50, "patterns the import compiled for a fresh user")
                self.assertGreater(without["compiled"], 40, "without the installed file the parse compiles")
                self.assertLess(first["compiled"], 10, "patterns a fresh user's first parse compiled")
                self.assertIsInstance(first["document"], dict, first["document"])
                self.assertEqual(without_varying_fields(first["document"]), without_varying_fields(without["document"]))


class NotTheLibrarysOwn(InstalledCacheTestCase):
    def rewritten(self, form):
        def make():
            shutil.copyfile(self.built, self.installed)
            self.child("FORM = %r\n" % form + REWRITE, None, [self.installed])
            os.chmod(self.installed, 0o644)
        return make

    def copied(self, mode, owner=None):
        def make():
            shutil.copyfile(self.built, self.installed)
            os.chmod(self.installed, mode)
            if owner is not None:
                os.chown(self.installed, owner, owner)
        return make

    def test_an_installed_file_not_the_librarys_own_is_ignored(self):
        elsewhere = os.path.join(self.scratch, "elsewhere")
        os.mkdir(elsewhere)
        good = os.path.join(elsewhere, NAME)
        shutil.copyfile(self.built, good)
        os.chmod(good, 0o644)
        cases = {
            "one changed byte": self.rewritten("changed byte"),
            "another archive": self.rewritten("another archive"),
            "another interpreter": self.rewritten("another interpreter"),
            "an index that is none": self.rewritten("index is no index"),
            "sections out of place": self.rewritten("sections out of place"),
            "writable by others": self.copied(0o646),
            "writable by the group": self.copied(0o664),
            "a link to a good file": lambda: os.symlink(good, self.installed),
            "a pipe": lambda: os.mkfifo(self.installed),
            "a folder": lambda: os.mkdir(self.installed),
        }
        if os.geteuid() == 0:
            cases["another user's"] = self.copied(0o644, 65534)
        reference = self.first_job()
        self.assertGreater(reference["compiled"], 1000)
        for name, make in cases.items():
            with self.subTest(name):
                self.place(make)
                job = self.first_job()
                self.assertEqual(job["compiled"], reference["compiled"], "the installed file is not used")
                self.assertEqual(job["given"], reference["given"])


if __name__ == "__main__":
    unittest.main()
