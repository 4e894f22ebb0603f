# The library's script module: the only code that talks to the engine.
#
# SniffingURL turns a page address into the engine's information document as
# JSON text; ParseDownload downloads one stream, or a video stream with its
# audio stream as two files, and reports progress to the callback library,
# whose answer can stop the download. Both report failure as text and never
# let an exception out.

# What several parts use; a part imports what it alone uses.
import errno
import json
import marshal
import os
import re
import stat
import sys
import threading
import traceback
import weakref
# Ahead of the engine, which imports ctypes.util: the star brings the names
# of the package alone.
from ctypes import *
