# --- The compiled URL patterns, kept between processes -----------------------
#
# The first parser job of a process matches the address against the URL
# pattern of every extractor, which compiles ~1800 regular expressions. Their
# compiled form is kept in a cache file, keyed by the interpreter's exact
# version and the archive's digest and authenticated with the user's key; a
# pattern is looked up by its own text, so the cache can only give the
# pattern the engine would have compiled. Any mismatch, damage or unknown interpreter
# means compiling normally; a folder that cannot be written only costs the
# speed-up. The compiled patterns are process-wide like the classes that
# hold them, and carry nothing of a job.

_PATTERN_SECTION = 'url-patterns'
_url_patterns_ready = False


def _url_pattern_texts(classes):
    texts = set()
    for ie in classes:
        value = getattr(ie, '_VALID_URL', None)
        for text in (value,) if isinstance(value, str) else (value if isinstance(value, (tuple, list)) else ()):
            if isinstance(text, str):
                texts.add(text)
    return texts


def _compiled_url_patterns(texts, payload):
    # {pattern text: compiled pattern} from the cache payload, compiling what
    # it lacks; the second value tells whether the cache lacked anything.
    compiled = {}
    if payload:
        try:
            stored = marshal.loads(payload)
            for text in texts:
                parts = stored.get(text)
                if parts is not None:
                    compiled[text] = _pattern_from_parts(text, parts)
        except Exception:
            compiled = {}
    missing = texts.difference(compiled)
    new_parts = {}
    for text in missing:
        try:
            new_parts[text] = _pattern_parts(text)
            compiled[text] = _pattern_from_parts(text, new_parts[text])
        except Exception:
            compiled.pop(text, None)
    return compiled, bool(missing), new_parts


def _give_url_patterns(classes, compiled):
    # Sets each extractor's compiled URL pattern where the engine keeps it,
    # in the form the engine's own matching code leaves there: learnt from
    # one extractor that the engine compiled itself, for every extractor that
    # shares that matching code.
    shapes = {}
    for ie in classes:
        match = getattr(getattr(ie, '_match_valid_url', None), '__func__', None)
        if match is None or '_VALID_URL_RE' in ie.__dict__:
            continue
        value = getattr(ie, '_VALID_URL', None)
        if match not in shapes:
            if not isinstance(value, str):
                continue
            try:
                ie._match_valid_url('')
            except Exception:
                shapes[match] = None
                continue
            kept = ie.__dict__.get('_VALID_URL_RE')
            shapes[match] = tuple if isinstance(kept, tuple) else (re.Pattern if isinstance(kept, re.Pattern) else None)
            continue
        shape = shapes[match]
        if shape is tuple:
            texts = (value,) if isinstance(value, str) else value
            if isinstance(texts, (tuple, list)) and texts and all(text in compiled for text in texts):
                ie._VALID_URL_RE = tuple(compiled[text] for text in texts)
        elif shape is re.Pattern and isinstance(value, str) and value in compiled:
            ie._VALID_URL_RE = compiled[value]


_installed_sections_copied = None   # (archive, path, {section: payload}) for the user's file


def _installed_sections_to_copy():
    # Called once, at shutdown.
    global _installed_sections_copied
    copied, _installed_sections_copied = _installed_sections_copied, None
    return copied


def _prepare_url_patterns():
    global _url_patterns_ready, _installed_sections_copied
    if _url_patterns_ready or _gen_extractor_classes is None:
        return
    _url_patterns_ready = True
    if not _patterns_supported():
        return
    archive = _archive_digest()
    path = _cache_file()
    own = _read_cache(path, archive) if archive and path else {}
    sections = _read_installed_cache(archive)
    sections.update(own)
    classes = list(_gen_extractor_classes())
    texts = _url_pattern_texts(classes)
    compiled, lacked, new_parts = _compiled_url_patterns(texts, sections.get(_PATTERN_SECTION))
    _give_url_patterns(classes, compiled)
    _prime_regex_cache(sections.get(_REGEX_SECTION), archive, path)
    # The user's file gets the patterns too when it lacks them (none yet, or
    # one that failed its check): the installed file may be gone next time.
    # When all came from the installed file, its sections are copied at
    # shutdown, off the first job's way.
    if not lacked and _PATTERN_SECTION not in own and archive and path:
        copied = {name: payload for name, payload in sections.items() if name not in own}
        _installed_sections_copied = (archive, path, copied)
    elif (lacked or _PATTERN_SECTION not in own) and archive and path:
        stored = {}
        if sections.get(_PATTERN_SECTION):
            try:
                stored = marshal.loads(sections[_PATTERN_SECTION])
            except Exception:
                stored = {}
        if not isinstance(stored, dict):
            stored = {}
        stored = {text: parts for text, parts in stored.items() if text in texts}
        stored.update(new_parts)
        sections[_PATTERN_SECTION] = marshal.dumps(stored)
        _write_cache(path, archive, sections)
