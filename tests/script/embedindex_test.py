#!/usr/bin/python3
"""The embed index: the engine's documents are the same with and without it,
and a stale or damaged index is never used.

    REELSIFT_LIBRARY=.../libReelsiftlib.so REELSIFT_TEST_SITE=DIR embedindex_test.py [-v] [GROUP]

The script and the engine come from the library's archive, each check in a
child process of its own with a cache folder of its own. Pages with embedded
players are generated from the engine's own test addresses and served by a
server of this test on 127.0.0.1; the children refuse every connection to
any other address.
"""

import concurrent.futures
import functools
import http.server
import json
import os
import textwrap
import threading
import unittest

import scriptchild

SITE_DIR = os.environ.get("REELSIFT_TEST_SITE", "")
CHILD_TIMEOUT = 600            # seconds for one child process
SITE_PAGES = ("html5", "nonascii", "cannot", "hls", "dash", "clip_mp4", "missing_page", "picture_jpg")

# The child's preamble: the script from the archive as the library imports
# it, connections to 127.0.0.1 only, and the engine's document of a page as
# SniffingURL makes it, or its unprocessed form, which names the embeds found
# without following them.
PREAMBLE = textwrap.dedent("""
    import json, os, sys
    sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])

    def _local_only(event, args):
        if event == 'socket.getaddrinfo' and args[0] not in ('127.0.0.1', b'127.0.0.1', 'localhost'):
            raise OSError('only 127.0.0.1 may be asked: %r' % (args[0],))
        if event == 'socket.connect' and isinstance(args[1], tuple) and args[1][0] != '127.0.0.1':
            raise OSError('only 127.0.0.1 may be reached: %r' % (args[1],))
    sys.addaudithook(_local_only)

    import Reelsift

    OPTIONS = {'quiet': True, 'no_warnings': True, 'nocheckcertificate': False, 'ignoreerrors': True,
               'skip_download': True, 'dump_single_json': True, 'socket_timeout': 10}

    def masked(value):
        # Fields that differ between any two runs.
        if isinstance(value, dict):
            return {k: masked(v) for k, v in value.items() if k not in ('epoch', 'User-Agent')}
        if isinstance(value, list):
            return [masked(v) for v in value]
        return value

    def document(url, process=True):
        import contextlib, io
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors):
            info = Reelsift._new_engine(dict(OPTIONS)).extract_info(url, False, process=process)
        return {'info': masked(json.loads(json.dumps(info))), 'errors': errors.getvalue()}

    def engine_state():
        return {'skipped': len(Reelsift._embed_skipped), 'modules': len(sys.modules),
                'narrowed': Reelsift._embed_walk_installed}
""")


def run_child(body, cache_home, extra_env=None):
    return scriptchild.run_child(PREAMBLE, body, cache_home, extra_env, CHILD_TIMEOUT)


def site_facts():
    with open(os.path.join(SITE_DIR, "site.json"), encoding="utf-8") as f:
        return json.load(f)


class PageServer(object):
    """A folder served over HTTP on 127.0.0.1, for the duration of a test."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
        self.thread.start()
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(10)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


# Builds the index as the engine-install step would, in a process of its own.
BUILD = """
    print(json.dumps({'answer': Reelsift.BuildEmbedIndex(), 'state': engine_state()}))
