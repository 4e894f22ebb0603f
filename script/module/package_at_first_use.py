# --- Packages imported at their first use ------------------------------------
#
# Some packages that the engine's import pulls in are read at import for a
# version text and then only held: requests imports its character detector
# (some 12 ms and 1.5 MB of language tables) for a guess it makes only when a
# response names no charset, which the engine never asks for. After a real
# import, the package's text attributes are kept with the program answers,
# under the identities of the package the import path leads to and of its
# folders. While those are as they were, the engine's import finds in its
# place a module that holds those texts and imports the real package at the
# first read of anything else.

_PACKAGES_AT_FIRST_USE = ('chardet',)
_MODULE_OWN_NAMES = frozenset(('__name__', '__doc__', '__package__', '__loader__', '__spec__', '__file__',
                               '__cached__', '__builtins__', '__path__'))


def _package_found(package):
    # (key of an answer about it, folders it imports from) of the package
    # `package` that an import would find, or None.
    try:
        spec = importlib.machinery.PathFinder.find_spec(package)
        if spec is None or not spec.origin or not spec.submodule_search_locations:
            return None
        folder = os.path.dirname(spec.origin)
        with os.scandir(folder) as entries:
            folders = sorted(entry.path for entry in entries if entry.is_dir() and entry.name != '__pycache__')
    except (ImportError, OSError, ValueError):
        return None
    key = _files_key(('import', package), [spec.origin, folder] + folders)
    return (key, list(spec.submodule_search_locations)) if key else None


def _real_package(package):
    # The package imported for real, in place of its stand-in.
    if type(sys.modules.get(package)) is _PackageAtFirstUse:
        sys.modules.pop(package, None)
    return importlib.import_module(package)


class _PackageAtFirstUse(type(sys)):
    """A package's texts; reading anything else imports the package, once
    the import system has made the stand-in."""

    def __getattr__(self, attribute):
        spec = self.__dict__.get('__spec__')
        if spec is None or not spec.loader_state['made']:
            raise AttributeError(attribute)
        return getattr(_real_package(self.__name__), attribute)


class _KeptPackageLoader:
    """Makes each package that has kept texts from those, once. The stand-in
    has the package's folders, so that a submodule imports from them."""

    def __init__(self, kept):
        self._kept = kept           # {package: (folders, {name: text})}

    def find_spec(self, fullname, path=None, target=None):
        folders, texts = self._kept.pop(fullname, (None, None))
        if texts is None:
            return None
        spec = importlib.machinery.ModuleSpec(fullname, self, is_package=True)
        spec.submodule_search_locations = list(folders)
        spec.loader_state = {'texts': texts, 'made': False}
        return spec

    def create_module(self, spec):
        return _PackageAtFirstUse(spec.name)

    def exec_module(self, module):
        for name, text in module.__spec__.loader_state['texts'].items():
            setattr(module, name, text)
        module.__spec__.loader_state['made'] = True


def _package_texts(module):
    texts = {name: value for name, value in vars(module).items()
             if type(value) is str and name not in _MODULE_OWN_NAMES}
    return json.dumps(texts, sort_keys=True)


def _kept_package_texts(key):
    try:
        texts = json.loads(_kept_answer(key) or 'null')
    except ValueError:
        return None
    if not isinstance(texts, dict) or not all(type(text) is str for text in texts.values()):
        return None
    return texts


@contextlib.contextmanager
def _packages_imported_at_first_use():
    # Around the engine's import: each package of _PACKAGES_AT_FIRST_USE
    # from its kept texts when there are some, else imported for real, and
    # its texts kept when the engine's import imported it.
    found = {package: _package_found(package) for package in _PACKAGES_AT_FIRST_USE}
    kept = {package: (where[1], _kept_package_texts(where[0])) for package, where in found.items() if where}
    kept = {package: folders_texts for package, folders_texts in kept.items() if folders_texts[1] is not None}
    loader = _KeptPackageLoader(kept) if kept else None
    if loader:
        sys.meta_path.insert(0, loader)
    try:
        yield
    finally:
        if loader:
            sys.meta_path.remove(loader)
    for package, where in found.items():
        module = sys.modules.get(package)
        if where and package not in kept and module is not None:
            _keep_answer(where[0], _package_texts(module))
