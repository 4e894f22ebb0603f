/*
 * Picks file names for a download by looking at what already lies on the disk. chooseTarget makes
 * a plan for each numbered name in turn, classes its stream files through nameState and stops at
 * the first name with nothing in the way. nameState combines two looks, at the data file and at
 * its record file, and the lock on the record tells a running download from one to be continued.
 */
#include "downloadtarget.h"

#include "libraryrules.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxNumber = 99;

enum class Entry { Absent, File, Other };

Entry entryAt(const QString &path)
{
    // A name that cannot be looked at (too long, a folder not searchable) is
    // left to the download job, which fails on it and says why.
    struct stat st {};
    // lstat looks at a link itself, so a link, even one that leads nowhere, is Other and makes the
    // name Taken.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::Absent;
    return S_ISREG(st.st_mode) ? Entry::File : Entry::Other;
}

bool locked(const QString &record)
{
    // O_NONBLOCK keeps the open from hanging when a named pipe lies there.
    const int fd = ::open(QFile::encodeName(record).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A shared lock fails while a writer holds the exclusive one, but two such checks do not
    // disturb each other. Closing the descriptor gives the lock up again.
    const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

QString numberedName(const QString &name, int number)
{
    return number == 0 ? name : QStringLiteral("%1 (%2)").arg(name).arg(number);
}

bool madeFilesFree(const DownloadPlan &plan, const QString &folder, const QString &name,
                   const QStringList &extensions)
{
    for (const QString &ext : extensions) {
        const QString file = folder + name + QLatin1Char('.') + ext;
        // A stream file is skipped here because chooseTarget has judged it already, and it may
        // exist as a partial download.
        if (!plan.streamFiles.contains(file) && entryAt(file) != Entry::Absent)
            return false;
    }
    return true;
}

} // namespace

NameState nameState(const QString &file)
{
    const Entry data = entryAt(file);
    const QString recordFile = downloadRecordFile(file);
    const Entry record = entryAt(recordFile);
    if (data == Entry::Other || record == Entry::Other)
        return NameState::Taken;
    // Data without a record is not ours to continue. A record without data still counts as a
    // started download.
    if (record == Entry::Absent)
        return data == Entry::Absent ? NameState::Free : NameState::Taken;
    return locked(recordFile) ? NameState::Busy : NameState::Partial;
}

QString busyFile(const QStringList &files)
{
    for (const QString &file : files) {
        if (nameState(file) == NameState::Busy)
            return file;
    }
    return {};
}

TargetChoice chooseTarget(const Rendition &rendition, const QString &folder, const QString &name,
                          const QString &proxy, const QString &ffmpeg, bool merge, const QSet<QString> &claimed,
                          const QStringList &madeExtensions)
{
    TargetChoice choice;
    for (int number = 0; number <= kMaxNumber; ++number) {
        const QString numbered = numberedName(name, number);
        DownloadPlan plan = planDownload(rendition, folder, numbered, proxy, ffmpeg);
        QList<NameState> states;
        for (const QString &file : std::as_const(plan.streamFiles))
            states << (claimed.contains(file) ? NameState::Taken : nameState(file));
        const bool mergedFree = !merge || plan.mergedFile.isEmpty()
                                || (entryAt(plan.mergedFile) == Entry::Absent && !claimed.contains(plan.mergedFile));
        const bool usable = mergedFree && !states.contains(NameState::Taken)
            && madeFilesFree(plan, folder, numbered, madeExtensions);
        // A busy name ends the search: when "clip" is being written, the caller hears of that file
        // and "clip (1)" is not tried, so no second copy starts.
        if (usable && states.contains(NameState::Busy)) {
            choice.busyFile = plan.streamFiles.at(states.indexOf(NameState::Busy));
            return choice;
        }
        if (usable) {
            choice.plan = plan;
            return choice;
        }
    }
    return choice;
}