"""

# Writes, into PAGES_DIR, a page for every extractor with its test addresses
# in several embed forms, and the pages of EXTRA_PAGES. Each page is named for
# a group: where its extractor's embed search comes from (its own class, a
# base class of the real class, a lazy base class that the index skips), or
# that it has none.
GENERATE = """
    import html
    from ReelsiftDll.extractor.common import InfoExtractor
    module, classes = Reelsift._lazy_extractors()
    skipped = {ie.__name__ for ie in classes if not Reelsift._can_find_embeds(ie.real_class, InfoExtractor)}

    def own_search(klass):
        return any(Reelsift._own_embed_member(klass, name) for name in Reelsift._EMBED_MEMBERS) \\
            or bool(klass.__dict__.get('_EMBED_REGEX'))

    def group_of(ie):
        if ie.__name__ in skipped:
            return 'no embed search'
        if any(b.__name__ in skipped for b in ie.__mro__[1:]):
            return 'skipped lazy base'
        return 'own search' if own_search(ie.real_class) else 'inherited search'

    groups = {'own search': [], 'inherited search': [], 'skipped lazy base': [], 'no embed search': []}
    for ie in classes:
        groups[group_of(ie)].append(ie)
    forms = [
        '<iframe src="{u}" width="640" height="360"></iframe>',
        "<iframe frameborder='0' src='{u}' allowfullscreen></iframe>",
        '<iframe class="player" data-src="{u}"></iframe>',
        '<embed src="{u}" type="application/x-shockwave-flash">',
        '<object data="{u}"><param name="movie" value="{u}"></object>',
        '<script src="{u}"></script>',
        '<script type="text/javascript">var player = {{"url": "{u}"}};</script>',
        '<a href="{u}">watch</a>',
        '<video><source src="{u}" type="video/mp4"></video>',
        '<meta property="og:video" content="{u}">',
        '<div data-video-url="{u}"></div>',
        '<blockquote class="embed"><a href="{u}"></a></blockquote>',
        '{u}',
        '<iframe src="{r}"></iframe>',
    ]
    pages = []
    folder = os.environ['PAGES_DIR']

    def write_page(group, name, title, body):
        with open(os.path.join(folder, name), 'w', encoding='utf-8') as f:
            f.write('<html><head><title>%s</title></head><body>\\n%s\\n</body></html>' % (title, body))
        pages.append([group, title, name])

    for group, members in groups.items():
        for ie in members:
            urls = []
            for test in (getattr(ie.real_class, '_TESTS', None) or [])[:2]:
                if isinstance(test, dict) and isinstance(test.get('url'), str):
                    urls.append(test['url'])
            body = []
            for url in urls:
                relative = url.split(':', 1)[1] if url.startswith('http') else url
                for form in forms:
                    body.append(form.format(u=html.escape(url), r=html.escape(relative)))
            if body:
                write_page(group, 'embed-%s.html' % ie.__name__, ie.__name__, '\\n'.join(body))
    by_name = {ie.__name__: group_of(ie) for ie in classes}
    for number, (name, body) in enumerate(json.loads(os.environ['EXTRA_PAGES'])):
        write_page(by_name.get(name, 'no such extractor'), 'extra-%d.html' % number, name, body)
    print(json.dumps({'pages': pages, 'groups': {k: len(v) for k, v in groups.items()},
                      'skipped': len(skipped), 'classes': len(classes)}))
"""

# The documents of every page, in the order given.
DOCUMENTS = """
    with open(os.environ['PAGE_URLS'], encoding='utf-8') as f:
        urls = json.load(f)
    documents = [[name, document(url, process)] for name, url, process in urls]
    print(json.dumps({'documents': documents, 'state': engine_state()}))
