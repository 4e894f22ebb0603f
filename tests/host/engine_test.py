#!/usr/bin/python3
"""'reelsift --version', 'reelsift engine' and 'reelsift engine install' on a
copy of the built program and libraries, against the test site.

    REELSIFT_PROGRAM=.../reelsift REELSIFT_TEST_SITE=DIR REELSIFT_ENGINE_DIR=DIR \
        REELSIFT_INSTALLED_CACHE=.../reelsift-engine.cache engine_test.py [-v]

The install tests need a second engine whose version differs from the packed
one: the machine's installed yt-dlp or one unpacked by tools/release-engine.sh.
Without one they are skipped.
"""

import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "script"))
from archive_layout import layout_faults  # noqa: E402
from enginepackages import engine_packages, engine_version  # noqa: E402
from installedcache_test import FIRST_JOB, PREAMBLE  # noqa: E402
import localarchive  # noqa: E402
import scriptchild  # noqa: E402

PROGRAM = os.environ.get("REELSIFT_PROGRAM", "")
SITE_DIR = os.environ.get("REELSIFT_TEST_SITE", "")
ENGINE_DIR = os.environ.get("REELSIFT_ENGINE_DIR", "")
# The build's cache file of the packed engine, as the library's install puts it beside the library.
BUILT_CACHE = os.environ.get("REELSIFT_INSTALLED_CACHE", "")
RUN_TIMEOUT = 600
EXIT_SUCCESS, EXIT_FAILED, EXIT_USAGE = 0, 2, 64
RECORD = "reelsift-engine.json"
COPIED = ("reelsift", "libReelsiftlib.so", "libDownloadCallback.so", "libReelsiftPictures.so", RECORD)
INSTALLED_CACHE = "reelsift-engine.cache"
# What the folder holds after an install: the new engine's installed cache file too.
INSTALLED = tuple(sorted(COPIED + (INSTALLED_CACHE,)))
# The archive builder and the engine fetch, found from the program's folder as ../share/reelsift.
BUILDER = ("build_archive.py", "engine_rename.py", "engine_source.py", "installed_cache.py", "fetch-engine.sh",
           "debian-entry.sh")


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_wheel(package, path):
    """A wheel of the package, as the standard zipfile module writes one."""
    version = engine_version(package)
    info = "yt_dlp-%s.dist-info" % version
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for root, dirs, files in os.walk(package):
            dirs[:] = [d for d in dirs if d != "__pycache__"]
            for name in files:
                full = os.path.join(root, name)
                wheel.write(full, os.path.join("yt_dlp", os.path.relpath(full, package)))
        wheel.writestr(info + "/METADATA", "Metadata-Version: 2.1\nName: yt-dlp\nVersion: %s\n" % version)
        wheel.writestr(info + "/WHEEL", "Wheel-Version: 1.0\nRoot-Is-Purelib: true\nTag: py3-none-any\n")
        wheel.writestr(info + "/RECORD", "")


def make_zip_program(package, path):
    """The engine's single-file program: a #! line, then a ZIP with __main__.py and yt_dlp/."""
    buffer = path + ".zip"
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as program:
        program.writestr("__main__.py", "import yt_dlp, sys\nsys.exit(yt_dlp.main())\n")
        for root, dirs, files in os.walk(package):
            dirs[:] = [d for d in dirs if d != "__pycache__"]
            for name in files:
                full = os.path.join(root, name)
                program.write(full, os.path.join("yt_dlp", os.path.relpath(full, package)))
    with open(path, "wb") as out, open(buffer, "rb") as data:
        out.write(b"#!/usr/bin/env python3\n")
        out.write(data.read())
    os.unlink(buffer)


def central_entry(data, name):
    """Where the central directory entry of `name` starts in the library file `data`."""
    end = data.rfind(b"PK\x05\x06")
    at = end - int.from_bytes(data[end + 12:end + 16], "little")
    while data[at:at + 4] == b"PK\x01\x02":
        name_size = int.from_bytes(data[at + 28:at + 30], "little")
        if data[at + 46:at + 46 + name_size] == name.encode():
            return at
        at += 46 + name_size + int.from_bytes(data[at + 30:at + 32], "little") + int.from_bytes(data[at + 32:at + 34], "little")
    raise AssertionError("no central directory entry %s" % name)


