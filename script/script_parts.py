"""The script module Reelsift, made of its parts.

The module's folder holds the parts, one subject each, and MANIFEST, which
names them one a line in the order they run ('#' starts a comment). Each part
is compiled under its own path, so that tracebacks and the log name the part
and its line; the module's own code runs the parts' code objects, which it
holds as constants, one after the other in the module's namespace.
"""

import os

MANIFEST = 'MANIFEST'
# Where the parts lie in the source tree: the name tracebacks show.
PART_PREFIX = 'script/module/'
# The string constant is replaced with the tuple of the parts' code objects.
_PLACEHOLDER = '<parts>'
_LOADER = "for _part in %r:\n    exec(_part, globals())\ndel _part\n" % _PLACEHOLDER
_LOADER_NAME = '<Reelsift>'


class PartsError(Exception):
    """Parts that do not make a module; the text says why."""


def manifest_names(folder):
    try:
        with open(os.path.join(folder, MANIFEST), encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError as error:
        raise PartsError('cannot read %s: %s' % (os.path.join(folder, MANIFEST), error.strerror)) from None
    names = [line.split('#', 1)[0].strip() for line in lines]
    return [name for name in names if name]


def read_parts(folder):
    """[(name, source bytes)] in the manifest's order."""
    parts = []
    for name in manifest_names(folder):
        try:
            with open(os.path.join(folder, name), 'rb') as f:
                parts.append((name, f.read()))
        except OSError as error:
            raise PartsError('%s names %s: %s' % (MANIFEST, name, error.strerror)) from None
    return parts


def compile_part(name, source):
    try:
        return compile(source, PART_PREFIX + name, 'exec', dont_inherit=True, optimize=0)
    except SyntaxError as error:
        raise PartsError('%s:%d: syntax error: %s' % (name, error.lineno or 1, error.msg)) from None


def module_code(parts):
    codes = tuple(compile_part(name, source) for name, source in parts)
    loader = compile(_LOADER, _LOADER_NAME, 'exec', dont_inherit=True, optimize=0)
    constants = tuple(codes if constant == _PLACEHOLDER else constant for constant in loader.co_consts)
    return loader.replace(co_consts=constants)


def joined_source(parts):
    return b''.join(source for _, source in parts)

