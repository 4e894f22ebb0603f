# --- No collections in the first parser job, one after each later one -------
#
# The first parser job loads the real class of nearly every extractor (a
# thousand modules), which the collector would walk again and again. That
# job runs without collections; what it loaded is frozen afterwards like the
# engine's import, and later jobs collect as usual.
#
# A later job's engine object and what hangs on it are cycles that have been
# through a collection or two by the job's end: left to the collector's own
# pace they wait for a full collection, and the resident set grows by what
# several jobs left. Each later job ends with a full collection, which walks
# only what is not frozen.

_first_parse_done = False


def _first_parse_without_collections(sniff):
    def job(*args, **kwargs):
        global _first_parse_done
        if _first_parse_done:
            try:
                return sniff(*args, **kwargs)
            finally:
                _gc.collect()
        _first_parse_done = True
        with _collections_paused():
            return sniff(*args, **kwargs)
    job.__name__ = sniff.__name__
    job.__doc__ = sniff.__doc__
    return job
