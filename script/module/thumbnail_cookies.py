# --- Cookies for the pictures ------------------------------------------------
#
# The library fetches the pictures of a parse itself, once the engine is
# done. A job given cookies hands it the Cookie header that the engine's jar
# holds for each picture's address, so that a page behind a login shows its
# pictures too. The headers go to the library alone, never into the document.

import urllib.request

_thumbnail_cookies = threading.local()


def _cookie_headers(jar, info):
    found = {}
    entries = info.get('entries') if isinstance(info.get('entries'), list) else []
    for entry in [info] + entries:
        address = entry.get('thumbnail') if isinstance(entry, dict) else None
        if not isinstance(address, str) or not address.startswith(('http://', 'https://')):
            continue
        request = urllib.request.Request(address)
        jar.add_cookie_header(request)
        header = request.get_header('Cookie')
        if header:
            found[address] = header
    return found


def _note_thumbnail_cookies(ydl, info, engine_options):
    given = isinstance(info, dict) and _given_cookies(engine_options)
    _thumbnail_cookies.found = _cookie_headers(ydl.cookiejar, info) if given else {}


def _take_thumbnail_cookies():
    # {picture address: Cookie header} of the parse that ended on this thread.
    found = getattr(_thumbnail_cookies, 'found', None) or {}
    _thumbnail_cookies.found = {}
    return found
