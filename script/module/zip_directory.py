# --- The archive's directory, compact ----------------------------------------
#
# The zip importer keeps, for each of the archive's three thousand entries, a
# tuple of the entry's path and seven numbers under its name: about 1.2 MiB
# for as long as the interpreter lives. Imports only ask whether a name is
# there and for that name's tuple; the directory below answers both from a
# few flat arrays (about 0.3 MiB) and builds the same tuple when asked. Every
# importer of the archive shares it, as they shared the dictionary. Other
# interpreters keep the standard directory.

import array
import bisect

_ZIP_FIELDS = 7                 # the numbers after the path in an entry


class _ArchiveDirectory:
    __slots__ = ('_archive', '_join', '_hashes', '_names', '_starts', '_fields')

    def __init__(self, archive, join, hashes, names, starts, fields):
        self._archive = archive
        self._join = join
        self._hashes = hashes
        self._names = names
        self._starts = starts
        self._fields = fields

    def _index(self, name):
        if type(name) is not str:
            return -1
        key = hash(name)
        hashes = self._hashes
        at = bisect.bisect_left(hashes, key)
        while at < len(hashes) and hashes[at] == key:
            if self._name(at) == name:
                return at
            at += 1
        return -1

    def _name(self, at):
        return self._names[self._starts[at]:self._starts[at + 1]]

    def __len__(self):
        return len(self._hashes)

    def __contains__(self, name):
        return self._index(name) >= 0

    def __getitem__(self, name):
        at = self._index(name)
        if at < 0:
            raise KeyError(name)
        name = self._name(at)
        return (self._join(self._archive, name),) + tuple(self._fields[at * _ZIP_FIELDS:(at + 1) * _ZIP_FIELDS])


def _archive_directory(archive, files, join):
    # The compact form of the importer's dictionary `files`, or None when an
    # entry is not of the form it knows.
    names = sorted(files, key=hash)
    numbers = []
    for name in names:
        entry = files[name]
        if type(name) is not str or type(entry) is not tuple or len(entry) != _ZIP_FIELDS + 1 \
                or entry[0] != join(archive, name) \
                or not all(type(value) is int and 0 <= value < 1 << 64 for value in entry[1:]):
            return None
        numbers.extend(entry[1:])
    starts = array.array('Q', [0])
    for name in names:
        starts.append(starts[-1] + len(name))
    fields = array.array('I' if max(numbers, default=0) < 1 << 32 else 'Q', numbers)
    return _ArchiveDirectory(archive, join, array.array('q', map(hash, names)), ''.join(names), starts, fields)


def _compact_zip_directories():
    import zipimport
    if sys.version_info[:2] not in ((3, 10), (3, 11), (3, 12)):
        return
    cache = getattr(zipimport, '_zip_directory_cache', None)
    join = getattr(getattr(zipimport, '_bootstrap_external', None), '_path_join', None)
    if not isinstance(cache, dict) or join is None:
        return
    importers = [finder for finder in sys.path_importer_cache.values() if isinstance(finder, zipimport.zipimporter)]
    importers += [loader for loader in (getattr(module, '__loader__', None) for module in list(sys.modules.values()))
                  if isinstance(loader, zipimport.zipimporter)]
    for archive, files in list(cache.items()):
        if type(files) is not dict:
            continue
        directory = _archive_directory(archive, files, join)
        if directory is None:
            continue
        cache[archive] = directory
        for importer in importers:
            if importer.__dict__.get('_files') is files:
                importer._files = directory


_compact_zip_directories()
