#!/usr/bin/python3
"""Makes the cache file installed beside the library: runs the library's own
script module in a fresh interpreter, with cache and state folders of its
own, warms it up and asks ffmpeg what the engine asks it as a host's first
job would, and writes what it learnt in the installed file's form.

    installed_cache.py LIBRARY OUTPUT
"""

import os
import subprocess
import sys
import tempfile

# Its name, where the library's script looks for it beside the library.
NAME = 'reelsift-engine.cache'

CHILD = """
import sys
sys.path.insert(0, sys.argv[1])
import Reelsift
for step in (Reelsift._warm_up, Reelsift._ask_ffmpeg_ahead, Reelsift._save_caches):
    done = step()
    if done != 'true':
        sys.exit(done)
sys.exit(0 if Reelsift._write_installed_cache(sys.argv[2]) else 'no cache sections to install')
"""


def beside(library):
    return os.path.join(os.path.dirname(os.path.abspath(library)), NAME)


def make(library, output, quiet=False, timeout=None):
    """Writes the installed cache file of `library` at `output`; true when it
    is in place. `quiet` keeps the child's messages from the caller's streams."""
    arguments = [os.path.abspath(library), os.path.abspath(output)]
    os.makedirs(os.path.dirname(arguments[1]), exist_ok=True)
    quiet_streams = {'stdout': subprocess.DEVNULL, 'stderr': subprocess.DEVNULL} if quiet else {}
    with tempfile.TemporaryDirectory(prefix='reelsift-installed-cache.') as scratch:
        env = {'PATH': '/usr/bin:/bin', 'HOME': scratch,
               'XDG_CACHE_HOME': os.path.join(scratch, 'cache'),
               'XDG_STATE_HOME': os.path.join(scratch, 'state')}
        try:
            done = subprocess.run([sys.executable, '-I', '-c', CHILD] + arguments, env=env,
                                  stdin=subprocess.DEVNULL, cwd=scratch, timeout=timeout, **quiet_streams)
        except subprocess.TimeoutExpired:
            return False
    return done.returncode == 0


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    if not make(*argv[1:]):
        print('installed_cache: cannot make the cache file of %s' % argv[1], file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
