# --- The embed index: what a real class can find -----------------------------

def _own_embed_member(klass, name):
    # The base extractor keeps the compiled embed patterns of a class in its
    # _EMBED_URL_RE once asked; an empty one, kept or written, finds nothing.
    if name not in klass.__dict__:
        return False
    return name != '_EMBED_URL_RE' or klass.__dict__[name] != ()


def _can_find_embeds(real, base):
    # Whether a real extractor class has an embed search of its own: embed
    # patterns, or an embed method defined below the base extractor.
    if not isinstance(real, type) or not issubclass(real, base) or type(real) is not type(base):
        return True
    above = set(base.__mro__)
    for klass in real.__mro__:
        if klass not in above and any(_own_embed_member(klass, name) for name in _EMBED_MEMBERS):
            return True
    patterns = getattr(real, '_EMBED_REGEX', None)
    return not isinstance(patterns, (list, tuple)) or len(patterns) > 0


def _embed_index_names(classes):
    # The names of the lazy classes whose real class can find no embed.
    from ReelsiftDll.extractor.common import InfoExtractor
    names = []
    for ie in classes:
        try:
            real = ie.real_class
        except Exception:
            continue
        if not _can_find_embeds(real, InfoExtractor):
            names.append(ie.__name__)
    return names


def _pattern_only_search(real, base):
    # The embed patterns of a real class whose whole embed search is the base
    # extractor's search for those patterns, each with one address group;
    # None for any other class. Such a class finds nothing on a page where
    # none of its patterns matches.
    if not isinstance(real, type) or not issubclass(real, base) or type(real) is not type(base):
        return None
    patterns = getattr(real, '_EMBED_REGEX', None)
    if not isinstance(patterns, (list, tuple)) or not patterns \
            or not all(isinstance(text, str) and text.count('(?P<url>') == 1 for text in patterns):
        return None
    above = set(base.__mro__)
    for klass in real.__mro__:
        if klass in above:
            continue
        for name in _EMBED_MEMBERS:
            if name == '_EMBED_URL_RE' and name in klass.__dict__ \
                    and _compiled_from(klass.__dict__[name], getattr(klass, '_EMBED_REGEX', None)):
                continue
            if name in klass.__dict__:
                return None
    return list(patterns)


def _compiled_from(kept, patterns):
    # Whether kept is the base extractor's compiled form of these patterns.
    if not isinstance(patterns, (list, tuple)) or not all(isinstance(text, str) for text in patterns):
        return False
    return isinstance(kept, tuple) and len(kept) == len(patterns) and all(
        isinstance(p, re.Pattern) and p.pattern == text and p.flags == re.compile(text).flags
        for p, text in zip(kept, patterns))


def _pattern_only_classes(classes, names):
    from ReelsiftDll.extractor.common import InfoExtractor
    skipped = set(names)
    found = {}
    for ie in classes:
        if ie.__name__ in skipped or '_real_class' not in ie.__dict__:
            continue
        patterns = _pattern_only_search(ie.real_class, InfoExtractor)
        if patterns is not None:
            found[ie.__name__] = patterns
    return found


def _embed_pattern_parts(classes, names):
    # The compiled embed patterns of the classes that can find embeds, in
    # the form the URL pattern cache keeps; {} where that form is unknown.
    if not _patterns_supported():
        return {}
    skipped = set(names)
    parts = {}
    for ie in classes:
        if ie.__name__ in skipped or '_real_class' not in ie.__dict__:
            continue
        patterns = getattr(ie.real_class, '_EMBED_REGEX', None)
        for text in patterns if isinstance(patterns, (list, tuple)) else ():
            if isinstance(text, str) and text not in parts:
                try:
                    parts[text] = _pattern_parts(text)
                except Exception:
                    pass
    return parts


def _embed_payload(classes, names):
    return marshal.dumps({'format': _EMBED_FORMAT, 'engine': _engine_version(),
                          'classes': len(classes), 'names': sorted(names),
                          'patterns': _embed_pattern_parts(classes, names),
                          'pattern-only': _pattern_only_classes(classes, names)})
