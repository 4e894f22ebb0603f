# --- Embedded players: the extractors that can find none ---------------------
#
# On a page that no specific extractor claims, the generic extractor asks
# every extractor, in the engine's order, for players embedded in the page.
# Asking a lazy extractor class loads its real module, so that first job
# would import about a thousand modules, although only the real classes that
# bring an embed search of their own can ever answer with something: those
# with embed patterns, or defining one of the embed methods below the
# engine's base extractor anywhere in their method resolution order. The
# others answer with nothing.
#
# The index names those others. It is computed once per archive by loading
# every real class, and kept in the cache file with the engine's version and
# class count. A lazy class whose exact name the index holds answers the
# generic extractor with nothing and stays unloaded; every other class,
# including a lazy subclass of one in the index, is asked as before. The index
# is not used when it was computed for another engine, when the engine has no
# lazy extractors, or when plugins could have added or replaced extractors.
#
# Most of the classes that can find embeds search only for their embed
# patterns, with the base extractor's code. The index names those too, with
# their patterns: while such a class is not loaded, a page on which none of
# its patterns matches gets the same nothing without loading it. The compiled
# embed patterns are kept with the index as well.

_EMBED_SECTION = 'embed-index'
_EMBED_FORMAT = 1
_EMBED_MEMBERS = ('_extract_embed_urls', '_extract_from_webpage', 'extract_from_webpage', '_EMBED_URL_RE')
_LAZY_MODULE = 'ReelsiftDll.extractor.lazy_extractors'
_embed_skipped = frozenset()        # lazy classes answering with nothing
_embed_pattern_only = {}            # lazy class: its embed patterns' texts
_embed_compiled = {}                # lazy class: its compiled embed patterns
_embed_prepared = False
_embed_index_wanted = False         # no matching index was found
_embed_verdict = (None, False)      # (weak reference to an engine object, plugins seen)


def _lazy_extractors():
    # (lazy extractor module, the engine's extractor classes) when those
    # classes are the module's lazy ones; None otherwise.
    if _gen_extractor_classes is None:
        return None
    classes = list(_gen_extractor_classes())
    module = sys.modules.get(_LAZY_MODULE)
    if module is None:
        return None
    meta = getattr(module, 'LazyLoadMetaClass', None)
    base = getattr(module, 'LazyLoadExtractor', None)
    if not isinstance(meta, type) or not isinstance(base, type):
        return None
    if not classes or not all(type(ie) is meta for ie in classes):
        return None
    return module, classes


def _engine_version():
    version = sys.modules.get('ReelsiftDll.version')
    return str(getattr(version, '__version__', '')) or None


def _plugins_present():
    # Whether the engine holds extractors from plugins, or plugin classes
    # that replace a real class. An engine whose plugin records are not
    # where these engines keep them counts as having plugins.
    globals_module = sys.modules.get('ReelsiftDll.globals')
    if globals_module is not None:
        try:
            return bool(globals_module.plugin_ies.value) \
                or any(globals_module.plugin_ies_overrides.value.values())
        except AttributeError:
            return True
    extractors = sys.modules.get('ReelsiftDll.extractor.extractors')
    common = sys.modules.get('ReelsiftDll.extractor.common')
    try:
        return bool(extractors._PLUGIN_CLASSES) or any(common._PLUGIN_OVERRIDES.values())
    except AttributeError:
        return True
