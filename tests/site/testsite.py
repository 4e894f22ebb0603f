#!/usr/bin/python3
"""The local web site every Reelsift network test talks to.

    testsite.py start DIR   generate the content (or reuse it), start nginx,
                            tinyproxy and a silent listener, write DIR/site.json
    testsite.py stop DIR    stop all of them and remove DIR/site.json
    testsite.py serve DIR   start, print the base address, run until Ctrl-C or
                            SIGTERM, then stop

Everything binds 127.0.0.1 only, on ports picked when the site starts.  The
content in DIR/www does not depend on the ports, so it is generated once and
reused as long as sitemedia.py and ffmpeg stay the same.

The content is made in sitemedia.py, the servers are run by siteservers.py;
this is the command line.  Only the standard library is used; media are made
with /usr/bin/ffmpeg.
"""

import os
import signal
import sys
import time

from sitemedia import SiteError, log
from siteservers import KILL_TIMEOUT, Lock, launch_silent, start_all, stop_all


def command_start(directory):
    with Lock(directory):
        try:
            site, _ = start_all(directory)
        except (SiteError, OSError) as e:
            log("start failed: %s" % e)
            stop_all(directory)
            return 1
    log("running at %s (proxy %s)" % (site["base"], site["proxy"]))
    return 0


def command_stop(directory):
    if not os.path.isdir(directory):
        return 0
    with Lock(directory):
        ok = stop_all(directory)
    if not ok:
        log("some processes could not be stopped")
        return 1
    return 0


def command_serve(directory):
    stopping = []

    def on_signal(number, _):
        stopping.append(number)

    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    with Lock(directory):
        try:
            site, silent = start_all(directory, detach=False)
        except (SiteError, OSError) as e:
            log("start failed: %s" % e)
            stop_all(directory)
            return 1
    print(site["base"], flush=True)
    silent_port = int(site["silent_port"])
    try:
        while not stopping:
            time.sleep(0.5)
            if silent.poll() is not None and not stopping:
                # It ran out its lifetime; keep the same address for the whole session.
                try:
                    silent, _ = launch_silent(directory, silent_port, detach=False)
                except SiteError as e:
                    log("could not restart the silent listener: %s" % e)
                    break
    finally:
        with Lock(directory):
            ok = stop_all(directory)
        if silent.poll() is None:
            silent.kill()
            silent.wait(KILL_TIMEOUT)
    return 0 if ok else 1


def main(argv):
    if len(argv) != 3 or argv[1] not in ("start", "stop", "serve"):
        print("usage: testsite.py start|stop|serve DIR", file=sys.stderr)
        return 2
    directory = os.path.abspath(argv[2])
    if argv[1] != "stop":
        os.makedirs(directory, exist_ok=True)
    return {"start": command_start, "stop": command_stop, "serve": command_serve}[argv[1]](directory)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
