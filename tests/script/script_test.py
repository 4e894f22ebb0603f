#!/usr/bin/python3
"""The script module's process-wide speed-ups, driven in the interpreter the
library embeds with the script and the engine imported from the library's
own archive.

    REELSIFT_LIBRARY=.../libReelsiftlib.so script_test.py [-v] [GROUP]

Every check that imports the script runs in a child process of its own, with
a cache folder of its own, so that each one starts as a fresh host does.
"""

import os
import re
import stat
import subprocess
import textwrap
import unittest

import scriptchild

CHILD_TIMEOUT = 300            # seconds for one child process
HERE = os.path.dirname(os.path.abspath(__file__))

# The child's preamble: the script module from the archive, as the library
# imports it.
PREAMBLE = textwrap.dedent("""
    import json, os, re, sys
    sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
    import Reelsift
""")


def run_child(body, cache_home, extra_env=None):
    return scriptchild.run_child(PREAMBLE, body, cache_home, extra_env, CHILD_TIMEOUT)


Scratch = scriptchild.ScratchTestCase


# Compares, in the child, every pattern the cache gave with a freshly
# compiled one: the compiled programs, and the matches on the engine's own
# test addresses of a sample of extractors (and of every extractor's address
# against every sampled pattern).
COMPARE = """
    classes = list(Reelsift._gen_extractor_classes())
    texts = Reelsift._url_pattern_texts(classes)
    sections = Reelsift._read_cache(Reelsift._cache_file(), Reelsift._archive_digest())
    payload = sections.get(Reelsift._PATTERN_SECTION)
    compiled, lacked, _ = Reelsift._compiled_url_patterns(texts, payload)
    sample = classes[::12]
    urls = []
    for ie in sample:
        for test in (getattr(ie.real_class, '_TESTS', None) or [])[:3]:
            if isinstance(test, dict) and isinstance(test.get('url'), str):
                urls.append(test['url'])
    urls += ['', 'http://127.0.0.1/', 'https://www.youtube.com/watch?v=BaW_jenozKc', 'not a url']
    differences = []
    checked = 0
    for ie in sample:
        value = ie._VALID_URL
        for text in (value,) if isinstance(value, str) else (value or ()):
            fresh = re.compile(text)
            cached = compiled[text]
            if cached != fresh or cached.groupindex != fresh.groupindex or cached.groups != fresh.groups:
                differences.append(('program', ie.__name__))
            for url in urls:
                a, b = cached.match(url), fresh.match(url)
                checked += 1
                if (a and (a.span(), a.groupdict(), a.groups())) != (b and (b.span(), b.groupdict(), b.groups())):
                    differences.append(('match', ie.__name__, url))
    own = sum(1 for ie in sample for test in (getattr(ie.real_class, '_TESTS', None) or [])[:1]
              if isinstance(test, dict) and isinstance(test.get('url'), str) and not test.get('only_matching') is None)
    print(json.dumps({'from_cache': bool(payload), 'lacked': lacked, 'texts': len(texts),
                      'compiled': len(compiled), 'checked': checked, 'urls': len(urls),
                      'differences': differences[:20]}))
"""

# One parser-style preparation as the first job does it, then whether the
# engine's classes hold the patterns and still recognise their own addresses.
PREPARE = """
    Reelsift._prepare_url_patterns()
    classes = list(Reelsift._gen_extractor_classes())
    given = sum(1 for ie in classes if '_VALID_URL_RE' in ie.__dict__)
    wrong = []
    for ie in classes[::25]:
        for test in (getattr(ie.real_class, '_TESTS', None) or [])[:1]:
            if isinstance(test, dict) and isinstance(test.get('url'), str) and ie.suitable(test['url']) is False:
                wrong.append((ie.__name__, test['url']))
    path = Reelsift._cache_file()
    print(json.dumps({'given': given, 'classes': len(classes), 'wrong': wrong,
                      'cache_exists': os.path.exists(path)}))
"""


