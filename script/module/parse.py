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
    }, engine_options)

    def extract():
        ydl = _cap_answers(_new_engine(ydl_opts))
        _report_js_runtimes(ydl, engine_options)
        with _AnswersCapped():
            return json.dumps(ydl.extract_info(url, False))

    job = _take_sniffing_job()
    try:
        result = _sniff_as(job, extract)
    except BaseException as error:
        if isinstance(error, PageTooLarge):
            # In the engine's own words for an error, which is how the host
            # learns why a parse found nothing.
            print('ERROR: %s' % error, file=sys.stderr, flush=True)
        result = traceback.format_exc()
    return result
