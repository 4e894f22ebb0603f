# --- A job's outcome ---------------------------------------------------------
#
# What the library tells a host about the job that ended on a worker: a kind
# of failure that a program can act on, the HTTP status where a server gave
# one, and the message that says why. Each job's engine gets a logger of its
# own; the engine hands it an error while the exception behind it is being
# handled, so the exception is at hand there. The first failure of a job
# decides, and nothing of one job reaches another: the outcome is kept on the
# job's thread until the library takes it.

_DISK_ERRNOS = (errno.ENOSPC, errno.EDQUOT, errno.EROFS, errno.EFBIG, errno.EIO)
# Refused access counts as the disk's only where a file was named.
_FILE_ERRNOS = (errno.EACCES, errno.EPERM, errno.EISDIR, errno.ENOTDIR, errno.ENAMETOOLONG)
_NETWORK_ERRORS = ('TransportError', 'URLError', 'ProxyError', 'SSLError', 'CertificateVerifyError',
                   'IncompleteRead', 'RemoteDisconnected', 'ConnectionError', 'ReadTimeoutError')
# Words of the engine's messages, first match wins, for failures that no
# exception type tells apart.
_MESSAGE_KINDS = (
    (('registered users', 'login', 'log in', 'sign in', 'cookies', 'members only', 'members-only',
      'authentication'), 'login'),
    (('unsupported url',), 'unsupported'),
    (('unavailable', 'not available', 'private video', 'has been removed', 'been terminated'), 'unavailable'),
    (('ffmpeg', 'ffprobe'), 'ffmpeg'),
    (('timed out', 'connection refused', 'name or service not known', 'network is unreachable',
      'temporary failure in name resolution', 'connection reset'), 'network'),
)
_outcomes = threading.local()


def _causes(error):
    # The exception, what it wraps (the engine keeps the cause in exc_info)
    # and what it was raised from or during, at most a few levels deep.
    seen = []
    pending = [error]
    while pending and len(seen) < 12:
        cause = pending.pop(0)
        if cause is None or any(cause is known for known in seen):
            continue
        seen.append(cause)
        wrapped = getattr(cause, 'exc_info', None)
        if isinstance(wrapped, tuple) and len(wrapped) > 1 and isinstance(wrapped[1], BaseException):
            pending.append(wrapped[1])
        pending += [cause.__cause__, cause.__context__]
    return seen


def _http_status(cause):
    if 'HTTPError' not in type(cause).__name__:
        return 0
    status = getattr(cause, 'status', None) or getattr(cause, 'code', None)
    return status if isinstance(status, int) else 0


def _is_disk_error(error):
    return isinstance(error, OSError) and (error.errno in _DISK_ERRNOS or (
        error.errno in _FILE_ERRNOS and getattr(error, 'filename', None) is not None))


def _kind_of_exception(cause):
    if isinstance(cause, ParseStopped):
        return 'stopped'
    if isinstance(cause, CookiesUnreadable):
        return 'engine'
    if isinstance(cause, DownloadRefused):
        # A file that could not be opened is the disk's failure; one left
        # alone is a refusal.
        return 'disk' if _is_disk_error(cause.__context__) else 'refused'
    if _is_disk_error(cause):
        return 'disk'
    names = [klass.__name__ for klass in type(cause).__mro__]
    if 'UnsupportedError' in names:
        return 'unsupported'
    if 'GeoRestrictedError' in names or 'UnavailableVideoError' in names:
        return 'unavailable'
    if 'PostProcessingError' in names:
        return 'ffmpeg'
    if any(name in _NETWORK_ERRORS for name in names) or isinstance(cause, (ConnectionError, TimeoutError)):
        return 'network'
    return None


def _outcome_of(error, message):
    """(kind, HTTP status, message) of a failure: the exception behind it,
    when there is one, and the message that reported it."""
    message = (message or '').strip() or ('%s' % error if error is not None else '')
    causes = _causes(error)
    for cause in causes:
        status = _http_status(cause)
        if status:
            return ('login' if status == 401 else 'http', status, message)
    for cause in causes:
        kind = _kind_of_exception(cause)
        if kind:
            own = isinstance(cause, (DownloadRefused, CookiesUnreadable))
            return (kind, 0, '%s' % cause if own else message)
    text = message.lower()
    for words, kind in _MESSAGE_KINDS:
        if any(word in text for word in words):
            return (kind, 0, message)
    return ('engine', 0, message)


def _note_failure(error, message):
    # The job's first failure is its outcome.
    if getattr(_outcomes, 'current', None) is None:
        _outcomes.current = _outcome_of(error, message)


def _begin_job_outcome():
    _outcomes.current = None


def _take_job_outcome():
    # The outcome of the job that ended on this thread: ('none', 0, '') when
    # it did not fail.
    outcome = getattr(_outcomes, 'current', None) or ('none', 0, '')
    _outcomes.current = None
    return outcome


class _JobLogger(object):
    """The engine's logger for one job. Errors and warnings go where the
    engine would write them without a logger; the first error is noted as
    the job's outcome. Progress and debug lines are for a console that a
    job does not have."""

    def debug(self, message):
        pass

    info = debug

    def warning(self, message):
        sys.stderr.write('WARNING: %s\n' % message)

    def error(self, message):
        sys.stderr.write('%s\n' % message)
        _note_failure(sys.exc_info()[1], message)
