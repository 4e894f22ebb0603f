# --- Finding the extractor for an address without asking them all -----------
#
# The engine finds a page's extractor by matching the address against the URL
# patterns of every extractor in turn, some 1800 matches (3 ms) for a page
# that only the generic extractor takes. Most patterns can only match an
# address that holds some text of theirs, such as the site's domain. That
# text is worked out from each pattern's parse (which characters every match
# must contain, in a row) and kept in a section of the cache file by pattern
# text; a process that lacks them works them out at shutdown. A job then asks,
# in the engine's order, only the extractors one of whose patterns has all its
# texts in the address, and
# names the first that takes it to the engine, which asks it again and goes on
# as it would have. Letters are compared in lower case, which can only let
# more extractors through, and an address with other than ASCII characters
# (which a pattern ignoring case may match to ASCII letters) is left to the
# engine's own walk.

_NEEDED_SECTION = 'url-needed-texts'
_NEEDED_SHORTEST = 2                # a single character sorts out too little to be worth a look
_ALTERNATIVES_KEPT = 32
_needed_lock = threading.Lock()
_needed_tables = {}                 # {extractor keys: (rows, rows always asked, [(text, rows)]) or None}


def _needed_alternatives(items):
    # [[text, ...], ...]: every match of the parsed sequence `items` holds all
    # the texts of one of the lists. Past _ALTERNATIVES_KEPT lists a part
    # adds nothing, which only lets more addresses through.
    parser = _sre_parser
    alternatives, run = [[]], []

    def holding(more):
        nonlocal alternatives
        combined = [held + extra for held in alternatives for extra in more]
        if len(combined) <= _ALTERNATIVES_KEPT:
            alternatives = combined

    for op, value in items:
        if op is parser.LITERAL and chr(value).isascii():
            run.append(chr(value).lower())
            continue
        if run:
            holding([[''.join(run)]])
            run = []
        if op is parser.SUBPATTERN:
            holding(_needed_alternatives(value[3]))
        elif op is parser.ATOMIC_GROUP:
            holding(_needed_alternatives(value))
        elif op in (parser.MAX_REPEAT, parser.MIN_REPEAT, parser.POSSESSIVE_REPEAT) and value[0] >= 1:
            holding(_needed_alternatives(value[2]))
        elif op is parser.BRANCH:
            holding([held for branch in value[1] for held in _needed_alternatives(branch)])
    if run:
        holding([[''.join(run)]])
    return alternatives


def _needed_texts_of(pattern):
    # ((text, ...), ...): every address the pattern matches holds, in lower
    # case, all the texts of one of the tuples, each longest first; ((),)
    # when the pattern does not parse.
    try:
        alternatives = _needed_alternatives(_sre_parser.parse(pattern, 0))
    except Exception:
        return ((),)
    # Interned, the texts that many patterns share are stored and read once.
    return tuple(tuple(sorted({sys.intern(text) for text in held if len(text) >= _NEEDED_SHORTEST},
                              key=lambda text: (-len(text), text)))
                 for held in alternatives)


def _kept_needed_texts():
    # {pattern text: ((needed text, ...), ...)} from the cache file. Read only
    # to make a table, which holds what a job needs of it.
    archive, path = _archive_digest(), _cache_file()
    sections = _read_caches(path, archive) if archive and path else {}
    try:
        stored = marshal.loads(sections.get(_NEEDED_SECTION) or marshal.dumps({}))
    except Exception:
        return {}
    return stored if isinstance(stored, dict) else {}


def _asks_by_pattern(ie):
    # Whether the extractor decides by its URL patterns alone, with the
    # engine's own code.
    import ReelsiftDll.extractor.common as common
    own = [common.InfoExtractor]
    lazy = sys.modules.get('ReelsiftDll.extractor.lazy_extractors')
    if lazy is not None and hasattr(lazy, 'LazyLoadExtractor'):
        own.append(lazy.LazyLoadExtractor)
    functions = lambda name: {getattr(base.__dict__.get(name), '__func__', None) for base in own}
    return (getattr(ie.suitable, '__func__', None) in functions('suitable')
            and getattr(ie._match_valid_url, '__func__', None) in functions('_match_valid_url'))


def _needed_table(ies, texts):
    # (rows, the rows always asked, {text: rows}): a row (key, extractor,
    # the alternatives of all its patterns, or None to always ask) for each
    # extractor in the engine's order, but those that never take an address,
    # and the rows found under the longest text of each alternative.
    rows, always, by_text = [], [], {}
    for key, ie in ies.items():
        value = getattr(ie, '_VALID_URL', None)
        by_pattern = _asks_by_pattern(ie)
        if value is False and by_pattern:
            continue
        patterns = (value,) if isinstance(value, str) else value
        alternatives = None
        if by_pattern and isinstance(patterns, (tuple, list)) and patterns:
            found = [texts.get(pattern) if isinstance(pattern, str) else None for pattern in patterns]
            if all(isinstance(held, tuple) for held in found):
                alternatives = tuple(alternative for held in found for alternative in held)
        row = len(rows)
        rows.append((key, ie, alternatives))
        if alternatives is None or not all(alternatives):
            always.append(row)
            continue
        for alternative in alternatives:
            by_text.setdefault(alternative[0], []).append(row)
    return rows, always, list(by_text.items())


def _suitable_key(ydl, url):
    # The key of the first extractor of `ydl` that takes `url`, found by
    # asking only those that may; None to leave the walk to the engine.
    ies = getattr(ydl, '_ies', None)
    if not isinstance(url, str) or not url.isascii() or not isinstance(ies, dict):
        return None
    keys = tuple(ies)
    with _needed_lock:
        known = keys in _needed_tables
        table = _needed_tables.get(keys)
    if not known or (table and any(ies.get(key) is not ie for key, ie, _ in table[0])):
        texts = _kept_needed_texts()
        table = _needed_table(ies, texts) if texts else None
        with _needed_lock:
            _needed_tables.clear()
            _needed_tables[keys] = table
    if table is None:
        return None
    rows, always, by_text = table
    lowered = url.lower()
    asked = set(always)
    for found in [found for text, found in by_text if text in lowered]:
        asked.update(found)
    for row in sorted(asked):
        key, ie, alternatives = rows[row]
        if alternatives is not None and not any(all(text in lowered for text in held) for held in alternatives):
            continue
        if ie.suitable(url):
            return key
    return None


def _needed_texts_to_save():
    # (archive, path, payload) when the cache file lacks the needed texts of
    # some of the engine's patterns; None otherwise. Called once, at shutdown.
    if _gen_extractor_classes is None or _sre_parser is None or not _patterns_supported():
        return None
    archive, path = _archive_digest(), _cache_file()
    if not archive or not path:
        return None
    kept = _kept_needed_texts()
    patterns = _url_pattern_texts(_gen_extractor_classes())
    if patterns.issubset(kept):
        return None
    texts = {pattern: kept[pattern] if pattern in kept else _needed_texts_of(pattern) for pattern in patterns}
    return archive, path, marshal.dumps(texts)
