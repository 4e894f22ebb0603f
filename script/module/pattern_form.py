# --- Compiled patterns as bytes ----------------------------------------------
#
# The cache file keeps compiled regular expressions as the parts that the
# interpreter's own compile passes to _sre.compile; a pattern made from them
# is the one that compiling its text would make. _sre.compile trusts those
# parts (crafted ones crash the process), so they come only from this
# process's compile or from a cache file that the user's key authenticates.

try:
    import _sre
    from re import _compiler as _sre_compiler, _parser as _sre_parser
except ImportError:
    _sre_compiler = _sre_parser = None


def _pattern_parts(pattern, flags=0):
    # What the interpreter's own compile passes to _sre.compile, with the
    # program as 32-bit words.
    parsed = _sre_parser.parse(pattern, flags)
    code = _sre_compiler._code(parsed, flags)
    groupindex = dict(parsed.state.groupdict)
    indexgroup = [None] * parsed.state.groups
    for name, number in groupindex.items():
        indexgroup[number] = name
    return (flags | parsed.state.flags, array.array('I', code).tobytes(), parsed.state.groups - 1,
            groupindex, tuple(indexgroup))


def _pattern_from_parts(pattern, parts):
    flags, code, groups, groupindex, indexgroup = parts
    return _sre.compile(pattern, flags, array.array('I', code).tolist(), groups, groupindex, indexgroup)


def _patterns_supported():
    # The parts above are those of these interpreters' regular expression
    # compiler; elsewhere the engine compiles its patterns itself.
    return (sys.version_info[:2] == (3, 11) and _sre_compiler is not None
            and getattr(_sre, 'CODESIZE', 0) == 4 and array.array('I').itemsize == 4
            and hasattr(_sre_compiler, '_code') and hasattr(_sre_parser, 'parse'))
