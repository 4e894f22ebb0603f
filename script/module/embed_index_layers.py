# --- The embed index around the jobs -----------------------------------------

def _loaded_share(classes):
    return sum(1 for ie in classes if '_real_class' in ie.__dict__) / max(1, len(classes))


def _build_embed_index_if_paid():
    # Without a matching index, the process whose job has already loaded most
    # real classes (the generic extractor asked them all) computes it: the few
    # left cost little. Any other process leaves it for later.
    global _embed_index_wanted
    if not _embed_index_wanted:
        return
    lazy = _lazy_extractors()
    if lazy is not None and _loaded_share(lazy[1]) >= 0.5:
        # Once per process, whether or not the cache file can be written.
        _embed_index_wanted = False
        _build_embed_index_reported()


_embed_trigger_lock = threading.Lock()


def _prepare_embed_index_at_first_search():
    # The index serves the generic extractor's search of a web page for
    # embedded players alone: a parse of an address that answers with media,
    # or that a site's own extractor takes, never searches. The index is read
    # when an extractor class is first asked for the players in a page.
    if _embed_prepared:
        return
    lazy = _lazy_extractors()
    if lazy is None:
        _prepare_embed_index()
        return
    base = lazy[0].LazyLoadExtractor
    if 'extract_from_webpage' in base.__dict__:
        return

    def extract_from_webpage(cls, ydl, url, webpage):
        with _embed_trigger_lock:
            try:
                if base.__dict__.get('extract_from_webpage') is trigger:
                    _prepare_embed_index()
            finally:
                # Without a matching index the classes answer for themselves.
                if base.__dict__.get('extract_from_webpage') is trigger:
                    del base.extract_from_webpage
        return cls.extract_from_webpage(ydl, url, webpage)

    trigger = classmethod(extract_from_webpage)
    base.extract_from_webpage = trigger


def _with_embed_index(new_engine):
    def engine(ydl_opts):
        _prepare_embed_index_at_first_search()
        return new_engine(ydl_opts)
    engine.__name__ = new_engine.__name__
    engine.__doc__ = new_engine.__doc__
    return engine


def _embed_index_after_parse(sniff):
    # A stopped parse returns at once; the next one may compute the index.
    def job(*args, **kwargs):
        handle = getattr(_sniffing, 'pending', None)
        try:
            return sniff(*args, **kwargs)
        finally:
            if handle is None or not handle.stopped:
                try:
                    _build_embed_index_if_paid()
                except Exception:
                    pass
    job.__name__ = sniff.__name__
    job.__doc__ = sniff.__doc__
    return job
