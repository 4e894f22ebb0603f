# --- What a server's answer says of the media ---------------------------------
#
# The size and validators (ETag, Last-Modified) of an answer, compared with
# those a record kept: whether a partial file may be continued with it.

_VALIDATORS = ('etag', 'last_modified')


def _total_size(status, headers):
    content_range = headers.get('Content-Range') or ''
    if '/' in content_range:
        total = content_range.rsplit('/', 1)[1].strip()
        return int(total) if total.isdigit() else None
    length = headers.get('Content-Length') or ''
    return int(length) if status == 200 and length.isdigit() else None


def _answer_of(error):
    # The status and headers of a refused request (416 tells the size too).
    response = getattr(error, 'response', None)
    headers = getattr(response, 'headers', None) or getattr(error, 'headers', None)
    status = getattr(error, 'status', None) or getattr(error, 'code', None)
    return (status, headers) if headers is not None else (None, None)


def _media_seen(url, status, headers):
    return {'url': url, 'size': _total_size(status, headers),
            'etag': headers.get('ETag'), 'last_modified': headers.get('Last-Modified')}


def _media_changed(record, seen):
    """True when the answer is for other bytes than those the record kept:
    a size or a validator that both name and that differ."""
    return any(record.get(key) is not None and seen.get(key) is not None and record[key] != seen[key]
               for key in ('size',) + _VALIDATORS)


def _same_media(record, seen):
    if _media_changed(record, seen):
        return False
    if record.get('url') == seen['url']:
        return True
    # Another address of the same file: equal size and an equal validator.
    if record.get('size') is None or record.get('size') != seen['size']:
        return False
    return any(record.get(key) and record.get(key) == seen[key] for key in _VALIDATORS)


def _resume_validator(record):
    """What If-Range carries for a continuation: the ETag unless it is weak
    (If-Range takes strong ones only), else the Last-Modified date."""
    etag = record.get('etag')
    if etag and not etag.startswith('W/'):
        return etag
    return record.get('last_modified')