# Compiles, as a first parser job does, the embed patterns of a sample of
# extractors and a few patterns with flags through the regular expression
# module, then saves the caches as the library does before shutting down.
COMPILE_AND_SAVE = """
    Reelsift._prepare_url_patterns()
    classes = list(Reelsift._gen_extractor_classes())
    compiled = 0
    for ie in classes[::3]:
        for regex in getattr(ie.real_class, '_EMBED_REGEX', None) or []:
            if isinstance(regex, str):
                re.compile(regex)
                compiled += 1
    for text, flags in [(r'(?P<a>x+)y', re.I), (r'^\\s*<video[^>]*>', re.S | re.M), (r'\\bfoo\\b', re.X)]:
        re.compile(text, flags)
    saved = Reelsift.SaveCaches()
    print(json.dumps({'compiled': compiled, 'saved': saved}))
"""

# Primes the regular expression module's cache from the cache file as a
# first parser job does, then compares every primed pattern with a freshly
# compiled one: programs, groups and matches on a table of texts.
COMPARE_PRIMED = """
    import marshal
    from re import _compiler
    before = len(re._cache)
    Reelsift._prepare_url_patterns()
    sections = Reelsift._read_cache(Reelsift._cache_file(), Reelsift._archive_digest())
    stored = marshal.loads(sections.get(Reelsift._REGEX_SECTION) or marshal.dumps({}))
    texts = ['', 'xxY', 'XXy', '  <video src="a.mp4">', 'foo bar', 'http://127.0.0.1/embed/abc',
             '<iframe src="https://www.youtube.com/embed/BaW_jenozKc"></iframe>',
             '<script src="//player.vimeo.com/video/123456"></script>']
    primed = differences = 0
    wrong = []
    for (text, flags) in stored:
        cached = re._cache.get((str, text, flags))
        if cached is None:
            continue
        primed += 1
        fresh = _compiler.compile(text, flags)
        if cached != fresh or cached.groupindex != fresh.groupindex or cached.flags != fresh.flags:
            wrong.append(('program', text[:80]))
        for t in texts:
            a, b = cached.search(t), fresh.search(t)
            if (a and (a.span(), a.groups())) != (b and (b.span(), b.groups())):
                wrong.append(('match', text[:80], t))
    print(json.dumps({'stored': len(stored), 'primed': primed, 'before': before, 'wrong': wrong[:20],
                      'flagged': sorted(f for (t, f) in stored if t in ('(?P<a>x+)y', r'\\bfoo\\b'))}))
"""


