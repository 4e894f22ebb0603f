# --- A new engine object -----------------------------------------------------

def _engine_object(ydl_opts):
    # A new engine object with the engine's default extractors, in the
    # engine's order. The engine's own registration compares every extractor
    # name with every other one, which costs a good part of a short job; an
    # engine without the names used here registers them itself.
    if _gen_extractor_classes is None:
        return ReelsiftDll.YoutubeDL(ydl_opts)
    _prepare_url_patterns()
    ydl = ReelsiftDll.YoutubeDL(ydl_opts, auto_init=False)
    extractors = {ie.IE_NAME.lower(): ie for ie in _gen_extractor_classes()}
    extractors['end'] = _UnsupportedURLIE()
    for ie in extractors.values():
        if ie._ENABLED:
            ydl.add_info_extractor(ie)
    return ydl
