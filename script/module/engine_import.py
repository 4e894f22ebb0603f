# --- The engine --------------------------------------------------------------
#
# The engine's modules live as long as the interpreter: walking them over and
# over while they load would cost a good part of the import.
with _collections_paused(), _packages_imported_at_first_use(), _crypto_imported_at_first_use():
    import ReelsiftDll
    from ReelsiftDll.downloader import get_suitable_downloader
    from ReelsiftDll.downloader.external import ExternalFD
    try:
        from ReelsiftDll.extractor import gen_extractor_classes as _gen_extractor_classes
        from ReelsiftDll.extractor.common import UnsupportedURLIE as _UnsupportedURLIE
    except ImportError:
        _gen_extractor_classes = None
_note_regex_keys_of_the_import()