class EngineTestCase(unittest.TestCase):
    """Each test works on a copy of the program and libraries of its own."""

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SITE_DIR, "site.json"), encoding="utf-8") as f:
            cls.site = json.load(f)
        cls.packed_dir = os.path.realpath(ENGINE_DIR)
        cls.packed = engine_version(cls.packed_dir)
        cls.other_dir = next((p for p in engine_packages() if engine_version(p) != cls.packed), None)

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="reelsift-engine.")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.folder = os.path.join(self.work, "lib")
        self.copy_program()
        built = os.path.dirname(PROGRAM)
        self.builder = os.path.join(self.work, "share", "reelsift")
        os.makedirs(self.builder)
        for name in BUILDER:
            shutil.copy2(os.path.join(built, "..", "share", "reelsift", name), self.builder)
        self.library = os.path.join(self.folder, "libReelsiftlib.so")
        self.environment = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        # The copy of the library, not the build's, is the one the program loads.
        self.environment["LD_LIBRARY_PATH"] = self.folder
        self.environment["XDG_STATE_HOME"] = os.path.join(self.work, "state")
        self.environment["XDG_CACHE_HOME"] = os.path.join(self.work, "cache")

    def copy_program(self):
        """The program and libraries of the build, in a new folder at self.folder."""
        if os.path.lexists(self.folder):
            shutil.rmtree(self.folder)
        os.mkdir(self.folder)
        for name in COPIED:
            shutil.copy2(os.path.join(os.path.dirname(PROGRAM), name), self.folder)

    def run_program(self, *args, timeout=RUN_TIMEOUT):
        return subprocess.run([os.path.join(self.folder, "reelsift"), *args], cwd=self.work, env=self.environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)

    def assertExit(self, result, code):
        self.assertEqual(result.returncode, code, "stdout:\n%s\nstderr:\n%s" % (result.stdout, result.stderr))

    def assertJobsRunWith(self, version):
        """A parser job and a download job run with the engine now in the library."""
        result = self.run_program("info", self.site["base"] + self.site["html5"], "--json")
        self.assertExit(result, EXIT_SUCCESS)
        records = json.loads(result.stdout)
        self.assertEqual([r["Title"] for r in records], [self.site["html5_title"] + " (1)"])
        self.assertEqual([r["EngineVersion"] for r in records], [version])
        out = tempfile.mkdtemp(prefix="out-", dir=self.work)
        result = self.run_program("get", self.site["base"] + self.site["clip_mp4"], "--out", out, "--name", "clip")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual(sha256_of(os.path.join(out, "clip.mp4")), self.site["clip_mp4_sha256"])

    def folder_listing(self):
        return sorted(os.listdir(self.folder))

    def assertLayout(self):
        with zipfile.ZipFile(self.library) as archive:
            self.assertEqual(layout_faults(archive), [])
            self.assertGreater(len(archive.namelist()), 300)

    def assertEmbedIndexReady(self):
        """The user's cache already holds the embed index of the engine in the library."""
        probe = ("import sys; sys.path.insert(0, sys.argv[1]); import Reelsift; "
                 "Reelsift._prepare_embed_index(); print(len(Reelsift._embed_skipped))")
        done = subprocess.run([sys.executable, "-I", "-c", probe, self.library], env=self.environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=RUN_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertGreater(int(done.stdout.strip()), 1000, "no embed index for the new engine")

    def first_job(self, home=None):
        """A job of a user with the cache folder `home` (by default a new,
        empty one), as the script's tests run it: how many URL patterns it
        compiled and the ones the extractors got."""
        home = home or tempfile.mkdtemp(prefix="user-cache-", dir=self.work)
        return scriptchild.run_child(PREAMBLE, FIRST_JOB, home, {"REELSIFT_LIBRARY": self.library},
                                     timeout=RUN_TIMEOUT)

    def assertInstalledCacheServes(self):
        """The cache file beside the library is of the engine in it: a fresh
        user's first job compiles no URL pattern and gets the ones a job
        compiles without that file."""
        cache = os.path.join(self.folder, INSTALLED_CACHE)
        status = os.lstat(cache)
        self.assertTrue(stat.S_ISREG(status.st_mode))
        self.assertEqual(stat.S_IMODE(status.st_mode), 0o644)
        first = self.first_job()
        self.assertEqual(first["compiled"], 0, "a fresh user's first job compiled URL patterns")
        kept = os.path.join(self.work, "kept-" + INSTALLED_CACHE)
        os.rename(cache, kept)
        try:
            without = self.first_job()
        finally:
            os.rename(kept, cache)
        self.assertGreater(without["compiled"], 1000)
        self.assertEqual(first["given"], without["given"])

    def origin_line(self):
        result = self.run_program("engine")
        self.assertExit(result, EXIT_SUCCESS)
        return result.stdout.splitlines()[1]


class Version(EngineTestCase):
    def test_version_engine_and_info_name_the_packed_engine(self):
        result = self.run_program("--version")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertRegex(result.stdout, r"\Areelsift \d+\.\d+\.\d+\nengine yt-dlp %s\n\Z" % re.escape(self.packed))
        result = self.run_program("engine")
        self.assertExit(result, EXIT_SUCCESS)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "engine yt-dlp " + self.packed)
        self.assertEqual(os.path.realpath(lines[1].split(" ", 2)[2]), self.packed_dir)
        self.assertEqual(lines[2], "in " + os.path.realpath(self.library))
        self.assertLayout()
        self.assertJobsRunWith(self.packed)

    def test_origin_missing_unreadable_or_stale_is_not_recorded(self):
        record = os.path.join(self.folder, RECORD)
        with open(record, encoding="utf-8") as f:
            written = json.load(f)
        self.assertEqual(written["version"], self.packed)
        self.assertEqual(self.origin_line(), "from folder " + written["source"])
        hostile = dict(written, source="/tmp/\x1b]0;owned\x07yt_dlp")
        cases = [
            # record contents (None: no record), origin line
            (None, "where it came from: not recorded"),
            (b"{not json", "where it came from: not recorded"),
            (b"[]", "where it came from: not recorded"),
            (json.dumps(dict(written, version="1999.01.01")).encode(), "where it came from: not recorded"),
            (json.dumps(dict(written, kind="")).encode(), "where it came from: not recorded"),
            (b" " * (64 * 1024) + json.dumps(written).encode(), "where it came from: not recorded"),
            (json.dumps(hostile).encode(), "from folder /tmp/\\x1b]0;owned\\x07yt_dlp"),
        ]
        for contents, line in cases:
            with self.subTest(contents=contents and contents[:40]):
                if os.path.exists(record):
                    os.unlink(record)
                if contents is not None:
                    with open(record, "wb") as f:
                        f.write(contents)
                self.assertEqual(self.origin_line(), line)
                result = self.run_program("--version")
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(result.stdout.splitlines()[1], "engine yt-dlp " + self.packed)
        result = self.run_program("info", self.site["base"] + self.site["html5"], "--json")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertEqual([r["EngineVersion"] for r in json.loads(result.stdout)], [self.packed])

    def test_a_damaged_version_module_makes_the_version_unknown(self):
        name = "ReelsiftDll/version.py"
        with open(self.library, "rb") as f:
            original = f.read()
        with zipfile.ZipFile(self.library) as archive:
            info = archive.getinfo(name)
        local_names = int.from_bytes(original[info.header_offset + 26:info.header_offset + 28], "little") \
            + int.from_bytes(original[info.header_offset + 28:info.header_offset + 30], "little")
        packed_middle = info.header_offset + 30 + local_names + info.compress_size // 2
        central = central_entry(original, name)

        def flipped(data, at):
            data[at] ^= 0x55

        def field(at, value, size):
            def change(data):
                data[at:at + size] = value.to_bytes(size, "little")
            return change

        damaged = "the library's script archive holds a damaged %s" % name
        unreadable = "the library's script archive holds an unreadable %s" % name
        cases = [
            # change to the library file, the reason given
            (lambda data: flipped(data, packed_middle), damaged),
            (field(central + 16, info.CRC ^ 1, 4), damaged),
            (field(central + 24, info.file_size - 1, 4), damaged),
            (field(central + 24, 1 << 20, 4), unreadable),
            (field(central + 10, 12, 2), unreadable),
            (lambda data: flipped(data, central + 46 + len(name) - 2), "the library's script archive holds no %s" % name),
            (lambda data: data.__delitem__(slice(len(data) - 22, None)), "the library holds no script archive"),
        ]
        for change, reason in cases:
            with self.subTest(reason=reason):
                data = bytearray(original)
                change(data)
                with open(self.library, "wb") as f:
                    f.write(data)
                result = self.run_program("--version")
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(result.stdout.splitlines()[1], "engine unknown (%s)" % reason)
                result = self.run_program("engine")
                self.assertExit(result, EXIT_FAILED)
                self.assertIn(reason, result.stderr)

    def test_usage_errors(self):
        for args, message in [
            (["engine", "upgrade"], "unknown engine command 'upgrade'"),
            (["engine", "update", "now"], "unexpected argument 'now'"),
            (["engine", "--check"], "--check goes only with 'engine update'"),
            (["info", "http://127.0.0.1:9/", "--check"], "--check goes only with 'engine update'"),
            (["engine", "install"], "'engine install' needs a folder, wheel or zip program"),
            (["engine", "install", "a", "b"], "unexpected argument 'b'"),
            (["engine", "--json"], "--json does not apply to 'engine'"),
        ]:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertExit(result, EXIT_USAGE)
                self.assertIn(message, result.stderr)


