#!/usr/bin/python3
"""The script module made of its parts: the namespace the single file had,
tracebacks that name the parts and their lines, and the same bytes from
every build.

    REELSIFT_LIBRARY=... REELSIFT_ENGINE_DIR=... parts_test.py [-v] [GROUP]

single_file_names.json records the names and kinds of objects of the module
when it was one file; CHANGES lists what has changed on purpose since.
"""

import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import traceback
import unittest
import zipfile

import scriptchild

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT_DIR = os.path.normpath(os.path.join(HERE, '..', '..', 'script'))
PARTS_DIR = os.path.join(SCRIPT_DIR, 'module')
BUILDER = os.path.join(SCRIPT_DIR, 'archive', 'build_archive.py')
sys.path.insert(0, os.path.dirname(BUILDER))
PART_PREFIX = 'script/module/'
ENGINE_DIR = os.environ.get('REELSIFT_ENGINE_DIR', '')
BUILD_TIMEOUT = 300

import script_parts  # noqa: E402

# name: its kind now, or None for a name the module no longer has.
CHANGES = {
    # The last part binds the entry points; the parts define what they wrap.
    '_engine_object': 'function',
    '_sniffing_url': 'function',
    '_begin_sniffing': 'function',
    '_StreamDownload': 'class',
    '_warm_up': 'function',
    '_save_caches': 'function',
    '_build_embed_index_reported': 'function',
    # One helper turns collections off and freezes afterwards.
    '_gc_enabled_at_import': None,
    'contextlib': 'module contextlib',
    '_collections_paused': 'function',
    '_freeze_objects': 'function',
    'FreezeObjects': 'function',
    # The module imports fcntl: the Windows branches could never run.
    'sysversion': None,
    'platform': None,
    # A job's engine options go into its engine object, and a named
    # JavaScript runtime is reported.
    '_with_job_options': 'function',
    '_js_runtime_found': 'function',
    '_report_js_runtimes': 'function',
    # Each job notes its own outcome through a logger of its own.
    'TakeJobOutcome': 'function',
    '_take_job_outcome': 'function',
    '_begin_job_outcome': 'function',
    '_note_failure': 'function',
    '_outcome_of': 'function',
    '_kind_of_exception': 'function',
    '_is_disk_error': 'function',
    '_http_status': 'function',
    '_causes': 'function',
    '_outcomes': '_local',
    '_DISK_ERRNOS': 'tuple',
    '_FILE_ERRNOS': 'tuple',
    '_NETWORK_ERRORS': 'tuple',
    '_MESSAGE_KINDS': 'tuple',
    '_JobLogger': 'class',
    '_shows_progress': 'function',
    'CookiesUnreadable': 'class',
    '_read_cookies': 'function',
    '_given_cookies': 'function',
    # A parse given cookies hands the library those of its pictures.
    'TakeThumbnailCookies': 'function',
    '_take_thumbnail_cookies': 'function',
    '_note_thumbnail_cookies': 'function',
    '_cookie_headers': 'function',
    '_thumbnail_cookies': '_local',
    'urllib': 'module urllib',
    # A download hands its progress in detail to the library.
    '_report_detail': 'function',
    '_whole_or': 'function',
    # What the script, the engine and ffmpeg write goes to the library's log
    # (not started by the library here, so the streams stay as they are).
    'io': 'module io',
    '_reelsift_output': 'NoneType',
    '_LINE_LIMIT': 'int',
    '_LogLines': 'class',
    '_copy_child_output': 'function',
    '_child_with_logged_output': 'function',
    '_log_external_downloads': 'function',
    # The cache file is authenticated with a key of the user's own.
    'hmac': 'module hmac',
    '_CACHE_MAC_BYTES': 'int',
    '_cache_mac': 'function',
    '_KEY_NAME': 'str',
    '_KEY_BYTES': 'int',
    '_cache_keys': 'dict',
    '_key_folder': 'function',
    '_private_folder': 'function',
    '_stored_key': 'function',
    '_place_new_key': 'function',
    '_key_in': 'function',
    '_cache_key': 'function',
    # A partial file is continued only while the server's validators stay the
    # same (If-Range), a complete stream is not fetched again, and the record
    # is refused when it is not a plain file of one name.
    '_StreamComplete': 'class',
    '_VALIDATORS': 'tuple',
    '_media_seen': 'function',
    '_media_changed': 'function',
    '_resume_validator': 'function',
    '_range_start': 'function',
    '_whole_file_request': 'function',
    '_request_copy': 'function',
    '_set_header': 'function',
    '_drop_header': 'function',
    '_media_file_fd': 'function',
    '_open_record': 'function',
    '_refuse_strange_record': 'function',
    # The HTTP downloader reads a file's blocks into one buffer.
    '_read_errors_of': 'function',
    '_OneBufferAnswer': 'class',
    '_reads_blocks': 'function',
    '_read_into_one_buffer': 'function',
    # An empty file is not cut (ext4 writes a cut file back at its close).
    '_empty_file': 'function',
    # The embed index is read at the first search of a page for players.
    '_embed_trigger_lock': 'lock',
    '_prepare_embed_index_at_first_search': 'function',
    # What a parse reads is capped.
    'http': 'module http',
    'zlib': 'module zlib',
    '_PAGE_CAP': 'int',
    '_CAP_PIECE': 'int',
    'PageTooLarge': 'class',
    '_page_cap': '_local',
    '_capping': 'function',
    '_AnswersCapped': 'class',
    '_RECEIVED': 'str',
    '_DECODED': 'str',
    '_room': 'function',
    '_count': 'function',
    '_INFLATED': 'str',
    '_Layer': 'class',
    '_layers_of': 'function',
    '_count_inflated': 'function',
    '_count_received_inflated': 'function',
    '_received': 'function',
    '_capped_read': 'function',
    '_capped_method': 'function',
    '_cap_connection_reads': 'function',
    '_capped_urlopen': 'function',
    '_cap_answers': 'function',
    # What programs answered about themselves is kept in the cache file, and
    # the first engine object reads that file once.
    '_ANSWER_SECTION': 'str',
    '_ANSWERS_KEPT': 'int',
    '_LOADER_CACHE': 'str',
    '_LOADER_VARIABLES': 'tuple',
    '_MAGIC_FILES': 'tuple',
    '_answers_lock': 'lock',
    '_answers_loaded': 'bool',
    '_stored_answers': 'dict',
    '_new_answers': 'dict',
    '_answers_place': 'tuple',
    '_file_identity': 'function',
    '_program_file': 'function',
    '_files_key': 'function',
    '_answer_key': 'function',
    '_answers_from': 'function',
    '_load_answers': 'function',
    '_kept_answer': 'function',
    '_keep_answer': 'function',
    '_program_answer': 'function',
    '_answer_current': 'function',
    '_answers_to_save': 'function',
    '_magic_files': 'function',
    '_answered_file_command': 'function',
    '_answered_ldconfig': 'function',
    '_answer_interpreter_questions': 'function',
    '_PACKAGES_AT_FIRST_USE': 'tuple',
    '_package_key': 'function',
    '_ENGINE_PACKAGE': 'str',
    '_real_module': 'function',
    '_found_first': 'function',
    '_PackageAtFirstUse': 'class',
    '_TakenAtFirstUse': 'class',
    '_KeptPackageLoader': 'class',
    '_taken_from': 'function',
    '_package_answer': 'function',
    '_kept_json': 'function',
    '_kept_modules': 'function',
    '_packages_imported_at_first_use': 'function',
    '_CRYPTO_SHIM': 'str',
    '_CRYPTO_PACKAGE': 'str',
    '_MODULE_OWN_NAMES': 'frozenset',
    '_KeptModuleLoader': 'class',
    '_crypto_names': 'function',
    '_kept_crypto_names': 'function',
    '_crypto_imported_at_first_use': 'function',
    '_answered_version_probe': 'function',
    '_answer_engine_version_probes': 'function',
    '_shared_cache_read': 'dict',
    '_cache_reads_shared': 'bool',
    '_stop_sharing_cache_reads': 'function',
    '_sharing_cache_reads_until_done': 'function',
    # The engine object gets the default extractors from one table made once.
    '_registered_extractors': 'NoneType',
    '_default_extractors': 'function',
    '_register_classes': 'function',
    # No --print template for a stage: nothing laid out for it.
    '_quiet_forceprint': 'function',
    # The generic extractor's embed search walks only what may find.
    '_EmbedSearchOrder': 'class',
    '_embed_walk_installed': 'bool',
    '_walked_extractors': 'function',
    '_walking_fewer': 'function',
    '_narrow_embed_search': 'function',
    # The cache file is read into a mapping of its own and written piece by
    # piece.
    'mmap': 'module mmap',
    '_read_outside_allocator': 'function',
    '_open_without_waiting': 'function',
    '_cache_parts': 'function',
    # The importers share a compact directory of the archive.
    'bisect': 'module bisect',
    '_ZIP_FIELDS': 'int',
    '_ArchiveDirectory': 'class',
    '_archive_directory': 'function',
    '_compact_zip_directories': 'function',
    # The first TLS context is built on a thread of its own, and the warm-up
    # reads an HTTP date.
    '_tls_ahead': 'dict',
    '_build_tls_context_ahead': 'function',
    '_tls_context_built_ahead': 'function',
    '_read_an_http_date': 'function',
    # The patterns the engine's import compiles are kept in a section of
    # their own, put into the module's cache before that import.
    '_IMPORT_REGEX_SECTION': 'str',
    '_import_regex_state': 'tuple',
    '_import_regex_keys': 'tuple',
    '_fill_regex_cache': 'function',
    '_prime_regex_cache_for_the_import': 'function',
    '_note_regex_keys_of_the_import': 'function',
    '_regex_payload': 'function',
    '_regex_sections_to_save': 'function',
    # A fresh user's file gets the installed file's sections at shutdown.
    '_installed_sections_copied': 'NoneType',
    '_installed_sections_to_copy': 'function',
}

