import ReelsiftDll
from ReelsiftDll.downloader import get_suitable_downloader
from ReelsiftDll.downloader.external import ExternalFD
try:
    from ReelsiftDll.extractor import gen_extractor_classes as _gen_extractor_classes
    from ReelsiftDll.extractor.common import UnsupportedURLIE as _UnsupportedURLIE
except ImportError:
    _gen_extractor_classes = None

# The engine's modules live as long as the interpreter: later collections
# need not look at them again.
_gc.freeze()
if _gc_enabled_at_import:
    _gc.enable()

sysversion = platform.system()


