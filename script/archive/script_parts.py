"""The script module Reelsift, made of its parts.

The module's folder holds the parts, one subject each, and MANIFEST, which
names them one a line in the order they run ('#' starts a comment). Each part
is compiled under its own path, so that tracebacks and the log name the part
and its line; the module's own code runs the parts' code objects, which it
holds as constants, one after the other in the module's namespace.

A part binds no name at its top level that an earlier part bound (a docstring
binds __doc__), and the folder holds no part that MANIFEST does not name:
what a name holds is decided in one place.
"""

import ast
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


def checked_names(folder):
    names = manifest_names(folder)
    for name in names:
        if names.count(name) > 1:
            raise PartsError('%s names %s twice' % (MANIFEST, name))
    unlisted = sorted(set(n for n in os.listdir(folder) if n.endswith('.py')) - set(names))
    if unlisted:
        raise PartsError('%s is in %s but %s does not name it' % (unlisted[0], folder, MANIFEST))
    return names


def read_parts(folder):
    """[(name, source bytes)] in the manifest's order."""
    parts = []
    for name in checked_names(folder):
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


# Nested scopes bind their own names, not the module's.
_SCOPES = (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda,
           ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)


def _module_level(node):
    for child in ast.iter_child_nodes(node):
        yield child
        if not isinstance(child, _SCOPES):
            yield from _module_level(child)


def _names_bound_by(node):
    if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
        return [node.id]
    if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
        return [node.name]
    if isinstance(node, (ast.Import, ast.ImportFrom)):
        return [alias.asname or alias.name.split('.')[0] for alias in node.names if alias.name != '*']
    if isinstance(node, ast.ExceptHandler) and node.name:
        return [node.name]
    return []


def bound_names(tree):
    """{name: line} of the names that a part binds at its top level, first binding each."""
    bound = {}
    if ast.get_docstring(tree, clean=False) is not None:
        bound['__doc__'] = tree.body[0].lineno
    for node in _module_level(tree):
        for name in _names_bound_by(node):
            bound.setdefault(name, node.lineno)
    return bound


def check_bindings(parts):
    owners = {}
    for name, source in parts:
        for bound, line in bound_names(ast.parse(source, PART_PREFIX + name)).items():
            if bound in owners:
                raise PartsError('%s:%d: binds %s, which %s:%d bound; a name is bound in one part only'
                                 % ((name, line, bound) + owners[bound]))
            owners[bound] = (name, line)


def module_code(parts):
    codes = tuple(compile_part(name, source) for name, source in parts)
    check_bindings(parts)
    loader = compile(_LOADER, _LOADER_NAME, 'exec', dont_inherit=True, optimize=0)
    constants = tuple(codes if constant == _PLACEHOLDER else constant for constant in loader.co_consts)
    return loader.replace(co_consts=constants)


def joined_source(parts):
    # Two blank lines between parts, as between top-level definitions.
    return b'\n\n'.join(source for _, source in parts)