PREAMBLE = textwrap.dedent("""
    import ctypes, inspect, json, os, sys, types
    sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
    import Reelsift
""")

# The module's names with the kind of object each holds; those that
# `from ctypes import *` brings are only checked to be there.
NAMESPACE = """
    def kind(value):
        if isinstance(value, types.ModuleType):
            return 'module ' + value.__name__
        if isinstance(value, (types.FunctionType, type)):
            what = 'class' if isinstance(value, type) else 'function'
            owner = getattr(value, '__module__', None)
            return what if owner == 'Reelsift' else '%s from %s' % (what, owner)
        return type(value).__name__

    # The star import took the package's names before the engine imported
    # its submodules.
    star = {n for n, v in vars(ctypes).items() if not n.startswith('_') and not isinstance(v, types.ModuleType)}
    names = {name: kind(value) for name, value in vars(Reelsift).items()
             if not (name in star and value is getattr(ctypes, name))}
    print(json.dumps({'names': names, 'star_missing': sorted(n for n in star if n not in vars(Reelsift))}))
"""

# Where each function of the module, and each method of its classes, says
# its code begins.
FUNCTIONS = """
    found = []
    for name, value in vars(Reelsift).items():
        if getattr(value, '__module__', None) != 'Reelsift':
            continue
        members = vars(value).items() if isinstance(value, type) else [(name, value)]
        for member, function in members:
            code = getattr(inspect.unwrap(function) if callable(function) else function, '__code__', None)
            if isinstance(code, types.CodeType):
                found.append([name + '.' + member, code.co_filename, code.co_firstlineno, code.co_name])
    print(json.dumps(found))
"""

