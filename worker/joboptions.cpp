#include "joboptions.h"

#include "jsruntime.h"
#include "logredaction.h"
#include "optionvalues.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {

const QString kHeaders = QStringLiteral("http_headers");

// "js-runtime": the JavaScript runtime the engine may run, see readJsRuntime.
bool readJsRuntimeOption(const QString &value, QJsonObject *engineOptions)
{
    QString error;
    const JsRuntime runtime = readJsRuntime(value, QDir::current(), &error);
    if (!error.isEmpty())
        return false;
    const QJsonObject config{{QStringLiteral("path"), runtime.path}};
    *engineOptions = {{QStringLiteral("js_runtimes"), QJsonObject{{runtime.key, config}}}};
    return true;
}

// "cookies-file": a cookies.txt file, read by the engine for every request
// of the job. The engine never writes it back: the script makes no engine
// object that saves its cookies.
bool readCookiesFile(const QString &value, QJsonObject *engineOptions)
{
    const QFileInfo file(value);
    if (!file.isFile() || !file.isReadable())
        return false;
    *engineOptions = {{QStringLiteral("cookiefile"), file.absoluteFilePath()}};
    return true;
}

// "cookies-from-browser": BROWSER[:PROFILE], read by the engine's own reader.
bool readCookiesBrowserOption(const QString &value, QJsonObject *engineOptions)
{
    QString browser, profile;
    if (!readCookiesBrowser(value, &browser, &profile))
        return false;
    const QJsonValue profileValue = profile.isEmpty() ? QJsonValue() : QJsonValue(profile);
    *engineOptions = {{QStringLiteral("cookiesfrombrowser"), QJsonArray{browser, profileValue, QJsonValue(), QJsonValue()}}};
    return true;
}

bool readLimitRate(const QString &value, QJsonObject *engineOptions)
{
    qint64 rate = 0;
    if (!readByteRate(value, &rate))
        return false;
    *engineOptions = {{QStringLiteral("ratelimit"), rate}};
    return true;
}

bool readRetries(const QString &value, QJsonObject *engineOptions)
{
    int count = 0;
    if (!readCount(value, 0, 100, &count))
        return false;
    *engineOptions = {{QStringLiteral("retries"), count}, {QStringLiteral("fragment_retries"), count}};
    return true;
}

bool readFragmentsAtOnce(const QString &value, QJsonObject *engineOptions)
{
    int count = 0;
    if (!readCount(value, 1, 64, &count))
        return false;
    *engineOptions = {{QStringLiteral("concurrent_fragment_downloads"), count}};
    return true;
}

bool setHeader(const QString &name, const QString &value, QJsonObject *engineOptions)
{
    if (!isHeaderValue(value))
        return false;
    *engineOptions = {{kHeaders, QJsonObject{{name, value}}}};
    return true;
}

bool readUserAgent(const QString &value, QJsonObject *engineOptions)
{
    return setHeader(QStringLiteral("User-Agent"), value, engineOptions);
}

bool readReferer(const QString &value, QJsonObject *engineOptions)
{
    if (!value.startsWith(QLatin1String("http://")) && !value.startsWith(QLatin1String("https://")))
        return false;
    return setHeader(QStringLiteral("Referer"), value, engineOptions);
}

// "header": one more request header a call, beside those set before.
bool readHeaderOption(const QString &value, QJsonObject *engineOptions)
{
    QString name, headerValue;
    if (!readHeader(value, &name, &headerValue))
        return false;
    QJsonObject headers = engineOptions->value(kHeaders).toObject();
    headers.insert(name, headerValue);
    *engineOptions = {{kHeaders, headers}};
    return true;
}

// "subtitle-langs": the languages the document's requested subtitles hold.
bool readSubtitleLangs(const QString &value, QJsonObject *engineOptions)
{
    QStringList languages;
    if (!readSubtitleLanguages(value, &languages))
        return false;
    *engineOptions = {{QStringLiteral("subtitleslangs"), QJsonArray::fromStringList(languages)},
                      {QStringLiteral("writesubtitles"), true}};
    return true;
}

// An option a host may set: its name and how its value becomes engine
// options; false refuses the value. The reader finds the option's engine
// options as they are in `engineOptions`. Header values are shown redacted in
// the log; an option that carries a secret elsewhere needs a shown form too.
struct KnownOption {
    const char *name;
    bool (*read)(const QString &value, QJsonObject *engineOptions);
};

const KnownOption kKnownOptions[] = {
    {"js-runtime", &readJsRuntimeOption},
    {"cookies-file", &readCookiesFile},
    {"cookies-from-browser", &readCookiesBrowserOption},
    {"limit-rate", &readLimitRate},
    {"retries", &readRetries},
    {"fragments-at-once", &readFragmentsAtOnce},
    {"user-agent", &readUserAgent},
    {"referer", &readReferer},
    {"header", &readHeaderOption},
    {"subtitle-langs", &readSubtitleLangs},
};

const KnownOption *knownOption(const QString &name)
{
    for (const KnownOption &option : kKnownOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// Lays `options` over `merged`; request headers of several options join.
void mergeInto(QJsonObject *merged, const QJsonObject &options)
{
    for (auto it = options.begin(); it != options.end(); ++it) {
        if (it.key() != kHeaders) {
            merged->insert(it.key(), it.value());
            continue;
        }
        QJsonObject headers = merged->value(kHeaders).toObject();
        const QJsonObject more = it.value().toObject();
        for (auto header = more.begin(); header != more.end(); ++header)
            headers.insert(header.key(), header.value());
        merged->insert(kHeaders, headers);
    }
}

} // namespace

bool JobOptions::set(const QString &name, const QString &value)
{
    const KnownOption *option = knownOption(name);
    if (!option)
        return false;
    if (value.isEmpty()) {
        m_engineOptions.remove(name);
        return true;
    }
    QJsonObject engineOptions = m_engineOptions.value(name);
    if (!option->read(value, &engineOptions))
        return false;
    m_engineOptions.insert(name, engineOptions);
    return true;
}

QJsonObject JobOptions::engineOptions() const
{
    QJsonObject merged;
    for (const QJsonObject &options : m_engineOptions)
        mergeInto(&merged, options);
    return merged;
}

QJsonObject JobOptions::shownOptions() const
{
    QJsonObject shown = engineOptions();
    QJsonObject headers = shown.value(kHeaders).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        it.value() = redactedHeaderValue(it.key(), it.value().toString());
    if (!headers.isEmpty())
        shown.insert(kHeaders, headers);
    return shown;
}
