// Feeds documents of any bytes to the information document reader.

#include "tests/media/parserthreadaccess.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>

// Kept until the process ends: Qt's own globals are gone by the time static
// destructors would run.
namespace {
QCoreApplication *application = nullptr;
QTemporaryDir *thumbnails = nullptr;
ParserThread *worker = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QCoreApplication(*argc, *argv);
    thumbnails = new QTemporaryDir;
    worker = new ParserThread(nullptr, thumbnails->path().toUtf8().constData());
    worker->SetThumbnailsPath(thumbnails->path() + QLatin1Char('/'));
    // Thumbnail addresses in fuzzed documents go to a proxy port on which
    // nothing listens, so no fetch leaves this machine.
    worker->SetProxy(QStringLiteral("127.0.0.1:9"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string document(reinterpret_cast<const char *>(data), size);
    ParserThreadTestAccess::parseData(*worker, document.c_str());
    for (const MediaInfo *info : ParserThreadTestAccess::list(*worker)) {
        for (const MediaFormat *format : info->Formats)
            (void)format->Label.size();
    }
    return 0;
}