class Installing(EngineTestCase):
    """Tests that install the machine's other engine."""

    def setUp(self):
        super().setUp()
        if not self.other_dir:
            self.skipTest("no second engine on this machine")

    def install(self, source):
        return self.run_program("engine", "install", source)


class InstallEachKind(Installing):
    def test_other_engine_and_back_from_each_kind_of_source(self):
        wheel = os.path.join(self.work, "yt_dlp-%s-py3-none-any.whl" % self.packed)
        make_wheel(self.packed_dir, wheel)
        program = os.path.join(self.work, "yt-dlp")
        make_zip_program(self.other_dir, program)
        other = engine_version(self.other_dir)
        os.chmod(self.library, 0o750)
        steps = [
            # source, kind, version expected afterwards, version before
            (self.other_dir, "folder", other, self.packed),
            (wheel, "wheel", self.packed, other),
            (program, "zip program", other, self.packed),
            (os.path.dirname(self.packed_dir), "folder", self.packed, other),
        ]
        for source, kind, version, before in steps:
            with self.subTest(source=source):
                result = self.install(source)
                self.assertExit(result, EXIT_SUCCESS)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 2, result.stdout)
                self.assertTrue(lines[0].startswith("old engine yt-dlp %s (" % before), lines[0])
                self.assertTrue(lines[1].startswith("new engine yt-dlp %s (%s " % (version, kind)), lines[1])
                self.assertEqual(self.run_program("--version").stdout.splitlines()[1], "engine yt-dlp " + version)
                self.assertEqual(self.origin_line(), "from %s %s" % (kind, os.path.abspath(source)))
                with open(os.path.join(self.folder, RECORD), encoding="utf-8") as f:
                    self.assertEqual(json.load(f), {"engine": "yt-dlp", "version": version,
                                                    "source": os.path.abspath(source), "kind": kind})
                self.assertEqual(stat.S_IMODE(os.stat(self.library).st_mode), 0o750)
                self.assertEqual(self.folder_listing(), list(INSTALLED))
                self.assertLayout()
                self.assertEmbedIndexReady()
                self.assertInstalledCacheServes()
                self.assertJobsRunWith(version)



