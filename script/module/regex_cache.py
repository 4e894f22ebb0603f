# --- The other patterns of a first parser job --------------------------------
#
# Beside the URL patterns, a first parser job compiles a few hundred more
# through the regular expression module, which keeps them in its own bounded
# cache: some 130 while the engine's modules import, the rest (the
# extractors' embed patterns, the date formats, the format selector's) while
# the job runs. The cache file keeps each set in a section of its own, made
# by the first process that lacked it: the import's set, noted right after
# the import and put into the module's cache just before it, and the set the
# module's cache holds when the interpreter shuts down, put back before the
# first job. Each pattern is stored under the pattern text and flags it
# would have been compiled for.

_REGEX_SECTION = 'regex-module'
_IMPORT_REGEX_SECTION = 'regex-engine-import'
_regex_section_state = None         # (archive, path) when the file lacked the job's set
_import_regex_state = None          # (archive, path) when the file lacked the import's set
_import_regex_keys = ()             # the import's set, noted after it


def _regex_cache_supported():
    return (_patterns_supported() and isinstance(getattr(re, '_cache', None), dict)
            and isinstance(getattr(re, '_MAXCACHE', None), int))


def _fill_regex_cache(payload):
    # Puts the stored patterns into the module's cache while it has room;
    # false when there were none to put or they could not be read.
    if not payload:
        return False
    try:
        stored = marshal.loads(payload)
        for (text, flags), parts in stored.items():
            if len(re._cache) >= re._MAXCACHE:
                break
            key = (str, text, flags)
            if key not in re._cache:
                re._cache[key] = _pattern_from_parts(text, parts)
        return True
    except Exception:
        return False


def _prime_regex_cache(payload, archive, path):
    global _regex_section_state
    if _regex_cache_supported() and not _fill_regex_cache(payload):
        # Written at shutdown, when the module's cache holds what this
        # process needed.
        _regex_section_state = (archive, path) if archive and path else None


def _prime_regex_cache_for_the_import():
    global _import_regex_state
    if not _regex_cache_supported():
        return
    archive, path = _archive_digest(), _cache_file()
    sections = _read_caches(path, archive) if archive else {}
    if not _fill_regex_cache(sections.get(_IMPORT_REGEX_SECTION)):
        _import_regex_state = (archive, path) if archive and path else None


def _note_regex_keys_of_the_import():
    global _import_regex_keys
    if _import_regex_state is not None:
        _import_regex_keys = tuple(_cacheable_regex_keys())


def _cacheable_regex_keys():
    # Pattern texts and flags the regular expression module's cache holds;
    # debug and template flags (which print or warn) are left out.
    keys = []
    for key in list(re._cache):
        if len(key) == 3 and key[0] is str and isinstance(key[1], str) and type(key[2]) is int \
                and not key[2] & (re.DEBUG | 1):
            keys.append((key[1], key[2]))
    return keys


def _regex_payload(keys):
    stored = {}
    for text, flags in keys:
        try:
            stored[(text, flags)] = _pattern_parts(text, flags)
        except Exception:
            pass
    return marshal.dumps(stored) if stored else None


def _regex_sections_to_save():
    # [(archive, path, section, payload)] of the sets the cache file lacked.
    # Called once, at shutdown.
    global _regex_section_state, _import_regex_state
    states = [(_import_regex_state, _IMPORT_REGEX_SECTION, _import_regex_keys),
              (_regex_section_state, _REGEX_SECTION, None)]
    _regex_section_state = _import_regex_state = None
    saved = []
    for state, section, keys in states:
        if state is None or not _regex_cache_supported():
            continue
        payload = _regex_payload(_cacheable_regex_keys() if keys is None else keys)
        if payload:
            saved.append(state + (section, payload))
    return saved


_prime_regex_cache_for_the_import()
