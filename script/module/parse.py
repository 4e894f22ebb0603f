# --- A page parse ------------------------------------------------------------

def _sniffing_url(url, proxy=None, username=None, password=None, engine_options=None):
    ydl_opts = _with_job_options({
        'quiet': True,
        'no_warnings': True,
        'nocheckcertificate': False,
        'ignoreerrors': True,
        'skip_download': True,
        'dump_single_json': True,
        'proxy': proxy,
        'username': username,
        'password': password,
        'logger': _JobLogger(),
    }, engine_options)

    def extract():
        ydl = _cap_answers(_new_engine(ydl_opts))
        _read_cookies(ydl, engine_options)
        _report_js_runtimes(ydl, engine_options)
        with _AnswersCapped():
            info = ydl.extract_info(url, False)
        _note_thumbnail_cookies(ydl, info, engine_options)
        return json.dumps(info)

    job = _take_sniffing_job()
    _begin_job_outcome()
    try:
        result = _sniff_as(job, extract)
    except BaseException as error:
        result = traceback.format_exc()
        if isinstance(error, PageTooLarge):
            # Whatever the engine reported on the way, this is why the
            # parse found nothing, in its own words.
            print('ERROR: %s' % error, file=sys.stderr)
            _begin_job_outcome()
            _note_failure(error, '%s' % error)
        _note_failure(error, result.rstrip().rsplit('\n', 1)[-1])
    return result
