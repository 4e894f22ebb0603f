"""Renames the engine's references to its own package, by reading the code.

Inside the library's archive the engine is the package ReelsiftDll, so that it
never meets a yt_dlp package installed on the machine. Its modules name their
own package in import statements and in strings (lazy extractor classes carry
the name of their real module, some classes assign __module__, a few calls to
importlib.import_module). The tokens of each module are read and only those
references are rewritten:

    import yt_dlp                 ->  import ReelsiftDll as yt_dlp
    import yt_dlp.x               ->  import ReelsiftDll.x, ReelsiftDll as yt_dlp
    import yt_dlp.x as y          ->  import ReelsiftDll.x as y
    from yt_dlp.x import z        ->  from ReelsiftDll.x import z
    'yt_dlp', 'yt_dlp.x...'       ->  'ReelsiftDll', 'ReelsiftDll.x...'

Relative imports, other names (yt_dlp_plugins) and prose that mentions the
package in the middle of a text stay as they are. A reference that remains
afterwards (an import the token pass did not see, a string that only reads as
the package once evaluated, an import_module call with a computed name that
mentions it) fails the rename with the file and line.
"""

import ast
import io
import re
import tokenize

OLD = 'yt_dlp'
NEW = 'ReelsiftDll'
_STRING_START = re.compile(r'''[rRbBuUfF]*('{3}|"{3}|'|")''')
_NAMES_PACKAGE = re.compile(r'%s(\.|\Z)' % OLD)


class RenameError(Exception):
    """A module that cannot be renamed; the text starts with its file and line."""


def _error(file, line, what):
    # One text argument, so that the error crosses process boundaries intact.
    return RenameError('%s:%d: %s' % (file, line, what))


def rename(source, file):
    """The module's source bytes with its references to the package renamed."""
    try:
        # The parser names the line of a syntax error better than the tokenizer.
        ast.parse(source, file)
        encoding, _ = tokenize.detect_encoding(io.BytesIO(source).readline)
        text = source.decode(encoding)
        tokens = [t for t in tokenize.generate_tokens(io.StringIO(text).readline)
                  if t.type not in (tokenize.NL, tokenize.COMMENT)]
    except SyntaxError as error:
        raise _error(file, error.lineno or 1, 'syntax error: %s' % error.msg) from None
    except (UnicodeDecodeError, ValueError, tokenize.TokenError) as error:
        raise _error(file, 1, 'cannot read the module: %s' % error) from None
    edits = _import_edits(tokens) + _string_edits(tokens)
    renamed = _apply(text, edits)
    check_no_reference(renamed, file)
    return renamed.encode(encoding)


def _is_name(token, value=None):
    return token.type == tokenize.NAME and (value is None or token.string == value)


def _dotted_name(tokens, i):
    """The NAME tokens of a dotted name starting at tokens[i], and the index after it."""
    names = []
    while i < len(tokens) and _is_name(tokens[i]):
        names.append(tokens[i])
        i += 1
        if i < len(tokens) and tokens[i].type == tokenize.OP and tokens[i].string == '.':
            i += 1
        else:
            break
    return names, i


def _import_edits(tokens):
    edits = []
    from_imports = set()
    for i, token in enumerate(tokens):
        if _is_name(token, 'from'):
            j = i + 1
            relative = False
            while j < len(tokens) and tokens[j].string in ('.', '...'):
                relative = True
                j += 1
            names, j = _dotted_name(tokens, j)
            # "yield from" and "raise ... from" are not followed by "import".
            if j < len(tokens) and _is_name(tokens[j], 'import'):
                from_imports.add(j)
                if names and not relative and names[0].string == OLD:
                    edits.append((names[0].start, names[0].end, NEW))
        elif _is_name(token, 'import') and i not in from_imports:
            edits += _plain_import_edits(tokens, i + 1)
    return edits


def _plain_import_edits(tokens, i):
    edits = []
    while True:
        names, i = _dotted_name(tokens, i)
        if not names:
            return edits
        aliased = i < len(tokens) and _is_name(tokens[i], 'as')
        if aliased:
            i += 2
        if names[0].string == OLD:
            if aliased:
                edits.append((names[0].start, names[0].end, NEW))
            elif len(names) == 1:
                edits.append((names[0].start, names[0].end, '%s as %s' % (NEW, OLD)))
            else:
                # The statement binds the package's name as well as loading the module.
                edits.append((names[0].start, names[0].end, NEW))
                edits.append((names[-1].end, names[-1].end, ', %s as %s' % (NEW, OLD)))
        if i < len(tokens) and tokens[i].type == tokenize.OP and tokens[i].string == ',':
            i += 1
            continue
        return edits


def _string_edits(tokens):
    edits = []
    for token in tokens:
        if token.type != tokenize.STRING:
            continue
        start = _STRING_START.match(token.string)
        if not start:
            continue
        body = token.string[start.end():]
        quote = start.group(1)
        if body.startswith(OLD) and (body[len(OLD):].startswith('.') or body[len(OLD):] == quote):
            row, col = token.start
            at = col + start.end()
            edits.append(((row, at), (row, at + len(OLD)), NEW))
    return edits


def _apply(text, edits):
    lines = text.splitlines(keepends=True)
    for (row, begin), (end_row, end), new in sorted(edits, reverse=True):
        assert row == end_row
        line = lines[row - 1]
        lines[row - 1] = line[:begin] + new + line[end:]
    return ''.join(lines)


def _import_call(node):
    function = node.func
    name = function.attr if isinstance(function, ast.Attribute) else getattr(function, 'id', None)
    return name in ('import_module', '__import__')


def check_no_reference(text, file):
    """Fails with the file and line of the first reference to the package left in `text`."""
    try:
        tree = ast.parse(text, file)
    except SyntaxError as error:
        raise _error(file, error.lineno or 1, 'syntax error: %s' % error.msg) from None
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            if any(_NAMES_PACKAGE.match(alias.name) for alias in node.names):
                raise _error(file, node.lineno, 'an import of %s is left' % OLD)
        elif isinstance(node, ast.ImportFrom):
            if node.level == 0 and node.module and _NAMES_PACKAGE.match(node.module):
                raise _error(file, node.lineno, 'an import from %s is left' % OLD)
        elif isinstance(node, ast.Constant) and isinstance(node.value, (str, bytes)):
            value = node.value if isinstance(node.value, str) else node.value.decode('latin-1')
            if _NAMES_PACKAGE.match(value):
                raise _error(file, node.lineno, 'a string naming %s is left' % OLD)
        elif isinstance(node, ast.JoinedStr) and node.values:
            first = node.values[0]
            if isinstance(first, ast.Constant) and _NAMES_PACKAGE.match(str(first.value)):
                raise _error(file, node.lineno, 'a formatted string naming %s is left' % OLD)
        elif isinstance(node, ast.Call) and _import_call(node) and node.args:
            argument = node.args[0]
            if not isinstance(argument, ast.Constant) and OLD in ast.unparse(argument):
                raise _error(file, node.lineno, 'a computed module name mentions %s' % OLD)
