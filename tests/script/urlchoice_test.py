#!/usr/bin/python3
"""The extractor a job names to the engine for an address: the one the
engine's own walk over every extractor would take, for two addresses of
every extractor's own tests, each also in capitals and in title case
without "www.", and for the test site's pages; an address with other than ASCII
characters, or a process without the kept texts, is left to the engine.

    REELSIFT_LIBRARY=.../libReelsiftlib.so [REELSIFT_TEST_SITE=DIR] urlchoice_test.py [-v] [GROUP]
"""

import json
import os
import unittest

import scriptchild

SITE_DIR = os.environ.get("REELSIFT_TEST_SITE", "")
PREAMBLE = """
import json, os, sys
sys.path.insert(0, os.environ['REELSIFT_LIBRARY'])
import Reelsift
import ReelsiftDll
"""

# The needed texts are worked out at shutdown by a process that lacks them.
LEARN = """
Reelsift.SaveCaches()
print(json.dumps({}))
"""

# For each address of ADDRESSES (and two of every extractor's tests when
# asked), as it is, in capitals and in title case without www.: the key the
# engine's walk takes and the one the job names.
COMPARE = """
ydl = ReelsiftDll.YoutubeDL({'quiet': True})
addresses = json.loads(os.environ['ADDRESSES'])
if os.environ.get('EXTRACTOR_TESTS'):
    for ie in list(ydl._ies.values()):
        try:
            addresses += [test['url'] for test in ie.get_testcases(include_onlymatching=True) if 'url' in test][:2]
        except Exception:
            pass
variants = []
for address in addresses:
    variants += [address, address.upper(), address.replace('://www.', '://').title()]
walked = []
for address in variants:
    engine = next((key for key, ie in ydl._ies.items() if ie.suitable(address)), None)
    walked.append([address, engine, Reelsift._suitable_key(ydl, address)])
print(json.dumps({'kept': len(Reelsift._kept_needed_texts()), 'walked': walked}))
"""

OTHER_ADDRESSES = [
    "https://www.youtube.com/watch?v=BaW_jenozKc", "https://youtu.be/BaW_jenozKc",
    "https://vimeo.com/56015672", "https://www.dailymotion.com/video/x5kesuj",
    "https://example.com/video.mp4", "ftp://example.com/a.mp4", "not an address", "",
    "https://www.youtube.com.example.org/watch?v=BaW_jenozKc", "HTTPS://WWW.YOUTUBE.COM/WATCH?V=BAW_JENOZKC",
    "https://twitter.com/i/status/1", "https://x.com/user/status/1234567890", "https://www.twitch.tv/videos/6528877",
]


class UrlChoice(scriptchild.ScratchTestCase):
    def addresses(self):
        addresses = list(OTHER_ADDRESSES)
        if os.path.isfile(os.path.join(SITE_DIR, "site.json")):
            with open(os.path.join(SITE_DIR, "site.json"), encoding="utf-8") as f:
                site = json.load(f)
            addresses += [site["base"] + value for value in site.values() if isinstance(value, str)
                          and value.startswith("/") and not value.startswith("//")]
        return addresses

    def compare(self, extractor_tests=False, addresses=None):
        env = {"ADDRESSES": json.dumps(self.addresses() if addresses is None else addresses)}
        if extractor_tests:
            env["EXTRACTOR_TESTS"] = "1"
        return scriptchild.run_child(PREAMBLE, COMPARE, self.cache_home(), env, 900)

    def test_the_engine_would_take_the_same_extractor(self):
        before = self.compare()
        self.assertEqual(before["kept"], 0)
        self.assertTrue(all(named is None for _, _, named in before["walked"]))
        scriptchild.run_child(PREAMBLE, LEARN, self.cache_home(), {}, 300)
        after = self.compare(extractor_tests=True)
        self.assertGreater(after["kept"], 1000)
        self.assertGreater(len(after["walked"]), 5000)
        named_any = 0
        for address, engine, named in after["walked"]:
            if address.isascii():
                self.assertEqual(named, engine, address)
                named_any += named is not None
            else:
                self.assertIsNone(named, address)
        self.assertGreater(named_any, 5000)

    def test_other_than_ascii_is_left_to_the_engine(self):
        scriptchild.run_child(PREAMBLE, LEARN, self.cache_home(), {}, 300)
        walked = self.compare(addresses=["https://www.youtube.com/watch?v=BaW_jenozKc\u212a",
                                         "https://vimeo.com/\u017f56015672", "https://ex\u00e4mple.com/v.mp4"])["walked"]
        for address, engine, named in walked:
            self.assertIsNotNone(engine, address)
            self.assertEqual(named, engine if address.isascii() else None, address)


if __name__ == "__main__":
    unittest.main()
