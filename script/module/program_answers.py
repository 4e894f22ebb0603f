# --- What programs answered, kept between processes --------------------------
#
# The first jobs of a process run programs only to learn what they say about
# themselves or the system: the engine asks ffmpeg for its version and
# features, the crypto package asks `file` about the interpreter and
# `ldconfig -p` for a library's name. Each costs a child process. What such a
# program printed is kept in a section of the cache file, under the resolved
# path, device, inode, size and times of the program, of the files its answer
# describes and of the loader's cache (a new or upgraded shared library
# rewrites it), and the environment that could change it. A stored answer is
# given only while all of these are as they were, so it is the text the
# program would print again; the caller decides from it what it decided from
# the program. Anything else runs the program as before, and what it printed
# is stored when the process saves its caches. What an import found in a
# package's files (package_at_first_use.py) is kept the same way.

_ANSWER_SECTION = 'program-answers'
_ANSWERS_KEPT = 64
_LOADER_CACHE = '/etc/ld.so.cache'
_LOADER_VARIABLES = ('LD_LIBRARY_PATH', 'LD_PRELOAD')
_answers_lock = threading.Lock()
_answers_loaded = False
_stored_answers = {}                # {key: answer} from the cache file
_new_answers = {}                   # {key: answer} learnt by this process
_answers_place = ()                 # (archive digest, cache file path), when there is one


def _file_identity(path):
    # What changes when the file at `path` is replaced or changed (for a
    # folder, when what it holds changes); None when it is neither.
    try:
        real = os.path.realpath(path)
        status = os.stat(real)
    except (OSError, ValueError):
        return None
    if not stat.S_ISREG(status.st_mode) and not stat.S_ISDIR(status.st_mode):
        return None
    return (real, status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns, status.st_ctime_ns)


def _program_file(program):
    # The file that running `program` starts, found as a child process finds
    # it: a name with a slash as it is, any other in the folders of PATH.
    if not isinstance(program, str) or not program:
        return None
    if '/' in program:
        return program
    for folder in os.get_exec_path():
        candidate = os.path.join(folder or '.', program)
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None


def _files_key(what, files, variables=()):
    # The key of an answer about `files`, or None when one of them is missing.
    identities = tuple(_file_identity(path) for path in list(files) + [_LOADER_CACHE])
    if any(identity is None for identity in identities[:-1]):
        return None
    environment = tuple(os.environ.get(name) for name in _LOADER_VARIABLES + tuple(variables))
    return (what, identities, environment)


def _answer_key(what, program, files=(), variables=()):
    # The key of an answer of `program` (its path as the caller runs it)
    # about `files`, or None when one of them is missing.
    found = _program_file(program)
    return _files_key(what, [found] + list(files), variables) if found else None


def _answers_from(payload):
    try:
        stored = marshal.loads(payload) if payload else {}
    except Exception:
        return {}
    if not isinstance(stored, dict):
        return {}
    return {key: answer for key, answer in stored.items() if isinstance(key, tuple) and isinstance(answer, str)}


def _load_answers():
    global _answers_loaded, _stored_answers, _answers_place
    _answers_loaded = True
    archive = _archive_digest()
    path = _cache_file()
    _answers_place = (archive, path) if archive and path else ()
    sections = _read_caches(path, archive) if _answers_place else {}
    _stored_answers = _answers_from(sections.get(_ANSWER_SECTION))


def _kept_answer(key):
    # The answer stored or learnt under `key`, else None.
    with _answers_lock:
        if not _answers_loaded:
            _load_answers()
        return _new_answers.get(key, _stored_answers.get(key))


def _keep_answer(key, answer):
    # Keeps a text answer, to be stored when the process saves its caches.
    if key is not None and isinstance(answer, str):
        with _answers_lock:
            _new_answers[key] = answer


def _program_answer(key, ask):
    # What the program would answer: the stored answer under `key`, else
    # ask() (which runs it); a text answer is kept. A None key always asks.
    if key is None:
        return ask()
    answer = _kept_answer(key)
    if answer is None:
        answer = ask()
        _keep_answer(key, answer)
    return answer


def _answer_current(key):
    # Whether the files of an answer's key are still those it was given for.
    try:
        return all(identity is None or _file_identity(identity[0]) == identity for identity in key[1])
    except (TypeError, IndexError):
        return False


def _answers_to_save():
    # (archive, path, {key: answer}) holding what this process learnt and the
    # stored answers still current, at most _ANSWERS_KEPT; None when nothing
    # was learnt. Called once, at shutdown.
    with _answers_lock:
        if not _new_answers or not _answers_place:
            return None
        answers = {key: answer for key, answer in _stored_answers.items() if _answer_current(key)}
        for key, answer in _new_answers.items():
            answers.pop(key, None)
            answers[key] = answer
        _new_answers.clear()
    kept = dict(list(answers.items())[-_ANSWERS_KEPT:])
    return _answers_place + (kept,)


# --- The interpreter's own questions to programs -----------------------------
#
# The crypto package, imported with the engine, asks for the interpreter's
# architecture, which runs `file -b` on the interpreter, and looks up the
# multiprecision library, which runs `ldconfig -p`. `file` answers from its
# magic database, `ldconfig -p` from the loader's cache.

_MAGIC_FILES = ('/etc/magic', '/etc/magic.mgc', '/usr/share/misc/magic', '/usr/share/misc/magic.mgc',
                '~/.magic', '~/.magic.mgc')


def _magic_files():
    return tuple(path for path in map(os.path.expanduser, _MAGIC_FILES) if os.path.exists(path))


def _answered_file_command(syscmd_file):
    def _syscmd_file(target, default=''):
        try:
            described = os.path.realpath(target)
            key = _answer_key(('file -b', described), 'file', (described,) + _magic_files(), ('MAGIC',))
        except Exception:
            key = None
        answer = _program_answer(key, lambda: syscmd_file(target, None))
        return default if answer is None else answer
    _syscmd_file._reelsift_answered = True
    return _syscmd_file


def _answered_ldconfig(find_soname):
    def _findSoname_ldconfig(name):
        key = _answer_key(('ldconfig -p', name), '/sbin/ldconfig', (_LOADER_CACHE,)) if isinstance(name, str) else None
        return _program_answer(key, lambda: find_soname(name))
    _findSoname_ldconfig._reelsift_answered = True
    return _findSoname_ldconfig


def _answer_interpreter_questions():
    # Where this interpreter has the functions that run those programs.
    import ctypes.util
    import platform
    syscmd_file = getattr(platform, '_syscmd_file', None)
    if callable(syscmd_file) and not getattr(syscmd_file, '_reelsift_answered', False):
        platform._syscmd_file = _answered_file_command(syscmd_file)
    find_soname = getattr(ctypes.util, '_findSoname_ldconfig', None)
    if callable(find_soname) and not getattr(find_soname, '_reelsift_answered', False):
        ctypes.util._findSoname_ldconfig = _answered_ldconfig(find_soname)


_answer_interpreter_questions()
