# --- A job's engine options --------------------------------------------------
#
# The library hands every job the engine options that the host's job options
# stand for, a JavaScript runtime for one. They go into the options of that
# job's engine object alone, over the script's own: each job makes its engine
# object from a dict of its own, so nothing of them reaches another job, on
# the same worker or on another one running at the same time.

def _with_job_options(ydl_opts, engine_options):
    if engine_options:
        ydl_opts.update(engine_options)
    return ydl_opts


def _js_runtime_found(ydl, key, path):
    # What the engine makes of the runtime it was given under key, in the
    # words of its verbose header where it found one ("node 22.11.0", with
    # "(unsupported)" after a version it does not support).
    runtimes = getattr(ydl, '_js_runtimes', None)
    if runtimes is None:
        return 'none; this engine runs no JavaScript runtime'
    if runtimes.get(key) is None:
        return 'none; this engine does not run %s' % key
    info = runtimes[key].info
    if info is None:
        return 'none; the engine cannot run %s as %s' % (path, key)
    return '%s %s%s at %s' % (info.name, info.version, ' (unsupported)' if info.supported is False else '', path)


def _report_js_runtimes(ydl, engine_options):
    # For a job that names a JavaScript runtime, one line in the job's output
    # on what the engine found there: it passes a runtime it cannot run over
    # without a word, and only a site that needs one would show it. The
    # engine runs the program once to learn its version, as it would before
    # its first use in the job.
    named = (engine_options or {}).get('js_runtimes') or {}
    for key, config in named.items():
        path = (config or {}).get('path')
        try:
            found = _js_runtime_found(ydl, key, path)
        except Exception as error:
            found = 'none; the engine failed to look at %s: %s' % (path, error)
        print('JS runtime for this job: %s' % found)


class CookiesUnreadable(Exception):
    """The cookies a job was given could not be read."""


def _given_cookies(engine_options):
    options = engine_options or {}
    return bool(options.get('cookiesfrombrowser') or options.get('cookiefile'))


def _read_cookies(ydl, engine_options):
    # The engine reads its cookies at its first request, where a failure
    # would read as the page's; a job given cookies reads them first and
    # says whose they were.
    if not _given_cookies(engine_options):
        return
    browser = engine_options.get('cookiesfrombrowser')
    try:
        ydl.cookiejar
    except Exception as error:
        # What the engine reported on the way is said again, with whose
        # cookies they were: the job's outcome is this.
        _begin_job_outcome()
        source = 'the %s profile' % browser[0] if browser else 'the cookies file'
        # The engine's own error wraps the cause, which says why.
        cause = error.__context__ or error
        raise CookiesUnreadable('cannot read the cookies of %s: %s' % (source, cause)) from error
