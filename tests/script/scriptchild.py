"""Runs script-module code in a fresh interpreter, as the tests of the
script module and of the embed index do: the library's archive first on the
module path, the user's cache folder given and the folder of the cache's key
beside it, no proxy from the environment."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

LIBRARY = os.environ.get("REELSIFT_LIBRARY", "")


def run_child(preamble, body, cache_home, extra_env=None, timeout=600):
    """Runs preamble + body; returns the JSON document the body printed last."""
    env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
    env["REELSIFT_LIBRARY"] = LIBRARY
    env["XDG_CACHE_HOME"] = cache_home
    env["XDG_STATE_HOME"] = cache_home + "-state"
    env.update(extra_env or {})
    done = subprocess.run([sys.executable, "-c", preamble + textwrap.dedent(body)], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise AssertionError("child failed (%d):\n%s\n%s" % (done.returncode, done.stdout[-3000:], done.stderr[-3000:]))
    return json.loads(done.stdout.strip().splitlines()[-1])


class ScratchTestCase(unittest.TestCase):
    """A test with a scratch folder of its own; skipped without the library."""

    SCRATCH_PREFIX = "reelsift-script-test."

    def setUp(self):
        if not LIBRARY or not os.path.exists(LIBRARY):
            self.skipTest("REELSIFT_LIBRARY names no library")
        self.scratch = tempfile.mkdtemp(prefix=self.SCRATCH_PREFIX)
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def cache_home(self, name="cache"):
        return os.path.join(self.scratch, name)
