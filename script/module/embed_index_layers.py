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


def _with_embed_index(new_engine):
    def engine(ydl_opts):
        _prepare_embed_index()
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