class Install(Installing):
    def test_a_record_that_cannot_be_written_leaves_the_install_done(self):
        record = os.path.join(self.folder, RECORD)
        os.unlink(record)
        os.mkdir(record)
        with open(os.path.join(record, "keep"), "w") as f:
            f.write("a folder in the record's place\n")
        result = self.install(self.other_dir)
        self.assertExit(result, EXIT_SUCCESS)
        self.assertTrue(result.stdout.splitlines()[0].endswith("(where it came from: not recorded)"), result.stdout)
        self.assertEqual(self.origin_line(), "where it came from: not recorded")
        self.assertEqual(self.folder_listing(), list(INSTALLED))
        self.assertLayout()
        self.assertJobsRunWith(engine_version(self.other_dir))

    def test_without_the_builder_nothing_changes(self):
        shutil.rmtree(self.builder)
        before = sha256_of(self.library)
        result = self.install(self.other_dir)
        self.assertExit(result, EXIT_FAILED)
        self.assertIn("reelsift: cannot install the engine: the archive builder is missing (no build_archive.py in %s)"
                      % os.path.realpath(self.builder), result.stderr)
        self.assertEqual(sha256_of(self.library), before)
        self.assertEqual(self.folder_listing(), sorted(COPIED))
        line = self.origin_line()
        self.assertTrue(line.startswith("from folder "), line)
        self.assertEqual(os.path.realpath(line.split(" ", 2)[2]), self.packed_dir)

    def test_broken_sources_leave_the_library_unchanged(self):
        broken = os.path.join(self.work, "broken")
        empty = os.path.join(self.work, "empty")
        os.mkdir(empty)
        shutil.copytree(self.other_dir, os.path.join(broken, "yt_dlp"), ignore=shutil.ignore_patterns("__pycache__"))
        with open(os.path.join(broken, "yt_dlp", "YoutubeDL.py"), "a") as f:
            f.write("\ndef broken(:\n    pass\n")
        with open(os.path.join(broken, "yt_dlp", "YoutubeDL.py")) as f:
            broken_line = len(f.read().splitlines()) - 1
        failing = os.path.join(self.work, "failing")
        shutil.copytree(self.other_dir, os.path.join(failing, "yt_dlp"), ignore=shutil.ignore_patterns("__pycache__"))
        with open(os.path.join(failing, "yt_dlp", "YoutubeDL.py"), "a") as f:
            f.write("\nraise RuntimeError('this engine is broken')\n")
        text = os.path.join(self.work, "notes.whl")
        with open(text, "w") as f:
            f.write("not a wheel\n")
        no_package = os.path.join(self.work, "other.whl")
        with zipfile.ZipFile(no_package, "w") as f:
            f.writestr("something/__init__.py", "")
        cases = [
            (empty, "holds no yt_dlp package"),
            (no_package, "holds no yt_dlp package"),
            (text, "neither a folder nor a ZIP file"),
            (os.path.join(self.work, "missing"), "no such file or folder"),
            (broken, "yt_dlp/YoutubeDL.py:%d: syntax error" % broken_line),
            (failing, "the new engine does not work: RuntimeError: this engine is broken"),
        ]
        before = sha256_of(self.library)
        for source, message in cases:
            with self.subTest(source=source):
                result = self.install(source)
                self.assertExit(result, EXIT_FAILED)
                self.assertIn("reelsift: cannot install the engine from %s: " % source, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(sha256_of(self.library), before)
                self.assertEqual(self.folder_listing(), sorted(COPIED))
        self.assertJobsRunWith(self.packed)


NOBODY = 65534


def what_is_at(path):
    """The kind, owner and contents of what is at `path`: the bytes' digest of
    a file, the names in a folder."""
    status = os.lstat(path)
    if stat.S_ISDIR(status.st_mode):
        return ("folder", status.st_uid, sorted(os.listdir(path)))
    return ("file", status.st_uid, stat.S_IMODE(status.st_mode), sha256_of(path))


class InstalledCacheFile(EngineTestCase):
    """The cache file installed beside the library is of the packed engine.
    An install puts the new engine's in its place where the user may write
    it; where not, the old one is ignored and the user's own cache file
    serves their jobs."""

    def setUp(self):
        super().setUp()
        if not self.other_dir:
            self.skipTest("no second engine on this machine")
        if not os.path.isfile(BUILT_CACHE):
            self.fail("REELSIFT_INSTALLED_CACHE names no file")
        self.cache = os.path.join(self.folder, INSTALLED_CACHE)

    def put_built_cache(self):
        shutil.copyfile(BUILT_CACHE, self.cache)
        os.chmod(self.cache, 0o644)

    def test_a_folder_the_user_may_write_gets_the_new_engines_file(self):
        self.put_built_cache()
        self.assertEqual(self.first_job()["compiled"], 0, "the packed engine's file serves before the install")
        before = what_is_at(self.cache)
        result = self.run_program("engine", "install", self.other_dir)
        self.assertExit(result, EXIT_SUCCESS)
        self.assertNotEqual(what_is_at(self.cache), before)
        self.assertEqual(os.lstat(self.cache).st_uid, os.geteuid())
        self.assertEqual(self.folder_listing(), list(INSTALLED))
        self.assertInstalledCacheServes()
        self.assertJobsRunWith(engine_version(self.other_dir))

    def folder_at_its_place(self):
        os.mkdir(self.cache)
        with open(os.path.join(self.cache, "keep"), "w") as f:
            f.write("a folder in the installed cache file's place\n")

    def roots_file_in_a_folder_open_to_all(self):
        # As in /tmp: a user may rename their own library over itself there,
        # but not over root's cache file of the packed engine beside it.
        self.put_built_cache()
        for name in COPIED:
            os.chown(os.path.join(self.folder, name), NOBODY, NOBODY)
        os.chmod(self.folder, 0o1777)
        os.chmod(self.work, 0o755)

    def run_as_nobody(self, *args):
        home = tempfile.mkdtemp(prefix="nobody-", dir=self.work)
        os.chown(home, NOBODY, NOBODY)
        environment = dict(self.environment, HOME=home, XDG_CACHE_HOME=os.path.join(home, "cache"),
                           XDG_STATE_HOME=os.path.join(home, "state"))
        return subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                               os.path.join(self.folder, "reelsift"), *args],
                              cwd="/", env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=RUN_TIMEOUT)

    def test_where_the_user_may_not_write_it_their_own_cache_file_serves(self):
        cases = {"a folder at its place": (self.folder_at_its_place, self.run_program)}
        if os.geteuid() == 0:
            cases["root's file in a folder open to all"] = (self.roots_file_in_a_folder_open_to_all,
                                                            self.run_as_nobody)
        # A copy that the other user may read too.
        source = os.path.join(self.work, "other", "yt_dlp")
        shutil.copytree(self.other_dir, source, ignore=shutil.ignore_patterns("__pycache__"))
        for name, (make, run) in cases.items():
            with self.subTest(name):
                self.copy_program()
                make()
                before = what_is_at(self.cache)
                result = run("engine", "install", source)
                self.assertExit(result, EXIT_SUCCESS)
                self.assertEqual(what_is_at(self.cache), before)
                self.assertEqual(self.folder_listing(), list(INSTALLED))
                home = tempfile.mkdtemp(prefix="user-cache-", dir=self.work)
                first = self.first_job(home)
                self.assertGreater(first["compiled"], 1000, "the packed engine's file served the new engine")
                again = self.first_job(home)
                self.assertEqual(again["compiled"], 0, "the user's own cache file did not serve")
                self.assertEqual(again["given"], first["given"])
                self.assertJobsRunWith(engine_version(self.other_dir))


