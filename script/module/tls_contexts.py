# --- One TLS context per set of TLS options ----------------------------------
#
# Every job makes a new engine object, and every engine object would build a
# new TLS context and load the whole CA bundle into it. A context built from
# the same options is the same immutable object, so one is kept per set of
# options (verification on or off, legacy renegotiation, which CA store, the
# key log file, the handler class using it) and handed to every later engine
# that asks for that set. Contexts with a client certificate are never kept.
# Engines lacking the functions wrapped here build their contexts themselves.

import ssl

_tls_contexts = {}


def _tls_context_key(*parts):
    key = parts + (os.environ.get('SSLKEYLOGFILE') or None,)
    try:
        hash(key)
    except TypeError:
        return None
    return key


def _share_request_handler_contexts():
    # Engines with the networking package: every request handler builds its
    # context in RequestHandler._make_sslcontext.
    try:
        from ReelsiftDll.networking.common import RequestHandler
    except ImportError:
        return False
    build = RequestHandler.__dict__.get('_make_sslcontext')
    if build is None or getattr(build, '_reelsift_shared', False):
        return build is not None

    def _make_sslcontext(self, legacy_ssl_support=None, **kwargs):
        client = getattr(self, '_client_cert', None)
        key = options = None
        if not client and not kwargs:
            legacy = legacy_ssl_support if legacy_ssl_support is not None else getattr(self, 'legacy_ssl_support', None)
            options = (bool(getattr(self, 'verify', True)), bool(legacy),
                       bool(getattr(self, 'prefer_system_certs', False)))
            key = _tls_context_key('handler', type(self), *options)
        context = _tls_contexts.get(key) if key is not None else None
        if context is None and options is not None:
            context = _tls_context_built_ahead(_tls_context_key('handler', *options))
        if context is None:
            context = build(self, legacy_ssl_support=legacy_ssl_support, **kwargs)
        if key is not None and isinstance(context, ssl.SSLContext):
            _tls_contexts[key] = context
        return context

    _make_sslcontext._reelsift_shared = True
    RequestHandler._make_sslcontext = _make_sslcontext
    _build_tls_context_ahead(build.__globals__.get('make_ssl_context'))
    return True


# The first request of a process would load the CA bundle on the job's
# thread: some 50 ms of OpenSSL's work, which it does without holding the
# interpreter lock. A thread started with the script builds the context of
# the default options (verification on, no legacy renegotiation, the bundle
# the engine prefers) with the engine's own function while the job's thread
# goes on making the engine object and asking for the page. A request with
# those options takes it, waiting for the thread if it has not finished; any
# other set of options, or a failed build, builds its own as before.
_tls_ahead = {}                     # key of the options: (event set when built, [context])


def _build_tls_context_ahead(make_ssl_context):
    if not callable(make_ssl_context):
        return
    done, box = threading.Event(), []

    def build():
        try:
            box.append(make_ssl_context(verify=True, legacy_support=False, use_certifi=True))
        except BaseException:
            pass
        finally:
            done.set()

    _tls_ahead[_tls_context_key('handler', True, False, False)] = (done, box)
    # Not a daemon: the interpreter's shutdown waits the few milliseconds it
    # may have left instead of tearing the interpreter down under it.
    threading.Thread(target=build, name='reelsift-tls-ahead').start()


def _tls_context_built_ahead(key):
    ahead = _tls_ahead.pop(key, None)
    if ahead is None:
        return None
    done, box = ahead
    done.wait()
    return box[0] if box and isinstance(box[0], ssl.SSLContext) else None


def _share_opener_contexts():
    # Older engines: YoutubeDL._setup_opener builds its HTTPS handler, and the
    # context inside it, with make_HTTPS_handler of the engine's utils.
    engine_module = sys.modules.get('ReelsiftDll.YoutubeDL')
    utils = sys.modules.get('ReelsiftDll.utils')
    build = getattr(engine_module, 'make_HTTPS_handler', None)
    handler_class = getattr(utils, 'YoutubeDLHTTPSHandler', None)
    if build is None or handler_class is None or getattr(build, '_reelsift_shared', False):
        return

    def make_HTTPS_handler(params, **kwargs):
        key = None
        if not params.get('client_certificate'):
            key = _tls_context_key('opener', not params.get('nocheckcertificate'),
                                   bool(params.get('legacyserverconnect')),
                                   'no-certifi' in (params.get('compat_opts') or ()))
        context = _tls_contexts.get(key) if key is not None else None
        if context is not None:
            return handler_class(params, context=context, **kwargs)
        handler = build(params, **kwargs)
        if key is not None and isinstance(getattr(handler, '_context', None), ssl.SSLContext):
            _tls_contexts[key] = handler._context
        return handler

    make_HTTPS_handler._reelsift_shared = True
    engine_module.make_HTTPS_handler = make_HTTPS_handler


def _share_tls_contexts():
    if not _share_request_handler_contexts():
        _share_opener_contexts()


_share_tls_contexts()