# A parse that fails inside the script: the traceback the host gets back.
FAILED_PARSE = """
    print(json.dumps(Reelsift.SniffingURL(None)))
"""


def manifest():
    with open(os.path.join(PARTS_DIR, 'MANIFEST'), encoding='utf-8') as f:
        return [line.split('#', 1)[0].strip() for line in f if line.split('#', 1)[0].strip()]


def joined_parts():
    parts = []
    for name in manifest():
        with open(os.path.join(PARTS_DIR, name), 'rb') as f:
            parts.append(f.read())
    return b'\n\n'.join(parts)


def part_lines(name):
    with open(os.path.join(PARTS_DIR, name), encoding='utf-8') as f:
        return f.read().splitlines()


def enclosing_function(lines, number):
    """The name of the innermost function whose body holds line `number` (1-based)."""
    indent = len(lines[number - 1]) - len(lines[number - 1].lstrip())
    for line in reversed(lines[:number - 1]):
        stripped = line.lstrip()
        if stripped and len(line) - len(stripped) < indent:
            match = re.match(r'(?:async\s+)?def\s+(\w+)', stripped)
            if match:
                return match.group(1)
            indent = len(line) - len(stripped)
    return '<module>'


class Namespace(scriptchild.ScratchTestCase):
    maxDiff = None

    def test_the_module_holds_the_single_files_names_and_kinds(self):
        with open(os.path.join(HERE, 'single_file_names.json'), encoding='utf-8') as f:
            expected = json.load(f)
        for name, kind in CHANGES.items():
            if kind is None:
                del expected[name]
            else:
                expected[name] = kind
        result = scriptchild.run_child(PREAMBLE, NAMESPACE, self.cache_home())
        self.assertEqual(result['names'], expected)
        self.assertEqual(result['star_missing'], [])