"""


# Players whose addresses the engine's test addresses do not show, as
# (extractor, markup): the first is found by a lazy class whose lazy base the
# index skips in some engines.
EXTRA_PAGES = [
    ("Tube8IE", '<iframe src="https://www.tube8.com/embed/amateur/a-clip-name/12345678/" width="640"></iframe>'),
    ("YoutubeIE", '<iframe src="https://www.youtube-nocookie.com/embed/BaW_jenozKc?rel=0"></iframe>'
                  '<iframe src="https://www.youtube.com/embed/BaW_jenozKc"></iframe>'),
    ("VimeoIE", '<iframe src="https://player.vimeo.com/video/76979871?h=8272103f6e" width="640"></iframe>'),
    ("BrightcoveNewIE", '<video data-video-id="6310542430112" data-account="6057940511001" data-player="default"'
                        ' data-embed="default" class="video-js"></video>'
                        '<script src="//players.brightcove.net/6057940511001/default_default/index.min.js"></script>'),
    ("JWPlatformIE", '<script src="https://content.jwplatform.com/players/nPripu9l-ALJ3XQCI.js"></script>'),
]


def embeds_of(result):
    # The addresses of the embeds in an unprocessed document: its entries, or
    # the document itself when it is one embed.
    info = result["info"] or {}
    if info.get("_type") in ("url", "url_transparent"):
        return [info.get("url")]
    return [entry.get("url") for entry in info.get("entries") or [] if isinstance(entry, dict)]


class Scratch(scriptchild.ScratchTestCase):
    SCRATCH_PREFIX = "reelsift-embed-test."

    def built_index(self, home):
        built = run_child(BUILD, home)
        self.assertEqual(built["answer"], "true")
        self.assertGreater(built["state"]["skipped"], 1000)
        return built


class SameDocuments(Scratch):
    def test_pages_with_embeds_and_site_pages_give_the_same_documents(self):
        if not os.path.isfile(os.path.join(SITE_DIR, "site.json")):
            self.skipTest("REELSIFT_TEST_SITE names no running test site")
        site = site_facts()
        pages_dir = os.path.join(self.scratch, "pages")
        os.makedirs(pages_dir)
        generated = run_child(GENERATE, self.cache_home("generate"),
                              {"PAGES_DIR": pages_dir, "EXTRA_PAGES": json.dumps(EXTRA_PAGES)})
        # Some engines have no lazy class below one that the index skips.
        for group in ("own search", "inherited search"):
            self.assertGreater(generated["groups"][group], 3, "extractors in the group '%s'" % group)
        server = PageServer(pages_dir)
        self.addCleanup(server.stop)
        urls = [[name, server.base + "/" + name, False] for _, _, name in generated["pages"]]
        urls += [[key, site["base"] + site[key], True] for key in SITE_PAGES]
        env = {"PAGE_URLS": os.path.join(self.scratch, "urls.json")}
        with open(env["PAGE_URLS"], "w", encoding="utf-8") as f:
            json.dump(urls, f)

        with_home = self.cache_home("with-index")
        self.built_index(with_home)
        # The two processes share nothing but the pages' servers.
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            with_run = pool.submit(run_child, DOCUMENTS, with_home, env)
            without_run = pool.submit(run_child, DOCUMENTS, self.cache_home("without-index"), env)
            with_index, without_index = with_run.result(), without_run.result()

        self.assertGreater(with_index["state"]["skipped"], 1000, "the index was used")
        # The pages after the first were searched walking only what may find.
        self.assertTrue(with_index["state"]["narrowed"])
        self.assertEqual(without_index["state"]["skipped"], 0, "no index in an empty cache")
        self.assertLess(with_index["state"]["modules"], without_index["state"]["modules"])
        self.assertEqual(len(with_index["documents"]), len(urls))
        found = {}
        group_of = {name: group for group, _, name in generated["pages"]}
        for (name, a), (_, b) in zip(with_index["documents"], without_index["documents"]):
            with self.subTest(name):
                self.assertEqual(a, b)
            if name in group_of:
                found[group_of[name]] = found.get(group_of[name], 0) + len(embeds_of(a))
        # Every kind of page had embeds to find, so that the comparison shows them.
        for group, members in generated["groups"].items():
            if members and group != "no embed search":
                self.assertGreater(found.get(group, 0), 0, "embeds found on the pages of '%s'" % group)
        self.assertGreater(found["own search"], 100)
        titles = {name: (doc["info"] or {}).get("title") for name, doc in with_index["documents"]}
        self.assertTrue(str(titles["html5"]).startswith(site["html5_title"]))

    def test_stored_embed_patterns_are_the_fresh_ones(self):
        home = self.cache_home()
        self.built_index(home)
        body = """
            import marshal, re
            from re import _compiler
            archive, path = Reelsift._archive_digest(), Reelsift._cache_file()
            stored = marshal.loads(Reelsift._read_cache(path, archive)[Reelsift._EMBED_SECTION])['patterns']
            Reelsift._prepare_embed_index()
            given = {text: re._cache.get((str, text, 0)) for text in stored}
            differences = [text for text, pattern in given.items() if pattern is not None and (
                pattern != _compiler.compile(text, 0) or pattern.groupindex != _compiler.compile(text, 0).groupindex)]
            sample = '<iframe src="https://www.youtube.com/embed/BaW_jenozKc"></iframe>'
            matches = [text for text, pattern in given.items() if pattern is not None and
                       [m.span() for m in pattern.finditer(sample)] != [m.span() for m in re.finditer(_compiler.compile(text, 0), sample)]]
            print(json.dumps({'stored': len(stored), 'given': sum(1 for p in given.values() if p is not None),
                              'differences': differences[:5], 'matches': matches[:5]}))
        """
        result = run_child(body, home)
        self.assertGreater(result["stored"], 100)
        self.assertGreater(result["given"], 100)
        self.assertEqual(result["differences"], [])
        self.assertEqual(result["matches"], [])


# The index as the cache holds it, altered by ALTER (a function of the stored
# index), then whether the next process uses it.
STALE = """
    archive, path = Reelsift._archive_digest(), Reelsift._cache_file()
    sections = Reelsift._read_cache(path, archive)
    import marshal
    index = marshal.loads(sections[Reelsift._EMBED_SECTION])
    ALTER(index)
    sections[Reelsift._EMBED_SECTION] = marshal.dumps(index)
    print(json.dumps({'written': Reelsift._write_cache(path, archive, sections)}))
