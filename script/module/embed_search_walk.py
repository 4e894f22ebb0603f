# --- The generic extractor's search for embeds, walking only what may find ---

_embed_walk_installed = False


class _EmbedSearchOrder(dict):
    # The engine's extractors while its generic extractor searches a page:
    # every one for every lookup, but the search's walk over them (values())
    # passes over those that find nothing on this page, by the index. Each of
    # them would have cost the walk a call, a generator and an exception.
    __slots__ = ('_walk',)

    def values(self):
        return self._walk


def _walked_extractors(ies, ydl, webpage):
    return [ie for ie in dict.values(ies)
            if ie not in _embed_skipped
            and not (ie in _embed_pattern_only and _nothing_to_find(ie, ydl, webpage))]


def _walking_fewer(search):
    def _extract_embeds(self, url, webpage, **kwargs):
        ydl = self._downloader
        ies = getattr(ydl, '_ies', None)
        if type(ies) is not dict or not isinstance(webpage, str) or not _embed_skipped or _plugins_in(ydl):
            return search(self, url, webpage, **kwargs)
        view = _EmbedSearchOrder(ies)
        view._walk = _walked_extractors(ies, ydl, webpage)
        ydl._ies = view
        try:
            return search(self, url, webpage, **kwargs)
        finally:
            ydl._ies = ies
            # An extractor the search made is kept, as the engine would.
            ies.update(dict.items(view))

    _extract_embeds._reelsift_walk = True
    return _extract_embeds


def _narrow_embed_search(ydl):
    # Once the generic extractor's own class is loaded (during its first
    # search), its later searches walk only the extractors that may find.
    global _embed_walk_installed
    if _embed_walk_installed:
        return
    ies = getattr(ydl, '_ies', None)
    generic = ies.get('Generic') if isinstance(ies, dict) else None
    # The engine keeps the lazy class until it makes the extractor itself.
    if isinstance(generic, type):
        real = generic.__dict__.get('_real_class')
    else:
        real = type(generic) if generic is not None else None
    search = real.__dict__.get('_extract_embeds') if isinstance(real, type) else None
    if search is None:
        return
    _embed_walk_installed = True
    if not getattr(search, '_reelsift_walk', False):
        real._extract_embeds = _walking_fewer(search)
