"""The yt_dlp packages this machine has at hand for tests: the system's, and
those that tools/release-engine.sh unpacked into the user's cache."""

import ast
import os
import subprocess


def engine_packages(first=()):
    """The folders in `first`, then the system's engine package, then the
    cached ones; each folder once."""
    found = list(first)
    system = subprocess.run(["/usr/bin/python3", "-I", "-c", "import os, yt_dlp; print(os.path.dirname(yt_dlp.__file__))"],
                            capture_output=True, text=True, cwd="/")
    if system.returncode == 0:
        found.append(system.stdout.strip())
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "reelsift", "engines")
    if os.path.isdir(cache):
        for name in sorted(os.listdir(cache)):
            package = os.path.join(cache, name, "usr", "lib", "python3", "dist-packages", "yt_dlp")
            if os.path.isfile(os.path.join(package, "__init__.py")):
                found.append(package)
    unique = []
    for folder in found:
        if os.path.realpath(folder) not in map(os.path.realpath, unique):
            unique.append(folder)
    return unique


def engine_version(package):
    """The __version__ literal of an engine package's version.py."""
    with open(os.path.join(package, "version.py"), "rb") as f:
        tree = ast.parse(f.read())
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", "") == "__version__" for t in node.targets):
            return node.value.value
    raise AssertionError("no __version__ in %s" % package)