# Appended to a copy of the engine's __init__.py: importing it forks a child
# that keeps the importer's output open and sleeps; its number goes to a file.
DETACHED_CHILD = """
import os as _os, time as _time
_child = _os.fork()
if _child == 0:
    _time.sleep(600)
    _os._exit(0)
with open(%r, "w") as _f:
    _f.write(str(_child))
"""

# Appended after DETACHED_CHILD: the import itself does not end either.
NEVER_ENDS = """
_time.sleep(600)
"""

# Appended likewise: importing it says so in one file, then waits (at most
# two minutes) until another file appears.
GATE = """
import os as _os, time as _time
open(%r, "w").close()
for _ in range(1200):
    if _os.path.exists(%r):
        break
    _time.sleep(0.1)
"""


def make_inflating_wheel(package, path, members, declared=None):
    """A wheel of the package plus `members`, {name: size in MiB}, each of one
    compressible line repeated; written a MiB at a time. With `declared`, the
    central directory says each added member holds that many bytes."""
    make_wheel(package, path)
    line = b"#" * 1023 + b"\n"
    with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as wheel:
        for name, mebibytes in members.items():
            with wheel.open(name, "w") as member:
                for _ in range(mebibytes):
                    member.write(line * 1024)
    if declared is not None:
        with open(path, "r+b") as f:
            data = bytearray(f.read())
            for name in members:
                at = central_entry(data, name)
                data[at + 24:at + 28] = declared.to_bytes(4, "little")
            f.seek(0)
            f.write(data)


