# --- What ffmpeg answered the engine -----------------------------------------
#
# Before the first job of a process can choose its default format, the
# engine runs `ffmpeg -bsfs` (and for some downloads `ffprobe -bsfs`) and
# reads the program's version and features from what it printed, once per
# program path and process. Its post-processor module runs them through its
# own name for the engine's version probe; that name gives the stored answer
# (program_answers.py) of the program the path starts. An engine without it
# probes as before.

def _answered_version_probe(probe):
    # The engine's versions differ in the options the probe takes; they go
    # to it as they were given, and into the key.
    def _get_exe_version_output(exe, args, *options, **named):
        try:
            asked = (tuple(args), options, tuple(sorted(named.items())))
            plain = all(isinstance(value, (str, bool, type(None))) for value in
                        asked[0] + options + tuple(value for _, value in asked[2]))
            key = _answer_key(('version probe',) + asked, exe) if plain else None
        except Exception:
            key = None
        return _program_answer(key, lambda: probe(exe, args, *options, **named))
    _get_exe_version_output._reelsift_answered = True
    return _get_exe_version_output


def _answer_engine_version_probes():
    ffmpeg = sys.modules.get('ReelsiftDll.postprocessor.ffmpeg')
    probe = getattr(ffmpeg, '_get_exe_version_output', None)
    if callable(probe) and not getattr(probe, '_reelsift_answered', False):
        ffmpeg._get_exe_version_output = _answered_version_probe(probe)


_answer_engine_version_probes()


def _ask_ffmpeg_ahead():
    # The engine's question to ffmpeg and ffprobe, asked as a first parse
    # asks it, by a process that makes a cache file before any job (the
    # installed one), so that the file holds the answers. "true", or the
    # traceback.
    try:
        ffmpeg = sys.modules.get('ReelsiftDll.postprocessor.ffmpeg')
        ask = getattr(getattr(ffmpeg, 'FFmpegPostProcessor', None), 'get_versions_and_features', None)
        if ask is not None:
            ask(_new_engine({'quiet': True}))
        return "true"
    except BaseException:
        return traceback.format_exc()
