# The library's script module: the only code that talks to the engine.
#
# SniffingURL turns a page address into the engine's information document as
# JSON text; ParseDownload downloads one stream, or a video stream with its
# audio stream as two files, and reports progress to the callback library,
# whose answer can stop the download. Both report failure as text and never
# let an exception out.

import sys
import traceback
import json
import _socket
import errno
import fcntl
import os
import signal
import socket
import stat
import threading
import weakref
from ctypes import *
import array
import hashlib
import marshal
import re
import struct
import ssl
import tempfile
try:
    import _sre
    from re import _compiler as _sre_compiler, _parser as _sre_parser
except ImportError:
    _sre_compiler = _sre_parser = None


