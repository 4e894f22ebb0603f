# --- The engine without plugins ----------------------------------------------

import importlib.abc
import importlib.machinery


class _PluginsOffLoader(importlib.abc.Loader):
    # Loads the engine's plugin module as usual, then makes it find nothing.
    def __init__(self, loader):
        self._loader = loader

    def create_module(self, spec):
        return self._loader.create_module(spec)

    def exec_module(self, module):
        self._loader.exec_module(module)
        _turn_off_plugins(module)


class _EngineWithoutPlugins(importlib.abc.MetaPathFinder):
    # The engine imports extractor and post-processor plugins from the user's
    # configuration folders, from beside itself and from yt_dlp_plugins
    # packages on the module path; an engine embedded in someone else's
    # program must not run such code. The 2023 engine loads them while its
    # package imports, the 2025 engine when an engine object is made; both
    # through their plugins module, whose finders are switched off as it loads.
    def find_spec(self, fullname, path=None, target=None):
        if fullname != 'ReelsiftDll.plugins':
            return None
        spec = importlib.machinery.PathFinder.find_spec(fullname, path)
        if spec is not None and spec.loader is not None:
            spec.loader = _PluginsOffLoader(spec.loader)
        return spec


def _turn_off_plugins(plugins):
    plugins.load_plugins = lambda *args, **kwargs: {}
    plugins.iter_modules = lambda *args, **kwargs: iter(())
    plugins.directories = lambda: []
    # The 2025 engine also keeps the plugin folders to search in a global.
    folders = getattr(plugins, 'plugin_dirs', None)
    if folders is not None:
        folders.value = []


# By name: a module imported anew brings a class of the same name.
if not any(type(finder).__name__ == '_EngineWithoutPlugins' for finder in sys.meta_path):
    sys.meta_path.insert(0, _EngineWithoutPlugins())
