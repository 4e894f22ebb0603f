# --- Warm start --------------------------------------------------------------
#
# For hosts that start the interpreter long before their first job: loads
# the URL patterns and the real extractor classes, as the first parser job
# would, so that this job costs what a later one does.

def _warm_up():
    global _first_parse_done
    try:
        with _collections_paused():
            _prepare_url_patterns()
            _prepare_embed_index()
            if _gen_extractor_classes is not None:
                for ie in _gen_extractor_classes():
                    if ie not in _embed_skipped and ie not in _embed_pattern_only:
                        getattr(ie, 'real_class', None)
                _build_embed_index_if_paid()
            _read_an_http_date()
        _first_parse_done = True
        return "true"
    except BaseException:
        return traceback.format_exc()


def _read_an_http_date():
    # Most answers carry a Last-Modified header, which the generic extractor
    # reads with the engine's date parser. That tries its formats one by one,
    # and each format's first use compiles a pattern: some 20 ms on the first
    # page of a process. Reading such a date here compiles them ahead, and the
    # cache file (the installed one too) keeps them for the next process.
    read = getattr(sys.modules.get('ReelsiftDll.utils'), 'unified_timestamp', None)
    if callable(read):
        read('Thu, 01 Jan 1970 00:00:00 GMT')