def process_running(pid):
    """Whether process `pid` is alive: neither gone nor a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class Guards(EngineTestCase):
    """Installs that are refused before they harm the library or the machine;
    the sources are copies of the packed engine, changed."""

    def engine_copy(self, name, init_tail):
        package = os.path.join(self.work, name, "yt_dlp")
        shutil.copytree(self.packed_dir, package, ignore=shutil.ignore_patterns("__pycache__"))
        with open(os.path.join(package, "__init__.py"), "a", encoding="utf-8") as f:
            f.write(init_tail)
        return os.path.dirname(package)

    def assertUnchanged(self, before):
        self.assertEqual(sha256_of(self.library), before)
        self.assertEqual(self.folder_listing(), sorted(COPIED))

    def test_an_engine_that_leaves_a_process_running_is_refused_at_once(self):
        child_file = os.path.join(self.work, "child.pid")
        source = self.engine_copy("detached", DETACHED_CHILD % child_file)
        before = sha256_of(self.library)
        # The check's own time bound is 300 s; before the check's process
        # group was ended, the install waited all of it for the child that
        # holds the check's output. An install takes seconds.
        result = self.run_program("engine", "install", source, timeout=120)
        self.assertExit(result, EXIT_FAILED)
        self.assertEqual(result.stderr.strip().splitlines(), [
            "reelsift: cannot install the engine from %s: the new engine started a process that kept running "
            "after its check; an engine that does so on import is not taken" % source])
        with open(child_file) as f:
            self.assertFalse(process_running(int(f.read())), "the check's child was left running")
        self.assertUnchanged(before)

    def test_a_check_that_does_not_end_is_killed_with_its_group(self):
        child_file = os.path.join(self.work, "child.pid")
        source = self.engine_copy("hanging", DETACHED_CHILD % child_file + NEVER_ENDS)
        before = sha256_of(self.library)
        # The archive builder as engine install runs it, with the check's time
        # bound cut from 300 s to 5 s.
        replace = ("import sys; sys.path.insert(0, sys.argv[1]); import build_archive; "
                   "build_archive.CHECK_TIMEOUT = 5; build_archive.main(['build_archive', '--replace'] + sys.argv[2:])")
        done = subprocess.run([sys.executable, "-I", "-B", "-c", replace, self.builder, self.library, source],
                              cwd=self.work, env=self.environment, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=120)
        with open(child_file) as f:
            self.assertFalse(process_running(int(f.read())), "the check's child was left running")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, "build_archive: the new engine's check did not end in 5 s\n")
        self.assertUnchanged(before)

    def test_two_installs_at_once_one_is_refused(self):
        started = os.path.join(self.work, "first-started")
        go_on = os.path.join(self.work, "first-goes-on")
        first = self.engine_copy("first", GATE % (started, go_on))
        second = self.engine_copy("second", "")
        command = [os.path.join(self.folder, "reelsift"), "engine", "install", first]
        with subprocess.Popen(command, cwd=self.work, env=self.environment, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as running:
            try:
                # The first install is checking its new library file, so it
                # has read the old one and will rename the new one over it.
                deadline = time.monotonic() + RUN_TIMEOUT
                while not os.path.exists(started):
                    if running.poll() is not None:
                        self.fail("the first install ended before its check: %s" % (running.communicate(),))
                    self.assertLess(time.monotonic(), deadline, "the first install's check never began")
                    time.sleep(0.1)
                result = self.run_program("engine", "install", second)
            finally:
                open(go_on, "w").close()
            out, err = running.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(running.returncode, EXIT_SUCCESS, err)
        self.assertTrue(out.splitlines()[1].startswith("new engine yt-dlp %s (folder %s" % (self.packed, first)), out)
        self.assertExit(result, EXIT_FAILED)
        self.assertEqual(result.stderr.strip().splitlines(), [
            "reelsift: cannot install the engine from %s: another engine install into %s is under way; "
            "try again once it has ended" % (second, os.path.realpath(self.library))])
        # The library holds the first install's engine, and the record says so.
        with zipfile.ZipFile(self.library) as archive:
            self.assertIn(go_on.encode(), archive.read("ReelsiftDll/__init__.py"))
        with open(os.path.join(self.folder, RECORD), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["source"], first)
        self.assertEqual(self.origin_line(), "from folder " + first)
        self.assertEqual(self.folder_listing(), list(INSTALLED))
        self.assertLayout()

    def install_measured(self, source):
        """'engine install SOURCE': its exit status, standard error and the
        largest resident size in MiB of it and the processes it waited for."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            child = subprocess.Popen([os.path.join(self.folder, "reelsift"), "engine", "install", source],
                                     cwd=self.work, env=self.environment, stdin=subprocess.DEVNULL, stdout=out,
                                     stderr=err)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            err.seek(0)
            return child.returncode, err.read().decode(), usage.ru_maxrss / 1024

    def test_sources_that_unpack_too_large_are_refused_in_little_memory(self):
        member = "yt_dlp/extractor/huge.py"
        cases = [
            # name, members added {name: MiB}, size the directory declares, message
            ("one large member", {member: 256}, None,
             "%s holds more than 64 MiB unpacked, more than any engine module" % member),
            ("a member declared small", {member: 256}, 4096,
             "cannot read the ZIP file"),
            ("many members", {"yt_dlp/extractor/part%d.py" % n: 60 for n in range(5)}, None,
             "the yt_dlp package holds more than 256 MiB unpacked, more than any engine"),
        ]
        before = sha256_of(self.library)
        for name, members, declared, message in cases:
            with self.subTest(name):
                wheel = os.path.join(self.work, "yt_dlp-%s-py3-none-any.whl" % self.packed)
                make_inflating_wheel(self.packed_dir, wheel, members, declared)
                self.assertLess(os.path.getsize(wheel), 64 << 20)
                status, stderr, peak = self.install_measured(wheel)
                self.assertEqual(status, EXIT_FAILED, stderr)
                self.assertEqual(len(stderr.splitlines()), 1, stderr)
                self.assertIn("reelsift: cannot install the engine from %s: " % wheel, stderr)
                self.assertIn(message, stderr)
                # Refused before anything is built: far below what the
                # members unpack to (an install that builds holds some 130 MiB).
                self.assertLess(peak, 96, "the install held %d MiB" % peak)
                self.assertUnchanged(before)


