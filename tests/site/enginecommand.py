"""The engine that a build packs, run as its own command line: the peer that
tests and benchmarks compare the library with, of the same version."""

import os

PYTHON = "/usr/bin/python3"


def engine_command(package):
    """The command that runs the yt_dlp package in folder `package` the way its
    own `yt-dlp` program does, by the interpreter the library embeds."""
    parent = os.path.dirname(os.path.realpath(package))
    return [PYTHON, "-I", "-c", "import sys; sys.path.insert(0, sys.argv.pop(1)); import yt_dlp; sys.exit(yt_dlp.main())",
            parent]


def packed_engine(build_dir):
    """The engine package folder that the build in `build_dir` packed, from its
    CMake cache, or "" when it names none."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("REELSIFT_ENGINE_DIR:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""
