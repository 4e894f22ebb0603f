# --- Where the script and the engine write ------------------------------------
#
# Nothing of the library reaches the host's standard output or error: what
# the script, the engine or the interpreter writes to sys.stdout and
# sys.stderr goes to the library's log, one whole line at a time and each
# thread's lines apart, so that jobs running at once do not mix their words.
# An endless line is cut. Where the library did not start the interpreter
# (the script's own tests) the streams stay as they are.

import io

try:
    import _reelsift_output
except ImportError:
    _reelsift_output = None

_LINE_LIMIT = 16384


class _LogLines(io.TextIOBase):
    encoding = 'utf-8'
    errors = 'replace'

    def __init__(self):
        super().__init__()
        self._pending = threading.local()

    def writable(self):
        return True

    def isatty(self):
        return False

    def write(self, text):
        lines = (getattr(self._pending, 'text', '') + text).split('\n')
        rest = lines.pop()
        if len(rest) > _LINE_LIMIT:
            lines.append(rest)
            rest = ''
        for line in lines:
            _reelsift_output.line(line[:_LINE_LIMIT])
        self._pending.text = rest
        return len(text)


if _reelsift_output is not None:
    sys.stdout = sys.stderr = _LogLines()
