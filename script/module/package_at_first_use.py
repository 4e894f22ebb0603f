# --- Packages imported at their first use ------------------------------------
#
# Some packages that the engine's import pulls in are only held, or read for
# a version text, until a rare job uses them: requests imports its character
# detector (some 12 ms and 1.5 MB of language tables) for a guess that the
# engine never asks for, the engine takes the tag editor's file classes (some
# 12 ms) for embedding a thumbnail into a file, and the database module
# (1 MB with its library) for reading a browser's cookies. After a real import,
# what the engine's import read of such a package is kept with the program
# answers: the package's text attributes and the names of the classes and
# functions that engine modules took from its modules. It is kept under the
# identities of the package the import path leads to and of its folders;
# while those are as they were, the engine's import finds stand-ins in its
# place. A stand-in module holds the texts and imports the real module at the
# first read of anything else; a stand-in class or function imports its
# module at its first call or read.

_PACKAGES_AT_FIRST_USE = ('chardet', 'mutagen', 'sqlite3')
_MODULE_OWN_NAMES = frozenset(('__name__', '__doc__', '__package__', '__loader__', '__spec__', '__file__',
                               '__cached__', '__builtins__', '__path__'))
_ENGINE_PACKAGE = 'ReelsiftDll'


def _package_key(package):
    # The key of an answer about the package `package` that an import would
    # find, or None.
    try:
        spec = importlib.machinery.PathFinder.find_spec(package)
        if spec is None or not spec.origin or not spec.submodule_search_locations:
            return None
        folder = os.path.dirname(spec.origin)
        with os.scandir(folder) as entries:
            folders = sorted(entry.path for entry in entries if entry.is_dir() and entry.name != '__pycache__')
    except (ImportError, OSError, ValueError):
        return None
    return _files_key(('import', package), [spec.origin, folder] + folders)


def _real_module(name):
    # The module `name` imported for real, once no stand-in of its package
    # is left in the way.
    package = name.partition('.')[0]
    if _PackageAtFirstUse in (type(sys.modules.get(name)), type(sys.modules.get(package))):
        for held in list(sys.modules):
            ours = held == package or held.startswith(package + '.')
            if ours and type(sys.modules.get(held)) is _PackageAtFirstUse:
                sys.modules.pop(held, None)
    return importlib.import_module(name)


@contextlib.contextmanager
def _found_first(finder):
    # `finder` (when there is one) ahead of the import path's finders.
    if finder:
        sys.meta_path.insert(0, finder)
    try:
        yield
    finally:
        if finder:
            sys.meta_path.remove(finder)


class _PackageAtFirstUse(type(sys)):
    """A module's kept texts and names; reading anything else imports it,
    once the import system has made the stand-in."""

    def __getattr__(self, attribute):
        spec = self.__dict__.get('__spec__')
        if spec is None or not spec.loader_state['made'] or attribute == '__path__':
            raise AttributeError(attribute)     # a stand-in of a package holds its folders
        return getattr(_real_module(self.__name__), attribute)


class _TakenAtFirstUse:
    """Stands for a module, or a class or function of it, that is imported
    when it is first called or read."""
    __slots__ = ('_module', '_name')

    def __init__(self, module, name=None):
        self._module = module
        self._name = name

    def _real(self):
        module = _real_module(self._module)
        return module if self._name is None else getattr(module, self._name)

    def __call__(self, *args, **kwargs):
        return self._real()(*args, **kwargs)

    def __getattr__(self, attribute):
        return getattr(self._real(), attribute)

    def __instancecheck__(self, instance):
        return isinstance(instance, self._real())

    def __subclasscheck__(self, subclass):
        return issubclass(subclass, self._real())

    def __mro_entries__(self, bases):
        return (self._real(),)

    def __repr__(self):
        return f'<{self._module if self._name is None else self._module + "." + self._name}, imported at first use>'


