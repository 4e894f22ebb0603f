# --- Importing the engine once, cheaply --------------------------------------
#
# The standard zip importer of these interpreters builds a module's code
# object to answer get_filename() when the module's spec is made, drops it,
# and builds it again to run the module: every archive module is read,
# inflated and unmarshalled twice. The importer below keeps the first code
# object until the module runs. Other interpreters import the standard way.

def _zip_importer_keeping_code():
    import zipimport
    if sys.version_info[:2] not in ((3, 10), (3, 11), (3, 12)):
        return None
    build = getattr(zipimport, '_get_module_code', None)
    if build is None:
        return None

    class ZipImporterKeepingCode(zipimport.zipimporter):
        def get_filename(self, fullname):
            code, ispackage, modpath = build(self, fullname)
            self.__dict__.setdefault('_kept_code', {})[fullname] = code
            return modpath

        def get_code(self, fullname):
            kept = self.__dict__.get('_kept_code')
            if kept and fullname in kept:
                return kept.pop(fullname)
            return super().get_code(fullname)

    return ZipImporterKeepingCode


def _install_zip_importer():
    import zipimport
    importer = _zip_importer_keeping_code()
    if importer is None:
        return
    sys.path_hooks[:] = [importer if hook is zipimport.zipimporter else hook for hook in sys.path_hooks]
    for path, finder in list(sys.path_importer_cache.items()):
        if type(finder) is zipimport.zipimporter:
            try:
                sys.path_importer_cache[path] = importer(path)
            except (zipimport.ZipImportError, OSError):
                pass


_install_zip_importer()
