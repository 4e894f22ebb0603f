# --- Stretches without collections -------------------------------------------
#
# The engine's import, and the first job that loads nearly every extractor,
# make objects that live as long as the interpreter; the collector would walk
# them again and again while they load, and at every later collection. Such a
# stretch runs with collections off, and what it made is frozen afterwards:
# `with _collections_paused():`, or `_collections_paused()(function)` for a
# function that is one such stretch.

import contextlib
import gc as _gc


def _freeze_objects():
    # Every object alive now is left alone by later collections; the library
    # also calls this before the interpreter's final collections.
    _gc.freeze()
    return "true"


@contextlib.contextmanager
def _collections_paused():
    enabled = _gc.isenabled()
    _gc.disable()
    try:
        yield
    finally:
        _freeze_objects()
        if enabled:
            _gc.enable()
