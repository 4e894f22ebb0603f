#!/usr/bin/python3
"""The user's cache file as someone else leaves it: forged, or something
other than a file at its place. 'reelsift info' on a test-site page works
all the same, and the file is repaired.

    REELSIFT_PROGRAM=.../reelsift REELSIFT_LIBRARY=.../libReelsiftlib.so REELSIFT_TEST_SITE=DIR \\
        cachefile_test.py [-v] [GROUP]

The forger is the program's own script module, run from the library's
archive: it writes the cache file with the program's own writer, so that
magic, format and checksums are right, but with a state folder of its own,
so that it lacks the user's key.
"""

import os
import stat
import subprocess
import sys
import textwrap
import unittest

from host_test import EXIT_SUCCESS, RUN_TIMEOUT, HostTestCase

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "script"))
import scriptchild  # noqa: E402

PREAMBLE = textwrap.dedent("""
    import array, json, marshal, os, re, sys
    from re import _constants
    sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
    import Reelsift
    classes = list(Reelsift._gen_extractor_classes())
    generic = next(ie for ie in classes if ie.__name__ == 'GenericIE')._VALID_URL
""")

# Writes the sections of case CASE into the cache file. The crashing program
# is that of '(a)' with its closing MARK turned into an IN, whose charset
# _sre.compile then reads beyond the program's end.
FORGE = """
    flags, code, groups, groupindex, indexgroup = Reelsift._pattern_parts('(a)')
    words = array.array('I', code)
    words[len(words) - 1 - words[::-1].index(_constants.MARK)] = _constants.IN
    crash = (flags, words.tobytes(), groups, groupindex, indexgroup)
    if CASE == 'generic pattern matches nothing':
        parts = {text: Reelsift._pattern_parts(text) for text in Reelsift._url_pattern_texts(classes)}
        parts[generic] = Reelsift._pattern_parts('(?!)')
        sections = {Reelsift._PATTERN_SECTION: marshal.dumps(parts)}
    elif CASE == 'URL pattern crashes the compiler':
        sections = {Reelsift._PATTERN_SECTION: marshal.dumps({generic: crash})}
    elif CASE == 'module pattern crashes the compiler':
        sections = {Reelsift._REGEX_SECTION: marshal.dumps({('x', 0): crash})}
    elif CASE == 'embed pattern crashes the compiler':
        sections = {Reelsift._EMBED_SECTION: marshal.dumps({
            'format': Reelsift._EMBED_FORMAT, 'engine': Reelsift._engine_version(), 'classes': len(classes),
            'names': [], 'patterns': {'x': crash}, 'pattern-only': {}})}
    written = Reelsift._write_cache(Reelsift._cache_file(), Reelsift._archive_digest(), sections)
    print(json.dumps({'written': written}))
"""

# The sections the user's program reads from the cache file, and the stored
# patterns that are not what compiling their texts gives.
CHECK = """
    sections = Reelsift._read_cache(Reelsift._cache_file(), Reelsift._archive_digest())
    stored = [(text, 0, parts) for text, parts in
              marshal.loads(sections.get(Reelsift._PATTERN_SECTION, marshal.dumps({}))).items()]
    stored += [(text, flags, parts) for (text, flags), parts in
               marshal.loads(sections.get(Reelsift._REGEX_SECTION, marshal.dumps({}))).items()]
    index = marshal.loads(sections.get(Reelsift._EMBED_SECTION, marshal.dumps({})))
    stored += [(text, 0, parts) for text, parts in index.get('patterns', {}).items()]
    wrong = [text[:80] for text, flags, parts in stored if parts != Reelsift._pattern_parts(text, flags)]
    print(json.dumps({'sections': sorted(sections), 'stored': len(stored), 'wrong': wrong,
                      'generic': Reelsift._PATTERN_SECTION in sections and
                                 generic in marshal.loads(sections[Reelsift._PATTERN_SECTION])}))
"""


class CacheFileTestCase(HostTestCase):
    def setUp(self):
        super().setUp()
        if not scriptchild.LIBRARY or not os.path.exists(scriptchild.LIBRARY):
            self.skipTest("REELSIFT_LIBRARY names no library")
        self.path = os.path.join(self.cache, "reelsift", "engine.cache")

    def child(self, body, state):
        return scriptchild.run_child(PREAMBLE, body, self.cache, {"XDG_STATE_HOME": state}, RUN_TIMEOUT)

    def assertInfoWorks(self):
        """'info' on the html5 page ends by itself, within the bound, with the page's video."""
        try:
            result = self.run_program("info", self.url("html5"))
        except subprocess.TimeoutExpired:
            self.fail("'reelsift info' did not end within %d s" % RUN_TIMEOUT)
        self.assertExit(result, EXIT_SUCCESS)
        self.assertIn("[0] %s (1)" % self.site["html5_title"], result.stdout)


class ForgedFile(CacheFileTestCase):
    def test_a_forged_file_is_not_used_and_is_repaired(self):
        attacker = os.path.join(self.work, "attacker-state")
        cases = ["generic pattern matches nothing", "URL pattern crashes the compiler",
                 "module pattern crashes the compiler", "embed pattern crashes the compiler"]
        for case in cases:
            with self.subTest(case):
                forged = self.child("CASE = %r\n" % case + textwrap.dedent(FORGE), attacker)
                self.assertTrue(forged["written"])
                with open(self.path, "rb") as f:
                    forged_bytes = f.read()
                self.assertInfoWorks()
                with open(self.path, "rb") as f:
                    self.assertNotEqual(f.read(), forged_bytes, "the forged file is replaced")
                check = self.child(CHECK, self.state)
                self.assertIn("url-patterns", check["sections"])
                self.assertTrue(check["generic"], "the repaired file holds the generic extractor's pattern")
                self.assertGreater(check["stored"], 1000)
                self.assertEqual(check["wrong"], [])
                # The program reads the repaired file.
                self.assertInfoWorks()


class OddPlaces(CacheFileTestCase):
    def clear_place(self):
        os.makedirs(os.path.dirname(self.path), exist_ok=True)
        if os.path.isdir(self.path) and not os.path.islink(self.path):
            os.rmdir(self.path)
        elif os.path.lexists(self.path):
            os.unlink(self.path)

    def test_something_other_than_a_file_at_the_files_place(self):
        elsewhere = os.path.join(self.work, "elsewhere")
        os.makedirs(elsewhere)
        precious = os.path.join(elsewhere, "precious")
        pipe = os.path.join(elsewhere, "pipe")
        os.mkfifo(pipe)
        cases = {
            # what to put there: whether the program replaces it with the cache file
            "a pipe": (lambda: os.mkfifo(self.path), True),
            "a link to a pipe": (lambda: os.symlink(pipe, self.path), True),
            "a link to a file": (lambda: os.symlink(precious, self.path), True),
            "a folder": (lambda: os.mkdir(self.path), False),
        }
        for name, (make, replaced) in cases.items():
            with self.subTest(name):
                with open(precious, "wb") as f:
                    f.write(b"not the cache's\n")
                self.clear_place()
                make()
                self.assertInfoWorks()
                mode = os.lstat(self.path).st_mode
                self.assertTrue(stat.S_ISREG(mode) if replaced else stat.S_ISDIR(mode), oct(mode))
                with open(precious, "rb") as f:
                    self.assertEqual(f.read(), b"not the cache's\n")
                self.assertTrue(stat.S_ISFIFO(os.lstat(pipe).st_mode))
                if replaced:
                    self.assertIn("url-patterns", self.child(CHECK, self.state)["sections"])


if __name__ == "__main__":
    unittest.main()
