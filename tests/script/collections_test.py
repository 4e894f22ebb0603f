#!/usr/bin/python3
"""The stretches the script runs without collections: the engine's import, the
first parse, the warm start and the embed index. No collection runs during
one, what it made is frozen afterwards, and the collector is left on or off
as the host had it. FreezeObjects only freezes. A parse after the first
leaves no garbage of its own behind.

    REELSIFT_LIBRARY=.../libReelsiftlib.so [REELSIFT_TEST_SITE=DIR] collections_test.py [-v]
"""

import json
import os
import textwrap
import unittest

import scriptchild

# The child: the collector on or off as the host has it, then one step,
# watched by the collector's callbacks.
CHILD = """
    import gc, json, os, sys
    if not ENABLED:
        gc.disable()
    def engine_loading():
        script = sys.modules.get('Reelsift')
        return 'ReelsiftDll' in sys.modules and not hasattr(script, '_gen_extractor_classes')

    # The parts ahead of the engine's import run with the host's collector,
    # as they always have.
    collections = []
    gc.callbacks.append(lambda phase, info: phase == 'start' and (STEP != 'import' or engine_loading())
                        and collections.append(info['generation']))
    sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
    frozen = gc.get_freeze_count()
    if STEP != 'import':
        import Reelsift
        frozen = gc.get_freeze_count()
        made = [[] for _ in range(5000)]
        del collections[:]
    if STEP == 'import':
        import Reelsift
    elif STEP == 'SniffingURL':
        Reelsift.SniffingURL(None)
    else:
        getattr(Reelsift, STEP)()
    print(json.dumps({'collections': collections, 'frozen': gc.get_freeze_count() - frozen,
                      'enabled': gc.isenabled()}))
"""

# step, at least this many more objects frozen afterwards
STEPS = [
    ('import', 20000),
    ('SniffingURL', 10000),
    ('WarmUp', 20000),
    ('BuildEmbedIndex', 20000),
    ('FreezeObjects', 5000),
]

# The child: a first parse, then a second whose engine objects are watched;
# what the second parse leaves alive when it returns.
LATER_PARSE = """
    import json, os, sys, weakref
    sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
    import Reelsift
    Reelsift.SniffingURL(URL)
    made = []
    engine = Reelsift._new_engine

    def watched(*args, **kwargs):
        ydl = engine(*args, **kwargs)
        made.append(weakref.ref(ydl))
        return ydl

    Reelsift._new_engine = watched
    text = Reelsift.SniffingURL(URL)
    print(json.dumps({'made': len(made), 'alive': sum(1 for ref in made if ref() is not None),
                      'parsed': text.startswith('{')}))
"""


def site_address(key):
    path = os.path.join(os.environ.get('REELSIFT_TEST_SITE', ''), 'site.json')
    if not os.path.isfile(path):
        return None
    with open(path, encoding='utf-8') as f:
        site = json.load(f)
    return site['base'] + site[key]


class Collections(scriptchild.ScratchTestCase):
    def test_each_stretch_runs_without_collections_and_freezes_what_it_made(self):
        for step, frozen in STEPS:
            for enabled in (True, False):
                with self.subTest(step=step, enabled=enabled):
                    body = 'ENABLED = %r\nSTEP = %r\n' % (enabled, step) + textwrap.dedent(CHILD)
                    result = scriptchild.run_child('', body, self.cache_home(step))
                    self.assertEqual(result['collections'], [])
                    self.assertGreaterEqual(result['frozen'], frozen)
                    self.assertEqual(result['enabled'], enabled)

    def test_a_later_parse_leaves_no_engine_behind(self):
        # name, address, whether the parse finds something
        cases = [('no address', None, False), ('HLS playlist', site_address('hls'), True),
                 ('HTML5 page', site_address('html5'), True)]
        for name, url, parsed in cases:
            with self.subTest(name):
                if name != 'no address' and url is None:
                    self.skipTest('REELSIFT_TEST_SITE names no running test site')
                body = 'URL = %r\n' % url + textwrap.dedent(LATER_PARSE)
                result = scriptchild.run_child('', body, self.cache_home(name))
                self.assertEqual(result, {'made': 1, 'alive': 0, 'parsed': parsed})


if __name__ == '__main__':
    unittest.main()
