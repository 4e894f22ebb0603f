#!/usr/bin/python3
"""The desktop program as a user meets it: reelsift-gui on a real X server
(Xvfb), with a home folder of its own, against a test site of this test's
own, driven by keys and mouse clicks from outside (xdotool).

    REELSIFT_GUI_PROGRAM=.../reelsift-gui xvfb_drive_test.py [-v]

Where the mouse goes: the window is set to 800x600 at the screen's corner.
A selected video of the list and a selected row of the download table show
as bands of the selection's colour across the window; the test reads one
column of the window's pixels near its right edge, where both lie and no
text does, and clicks into the band below the selected video, or into the
selected row. So the clicks follow the layout's heights rather than fixed
points. The context menu's entry is taken from the menu window's geometry as
xdotool reads it. Each click is checked by what it does.

What a run leaves (screenshots, the program's folders and logs, the logs of
Xvfb and the site) stays in xvfb-drive/ under the working folder until the
next run; the site's media in xvfb-drive-site/ are kept.
"""

import contextlib
import filecmp
import os
import pathlib
import shutil
import signal
import sqlite3
import subprocess
import unittest

import childprocess
from xsession import XServer, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.environ.get("REELSIFT_GUI_PROGRAM", "")
TEST_SITE = os.path.join(HERE, "..", "site", "testsite.py")
PYTHON = "/usr/bin/python3"
WINDOW_CLASS = "reelsift-gui"

TEST_TIMEOUT = 330             # seconds for the whole test, its cleanups aside (CTest allows 400)
SITE_TIMEOUT = 120             # seconds for the site to make its media and start
WINDOW_TIMEOUT = 60            # seconds for the window to show, take its size and the focus
FIND_TIMEOUT = 120             # seconds for a find
ADD_TIMEOUT = 30               # seconds for a key or click to add a download
DOWNLOAD_TIMEOUT = 180         # seconds for a download
MENU_TIMEOUT = 15              # seconds for the context menu to show
EXIT_TIMEOUT = 30              # seconds for the program to end after Ctrl+Q

WIDTH, HEIGHT = 800, 600
BAND_COLUMN = WIDTH - 40       # x in the window of the column read for selected lines
BAND_HEIGHT = 20               # pixels, at least: a selected line, not a focus frame's edge
# The context menu's entries in their order (DownloadList::showMenu); one
# separator, thinner than an entry, comes before the last two.
MENU_ENTRIES = ["Stop", "Resume", "Remove", "Open file", "Open folder", "Copy address", "Download again",
                "Resume all", "Clear finished"]

TYPED_NAME = "Typed by keys"
SANITIZER_OPTIONS = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}


class Stopped(Exception):
    """SIGTERM, SIGINT or the test's own alarm came; the cleanups still run."""


def on_signal(number, _):
    raise Stopped("signal %d" % number)


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def start_site(folder, log_path):
    """testsite.py serve in `folder`: its process and the site's base address."""
    with open(log_path, "wb") as log:
        process = childprocess.start([PYTHON, TEST_SITE, "serve", folder], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=log)
    base = childprocess.read_line(process.stdout.fileno(), SITE_TIMEOUT)
    if not base or not base.startswith("http://127.0.0.1:"):
        childprocess.stop(process)
        raise RuntimeError("the test site did not start; see %s" % log_path)
    return process, base


def program_environment(work, display):
    """A home and XDG folders of the program's own, under `work`."""
    home = os.path.join(work, "home")
    folders = {"XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache",
               "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "runtime"}
    environment = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "DISPLAY": display}
    # A sanitizer build's program reports as the suite's run asks.
    environment.update({name: value for name, value in os.environ.items() if name in SANITIZER_OPTIONS})
    for variable, name in folders.items():
        environment[variable] = os.path.join(home, name)
        os.makedirs(environment[variable], mode=0o700)
    return environment


