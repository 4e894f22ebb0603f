# --- The other patterns of a first parser job --------------------------------
#
# Beside the URL patterns, the first parser job compiles a few hundred more
# (the extractors' embed patterns, module-level ones) through the regular
# expression module, which keeps them in its own bounded cache. Those that
# the module's cache holds when the interpreter shuts down are kept in a
# section of the cache file, and put back into the module's cache before the
# next process's first job: each under the same pattern text and flags it
# would have been compiled for.

_REGEX_SECTION = 'regex-module'
_regex_section_state = None


def _regex_cache_supported():
    return (_patterns_supported() and isinstance(getattr(re, '_cache', None), dict)
            and isinstance(getattr(re, '_MAXCACHE', None), int))


def _prime_regex_cache(payload, archive, path):
    global _regex_section_state
    if not _regex_cache_supported():
        return
    if not payload:
        # Written at shutdown, when the module's cache holds what this
        # process needed.
        _regex_section_state = (archive, path) if archive and path else None
        return
    try:
        stored = marshal.loads(payload)
        for (text, flags), parts in stored.items():
            if len(re._cache) >= re._MAXCACHE:
                break
            key = (str, text, flags)
            if key not in re._cache:
                re._cache[key] = _pattern_from_parts(text, parts)
    except Exception:
        _regex_section_state = (archive, path) if archive and path else None


def _cacheable_regex_keys():
    # Pattern texts and flags the regular expression module's cache holds;
    # debug and template flags (which print or warn) are left out.
    keys = []
    for key in list(re._cache):
        if len(key) == 3 and key[0] is str and isinstance(key[1], str) and type(key[2]) is int \
                and not key[2] & (re.DEBUG | 1):
            keys.append((key[1], key[2]))
    return keys


def _regex_section_to_save():
    # (archive, path, payload) of the patterns the module's cache holds now,
    # when the cache file lacked them; None otherwise. Called once, at
    # shutdown.
    global _regex_section_state
    state, _regex_section_state = _regex_section_state, None
    if state is None or not _regex_cache_supported():
        return None
    stored = {}
    for text, flags in _cacheable_regex_keys():
        try:
            stored[(text, flags)] = _pattern_parts(text, flags)
        except Exception:
            pass
    return state + (marshal.dumps(stored),) if stored else None