class Update(EngineTestCase):
    """'engine update [--check]' against a signed archive on 127.0.0.1."""

    NEWER = "2099.01.01"

    def setUp(self):
        super().setUp()
        self.root = os.path.join(self.work, "archive")
        os.makedirs(os.path.join(self.root, "pool"))
        self.gpg_home = os.path.join(self.work, "gnupg")
        self.addCleanup(localarchive.stop_agent, self.gpg_home)
        keyring = localarchive.make_key(self.gpg_home)
        self.environment["REELSIFT_ENGINE_ARCHIVE"] = self.serve(self.root)
        self.environment["REELSIFT_ENGINE_KEYRING"] = keyring

    def serve(self, root):
        archive = localarchive.Archive(root)
        self.addCleanup(archive.stop)
        return archive.address

    def publish(self, version, change=None):
        deb = os.path.join(self.root, "pool", "yt-dlp_%s-1_all.deb" % version)
        localarchive.make_package(self.packed_dir, version, deb, change)
        localarchive.write_suite(self.root, [deb], self.gpg_home)

    def check(self):
        result = self.run_program("engine", "update", "--check")
        self.assertExit(result, EXIT_SUCCESS)
        return result.stdout.splitlines()

    def test_check_then_update_then_up_to_date(self):
        self.publish(self.NEWER)
        before = sha256_of(self.library)
        self.assertEqual(self.check(), ["packed engine yt-dlp " + self.packed,
                                        "newest engine yt-dlp %s (Debian unstable)" % self.NEWER,
                                        "an update is available: reelsift engine update"])
        self.assertEqual(sha256_of(self.library), before, "--check changed the library")
        result = self.run_program("engine", "update")
        self.assertExit(result, EXIT_SUCCESS)
        self.assertTrue(result.stdout.splitlines()[-1].startswith("new engine yt-dlp %s (folder " % self.NEWER),
                        result.stdout)
        self.assertEqual(self.run_program("--version").stdout.splitlines()[1], "engine yt-dlp " + self.NEWER)
        self.assertEqual(self.check()[-1], "the packed engine is up to date")
        self.assertEqual(self.folder_listing(), list(INSTALLED))
        self.assertEmbedIndexReady()
        self.assertInstalledCacheServes()
        self.assertJobsRunWith(self.NEWER)

    def test_failures_leave_the_library_as_it_was(self):
        def broken(package):
            with open(os.path.join(package, "YoutubeDL.py"), "a", encoding="utf-8") as f:
                f.write("\ndef broken(:\n")

        self.publish(self.NEWER, broken)
        before = sha256_of(self.library)
        cases = [
            # what goes wrong, environment changes, message
            ("a package that does not compile", {}, "cannot install the engine from "),
            ("an archive signed by another key", {"REELSIFT_ENGINE_KEYRING": self.other_keyring()},
             "is not signed"),
            ("no archive at the address", {"REELSIFT_ENGINE_ARCHIVE": "http://127.0.0.1:9/"},
             "is the archive reachable?"),
        ]
        for what, changes, message in cases:
            with self.subTest(what):
                saved = dict(self.environment)
                self.environment.update(changes)
                try:
                    result = self.run_program("engine", "update")
                finally:
                    self.environment = saved
                self.assertExit(result, EXIT_FAILED)
                self.assertIn(message, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertEqual(sha256_of(self.library), before)
                self.assertEqual(self.folder_listing(), sorted(COPIED))
        self.assertJobsRunWith(self.packed)

    def other_keyring(self):
        home = os.path.join(self.work, "other-gnupg")
        self.addCleanup(localarchive.stop_agent, home)
        return localarchive.make_key(home)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run the program as a user who cannot write the library")
    def test_a_library_the_user_cannot_write_is_named(self):
        self.publish(self.NEWER)
        os.chmod(self.work, 0o755)
        for root, dirs, files in os.walk(self.work):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
            for name in files:
                os.chmod(os.path.join(root, name), os.stat(os.path.join(root, name)).st_mode | 0o444)
        before = sha256_of(self.library)
        user_cache = tempfile.mkdtemp(prefix="cache-")
        self.addCleanup(shutil.rmtree, user_cache, True)
        os.chown(user_cache, 65534, 65534)
        self.environment["XDG_CACHE_HOME"] = user_cache
        self.environment["HOME"] = user_cache
        result = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 os.path.join(self.folder, "reelsift"), "engine", "update"],
                                cwd="/", env=self.environment, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=RUN_TIMEOUT)
        self.assertExit(result, EXIT_FAILED)
        self.assertIn("cannot update the engine: %s is not writable by you" % self.library, result.stderr)
        self.assertEqual(sha256_of(self.library), before)


if __name__ == "__main__":
    if not os.access(PROGRAM, os.X_OK) or not os.path.isfile(os.path.join(SITE_DIR, "site.json")) \
            or not os.path.isfile(os.path.join(ENGINE_DIR, "version.py")):
        print("REELSIFT_PROGRAM, REELSIFT_TEST_SITE and REELSIFT_ENGINE_DIR must be set", file=sys.stderr)
        sys.exit(2)
    unittest.main()
