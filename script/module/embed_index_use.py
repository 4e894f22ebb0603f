# --- The embed index: stored, read and used ----------------------------------

def _give_embed_patterns(stored):
    # The engine compiles a class's embed patterns with re.compile the first
    # time the class is asked; the regular expression module's own cache,
    # filled here from the stored parts, answers that compile. A pattern is
    # looked up by its own text and flags, so it is the one the compile
    # would have made. Only a part of that cache is filled.
    if not _patterns_supported() or not isinstance(stored, dict):
        return
    cache = getattr(re, '_cache', None)
    room = getattr(re, '_MAXCACHE', 0) // 2
    if not isinstance(cache, dict) or len(cache) >= room:
        return
    for text, parts in stored.items():
        if len(cache) >= room:
            break
        key = (str, text, 0)
        if isinstance(text, str) and key not in cache:
            try:
                cache[key] = _pattern_from_parts(text, parts)
            except Exception:
                pass


def _embed_index_from(payload, classes, module):
    # The lazy classes the stored index names, when it was computed for this
    # engine and these classes; None otherwise.
    if not payload:
        return None
    try:
        index = marshal.loads(payload)
        if not isinstance(index, dict) or index.get('format') != _EMBED_FORMAT \
                or index.get('engine') != _engine_version() or index.get('classes') != len(classes):
            return None
        names = index.get('names')
        if not isinstance(names, list) or not all(isinstance(name, str) for name in names):
            return None
    except Exception:
        return None
    known = set(classes)
    skipped = set()
    for name in names:
        ie = getattr(module, name, None)
        if ie not in known:
            return None
        skipped.add(ie)
    pattern_only = {}
    stored = index.get('pattern-only')
    if not isinstance(stored, dict):
        return None
    for name, texts in stored.items():
        ie = getattr(module, name, None) if isinstance(name, str) else None
        if ie not in known or ie in skipped or not isinstance(texts, list) or not texts \
                or not all(isinstance(text, str) for text in texts):
            return None
        pattern_only[ie] = tuple(texts)
    _give_embed_patterns(index.get('patterns'))
    return frozenset(skipped), pattern_only


def _plugins_in(ydl):
    # Whether plugins were loaded for this engine object; looked at once per
    # object, as the engine loads its plugins before any job runs on it.
    global _embed_verdict
    seen, verdict = _embed_verdict
    if seen is None or seen() is not ydl:
        verdict = _plugins_present()
        try:
            _embed_verdict = (weakref.ref(ydl), verdict)
        except TypeError:
            pass
    return verdict


def _nothing_to_find(cls, ydl, webpage):
    # Whether the lazy class cls answers the generic extractor with nothing:
    # it is in the index, or its whole search is for its embed patterns, its
    # real class is not loaded yet, and none of the patterns matches.
    if cls in _embed_skipped:
        return not _plugins_in(ydl)
    texts = _embed_pattern_only.get(cls)
    if texts is None or not isinstance(webpage, str) or '_real_class' in cls.__dict__ or _plugins_in(ydl):
        return False
    patterns = _embed_compiled.get(cls)
    if patterns is None:
        patterns = _embed_compiled[cls] = tuple(re.compile(text) for text in texts)
    return not any(pattern.search(webpage) for pattern in patterns)


def _install_embed_hook(module, skipped, pattern_only):
    global _embed_skipped, _embed_pattern_only
    _embed_compiled.clear()
    _embed_pattern_only = pattern_only
    _embed_skipped = skipped
    base = module.LazyLoadExtractor
    if getattr(base.__dict__.get('extract_from_webpage'), '_reelsift_embed_index', False):
        return

    def extract_from_webpage(cls, ydl, url, webpage):
        _narrow_embed_search(ydl)
        if _nothing_to_find(cls, ydl, webpage):
            return iter(())
        return cls.real_class.extract_from_webpage(ydl, url, webpage)

    hook = classmethod(extract_from_webpage)
    hook._reelsift_embed_index = True
    base.extract_from_webpage = hook


def _prepare_embed_index():
    # Once per process: the index from the cache file, and the hook when it
    # matches this engine.
    global _embed_prepared, _embed_index_wanted
    if _embed_prepared:
        return
    _embed_prepared = True
    lazy = _lazy_extractors()
    archive = _archive_digest()
    path = _cache_file()
    if lazy is None or not archive or not path or _plugins_present():
        return
    module, classes = lazy
    index = _embed_index_from(_read_caches(path, archive).get(_EMBED_SECTION), classes, module)
    if index is None:
        _embed_index_wanted = True
        return
    _install_embed_hook(module, *index)


def _build_embed_index():
    # Computes the index for the engine of this process, keeps it in the cache
    # file and turns the hook on. Loads every real extractor class.
    global _embed_index_wanted, _embed_prepared
    lazy = _lazy_extractors()
    if lazy is None:
        return 'the engine has no lazy extractors'
    if _plugins_present():
        return 'plugins may have changed the extractors'
    module, classes = lazy
    names = _embed_index_names(classes)
    archive = _archive_digest()
    path = _cache_file()
    if not archive or not path:
        return 'no cache file for this archive'
    sections = _read_cache(path, archive)
    sections[_EMBED_SECTION] = _embed_payload(classes, names)
    if not _write_cache(path, archive, sections):
        return 'cannot write %s' % path
    _embed_index_wanted = False
    _embed_prepared = True
    index = _embed_index_from(sections[_EMBED_SECTION], classes, module)
    if index is None:
        return 'the index just computed does not hold'
    _install_embed_hook(module, *index)
    return 'true'


def _build_embed_index_reported():
    """Computes the embed index of the engine this process imported and keeps
    it in the cache file: "true", or why not. For a host that has just put a
    new engine in place, in a process that imports that engine."""
    try:
        with _collections_paused():
            return _build_embed_index()
    except BaseException:
        return traceback.format_exc()
