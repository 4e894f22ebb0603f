# --- No collections in the first parser job ----------------------------------
#
# The first parser job loads the real class of nearly every extractor (a
# thousand modules), which the collector would walk again and again. That
# job runs without collections; what it loaded is frozen afterwards like the
# engine's import, and later jobs collect as usual.

_first_parse_done = False


def _first_parse_without_collections(sniff):
    def job(*args, **kwargs):
        global _first_parse_done
        if _first_parse_done:
            return sniff(*args, **kwargs)
        _first_parse_done = True
        with _collections_paused():
            return sniff(*args, **kwargs)
    job.__name__ = sniff.__name__
    job.__doc__ = sniff.__doc__
    return job
