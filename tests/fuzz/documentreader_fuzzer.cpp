// Feeds documents of any bytes to the information document reader.

#include "media/documentreader.h"
#include "media/thumbnailfetcher.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>

// Kept until the process ends: Qt's own globals are gone by the time static
// destructors would run.
namespace {
QCoreApplication *application = nullptr;
QTemporaryDir *thumbnails = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QCoreApplication(*argc, *argv);
    thumbnails = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The worker hands the reader the script's text up to its first NUL.
    const std::string document(reinterpret_cast<const char *>(data), size);
    // Thumbnail addresses in fuzzed documents go to a proxy port on which
    // nothing listens, so no fetch leaves this machine.
    ThumbnailFetcher fetcher(thumbnails->path() + QLatin1Char('/'), QStringLiteral("127.0.0.1:9"));
    for (const auto &info : readDocument(QByteArray(document.c_str()), QStringLiteral("page"), fetcher)) {
        for (const MediaFormat *format : info->Formats)
            (void)format->Label.size();
    }
    return 0;
}