"""

# The hook's state once a first job has been prepared, and the embeds found
# on a page that embeds an extractor whose real class the index skips (a
# wrong index would hide them).
USE = """
    Reelsift._prepare_embed_index()
    state = engine_state()
    result = {'state': state, 'wanted': Reelsift._embed_index_wanted}
    if os.environ.get('PAGE_URL'):
        result['document'] = document(os.environ['PAGE_URL'], False)
    print(json.dumps(result))
"""


class StaleOrDamaged(Scratch):
    def test_stale_index_is_not_used(self):
        cases = {
            "another engine version": "index['engine'] = '1999.01.01'",
            "another class count": "index['classes'] += 1",
            "another format": "index['format'] += 1",
            "a class the engine lacks": "index['names'].append('NoSuchExtractorIE')",
            "names of another shape": "index['names'] = {'ABCIE': 1}",
            "the unaltered index": "pass",
        }
        for name, alter in cases.items():
            with self.subTest(name):
                home = self.cache_home(name.replace(" ", "-"))
                self.built_index(home)
                body = "def ALTER(index):\n    %s\n" % alter + textwrap.dedent(STALE)
                self.assertTrue(run_child(body, home)["written"])
                used = run_child(USE, home)
                if name == "the unaltered index":
                    self.assertGreater(used["state"]["skipped"], 1000)
                    self.assertFalse(used["wanted"])
                else:
                    self.assertEqual(used["state"]["skipped"], 0)
                    self.assertTrue(used["wanted"], "a stale index is computed again")

    def test_damaged_cache_is_ignored(self):
        home = self.cache_home()
        self.built_index(home)
        path = os.path.join(home, "reelsift", "engine.cache")
        # The cache of that process holds the index alone: any damage below
        # its first bytes is damage to the index.
        with open(path, "rb") as f:
            good = f.read()
        middle = len(good) // 2
        cases = {
            "truncated": good[:middle],
            "the last byte changed": good[:-1] + bytes([good[-1] ^ 0x20]),
            "a byte in the middle changed": good[:middle] + bytes([good[middle] ^ 0x01]) + good[middle + 1:],
            "empty": b"",
            "not a cache": b"\0garbage" * 512,
        }
        pages_dir = os.path.join(self.scratch, "pages")
        os.makedirs(pages_dir)
        # A page only the index could spoil: a player of an extractor that
        # finds embeds, beside one of an extractor the index skips.
        with open(os.path.join(pages_dir, "page.html"), "w") as f:
            f.write('<html><head><title>t</title></head><body>'
                    '<iframe src="https://www.youtube.com/embed/BaW_jenozKc"></iframe>'
                    '<iframe src="https://www.abc.net.au/news/2014-11-05/australia-to-staff-ebola/5868334"></iframe>'
                    '</body></html>')
        server = PageServer(pages_dir)
        self.addCleanup(server.stop)
        env = {"PAGE_URL": server.base + "/page.html"}
        reference = run_child(USE, self.cache_home("reference"), env)
        self.assertEqual(reference["state"]["skipped"], 0)
        self.assertEqual(embeds_of(reference["document"]), ["https://www.youtube.com/embed/BaW_jenozKc"])
        for name, data in cases.items():
            with self.subTest(name):
                with open(path, "wb") as f:
                    f.write(data)
                used = run_child(USE, home, env)
                self.assertEqual(used["state"]["skipped"], 0)
                self.assertEqual(used["document"], reference["document"])


# A media address parsed first in a process, then a page: whether the index
# was read after each, and the page's document.
MEDIA_THEN_PAGE = """
    media = document(os.environ['MEDIA_URL'])
    after_media = {'prepared': Reelsift._embed_prepared, 'skipped': len(Reelsift._embed_skipped)}
    page = document(os.environ['PAGE_URL'], False)
    print(json.dumps({'media': media, 'after_media': after_media, 'page': page, 'state': engine_state(),
                      'wanted': Reelsift._embed_index_wanted}))
"""

PAGE_ALONE = """
    print(json.dumps({'page': document(os.environ['PAGE_URL'], False), 'state': engine_state()}))
