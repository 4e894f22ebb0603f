"""The fixed layout of the script archive appended to libReelsiftlib.so.

Reelsift.pyc at the root; under ReelsiftDll/ each engine module NAME.py with
NAME.pyc beside it and __pycache__/NAME.<cache tag>.pyc; every entry deflated;
no folder entries, no archive comment, and no other entry.
"""

import collections
import sys
import zipfile

SCRIPT = 'Reelsift.pyc'
PACKAGE = 'ReelsiftDll/'


def expected_names(names, cache_tag=sys.implementation.cache_tag):
    """The entries an archive holding exactly these engine sources must have."""
    expected = {SCRIPT}
    for name in names:
        if name.startswith(PACKAGE) and name.endswith('.py') and '/__pycache__/' not in name:
            folder, file = name.rsplit('/', 1)
            expected.update({name, name[:-3] + '.pyc', '%s/__pycache__/%s.%s.pyc' % (folder, file[:-3], cache_tag)})
    return expected


def layout_faults(archive):
    """What in the open ZipFile `archive` breaks the layout, as texts; empty when nothing does."""
    faults = []
    infos = archive.infolist()
    names = [info.filename for info in infos]
    expected = expected_names(names)
    faults += ['unexpected entry %s' % name for name in sorted(set(names) - expected)]
    faults += ['missing entry %s' % name for name in sorted(expected - set(names))]
    faults += ['duplicate entry %s' % name for name, count in sorted(collections.Counter(names).items()) if count > 1]
    faults += ['folder entry %s' % info.filename for info in infos if info.is_dir()]
    faults += ['entry %s is not deflated' % info.filename for info in infos if info.compress_type != zipfile.ZIP_DEFLATED]
    if archive.comment:
        faults.append('archive comment %r' % archive.comment)
    return faults
