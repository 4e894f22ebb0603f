"""A real X server of a test's own (Xvfb, on the first free display it finds)
and what a user does on it: keys and mouse clicks as xdotool sends them
through the XTEST extension, the windows of a program, screenshots.

Only the standard library is used, besides the programs of the Debian
packages xvfb, xdotool and imagemagick.
"""

import os
import re
import subprocess
import time

import childprocess

XVFB = "/usr/bin/Xvfb"
XDOTOOL = "/usr/bin/xdotool"
IMPORT = "/usr/bin/import"

START_TIMEOUT = 30.0           # seconds for the server to take connections
COMMAND_TIMEOUT = 30.0         # seconds for one xdotool or import run
SCREEN = "1024x768x24"


class XServer:
    """Xvfb on a free display; stop() ends it."""

    def __init__(self, log_path):
        read_end, write_end = os.pipe()
        try:
            with open(log_path, "wb") as log:
                # -displayfd: the server takes the first free display and
                # writes its number once it accepts connections. The fonts
                # are the server's own, so no font package is needed.
                self.process = childprocess.start(
                    [XVFB, "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
                     "-fp", "built-ins", "-noreset"],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_end,))
            os.close(write_end)
            write_end = -1
            number = childprocess.read_line(read_end, START_TIMEOUT)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        if number is None or not number.strip().isdigit():
            childprocess.stop(self.process)
            raise RuntimeError("Xvfb gave no display within %.0f s; see %s" % (START_TIMEOUT, log_path))
        self.display = ":" + number.strip()

    def stop(self):
        return childprocess.stop(self.process)

    def run(self, *arguments):
        """Runs xdotool with `arguments` on this display; its output."""
        done = subprocess.run([XDOTOOL, *arguments], env={"DISPLAY": self.display}, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=COMMAND_TIMEOUT, check=False)
        if done.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(arguments), done.stderr.decode(errors="replace")))
        return done.stdout.decode()

    def windows(self, window_class):
        """The visible windows of `window_class`, oldest first."""
        try:
            found = self.run("search", "--onlyvisible", "--class", window_class)
        except RuntimeError:
            return []  # xdotool fails when it finds none
        return [int(w) for w in found.split()]

    def geometry(self, window):
        """(x, y, width, height) of `window` on the screen."""
        values = dict(line.split("=", 1) for line in self.run("getwindowgeometry", "--shell", str(window)).split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def keys(self, *names):
        """Presses and releases each key or combination (xdotool names: Tab, ctrl+q)."""
        for name in names:
            self.run("key", "--clearmodifiers", name)

    def type(self, text):
        self.run("type", "--delay", "20", text)

    def click(self, x, y, button=1):
        """Moves the pointer to (x, y) on the screen and clicks `button` there."""
        self.run("mousemove", "--sync", str(x), str(y))
        self.run("click", str(button))

    def column(self, window, x):
        """The colours (r, g, b) of the pixels of `window` at `x`, top to bottom."""
        done = subprocess.run([IMPORT, "-display", self.display, "-window", str(window), "-crop", "1x100000+%d+0" % x,
                               "+repage", "-depth", "8", "ppm:-"], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=COMMAND_TIMEOUT, check=True)
        # Binary PPM: "P6", width, height, the largest value, one blank, the pixels.
        header = re.match(rb"P6\s+1\s+(\d+)\s+255\s", done.stdout)
        if not header:
            raise RuntimeError("import gave no one-pixel column")
        pixels = done.stdout[header.end():]
        return [tuple(pixels[n:n + 3]) for n in range(0, 3 * int(header.group(1)), 3)]

    def screenshot(self, path):
        subprocess.run([IMPORT, "-display", self.display, "-window", "root", path], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=COMMAND_TIMEOUT, check=True)
        return path


def wait_for(what, predicate, timeout, step=0.2):
    """Calls `predicate` until it gives something true, for at most `timeout`
    seconds; its last answer. AssertionError naming `what` when it never did."""
    deadline = time.monotonic() + timeout
    while True:
        answer = predicate()
        if answer:
            return answer
        if time.monotonic() >= deadline:
            raise AssertionError("%s: not so after %.0f s" % (what, timeout))
        time.sleep(step)