def write_settings(environment, downloads):
    """The download folder, set as the settings dialog keeps it."""
    folder = os.path.join(environment["XDG_CONFIG_HOME"], "Reelsift")
    os.makedirs(folder)
    with open(os.path.join(folder, "reelsift-gui.conf"), "w", encoding="utf-8") as f:
        f.write("[General]\ndestination=%s/\n" % downloads)


def queue_database(environment):
    return os.path.join(environment["XDG_DATA_HOME"], "Reelsift", "reelsift-gui", "downloads.sqlite")


def stored_states(database):
    """The states of the downloads the program keeps, oldest first; [] while it cannot be read."""
    if not os.path.exists(database):
        return []
    try:
        with contextlib.closing(sqlite3.connect(pathlib.Path(database).as_uri() + "?mode=ro", uri=True, timeout=1)) as db:
            return [row[0] for row in db.execute("SELECT state FROM downloads ORDER BY id")]
    except sqlite3.Error:
        return []


def selection_bands(column):
    """The (top, bottom) of each run of the selection's colour in `column`,
    top to bottom: a colour far from grey, which the window's frames and
    texts are not."""
    bands, top = [], None
    for y, pixel in enumerate(column + [(0, 0, 0)]):
        if max(pixel) - min(pixel) >= 80:
            top = y if top is None else top
            continue
        if top is not None and y - top >= BAND_HEIGHT:
            bands.append((top, y))
        top = None
    return bands