class PatternCache(Scratch):
    def test_primed_regular_expressions_match_like_fresh_ones(self):
        home = self.cache_home()
        run_child(PREPARE, home)
        saved = run_child(COMPILE_AND_SAVE, home)
        self.assertEqual(saved["saved"], "true")
        self.assertGreater(saved["compiled"], 50)
        result = run_child(COMPARE_PRIMED, home)
        self.assertGreater(result["stored"], 50)
        self.assertGreater(result["primed"], 50)
        self.assertEqual(result["wrong"], [])
        self.assertEqual(result["flagged"], [int(re.I), int(re.X)])

    def test_cached_patterns_match_like_fresh_ones(self):
        home = self.cache_home()
        first = run_child(PREPARE, home)
        self.assertTrue(first["cache_exists"], "the first process writes the cache")
        self.assertGreater(first["given"], 1000)
        self.assertEqual(first["wrong"], [])
        result = run_child(COMPARE, home)
        self.assertTrue(result["from_cache"], "the second process reads the cache")
        self.assertFalse(result["lacked"], "the cache holds every URL pattern")
        self.assertEqual(result["compiled"], result["texts"])
        self.assertGreater(result["urls"], 50)
        self.assertGreater(result["checked"], 5000)
        self.assertEqual(result["differences"], [])
        again = run_child(PREPARE, home)
        self.assertGreater(again["given"], 1000)
        self.assertEqual(again["wrong"], [])

    def test_damaged_cache_is_ignored_and_rewritten(self):
        home = self.cache_home()
        run_child(PREPARE, home)
        path = os.path.join(home, "reelsift", "engine.cache")
        good = open(path, "rb").read()
        cases = {
            "truncated to half": good[:len(good) // 2],
            "truncated in the header": good[:30],
            "empty": b"",
            "a byte changed at the end": good[:-1] + bytes([good[-1] ^ 0xFF]),
            "a byte changed in the middle": good[:len(good) // 2] + bytes([good[len(good) // 2] ^ 0x01])
                                              + good[len(good) // 2 + 1:],
            "a byte changed in the index": good[:40] + bytes([good[40] ^ 0x01]) + good[41:],
            "another format version": good[:16] + b"\x63" + good[17:],
            "not a cache": b"garbage" * 1000,
        }
        for name, data in cases.items():
            with self.subTest(name):
                with open(path, "wb") as f:
                    f.write(data)
                result = run_child(COMPARE, home)
                self.assertFalse(result["from_cache"], "a damaged cache gives nothing")
                self.assertEqual(result["differences"], [])
                self.assertEqual(result["compiled"], result["texts"])
                prepared = run_child(PREPARE, home)
                self.assertGreater(prepared["given"], 1000)
                self.assertEqual(prepared["wrong"], [])
                rewritten = run_child(COMPARE, home)
                self.assertTrue(rewritten["from_cache"], "the damaged cache was rewritten")
                self.assertFalse(rewritten["lacked"])
                self.assertEqual(rewritten["differences"], [])

    def test_cache_from_another_interpreter_or_archive_is_ignored(self):
        home = self.cache_home()
        body = """
            archive = Reelsift._archive_digest()
            data = Reelsift._cache_bytes(archive, {'url-patterns': b'x'})
            same = Reelsift._cache_sections(data, archive)
            other_archive = Reelsift._cache_sections(data, '0' * 32)
            Reelsift._interpreter_key = lambda: 'another interpreter'
            other_python = Reelsift._cache_sections(data, archive)
            print(json.dumps({'same': list(same), 'archive': list(other_archive), 'python': list(other_python)}))
        """
        result = run_child(body, home)
        self.assertEqual(result, {"same": ["url-patterns"], "archive": [], "python": []})

    def test_unusable_cache_folder_costs_no_failure(self):
        blocker = os.path.join(self.scratch, "a-file")
        with open(blocker, "w") as f:
            f.write("not a folder")
        for name, home in {"below a file": os.path.join(blocker, "cache"), "relative": "relative/cache"}.items():
            with self.subTest(name):
                result = run_child(PREPARE, home, {"HOME": os.path.join(blocker, "home")})
                self.assertGreater(result["given"], 1000)
                self.assertEqual(result["wrong"], [])
                self.assertFalse(result["cache_exists"])



# Reads of the cache file before and after the file at its place changes,
# counting the authentications: a read of the file read before gives the same
# sections without one, until the sharing stops (after the first engine
# object); a new file, or the file touched, is authenticated anew.
SHARED_READS = """
    checked = []
    authenticate = Reelsift._cache_sections
    Reelsift._cache_sections = lambda data, archive: checked.append(1) or authenticate(data, archive)
    path, archive = Reelsift._cache_file(), Reelsift._archive_digest()
    steps = []

    def read(what):
        before = len(checked)
        sections = Reelsift._read_cache(path, archive)
        steps.append([what, len(checked) - before, sorted(sections)])

    read('first')
    read('the same file')
    Reelsift._write_cache(path, archive, dict(Reelsift._read_cache(path, archive), extra=b'x'))
    read('a new file at its place')
    read('that file again')
    status = os.stat(path)
    os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns + 10 ** 9))
    read('the file touched')
    read('the touched file again')
    Reelsift._stop_sharing_cache_reads()
    read('after the sharing stopped')
    read('once more after it')
    print(json.dumps(steps))
"""


class SharedRead(Scratch):
    def test_a_changed_file_is_authenticated_anew(self):
        home = self.cache_home()
        run_child(COMPILE_AND_SAVE, home)
        steps = run_child(SHARED_READS, home)
        sections = steps[0][2]
        self.assertIn("url-patterns", sections)
        with_extra = sorted(sections + ["extra"])
        expected = [["the same file", 0, sections],
                    ["a new file at its place", 1, with_extra],
                    ["that file again", 0, with_extra],
                    ["the file touched", 1, with_extra],
                    ["the touched file again", 0, with_extra],
                    ["after the sharing stopped", 1, with_extra],
                    ["once more after it", 1, with_extra]]
        self.assertEqual(steps[1:], expected)


# Whether glibc's malloc still maps a block of PROBE bytes on its own once the
# child has imported the script (whose import reads the cache file too), and
# again after it wrote a cache file with a section of FILLER bytes, or read it.
# Given back one mapped block of a few MiB, the allocator raises its mapping
# and trim thresholds to that size for the rest of the process, and the
# memory every later job frees stays resident; the cache file's few MiB must
# not pass through it as one block.
ALLOCATOR_AFTER_CACHE_FILE = """
    import ctypes

    class Usage(ctypes.Structure):
        _fields_ = [(name, ctypes.c_size_t) for name in ('arena', 'ordblks', 'smblks', 'hblks', 'hblkhd',
                                                         'usmblks', 'fsmblks', 'uordblks', 'fordblks', 'keepcost')]

    libc = ctypes.CDLL(None)
    libc.mallinfo2.restype = Usage
    libc.malloc.restype = ctypes.c_void_p
    libc.malloc.argtypes = [ctypes.c_size_t]
    libc.free.argtypes = [ctypes.c_void_p]

    def mapped_alone(size):
        # The block is kept: given back, it would raise the thresholds itself.
        before = libc.mallinfo2().hblkhd
        blocks.append(libc.malloc(size))
        return libc.mallinfo2().hblkhd - before >= size

    blocks = []

    path, archive = Reelsift._cache_file(), Reelsift._archive_digest()
    filler = os.urandom(FILLER) if STEP == 'write' else b''
    before = mapped_alone(PROBE)
    if STEP == 'write':
        done = Reelsift._write_cache(path, archive, {'filler': filler})
    else:
        sections = Reelsift._read_cache(path, archive)
        done = len(sections.get('filler', b'')) == FILLER
        del sections
    print(json.dumps({'before': before, 'done': done, 'after': mapped_alone(PROBE)}))
"""


class CacheFileBlocks(Scratch):
    def test_reading_or_writing_the_file_leaves_the_allocator_as_it_was(self):
        home = self.cache_home()
        for step in ("write", "read"):
            with self.subTest(step):
                body = "STEP = %r\nFILLER = 8 << 20\nPROBE = 6 << 20\n" % step \
                    + textwrap.dedent(ALLOCATOR_AFTER_CACHE_FILE)
                self.assertEqual(run_child(body, home), {"before": True, "done": True, "after": True})


# The directory of the library's archive that its importers hold, against the
# archive's directory read afresh the standard way: shared by every importer
# of the archive, the same entry for every name, no entry for names it lacks,
# and the bytes it holds per entry.
ZIP_DIRECTORY = """
    import array, gc, zipimport
    archive = sys.modules['ReelsiftDll'].__loader__.archive
    importers = [finder for finder in sys.path_importer_cache.values() if isinstance(finder, zipimport.zipimporter)]
    importers += [module.__loader__ for module in list(sys.modules.values())
                  if isinstance(getattr(module, '__loader__', None), zipimport.zipimporter)]
    importers = [importer for importer in importers if importer.archive == archive]
    directory = importers[0]._files
    fresh = zipimport._read_directory(archive)
    different = [name for name, entry in fresh.items() if name not in directory or directory[name] != entry]
    found = []
    for name in ABSENT:
        try:
            found.append([name, name in directory, directory[name]])
        except KeyError:
            pass
    held, seen, kinds = 0, set(), (str, int, tuple, dict, array.array, type(directory))
    waiting = [directory]
    while waiting:
        item = waiting.pop()
        if id(item) not in seen and isinstance(item, kinds):
            seen.add(id(item))
            held += sys.getsizeof(item)
            waiting.extend(gc.get_referents(item))
    print(json.dumps({'importers': len(importers), 'shared': all(i._files is directory for i in importers),
                      'entries': len(fresh), 'different': different[:10], 'found': found,
                      'bytes_per_entry': held // len(fresh)}))
"""


class ZipDirectory(Scratch):
    def test_the_importers_share_one_compact_directory_of_the_same_entries(self):
        absent = ["", "ReelsiftDll/nothing.py", "reelsift.py", "ReelsiftDll/__init__.py/", "ReelsiftDll\\__init__.py"]
        result = run_child("ABSENT = %r\n" % absent + textwrap.dedent(ZIP_DIRECTORY), self.cache_home())
        self.assertGreater(result["importers"], 2)
        self.assertTrue(result["shared"])
        self.assertGreater(result["entries"], 1000)
        self.assertEqual(result["different"], [])
        self.assertEqual(result["found"], [])
        self.assertLess(result["bytes_per_entry"], 160)


class CacheKey(Scratch):
    """The key that authenticates the cache file: made once, private, and
    neither taken from a folder others can write nor through a link."""

    def key_paths(self, home):
        folder = os.path.join(home + "-state", "reelsift", "keys")
        return folder, os.path.join(folder, "cache.key")

    def test_a_new_key_is_private_and_kept(self):
        home = self.cache_home()
        folder, key = self.key_paths(home)
        first = run_child(PREPARE, home)
        self.assertTrue(first["cache_exists"])
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.lstat(key).st_mode), 0o600)
        with open(key, "rb") as f:
            made = f.read()
        self.assertEqual(len(made), 32)
        result = run_child(COMPARE, home)
        self.assertTrue(result["from_cache"], "the next process reads the file with the same key")
        with open(key, "rb") as f:
            self.assertEqual(f.read(), made)

    def test_a_key_others_could_know_is_not_used(self):
        known = b"k" * 32
        elsewhere = os.path.join(self.scratch, "known-key")

        def make_readable(folder, key):
            os.chmod(key, 0o644)

        def make_link(folder, key):
            with open(elsewhere, "wb") as f:
                f.write(known)
            os.chmod(elsewhere, 0o600)
            os.unlink(key)
            os.symlink(elsewhere, key)

        def make_pipe(folder, key):
            os.unlink(key)
            os.mkfifo(key)

        def make_short(folder, key):
            with open(key, "wb") as f:
                f.write(b"short")

        def make_folder_writable(folder, key):
            os.chmod(folder, 0o777)

        def give_folder_away(folder, key):
            os.chown(folder, 65534, 65534)

        # what is done to the key: whether a new key replaces it
        cases = {
            "readable by others": (make_readable, True),
            "a link": (make_link, True),
            "a pipe": (make_pipe, True),
            "of the wrong size": (make_short, True),
            "in a folder others can write": (make_folder_writable, False),
            "in a folder of another user": (give_folder_away, False),
        }
        for name, (alter, replaced) in cases.items():
            with self.subTest(name):
                if alter is give_folder_away and os.geteuid() != 0:
                    self.skipTest("only root gives a folder away")
                home = self.cache_home(name.replace(" ", "-"))
                folder, key = self.key_paths(home)
                run_child(PREPARE, home)
                with open(key, "rb") as f:
                    old = f.read()
                alter(folder, key)
                result = run_child(COMPARE, home)
                self.assertFalse(result["from_cache"], "the file is not read with a key others could know")
                self.assertEqual(result["differences"], [])
                prepared = run_child(PREPARE, home)
                self.assertGreater(prepared["given"], 1000)
                self.assertEqual(prepared["wrong"], [])
                again = run_child(COMPARE, home)
                self.assertEqual(again["from_cache"], replaced)
                if replaced:
                    self.assertTrue(stat.S_ISREG(os.lstat(key).st_mode))
                    self.assertEqual(stat.S_IMODE(os.lstat(key).st_mode), 0o600)
                    with open(key, "rb") as f:
                        self.assertNotIn(f.read(), (old, known))
                if os.path.exists(elsewhere):
                    with open(elsewhere, "rb") as f:
                        self.assertEqual(f.read(), known, "the link's target is left alone")

# A page with one video, served over TLS with a self-signed certificate by a
# small server of the child's own on 127.0.0.1.
TLS_SERVER = """
    import http.server, ssl, threading
    page = b'<html><head><title>tls page</title></head><body><video src="/clip.mp4"></video></body></html>'
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = page if self.path.endswith('.html') else b'\\0' * 1024
            self.send_response(200)
            self.send_header('Content-Type', 'text/html' if self.path.endswith('.html') else 'video/mp4')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        def log_message(self, *args):
            pass
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.environ['TEST_CERT'], os.environ['TEST_KEY'])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.timeout = 5
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'https://127.0.0.1:%d/page.html' % server.server_address[1]

    def insecure_job():
        ydl = Reelsift._new_engine({'quiet': True, 'no_warnings': True, 'skip_download': True,
                                    'nocheckcertificate': True, 'ignoreerrors': False})
        try:
            info = ydl.extract_info(url, False)
            return 'ok' if str(info.get('title')).startswith('tls page') else 'wrong:%s' % info.get('title')
        except BaseException as e:
            return 'failed:%s' % e

    def secure_job():
        # The engine reports the failure on standard error and answers null.
        import contextlib, io
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors):
            text = Reelsift.SniffingURL(url)
        if text.startswith('{'):
            return 'ok:%s' % json.loads(text).get('title')
        failure = text + errors.getvalue()
        return 'verify-failed' if 'CERTIFICATE_VERIFY_FAILED' in failure else 'failed:' + failure[-300:]

    outcomes = [(name, {'secure': secure_job, 'insecure': insecure_job}[name]()) for name in ORDER]
    server.shutdown()
    print(json.dumps({'outcomes': outcomes, 'contexts': len(Reelsift._tls_contexts),
                      'ahead_left': len(Reelsift._tls_ahead)}))
"""


class TlsContexts(Scratch):
    def setUp(self):
        super().setUp()
        self.cert = os.path.join(self.scratch, "cert.pem")
        self.key = os.path.join(self.scratch, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", self.key, "-out", self.cert],
                       check=True, capture_output=True, timeout=60)

    def test_verification_holds_on_every_job_and_insecure_contexts_stay_apart(self):
        orders = {
            "secure jobs only": ["secure"] * 4,
            "insecure first": ["insecure", "secure", "insecure", "secure", "secure"],
            "secure first": ["secure", "insecure", "secure", "insecure"],
        }
        for name, order in orders.items():
            with self.subTest(name):
                body = "ORDER = %r\n" % order + textwrap.dedent(TLS_SERVER)
                result = run_child(body, self.cache_home(), {"TEST_CERT": self.cert, "TEST_KEY": self.key})
                expected = [[job, "verify-failed" if job == "secure" else "ok"] for job in order]
                self.assertEqual(result["outcomes"], expected)
                # One context per set of options, however many jobs ran; the
                # secure jobs' one is the context built ahead at the start.
                self.assertEqual(result["contexts"], len(set(order)))
                self.assertEqual(result["ahead_left"], 0)


if __name__ == "__main__":
    unittest.main()
