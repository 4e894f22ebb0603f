# --- A page parse ------------------------------------------------------------

def _sniffing_url(url, proxy=None, username=None, password=None):
    ydl_opts = {
        'quiet': True,
        'no_warnings': True,
        'nocheckcertificate': False,
        'ignoreerrors': True,
        'skip_download': True,
        'dump_single_json': True,
        'proxy': proxy,
        'username': username,
        'password': password,
    }
    job = _take_sniffing_job()
    try:
        result = _sniff_as(job, lambda: json.dumps(_new_engine(ydl_opts).extract_info(url, False)))
    except BaseException:
        result = traceback.format_exc()
    return result
