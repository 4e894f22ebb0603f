# --- The requests of a claimed file -------------------------------------------
#
# Every request the engine makes for a claimed file passes here. A
# continuation (a range that starts past the first byte) carries If-Range
# with the validator the record kept, so that a server whose media changed
# sends the whole new file instead of the rest of another one; an answer that
# still continues other media is dropped and the file fetched again from its
# first byte. A 416 for a file that already holds the recorded size means the
# stream is complete.


def _range_start(value):
    match = re.match(r'\s*bytes\s*=\s*(\d+)\s*-', value or '')
    return int(match.group(1)) if match else None


def _request_copy(request):
    copy = getattr(request, 'copy', None)
    if copy is not None:
        return copy()
    # An engine older than its own requests hands the standard library's,
    # which has no copy of its own.
    twin = type(request)(request.full_url, request.data, dict(request.headers), method=request.get_method())
    twin.unredirected_hdrs = dict(request.unredirected_hdrs)
    return twin


def _set_header(request, name, value):
    # The standard library's requests keep their header names capitalized.
    if hasattr(request, 'add_header'):
        request.add_header(name, value)
    else:
        request.headers[name] = value


def _drop_header(request, name):
    if hasattr(request, 'remove_header'):
        request.remove_header(name.capitalize())
    else:
        request.headers.pop(name, None)


def _whole_file_request(request):
    whole = _request_copy(request)
    for name in ('Range', 'If-Range'):
        _drop_header(whole, name)
    return whole


def _checked_urlopen(ydl, claim, request):
    # The engine keeps one header dictionary for all requests of a file
    # (a range set for one stays on the next), so each request gets its own.
    request = _request_copy(request)
    resuming = bool(_range_start(request.headers.get('Range')))
    validator = claim.resume_validator() if resuming else None
    if validator:
        _set_header(request, 'If-Range', validator)
    try:
        response = type(ydl).urlopen(ydl, request)
    except Exception as error:
        status, headers = _answer_of(error)
        if status != 416 or not resuming:
            raise
        if claim.is_complete(_total_size(status, headers)):
            raise _StreamComplete()
        return _checked_urlopen(ydl, claim, _whole_file_request(request))
    status = getattr(response, 'status', None) or response.getcode()
    if resuming and not claim.continues(status, response.headers):
        response.close()
        return _checked_urlopen(ydl, claim, _whole_file_request(request))
    claim.check_answer(status, response.headers, response.close)
    return response
