_registered_extractors = None


def _default_extractors():
    # The engine's default extractors as its registration leaves them, worked
    # out once a process: (key, class) pairs before and after the place of
    # the "end" extractor, which is an object of its own for each engine.
    global _registered_extractors
    if _registered_extractors is None:
        extractors = {ie.IE_NAME.lower(): ie for ie in _gen_extractor_classes()}
        extractors['end'] = None
        pairs = [(ie.ie_key(), ie) if ie is not None else None
                 for ie in extractors.values() if ie is None or ie._ENABLED]
        place = pairs.index(None)
        _registered_extractors = (pairs[:place], pairs[place + 1:])
    return _registered_extractors


def _engine_object(ydl_opts):
    # A new engine object with the engine's default extractors, in the
    # engine's order. The engine's own registration compares every extractor
    # name with every other one, which costs a good part of a short job; an
    # engine without the names used here registers them itself. Registering
    # a class only files it under its key, so the classes' part is one
    # update of the object's table.
    if _gen_extractor_classes is None:
        return ReelsiftDll.YoutubeDL(ydl_opts)
    _prepare_url_patterns()
    ydl = ReelsiftDll.YoutubeDL(ydl_opts, auto_init=False)
    before, after = _default_extractors()
    _register_classes(ydl, before)
    end = _UnsupportedURLIE()
    if end._ENABLED:
        ydl.add_info_extractor(end)
    _register_classes(ydl, after)
    return ydl


def _register_classes(ydl, pairs):
    table = getattr(ydl, '_ies', None)
    if type(table) is dict:
        table.update(pairs)
        return
    for _, ie in pairs:
        ydl.add_info_extractor(ie)
