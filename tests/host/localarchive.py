"""A Debian archive of one suite on 127.0.0.1, signed with a key made for the
test, that carries one yt-dlp package: what 'reelsift engine update' asks and
fetches from, with apt's own signature checks."""

import functools
import gzip
import hashlib
import http.server
import os
import re
import shutil
import subprocess
import threading

SUITE = "unstable"
TIMEOUT = 120


def run(command, input=b""):
    done = subprocess.run(command, capture_output=True, timeout=TIMEOUT, input=input)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode,
                                                     done.stderr.decode(errors="replace").strip()))
    return done


def stop_agent(home):
    """Ends the gpg-agent that key generation started for `home`."""
    subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], capture_output=True, timeout=TIMEOUT)


def make_key(home):
    """A signing key in the GnuPG folder `home`; returns the keyring file that apt is given."""
    os.makedirs(home, mode=0o700)
    gpg = ["gpg", "--homedir", home, "--batch", "--pinentry-mode", "loopback", "--passphrase", ""]
    run(gpg + ["--quick-gen-key", "Reelsift test archive <archive@127.0.0.1>", "default", "default", "never"])
    keyring = os.path.join(home, "archive.gpg")
    with open(keyring, "wb") as f:
        f.write(run(gpg + ["--export"]).stdout)
    return keyring


def make_package(engine, version, deb, change=None):
    """A yt-dlp .deb whose yt_dlp package is `engine` saying it is `version`;
    `change(folder)` may alter the copy first."""
    tree = deb + ".tree"
    package = os.path.join(tree, "usr", "lib", "python3", "dist-packages", "yt_dlp")
    shutil.copytree(engine, package, ignore=shutil.ignore_patterns("__pycache__"))
    version_file = os.path.join(package, "version.py")
    with open(version_file, encoding="utf-8") as f:
        text = re.sub(r"^__version__ = .*$", "__version__ = %r" % version, f.read(), flags=re.M)
    with open(version_file, "w", encoding="utf-8") as f:
        f.write(text)
    if change:
        change(package)
    os.makedirs(os.path.join(tree, "DEBIAN"))
    with open(os.path.join(tree, "DEBIAN", "control"), "w", encoding="utf-8") as f:
        f.write("Package: yt-dlp\nVersion: %s-1\nArchitecture: all\nMaintainer: Test <t@127.0.0.1>\n"
                "Description: engine for the update test\n" % version)
    run(["dpkg-deb", "-Zgzip", "-z1", "--root-owner-group", "--build", tree, deb])
    shutil.rmtree(tree)


def index_stanza(root, deb):
    fields = run(["dpkg-deb", "-f", deb]).stdout.decode()
    with open(deb, "rb") as f:
        data = f.read()
    return "%sFilename: %s\nSize: %d\nSHA256: %s\n\n" % (fields, os.path.relpath(deb, root), len(data),
                                                           hashlib.sha256(data).hexdigest())


def write_suite(root, debs, gpg_home):
    """Packages and a signed InRelease for the suite, over the given packages."""
    folder = os.path.join(root, "dists", SUITE)
    binary = os.path.join(folder, "main", "binary-amd64")
    os.makedirs(binary, exist_ok=True)
    packages = "".join(index_stanza(root, deb) for deb in debs).encode()
    with open(os.path.join(binary, "Packages"), "wb") as f:
        f.write(packages)
    with gzip.open(os.path.join(binary, "Packages.gz"), "wb") as f:
        f.write(packages)
    # apt takes a target for present only when Release lists it uncompressed.
    lines = []
    for name in ("Packages", "Packages.gz"):
        with open(os.path.join(binary, name), "rb") as f:
            data = f.read()
        lines.append(" %s %d main/binary-amd64/%s" % (hashlib.sha256(data).hexdigest(), len(data), name))
    release = ("Suite: %s\nCodename: sid\nArchitectures: amd64\nComponents: main\n"
               "Date: Thu, 01 Jan 2026 00:00:00 UTC\nSHA256:\n%s\n" % (SUITE, "\n".join(lines)))
    run(["gpg", "--homedir", gpg_home, "--batch", "--pinentry-mode", "loopback", "--passphrase", "",
         "--clearsign", "--output", os.path.join(folder, "InRelease"), "-"], input=release.encode())


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Archive:
    """Serves `root` over HTTP on 127.0.0.1 until stop()."""

    def __init__(self, root):
        handler = functools.partial(QuietHandler, directory=root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.address = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(10)
