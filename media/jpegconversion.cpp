#include "jpegconversion.h"

#include "logmanager.h"

#include <QByteArray>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {

using Conversion = void (*)(const QByteArray *body, qint64 pixelLimit, QByteArray *jpeg);

const char kModuleName[] = "libReelsiftPictures.so";

// The module beside the file this function is in, or an empty text.
std::string modulePath()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void *>(&modulePath), &info) || !info.dli_fname)
        return {};
    const std::string file = info.dli_fname;
    const std::string::size_type slash = file.rfind('/');
    return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + kModuleName;
}

Conversion loadConversion()
{
    const std::string path = modulePath();
    void *module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *function = module ? dlsym(module, "reelsiftJpegFromPicture") : nullptr;
    if (!function)
        REELSIFT_LOG("jpegFromPicture", "cannot load the picture module %s", path.c_str());
    return reinterpret_cast<Conversion>(function);
}

} // namespace

QByteArray jpegFromPicture(const QByteArray &body, qint64 pixelLimit)
{
    static std::once_flag loaded;
    static Conversion conversion = nullptr;
    std::call_once(loaded, [] { conversion = loadConversion(); });
    QByteArray jpeg;
    if (conversion)
        conversion(&body, pixelLimit, &jpeg);
    return jpeg;
}
