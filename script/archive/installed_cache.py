#!/usr/bin/python3
"""Makes the cache file installed beside the library: runs the library's own
script module in a fresh interpreter, with cache and state folders of its
own, warms it up as a host's first job would, and writes what it learnt in
the installed file's form.

    installed_cache.py LIBRARY OUTPUT
"""

import os
import subprocess
import sys
import tempfile

CHILD = """
import sys
sys.path.insert(0, sys.argv[1])
import Reelsift
for step in (Reelsift._warm_up, Reelsift._save_caches):
    done = step()
    if done != 'true':
        sys.exit(done)
sys.exit(0 if Reelsift._write_installed_cache(sys.argv[2]) else 'no cache sections to install')
"""


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    library, output = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with tempfile.TemporaryDirectory(prefix='reelsift-installed-cache.') as scratch:
        env = {'PATH': '/usr/bin:/bin', 'HOME': scratch,
               'XDG_CACHE_HOME': os.path.join(scratch, 'cache'),
               'XDG_STATE_HOME': os.path.join(scratch, 'state')}
        done = subprocess.run([sys.executable, '-I', '-c', CHILD, library, output], env=env,
                              stdin=subprocess.DEVNULL, cwd=scratch)
    if done.returncode != 0:
        print('installed_cache: cannot make %s' % output, file=sys.stderr)
    return done.returncode


if __name__ == '__main__':
    sys.exit(main(sys.argv))
