/*
 * Lists folders, works out where logs go, creates that folder, and names and removes dated log
 * files. RemoveOldLogsAt() walks a folder with CFileFinder and deletes the regular files whose
 * names pass IsLogFileName(), the pattern that ComposeLogFilePath() writes. Paths are joined by
 * plain concatenation, so folder texts go through WithTrailingSeparator() first. CFileFinder holds
 * an open listing between FindFirst() and Close().
 */
#include "logfolder.h"

#include "logfile.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(const char *text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDigit(text[i]))
            return false;
    }
    return true;
}

bool Exists(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

} // namespace

CFileFinder::~CFileFinder()
{
    Close();
}

bool CFileFinder::FindFirst(const char *folder, FileFindData &entry)
{
    // A finder can be reused: an earlier listing is closed first.
    Close();
    if (!folder)
        return false;
    m_folder = WithTrailingSeparator(folder);
    m_listing = opendir(m_folder.c_str());
    if (!m_listing) {
        m_folder.clear();
        return false;
    }
    return FindNext(entry);
}

bool CFileFinder::FindNext(FileFindData &entry)
{
    if (!m_listing)
        return false;
    return Fill(entry);
}

void CFileFinder::Close()
{
    if (m_listing) {
        closedir(m_listing);
        m_listing = nullptr;
    }
    m_folder.clear();
}

bool CFileFinder::Fill(FileFindData &entry)
{
    const dirent *found = readdir(m_listing);
    // The end of the listing and a read error both end the search.
    if (!found)
        return false;

    // Clears the previous entry's values, which would otherwise remain if stat() fails below.
    entry = FileFindData();
    entry.name = found->d_name;
    entry.isHidden = found->d_name[0] == '.';
    entry.isFolder = found->d_type == DT_DIR;

    // An entry that vanished since readdir keeps only what the listing knows.
    struct stat info;
    // stat() follows links, so a link to a folder counts as a folder. It also settles the type on
    // file systems where d_type is unknown.
    if (stat((m_folder + entry.name).c_str(), &info) == 0) {
        entry.isFolder = S_ISDIR(info.st_mode);
        entry.isRegularFile = S_ISREG(info.st_mode);
        entry.accessTime = info.st_atime;
        entry.creationTime = info.st_ctime;
        entry.lastWriteTime = info.st_mtime;
        entry.size = info.st_size;
    }
    return true;
}

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::string WithTrailingSeparator(const char *folder)
{
    std::string text = folder ? folder : "";
    // An empty text stays empty; a separator added to it would name the root.
    if (!text.empty() && !IsPathSeparator(text.back()))
        text += '/';
    return text;
}

std::string ExecutableFolder()
{
    char path[kExecutablePathSize];
    // readlink() writes no terminator, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    // Cuts after the last slash: "/opt/app/host" becomes "/opt/app/".
    if (char *slash = strrchr(path, '/'))
        slash[1] = '\0';
    return path;
}

std::string ResolveLogFolder(const char *folder)
{
    if (folder && *folder)
        return WithTrailingSeparator(folder);
    // If the executable's folder cannot be read, this is the relative "log/".
    return ExecutableFolder() + "log/";
}

void CreateLogFolder(const char *folder)
{
    if (!folder)
        return;
    // The length before a separator is added, so only levels followed by one in `folder` are
    // created: "/a/b/" creates /a and /a/b, "/a/b" only /a.
    const std::size_t length = strlen(folder);
    std::string path = WithTrailingSeparator(folder);

    // Each level is cut out in place; position 0 is skipped so that a
    // leading separator (the root) is never created.
    for (std::size_t i = 1; i < length; ++i) {
        const char separator = path[i];
        if (!IsPathSeparator(separator))
            continue;
        path[i] = '\0';
        // Stops at the first level that cannot be created, as the deeper ones would fail too.
        if (!Exists(path.c_str()) && mkdir(path.c_str(), kLogFolderMode) != 0)
            return;
        path[i] = separator;
    }
}

bool IsLogFileName(const char *name)
{
    // "YYYY_MM_DD_" + at least one character + ".log"
    static const char suffix[] = ".log";
    const std::size_t suffixLength = sizeof(suffix) - 1;
    const std::size_t prefixLength = 11;
    if (!name)
        return false;
    const std::size_t length = strlen(name);
    // The shortest match has 11 + 1 + 4 = 16 characters, which also keeps the fixed positions
    // below within the name.
    if (length < prefixLength + 1 + suffixLength)
        return false;
    // Only the shape is checked, not the date: "2024_03_07_app.log" passes, and so does
    // "9999_99_99_x.log".
    return AllDigits(name, 4) && name[4] == '_'
        && AllDigits(name + 5, 2) && name[7] == '_'
        && AllDigits(name + 8, 2) && name[10] == '_'
        && strcmp(name + length - suffixLength, suffix) == 0;
}

void RemoveOldLogs(const char *folder, int days)
{
    RemoveOldLogsAt(folder, days, static_cast<int64_t>(time(nullptr)));
}

void RemoveOldLogsAt(const char *folder, int days, int64_t now)
{
    if (!folder)
        return;
    // Wraps like a 32-bit product read as unsigned: negative days keep
    // files for more than a century.
    const uint32_t ageLimit = static_cast<uint32_t>(days) * 86400u;
    const std::string listingFolder = WithTrailingSeparator(folder);

    CFileFinder finder;
    FileFindData entry;
    for (bool found = finder.FindFirst(listingFolder.c_str(), entry); found; found = finder.FindNext(entry)) {
        // An entry whose stat() failed is not marked regular, so it is skipped here.
        if (!entry.isRegularFile || !IsLogFileName(entry.name.c_str()))
            continue;
        const int64_t age = now - entry.lastWriteTime;
        // With 7 days the limit is 604800 seconds, and a file of exactly that age is removed. A
        // modification time in the future gives a negative age, which keeps the file.
        if (age >= static_cast<int64_t>(ageLimit))
            unlink((listingFolder + entry.name).c_str());
    }
    finder.Close();
}

bool ComposeLogFilePath(char *buffer, std::size_t size, const char *folder, const std::tm &date, const char *name)
{
    if (!buffer || size == 0)
        return false;
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 7 give "2024_03_07".
    const int length = snprintf(buffer, size, "%s/%04d_%02d_%02d_%s.log", folder ? folder : "",
                                date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, name ? name : "");
    // snprintf() returns the length the full text needs; a value of `size` or more means the path
    // was cut short, and the result is false.
    return length >= 0 && static_cast<std::size_t>(length) < size;
}