class Tracebacks(scriptchild.ScratchTestCase):
    def test_every_function_names_its_part_and_line(self):
        parts = set(manifest())
        found = scriptchild.run_child(PREAMBLE, FUNCTIONS, self.cache_home())
        self.assertGreater(len(found), 90)
        for qualified, filename, first_line, code_name in found:
            with self.subTest(qualified):
                self.assertTrue(filename.startswith(PART_PREFIX), filename)
                part = filename[len(PART_PREFIX):]
                self.assertIn(part, parts)
                lines = part_lines(part)
                while lines[first_line - 1].lstrip().startswith('@'):
                    first_line += 1
                self.assertRegex(lines[first_line - 1].lstrip(), r'^(?:async\s+)?def %s\(' % re.escape(code_name))

    def test_a_failed_parse_reports_the_part_files_and_lines(self):
        text = scriptchild.run_child(PREAMBLE, FAILED_PARSE, self.cache_home())
        frames = re.findall(r'File "([^"]+)", line (\d+), in (\S+)', text)
        ours = [(f[len(PART_PREFIX):], int(line), function) for f, line, function in frames
                if f.startswith(PART_PREFIX)]
        self.assertTrue(ours, text)
        self.assertIn('TypeError', text.strip().splitlines()[-1])
        for part, line, function in ours:
            with self.subTest(part=part, line=line):
                lines = part_lines(part)
                self.assertTrue(lines[line - 1].strip(), 'line %d of %s is blank' % (line, part))
                if function == '<lambda>':
                    self.assertIn('lambda', lines[line - 1])
                else:
                    self.assertEqual(enclosing_function(lines, line), function)


class SameBytes(scriptchild.ScratchTestCase):
    def build(self, parts, output, seed):
        env = dict(os.environ, PYTHONHASHSEED=seed)
        subprocess.run([sys.executable, BUILDER, parts, ENGINE_DIR, output], check=True, env=env,
                       stdin=subprocess.DEVNULL, timeout=BUILD_TIMEOUT)
        with open(output, 'rb') as f:
            return f.read()

    def test_two_builds_from_parts_of_other_times_give_the_librarys_bytes(self):
        self.assertTrue(ENGINE_DIR, 'REELSIFT_ENGINE_DIR is not set')
        copy = os.path.join(self.scratch, 'module')
        shutil.copytree(PARTS_DIR, copy)
        for number, name in enumerate(sorted(os.listdir(copy))):
            os.utime(os.path.join(copy, name), (1000000000 + number, 1000000000 + number))
        first = self.build(PARTS_DIR, os.path.join(self.scratch, 'a.zip'), '1')
        second = self.build(copy, os.path.join(self.scratch, 'b.zip'), '2')
        self.assertEqual(first, second)
        with zipfile.ZipFile(scriptchild.LIBRARY) as library, zipfile.ZipFile(os.path.join(self.scratch, 'a.zip')) as built:
            script = built.read('Reelsift.pyc')
            self.assertEqual(library.read('Reelsift.pyc'), script)
        # Hash-based and unchecked: flags 1, then the hash of the joined parts.
        self.assertEqual(script[4:8], b'\x01\0\0\0')
        self.assertEqual(script[8:16], importlib.util.source_hash(joined_parts()))

    def test_the_joined_file_is_the_parts_in_manifest_order(self):
        output = os.path.join(self.scratch, 'Reelsift.py')
        subprocess.run([sys.executable, BUILDER, '--joined', PARTS_DIR, output], check=True, timeout=BUILD_TIMEOUT)
        with open(output, 'rb') as f:
            joined = f.read()
        self.assertEqual(joined, joined_parts())


