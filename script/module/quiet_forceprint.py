# --- Printing nothing costs nothing ---------------------------------------------
#
# Before each stage of a video the engine lays out its formats, thumbnails and
# subtitles as tables and works out its file name, only to print them with
# the --print templates of that stage; a parse has none. With no template
# for a stage other than the video's own (whose answer the engine reads
# further) nothing of it would show, so nothing of it is made.

def _quiet_forceprint(engine_class):
    printing = engine_class.__dict__.get('_forceprint')
    if printing is None or getattr(printing, '_reelsift_quiet', False):
        return

    def _forceprint(self, key, info_dict):
        params = self.params
        templates, to_files = params.get('forceprint'), params.get('print_to_file')
        if key != 'video' and isinstance(templates, dict) and isinstance(to_files, dict) \
                and not templates.get(key) and not to_files.get(key):
            return None
        return printing(self, key, info_dict)

    _forceprint._reelsift_quiet = True
    engine_class._forceprint = _forceprint


_quiet_forceprint(ReelsiftDll.YoutubeDL)
