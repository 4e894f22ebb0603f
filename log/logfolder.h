#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include <dirent.h>

// The dated log file's path is composed in a buffer of this size; a longer
// path is cut to fit.
constexpr std::size_t kLogPathSize = 500;
// The running executable's path is read into a buffer of this size.
constexpr std::size_t kExecutablePathSize = 512;

// One entry of a folder listing. Times are seconds since 1970-01-01 UTC.
struct FileFindData
{
    std::string name;
    bool isFolder = false;
    bool isHidden = false;
    int64_t accessTime = 0;
    // stat() keeps no creation time; the status-change time stands in for it.
    int64_t creationTime = 0;
    int64_t lastWriteTime = 0;
    int64_t size = 0;
    bool isRegularFile = false;
};

// Lists the entries of one folder, "." and ".." included, without descending.
class CFileFinder
{
public:
    CFileFinder() = default;
    ~CFileFinder();
    CFileFinder(const CFileFinder &) = delete;
    CFileFinder &operator=(const CFileFinder &) = delete;

    bool FindFirst(const char *folder, FileFindData &entry);
    bool FindNext(FileFindData &entry);
    void Close();

    bool IsOpen() const { return m_listing != nullptr; }
    // The listed folder, ending in a separator; empty while no listing is open.
    const std::string &Folder() const { return m_folder; }

private:
    bool Fill(FileFindData &entry);

    DIR *m_listing = nullptr;
    std::string m_folder;
};

bool IsPathSeparator(char c);
// `folder` followed by "/" unless it already ends in "/" or "\\". An empty
// text stays empty.
std::string WithTrailingSeparator(const char *folder);

// The running executable's folder, ending in "/" (empty when it cannot be read).
std::string ExecutableFolder();
// The log folder for a folder text: the text itself with a separator
// appended, or "log/" beside the executable when the text is null or empty.
std::string ResolveLogFolder(const char *folder);
// Creates every missing level of `folder` up to its last separator, each one
// open to its owner only; levels that exist keep their mode. Stops at the
// first level that cannot be created; reports nothing.
void CreateLogFolder(const char *folder);

// Whether `name` has the form of a dated log file, "YYYY_MM_DD_<name>.log".
bool IsLogFileName(const char *name);
// Deletes the dated log files in `folder` last written at least `days` days
// ago. Other files, sub-folders and files written in the future are kept.
void RemoveOldLogs(const char *folder, int days);
// RemoveOldLogs measured against `now` (seconds since 1970-01-01 UTC).
void RemoveOldLogsAt(const char *folder, int days, int64_t now);

// Writes "<folder>/YYYY_MM_DD_<name>.log" for the local date `date` into
// `buffer`, cut to fit `size`. Returns false when the path had to be cut.
bool ComposeLogFilePath(char *buffer, std::size_t size, const char *folder, const std::tm &date, const char *name);