# Parts that do not make a module: (MANIFEST's lines, {file: text}, the refusal).
REFUSED = [
    (['a.py', 'b.py'], {'a.py': 'def f():\n    pass\n', 'b.py': 'x = 1\nf = wrap(f)\n'},
     'b.py:2: binds f, which a.py:1 bound; a name is bound in one part only'),
    (['a.py', 'b.py'], {'a.py': 'import os\n', 'b.py': 'import os.path\n'}, 'b.py:1: binds os, which a.py:1 bound'),
    (['a.py', 'b.py'], {'a.py': 'from x import y as z\n', 'b.py': 'try:\n    pass\nexcept E:\n    class z:\n        pass\n'},
     'b.py:4: binds z, which a.py:1 bound'),
    (['a.py', 'b.py', 'c.py'], {'a.py': 'e = 1\n', 'b.py': 'n = 2\n', 'c.py': 'with m() as n:\n    pass\n'},
     'c.py:1: binds n, which b.py:1 bound'),
    (['a.py', 'b.py'], {'a.py': 'e = 1\n', 'b.py': 'try:\n    pass\nexcept E as e:\n    pass\n'},
     'b.py:3: binds e, which a.py:1 bound'),
    (['a.py', 'b.py'], {'a.py': 'i = 0\n', 'b.py': 'for i in range(3):\n    pass\n'}, 'b.py:1: binds i, which a.py:1 bound'),
    (['a.py', 'b.py'], {'a.py': '"""The module."""\n', 'b.py': '"""A part."""\n'},
     'b.py:1: binds __doc__, which a.py:1 bound'),
    (['a.py'], {'a.py': 'x = 1\n', 'b.py': 'y = 2\n'}, 'b.py is in %(folder)s but MANIFEST does not name it'),
    (['a.py', 'b.py', 'a.py'], {'a.py': 'x = 1\n', 'b.py': 'y = 2\n'}, 'MANIFEST names a.py twice'),
    (['a.py', 'gone.py'], {'a.py': 'x = 1\n'}, 'MANIFEST names gone.py: No such file or directory'),
    (['a.py', 'b.py'], {'a.py': 'x = 1\n', 'b.py': 'y = 2\ndef (:\n'}, 'b.py:2: syntax error: '),
]

# Names that one part binds more than once, or that functions and nested
# scopes bind: all allowed.
ACCEPTED = (['# the order\n', 'a.py  # first\n', '\n', 'b.py\n'], {
    'a.py': '"""The module."""\ntry:\n    import json\nexcept ImportError:\n    json = None\n',
    'b.py': 'def f(x):\n    global g\n    g = y = x\n    return [json for json in y]\n\n\nclass C:\n    f = 1\n',
    'notes.txt': 'not a part\n',
})


class Builder(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix='reelsift-parts-test.')
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def folder(self, manifest, files):
        folder = tempfile.mkdtemp(dir=self.scratch)
        with open(os.path.join(folder, 'MANIFEST'), 'w') as f:
            f.write(''.join(line if line.endswith('\n') else line + '\n' for line in manifest))
        for name, text in files.items():
            with open(os.path.join(folder, name), 'w') as f:
                f.write(text)
        return folder

    def join(self, folder):
        output = os.path.join(folder, 'joined.out')
        done = subprocess.run([sys.executable, BUILDER, '--joined', folder, output], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=BUILD_TIMEOUT)
        return done, output

    def test_parts_that_do_not_make_a_module_are_refused(self):
        for manifest, files, refusal in REFUSED:
            with self.subTest(refusal):
                folder = self.folder(manifest, files)
                done, output = self.join(folder)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn('build_archive: ' + refusal % {'folder': folder}, done.stderr)
                self.assertFalse(os.path.exists(output))

    def test_names_bound_within_one_part_or_in_functions_are_accepted(self):
        manifest, files = ACCEPTED
        folder = self.folder(manifest, files)
        done, output = self.join(folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(output) as f:
            self.assertEqual(f.read(), files['a.py'] + '\n\n' + files['b.py'])

    def test_the_parts_run_in_order_in_one_namespace_and_name_themselves_in_tracebacks(self):
        parts = [('a.py', b'"""The module."""\nx = 1\n'), ('b.py', b'def f():\n    return x + 1\n\n\ny = f()\n')]
        namespace = {'__name__': 'joined'}
        exec(script_parts.module_code(parts), namespace)
        self.assertEqual({k: v for k, v in namespace.items() if k not in ('__builtins__', 'f')},
                         {'__name__': 'joined', '__doc__': 'The module.', 'x': 1, 'y': 2})
        self.assertEqual((namespace['f'].__code__.co_filename, namespace['f'].__code__.co_firstlineno),
                         (PART_PREFIX + 'b.py', 1))
        failing = parts + [('c.py', b'# fails\n\nraise ValueError(y)\n')]
        try:
            exec(script_parts.module_code(failing), {'__name__': 'joined'})
            self.fail('the failing part ran without an exception')
        except ValueError as error:
            frames = [(frame.filename, frame.lineno) for frame in traceback.extract_tb(error.__traceback__)]
        self.assertEqual(frames[-2:], [('<Reelsift>', 2), (PART_PREFIX + 'c.py', 3)])


if __name__ == '__main__':
    unittest.main()