class _KeptPackageLoader:
    """Makes each module that has a kept answer from it, once. A stand-in
    package has the package's folders, so that a submodule imports from
    them."""

    def __init__(self, kept):
        self._kept = kept           # {module: (file, folders or None, {name: text}, [name taken])}

    def find_spec(self, fullname, path=None, target=None):
        file, folders, texts, taken = self._kept.pop(fullname, (None, None, None, None))
        if texts is None:
            return None
        spec = importlib.machinery.ModuleSpec(fullname, self, origin=file, is_package=folders is not None)
        spec.has_location = file is not None
        if folders is not None:
            spec.submodule_search_locations = list(folders)
        spec.loader_state = {'texts': texts, 'taken': taken, 'made': False}
        return spec

    def create_module(self, spec):
        return _PackageAtFirstUse(spec.name)

    def exec_module(self, module):
        state = module.__spec__.loader_state
        for name, text in state['texts'].items():
            setattr(module, name, text)
        for name in state['taken']:
            setattr(module, name, _TakenAtFirstUse(module.__name__, name))
        state['made'] = True


def _taken_from(packages):
    # {package: {module of it: [name]}}: the classes and functions of the
    # packages' modules that the engine's modules hold, in one walk.
    taken = {package: {} for package in packages}
    for held, module in list(sys.modules.items()):
        if held != _ENGINE_PACKAGE and not held.startswith(_ENGINE_PACKAGE + '.'):
            continue
        for value in list(vars(module).values()):
            owner = getattr(value, '__module__', None) if callable(value) else None
            if not isinstance(owner, str) or owner.partition('.')[0] not in taken:
                continue
            name = getattr(value, '__name__', None)
            if isinstance(name, str) and getattr(sys.modules.get(owner), name, None) is value:
                taken[owner.partition('.')[0]].setdefault(owner, set()).add(name)
    return {package: {owner: sorted(names) for owner, names in owners.items()} for package, owners in taken.items()}


def _package_answer(module, taken):
    # The package's texts, what the engine took from its modules (`taken`),
    # and the file and folders of each of those modules, as JSON text.
    texts = {name: value for name, value in vars(module).items()
             if type(value) is str and name not in _MODULE_OWN_NAMES}
    places = {}
    for name in [module.__name__] + list(taken):
        held = sys.modules[name]
        file, folders = getattr(held, '__file__', None), getattr(held, '__path__', None)
        places[name] = [file if isinstance(file, str) else None, list(folders) if folders is not None else None]
    return json.dumps({'texts': texts, 'taken': taken, 'places': places}, sort_keys=True)


def _kept_json(key):
    # The JSON answer kept under `key`, or None.
    try:
        return json.loads(_kept_answer(key) or 'null')
    except ValueError:
        return None


def _kept_modules(package, key):
    # {module: (file, folders or None, {name: text}, [name taken])} from the
    # answer kept under `key`, or None.
    answer = _kept_json(key)
    try:
        texts, taken, places = answer['texts'], answer['taken'], answer['places']
        if not all(type(text) is str for text in texts.values()):
            return None
        kept = {package: tuple(places[package]) + (texts, [])}
        for owner, names in taken.items():
            if owner.partition('.')[0] != package or not all(type(name) is str for name in names):
                return None
            kept.setdefault(owner, tuple(places[owner]) + ({}, []))[3].extend(names)
        return kept
    except (TypeError, KeyError, AttributeError):
        return None


@contextlib.contextmanager
def _packages_imported_at_first_use():
    # Around the engine's import: each package of _PACKAGES_AT_FIRST_USE
    # from its kept answer when there is one, else imported for real, and
    # the answer kept when the engine's import imported it.
    keys = {package: _package_key(package) for package in _PACKAGES_AT_FIRST_USE}
    kept = {}                       # also names each package made from its answer
    for package, key in keys.items():
        kept.update((_kept_modules(package, key) if key else None) or {})
    # The loader takes each module off its own copy as it makes it.
    with _found_first(_KeptPackageLoader(dict(kept)) if kept else None):
        yield
    learnt = [package for package, key in keys.items() if key and package not in kept and package in sys.modules]
    taken = _taken_from(learnt) if learnt else {}
    for package in learnt:
        _keep_answer(keys[package], _package_answer(sys.modules[package], taken[package]))
