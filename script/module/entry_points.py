# --- The entry points --------------------------------------------------------
#
# What the library calls, each bound once here: the function that does the
# work inside the layers that wrap it, the innermost first. The parts above
# define the work under names of their own; one that calls an entry point
# (a parse calls _new_engine) looks it up by this name while a job runs.

_new_engine = _sharing_cache_reads_until_done(_with_embed_index(_engine_object))
SniffingURL = _embed_index_after_parse(_first_parse_without_collections(_sniffing_url))
BeginSniffing = _begin_sniffing
ParseDownload = _StreamDownload
WarmUp = _sharing_cache_reads_until_done(_warm_up)
SaveCaches = _save_caches
TakeJobOutcome = _take_job_outcome
TakeThumbnailCookies = _take_thumbnail_cookies
BuildEmbedIndex = _build_embed_index_reported
FreezeObjects = _freeze_objects