class KeysAndMouse(unittest.TestCase):

    def setUp(self):
        self.assertTrue(os.access(PROGRAM, os.X_OK), "REELSIFT_GUI_PROGRAM must name reelsift-gui")
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGALRM):
            signal.signal(number, on_signal)
        signal.alarm(TEST_TIMEOUT)
        self.addCleanup(signal.alarm, 0)
        self.work = fresh_folder(os.path.abspath("xvfb-drive"))
        self.shots = fresh_folder(os.path.join(self.work, "screenshots"))
        # The site's folder is kept from run to run: its media are made once.
        site_folder = os.path.abspath("xvfb-drive-site")
        site, self.base = start_site(site_folder, os.path.join(self.work, "site.log"))
        self.addCleanup(site.stdout.close)
        self.addCleanup(childprocess.stop, site)
        self.site_www = os.path.join(site_folder, "www")
        self.x = XServer(os.path.join(self.work, "xvfb.log"))
        self.addCleanup(self.x.stop)
        self.environment = program_environment(self.work, self.x.display)
        self.downloads = fresh_folder(os.path.join(self.work, "downloads"))
        write_settings(self.environment, self.downloads)
        self.stderr_path = os.path.join(self.work, "program.stderr")
        with open(self.stderr_path, "wb") as stderr:
            self.program = childprocess.start([PROGRAM], env=self.environment, cwd=self.work,
                                              stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr)
        self.addCleanup(childprocess.stop, self.program)

    def screenshot(self, name):
        path = self.x.screenshot(os.path.join(self.shots, name))
        print("screenshot: %s" % path, flush=True)

    def show_window(self):
        """The program's window, made 800x600 at the screen's corner, with the keyboard's focus."""
        window = wait_for("the program's window shows", self.running_and(lambda: self.x.windows(WINDOW_CLASS)),
                          WINDOW_TIMEOUT)[0]
        self.x.run("windowsize", str(window), str(WIDTH), str(HEIGHT))
        self.x.run("windowmove", str(window), "0", "0")
        wait_for("the window is 800x600 at 0,0", lambda: self.x.geometry(window) == (0, 0, WIDTH, HEIGHT),
                 WINDOW_TIMEOUT)
        self.x.run("windowfocus", str(window))
        wait_for("the window has the focus", lambda: self.x.run("getwindowfocus").strip() == str(window),
                 WINDOW_TIMEOUT)
        return window

    def bands(self, window):
        return selection_bands(self.x.column(window, BAND_COLUMN))

    def selected_row(self, window):
        """The band of the download table's selected row, below the selected video's; None without."""
        bands = self.bands(window)
        return bands[1] if len(bands) == 2 else None

    def click_in(self, window, y, button=1):
        """Clicks at `y` of the window's band column."""
        left, top, _, _ = self.x.geometry(window)
        self.x.click(left + BAND_COLUMN, top + y, button)

    def assert_served(self, file, path):
        served = os.path.join(self.site_www, path)
        self.assertTrue(filecmp.cmp(file, served, shallow=False), "%s is not the site's %s" % (file, served))

    def running_and(self, predicate):
        """`predicate`, failing the test once the program has ended."""
        def check():
            self.assertIsNone(self.program.poll(), "the program ended")
            return predicate()
        return check

    def wait_done(self, count):
        """Waits until the program keeps `count` downloads, then until all are done."""
        database = queue_database(self.environment)
        wait_for("%d download(s) added" % count, self.running_and(lambda: len(stored_states(database)) == count),
                 ADD_TIMEOUT)
        wait_for("%d download(s) kept as done" % count,
                 self.running_and(lambda: stored_states(database) == ["done"] * count), DOWNLOAD_TIMEOUT, step=0.5)

    def context_menu(self, window, row):
        """Right-clicks the row (top, bottom); the geometry of the menu that opens."""
        self.click_in(window, (row[0] + row[1]) // 2, button=3)
        menu = wait_for("the context menu opens",
                        lambda: [w for w in self.x.windows(WINDOW_CLASS) if w != window], MENU_TIMEOUT)[0]
        return self.x.geometry(menu)

    def choose_from_menu(self, menu, entry):
        x, y, width, height = menu
        entry_height = height // len(MENU_ENTRIES)
        index = MENU_ENTRIES.index(entry)
        self.x.click(x + width // 2, y + entry_height * index + entry_height // 2)

    def test_find_choose_download_again_quit(self):
        window = self.show_window()
        # The address field has the focus at start; Return finds.
        self.x.type(self.base + "/three-videos.html")
        self.x.keys("Return")
        first = wait_for("the videos found show, the first selected", self.running_and(lambda: self.bands(window)),
                         FIND_TIMEOUT, step=0.5)[0]
        self.screenshot("found.png")

        # The mouse picks the second video, the line below; Tab goes on to
        # the file name, which the keys replace, and on to Download, which
        # Space presses.
        self.click_in(window, first[1] + (first[1] - first[0]) // 2)
        self.x.keys("Tab", "Tab", "Tab", "ctrl+a")
        self.x.type(TYPED_NAME)
        self.x.keys("Tab", "Tab", "Tab", "Tab", "space")
        self.wait_done(1)
        self.assert_served(os.path.join(self.downloads, TYPED_NAME + ".mp4"), "media/second.mp4")
        self.screenshot("downloaded.png")

        # Tab goes on to the download table, Space selects its first row;
        # the row's context menu downloads it again, under a name of its own.
        self.x.keys("Tab", "Tab", "Tab", "space")
        row = wait_for("the video and the download's row show selected", lambda: self.selected_row(window),
                       MENU_TIMEOUT)
        menu = self.context_menu(window, row)
        self.screenshot("menu.png")
        self.choose_from_menu(menu, "Download again")
        self.wait_done(2)
        self.assert_served(os.path.join(self.downloads, TYPED_NAME + " (1).mp4"), "media/second.mp4")
        self.assertEqual(sorted(os.listdir(self.downloads)), [TYPED_NAME + " (1).mp4", TYPED_NAME + ".mp4"])
        self.screenshot("downloaded-again.png")

        self.x.keys("ctrl+q")
        try:
            status = self.program.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end within %d s of Ctrl+Q" % EXIT_TIMEOUT)
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            stderr = f.read()
        self.assertEqual(status, 0, stderr)
        self.assertEqual(stderr, "")
        database = queue_database(self.environment)
        self.assertTrue(os.path.isfile(database), database)
        self.assertEqual(stored_states(database), ["done", "done"])


if __name__ == "__main__":
    unittest.main()
