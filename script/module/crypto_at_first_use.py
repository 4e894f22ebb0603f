# --- The crypto package, imported at its first use ---------------------------
#
# The engine's import imports the crypto package (some 50 ms) only to learn
# which ciphers it has; a job uses one for an encrypted stream or a site's
# sign-in at most. What the engine's module for it held after a real import
# is kept with the program answers, under the package's key (as for the
# packages above). While that key stands, the module is made from the kept
# answer: the same names and version texts, and in place of each of the
# package's modules a stand-in that imports it at the first use of one of its
# attributes (another module it held is imported as it was). So the engine
# decides from the same values, and a cipher it uses is the real one.

_CRYPTO_SHIM = 'ReelsiftDll.dependencies.Cryptodome'
_CRYPTO_PACKAGE = 'Cryptodome'


class _KeptModuleLoader:
    """Finds the engine's crypto module and makes it from a kept answer."""

    def __init__(self, names):
        self._names = names

    def find_spec(self, fullname, path=None, target=None):
        if fullname != _CRYPTO_SHIM or not path:
            return None
        # The module stands for the engine's file in the archive.
        origin = os.path.join(list(path)[0], fullname.rpartition('.')[2] + '.py')
        spec = importlib.machinery.ModuleSpec(fullname, self, origin=origin)
        spec.has_location = True
        return spec

    def create_module(self, spec):
        return None

    def exec_module(self, module):
        for name, (kind, value) in self._names.items():
            if kind == 'module':
                value = _TakenAtFirstUse(value)
            elif kind == 'imported':
                value = importlib.import_module(value)
            setattr(module, name, value)


def _crypto_names(module):
    # What the engine's crypto module holds, as JSON text; None when it holds
    # what a kept answer cannot stand for, or found no package.
    names = {}
    for name, value in vars(module).items():
        if name in _MODULE_OWN_NAMES:
            continue
        if isinstance(value, type(sys)):
            ours = value.__name__.split('.')[0] == _CRYPTO_PACKAGE
            names[name] = ('module' if ours else 'imported', value.__name__)
        elif value is None or type(value) in (str, int, bool):
            names[name] = ('value', value)
        else:
            return None
    if names.get('_yt_dlp__identifier') != ('value', _CRYPTO_PACKAGE):
        return None
    return json.dumps(names, sort_keys=True)


def _kept_crypto_names(key):
    names = _kept_json(key)
    if not isinstance(names, dict) or not all(isinstance(kind_value, list) and len(kind_value) == 2
                                              for kind_value in names.values()):
        return None
    return names


@contextlib.contextmanager
def _crypto_imported_at_first_use():
    # Around the engine's import: its crypto module from the kept answer when
    # there is one, else the real import, whose outcome is kept.
    key = _package_key(_CRYPTO_PACKAGE)
    names = _kept_crypto_names(key) if key else None
    with _found_first(_KeptModuleLoader(names) if names else None):
        yield
    module = sys.modules.get(_CRYPTO_SHIM)
    if key and not names and module is not None:
        _keep_answer(key, _crypto_names(module))