"""


class ReadAtFirstSearch(Scratch):
    def test_a_media_address_leaves_the_index_to_the_first_page(self):
        if not os.path.isfile(os.path.join(SITE_DIR, "site.json")):
            self.skipTest("REELSIFT_TEST_SITE names no running test site")
        site = site_facts()
        env = {"MEDIA_URL": site["base"] + site["clip_mp4"], "PAGE_URL": site["base"] + site["html5"]}
        built = self.cache_home("with-index")
        self.built_index(built)
        for name, home in (("with an index", built), ("without an index", self.cache_home("empty"))):
            with self.subTest(name):
                run = run_child(MEDIA_THEN_PAGE, home, env)
                alone = run_child(PAGE_ALONE, home, env)
                self.assertEqual(run["after_media"], {"prepared": False, "skipped": 0},
                                 "a media address does not read the index")
                self.assertEqual((run["media"]["info"] or {}).get("direct"), True)
                self.assertEqual(run["page"], alone["page"])
                self.assertEqual(run["state"]["skipped"], alone["state"]["skipped"])
                if home == built:
                    self.assertGreater(run["state"]["skipped"], 1000, "the page's search used the index")
                else:
                    self.assertEqual(run["state"]["skipped"], 0)
                    self.assertTrue(run["wanted"], "the page's search found no index to use")


# Plugins that make an extractor which the index skips find players of its
# own: one replaces the real class (a private name, so that the engine's list
# of extractors stays as it was), one adds an extractor of its own. The
# embedded engine loads no plugins, so placed on the module path they change
# nothing; an engine whose plugin records were filled all the same (as the
# engine's own loader fills them) has the index step aside.
ABC_VIDEO = "https://www.abc.net.au/news/2014-11-05/australia-to-staff-ebola/5868334"
PLUGINS = {
    "a replaced real class": """
from ReelsiftDll.extractor.abc import ABCIE


class _ABCEmbedsIE(ABCIE, plugin_name='embedtest'):
    _EMBED_REGEX = [r'<div class="abc-player" data-url="(?P<url>[^"]+)"']
""",
    "an added extractor": """
from ReelsiftDll.extractor.common import InfoExtractor


class PlayerDivIE(InfoExtractor):
    _VALID_URL = False
    _EMBED_REGEX = [r'<div class="abc-player" data-url="(?P<url>[^"]+)"']
""",
}

RECORDED_PLUGIN = """
    from ReelsiftDll.extractor.common import InfoExtractor

    class PlayerDivIE(InfoExtractor):
        _VALID_URL = False
        _EMBED_REGEX = [r'<div class="abc-player" data-url="(?P<url>[^"]+)"']

    if 'ReelsiftDll.globals' in sys.modules:
        sys.modules['ReelsiftDll.globals'].plugin_ies.value = {'PlayerDivIE': PlayerDivIE}
    else:
        import ReelsiftDll.extractor.extractors as extractors
        extractors._PLUGIN_CLASSES['PlayerDivIE'] = PlayerDivIE
"""


class Plugins(Scratch):
    def test_index_is_not_used_with_plugins(self):
        home = self.cache_home()
        self.built_index(home)
        pages_dir = os.path.join(self.scratch, "pages")
        os.makedirs(pages_dir)
        with open(os.path.join(pages_dir, "page.html"), "w") as f:
            f.write('<html><head><title>t</title></head><body><div class="abc-player" data-url="%s"></div>'
                    '</body></html>' % ABC_VIDEO)
        server = PageServer(pages_dir)
        self.addCleanup(server.stop)
        env = {"PAGE_URL": server.base + "/page.html"}
        plain = run_child(USE, home, env)
        self.assertGreater(plain["state"]["skipped"], 1000, "the index holds the replaced extractor")
        self.assertNotIn(ABC_VIDEO, embeds_of(plain["document"]))
        for number, (name, source) in enumerate(PLUGINS.items()):
            with self.subTest(name):
                folder = os.path.join(self.scratch, "plugins-%d" % number)
                package = os.path.join(folder, "yt_dlp_plugins", "extractor")
                os.makedirs(package)
                with open(os.path.join(package, "embedtest.py"), "w") as f:
                    f.write(source)
                with_plugin = run_child(USE, home, dict(env, PYTHONPATH=folder))
                self.assertEqual(with_plugin["document"], plain["document"])
                self.assertEqual(with_plugin["state"]["skipped"], plain["state"]["skipped"])
        recorded = run_child(RECORDED_PLUGIN + USE, home, env)
        self.assertEqual(recorded["state"]["skipped"], 0, "the index was used with a plugin recorded")


if __name__ == "__main__":
    unittest.main()
