// Parser jobs in host processes of their own: where the script comes from,
// what the module search path becomes, and the interpreter's lock.

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The result of one probe process together with the lines it logged, so a test can check both what
// the host saw and what the library wrote down.
struct ProbeRun : ProgramRun {
    QStringList log;
};

// Runs the probe from the library's folder with `steps`, logging to a folder of its own.
ProbeRun runProbe(const QStringList &steps, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // This folder is deleted on return, so the log lines have to be read into the result before
    // that.
    QTemporaryDir logs;
    ProbeRun run;
    // Fills only the inherited part of the result; the log is added separately below.
    static_cast<ProgramRun &>(run) = runProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/parse_probe"),
                                                QStringList{logs.path() + QLatin1Char('/')} + steps, environment, {},
                                                240000);
    run.log = logFileLines(logs.path());
    return run;
}

// The library file as linked, without the archive that follows it.
void writeLibraryWithoutArchive(const QString &target)
{
    const QByteArray library = readWholeFile(QCoreApplication::applicationDirPath() + QStringLiteral("/libReelsiftlib.so"));
    // These four bytes open a ZIP entry, and their first occurrence is taken as the start of the
    // archive. Found at offset 5000, they leave bytes 0 to 4999 in the copy.
    const int archive = library.indexOf(QByteArray("PK\x03\x04", 4));
    // Rules out both -1, when no archive is found, and 0, which would leave an empty file.
    ASSERT_GT(archive, 0);
    writeWholeFile(target, library.left(archive));
}

// Finds the first place where the lines of the sequence stand directly one after another, or
// returns -1.
int indexOfSequence(const QStringList &lines, const QStringList &sequence)
{
    // With 5 lines and a sequence of 2, i runs from 0 to 3. A sequence longer than the list never
    // enters the loop and gives -1.
    for (int i = 0; i + sequence.size() <= lines.size(); ++i) {
        if (lines.mid(i, sequence.size()) == sequence)
            return i;
    }
    return -1;
}

} // namespace

TEST(ScriptSource, WithoutTheArchiveTheImportFails)
{
    QTemporaryDir elsewhere;
    // The copy keeps the library's file name because the module path names it relative to the
    // current directory, as ./libReelsiftlib.so. After the cwd step the import therefore meets
    // this copy.
    writeLibraryWithoutArchive(elsewhere.filePath(QStringLiteral("libReelsiftlib.so")));
    const ProbeRun run = runProbe({QStringLiteral("cwd=") + elsewhere.path(), QStringLiteral("parse=") + sitePage("clip_mp4")});
    ASSERT_TRUE(run.finished);
    // A failed import must end in a report and a normal exit, not take the host process down.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=0\n"))) << run.output.toStdString();
    // The two log lines must be neighbours, which ties the failure to the import and not to a
    // later step of the job.
    EXPECT_GE(indexOfSequence(run.log, {QStringLiteral("PyImport_Import"), QStringLiteral("pasre fail")}), 0)
        << run.log.join(QLatin1Char('\n')).toStdString();
}

TEST(ScriptSource, CurrentDirectoryElsewhereFailsTheImport)
{
    // This folder stays empty, so here the relative path leads to no file at all, whereas the test
    // above has a file without its archive.
    QTemporaryDir elsewhere;
    const ProbeRun run = runProbe({QStringLiteral("cwd=") + elsewhere.path(), QStringLiteral("parse=") + sitePage("clip_mp4")});
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=0\n"))) << run.output.toStdString();
    EXPECT_GE(indexOfSequence(run.log, {QStringLiteral("PyImport_Import"), QStringLiteral("pasre fail")}), 0);
}

TEST(ScriptSource, FailedJobLeavesTheEarlierRecords)
{
    // After a good job the module is forgotten and the directory changed, so
    // the next job's import fails: the worker reports its earlier records.
    QTemporaryDir elsewhere;
    // The steps run in one process, in this order. Changing the directory alone would not be
    // enough, since Python serves a module already in sys.modules without looking at the path
    // again. The names are copied into a list first because the dictionary shrinks during the
    // loop.
    const ProbeRun run = runProbe({
        QStringLiteral("parse=") + sitePage("two_videos"),
        QStringLiteral("py=import sys; [sys.modules.pop(m) for m in list(sys.modules) if m.split('.')[0] in ('Reelsift', 'ReelsiftDll')]"),
        QStringLiteral("cwd=") + elsewhere.path(),
        QStringLiteral("parse=") + sitePage("clip_mp4"),
    });
    ASSERT_TRUE(run.finished);
    // The count is 2 because the good job reports its two records and the failed job reports the
    // same two again. A worker that cleared its list would give one such line and one with
    // records=0.
    EXPECT_EQ(run.output.count(QLatin1String("report mode=0 records=2\n")), 2) << run.output.toStdString();
}

TEST(ScriptSource, EngineModulesComeFromTheLibraryFile)
{
    // After parser and download jobs: no module of an engine installed on the
    // machine (any name starting with yt_dlp), every module of ours from the file.
    const QString check = QStringLiteral(
        "py=import sys\n"
        "mods = [m for n, m in list(sys.modules.items()) if n.split('.')[0] in ('Reelsift', 'ReelsiftDll')]\n"
        "outside = [m.__name__ for m in mods if not (getattr(m, '__file__', None) or '').startswith('./libReelsiftlib.so/')]\n"
        "stray = sorted(n for n in sys.modules if n.startswith('yt_dlp'))\n"
        "print('engine modules', len(mods), 'outside', outside, 'yt_dlp', stray)\n"
        "print('path head', sys.path[:1])\n"
        "print('path tail', sys.path[-2:])\n"
        "print('path entries', [sys.path.count(e) for e in ('./libReelsiftlib.so', './', './Reeldll')])\n");
    QTemporaryDir downloads;
    const QString url = QStringLiteral("parse=") + sitePage("dash");
    // The step takes the address and the target folder separated by a bar.
    const QString download = QStringLiteral("download=") + siteUrl(siteValue(QStringLiteral("clip_mp4"))) + QLatin1Char('|') + downloads.path();
    // Three parser jobs surround one download, and the check comes last, so it sees the modules
    // and the path as all four jobs left them.
    const ProbeRun run = runProbe({url, download, url, url, check});
    ASSERT_TRUE(run.finished);
    // One match for each of the three parser jobs; the download prints a status line instead.
    EXPECT_EQ(run.output.count(QLatin1String("records=1")), 3) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("download status=3\n"))) << run.output.toStdString();
    EXPECT_TRUE(QFile::exists(downloads.filePath(QStringLiteral("Clip.mp4"))));
    EXPECT_TRUE(run.output.contains(QLatin1String("outside [] yt_dlp []"))) << run.output.toStdString();
    // An empty module list would also print "outside []", so the line above proves something only
    // if the count is not 0. The spaces around the 0 keep a count such as 10 from matching.
    EXPECT_FALSE(run.output.contains(QLatin1String("engine modules 0 "))) << run.output.toStdString();
    // Four jobs later each entry is on the path once: the library first, the folders last.
    EXPECT_TRUE(run.output.contains(QLatin1String("path head ['./libReelsiftlib.so']\n"))) << run.output.toStdString();
    // The last two entries are compared in order, so anything appended to the path after them
    // fails the test.
    EXPECT_TRUE(run.output.contains(QLatin1String("path tail ['./', './Reeldll']\n"))) << run.output.toStdString();
    // The counts are for the library, './' and './Reeldll'. A job that added its entries without
    // looking for them first would raise these numbers with each run.
    EXPECT_TRUE(run.output.contains(QLatin1String("path entries [1, 1, 1]\n"))) << run.output.toStdString();
}

TEST(PictureModule, QtGuiComesWithTheFirstStoredPicture)
{
    // Qt GUI and what it brings (GL, X11, fonts) are loaded by the picture
    // module, the first time a job stores a thumbnail, not with the library.
    const QString check = QStringLiteral("py=print('qt gui', any('libQt5Gui' in line for line in open('/proc/self/maps')))\n");
    QTemporaryDir thumbs;
    // The same check runs twice in one process: after a job without a thumbnails folder, then
    // after a job with one. It reads the process's own memory map, which lists the libraries
    // loaded at that moment.
    const ProbeRun run = runProbe({QStringLiteral("parse=") + sitePage("hls"), check,
                                   QStringLiteral("thumbs=") + thumbs.path(), QStringLiteral("parse=") + sitePage("html5"),
                                   check});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output.count(QLatin1String("records=1")), 2) << run.output.toStdString();
    // The positions of the two answers are kept because their order matters: False has to be
    // printed before True.
    const int without = run.output.indexOf(QLatin1String("qt gui False\n"));
    const int with = run.output.indexOf(QLatin1String("qt gui True\n"));
    EXPECT_GE(without, 0) << run.output.toStdString();
    EXPECT_GT(with, without) << run.output.toStdString();
    const QStringList stored = QDir(thumbs.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    // Exactly one picture is required before first() is used on the list.
    ASSERT_EQ(stored.size(), 1);
    // A JPEG begins with these three bytes, so an error page saved under the .jpg name would not
    // pass.
    EXPECT_TRUE(readWholeFile(thumbs.filePath(stored.first())).startsWith("\xff\xd8\xff"));
}

// A plugin that the engine would load writes a marker file when imported.
void writePlugin(const QString &file, const QString &marker)
{
    // The plugin sits several folders deep in a fresh home, so its folders are created first.
    QDir().mkpath(QFileInfo(file).path());
    // The marker is written by the plugin's first statement, ahead of its own import from yt_dlp.
    // Even a plugin that then fails to import leaves the marker behind.
    writeWholeFile(file, QStringLiteral("open(%1, 'w').write('imported')\n"
                                        "from yt_dlp.extractor.common import InfoExtractor\n"
                                        "class MarkerIE(InfoExtractor):\n"
                                        "    _VALID_URL = r'marker:'\n")
                             .arg(QLatin1Char('\'') + marker + QLatin1Char('\''))
                             .toUtf8());
}

TEST(ScriptSource, NoPluginsFromTheUsersFolders)
{
    // One place where a plugin could be picked up: a label for failure messages and a function
    // that builds the plugin's path below the given home folder.
    struct Case {
        const char *where;
        QString (*file)(const QString &home);
    };
    const Case cases[] = {
        {"user configuration folder", [](const QString &home) {
             return home + QStringLiteral("/.config/yt-dlp/plugins/marker/yt_dlp_plugins/extractor/marker.py"); }},
        {"yt-dlp-plugins folder", [](const QString &home) {
             return home + QStringLiteral("/.yt-dlp/plugins/marker/yt_dlp_plugins/postprocessor/marker.py"); }},
        {"package on the module path", [](const QString &home) {
             // This folder is only on the module path because the first probe step appends it.
             return home + QStringLiteral("/pythonpath/yt_dlp_plugins/extractor/marker.py"); }},
    };
    for (const Case &c : cases) {
        // Adds the label of the case to each failure in this pass, as all cases share the same
        // checks.
        SCOPED_TRACE(c.where);
        QTemporaryDir home;
        const QString marker = home.filePath(QStringLiteral("imported"));
        writePlugin(c.file(home.path()), marker);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The home folder is replaced for the probe alone; the test's own environment stays as it
        // is.
        environment.insert(QStringLiteral("HOME"), home.path());
        // If set, this variable would take precedence over .config below the home folder, and the
        // first case would look in the wrong place.
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        // Has to be the first step, so that the folder is already on the path when the parser job
        // loads the engine.
        const QString modulePath = QStringLiteral("py=import sys; sys.path.append('%1')").arg(home.filePath(QStringLiteral("pythonpath")));
        // Creates one more engine directly and then lists the loaded modules whose top-level name
        // contains "plugins", which yt_dlp_plugins would match.
        const QString check = QStringLiteral(
            "py=import sys, Reelsift\n"
            "Reelsift._new_engine({'quiet': True})\n"
            "print('plugin modules', sorted(n for n in sys.modules if 'plugins' in n.split('.')[0]))\n");
        QTemporaryDir downloads;
        const ProbeRun run = runProbe({modulePath, QStringLiteral("parse=") + sitePage("clip_mp4"), check,
                                       QStringLiteral("download=") + siteUrl(siteValue(QStringLiteral("clip_mp4")))
                                           + QLatin1Char('|') + downloads.path()},
                                      environment);
        ASSERT_TRUE(run.finished);
        EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=1\n"))) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String("plugin modules []\n"))) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String("download status=3\n"))) << run.output.toStdString();
        // Checked after the process has ended, so it covers the parser job, the engine made by
        // hand and the download together. It would also catch a plugin that ran but was no longer
        // in the module list.
        EXPECT_FALSE(QFile::exists(marker)) << "the plugin ran";
    }
}

TEST(ScriptSource, EngineObjectsCarryTheEnginesOwnExtractors)
{
    // The parser job comes first because it puts the library on the module path, without which the
    // imports in the next step would find nothing.
    const ProbeRun run = runProbe({
        QStringLiteral("parse=") + sitePage("clip_mp4"),
        QStringLiteral("py=import Reelsift, ReelsiftDll\n"
                       "ours = Reelsift._new_engine({'quiet': True})\n"
                       "theirs = ReelsiftDll.YoutubeDL({'quiet': True})\n"
                       "print('extractors', len(ours._ies), list(ours._ies) == list(theirs._ies),"
                       " list(ours._ies_instances) == list(theirs._ies_instances))\n"),
    });
    ASSERT_TRUE(run.finished);
    const int at = run.output.indexOf(QLatin1String("extractors "));
    ASSERT_GE(at, 0) << run.output.toStdString();
    // Takes the single line that starts at the match and splits it at blanks. "extractors 1500
    // True True" becomes four fields, with the count in field 1 and the two comparisons from field
    // 2 on.
    const QStringList fields = run.output.mid(at).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    // The lower bound matters because two empty lists would also compare equal. A missing field
    // reads as 0 and fails here without an index error.
    EXPECT_GT(fields.value(1).toInt(), 1000);
    EXPECT_EQ(fields.mid(2), (QStringList{QStringLiteral("True"), QStringLiteral("True")}));
}

// Another installation's interpreter first on PATH must not lend the embedded
// interpreter its standard library.
TEST(ScriptSource, AnotherPythonFirstOnPathChangesNothing)
{
    // Any installation with a python3 will do, but one of 3.11 ends the search. Without such a
    // version the last one found is used.
    QString other;
    for (const QString &dir : QDir(QDir::homePath() + QStringLiteral("/.pyenv/versions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(QDir::homePath() + QStringLiteral("/.pyenv/versions/") + dir + QStringLiteral("/bin/python3"))) {
            other = QDir::homePath() + QStringLiteral("/.pyenv/versions/") + dir + QStringLiteral("/bin");
            if (dir.startsWith(QLatin1String("3.11")))
                break;
        }
    }
    // Without a second interpreter there is nothing to put first on PATH, so the test is skipped
    // and not counted as passed.
    if (other.isEmpty())
        GTEST_SKIP() << "no other Python installation on this machine";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The other folder goes in front and the rest of PATH stays, so the tools a job needs can
    // still be found.
    environment.insert(QStringLiteral("PATH"), other + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    const ProbeRun run = runProbe({QStringLiteral("parse=") + sitePage("clip_mp4"),
                                   QStringLiteral("py=import sys; print('prefix', sys.prefix)")},
                                  environment);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=1\n"))) << run.output.toStdString();
    // An interpreter that derived its location from the first python3 on PATH would print that
    // installation's folder here.
    EXPECT_TRUE(run.output.contains(QLatin1String("prefix /usr\n"))) << run.output.toStdString();
}

TEST(InterpreterLock, JobOnAThreadHoldingTheLockLeavesItHeld)
{
    // The first step runs a job on a thread that already holds the lock, the second an ordinary
    // job after it, which would hang if the lock had not been released.
    const ProbeRun run = runProbe({QStringLiteral("heldrun=") + sitePage("clip_mp4"), QStringLiteral("parse=") + sitePage("clip_mp4")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // held=1 must follow directly on the job's report, so the lock is seen as still held right
    // after the job returned.
    EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=1\ntitle=clip\nheld=1\n")))
        << run.output.toStdString();
    // The lock went back with the thread's state: a job on the worker's thread still runs.
    EXPECT_TRUE(run.output.endsWith(QLatin1String("held=1\nreport mode=0 records=1\ntitle=clip\nfinalized\n")))
        << run.output.toStdString();
}

TEST(HostStreams, NothingOfTheLibraryReachesTheHostsStreamsOrSignals)
{
    // Failing and working jobs of both kinds, one of them through an ffmpeg
    // that talks on both of its streams: all of it goes to the log.
    QTemporaryDir folder;
    const QString tools = folder.filePath(QStringLiteral("tools"));
    ASSERT_TRUE(QDir().mkpath(tools));
    writeWholeFile(tools + QStringLiteral("/ffmpeg"),
                   QByteArray("#!/bin/sh\necho ffmpeg stand-in on stdout\necho ffmpeg stand-in on stderr >&2\n"
                              "exec /usr/bin/ffmpeg \"$@\"\n"));
    ASSERT_TRUE(QFile::setPermissions(tools + QStringLiteral("/ffmpeg"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/ffprobe"), tools + QStringLiteral("/ffprobe")));
    // The signal state is printed before the first job and after the last, so a handler installed
    // by the interpreter and left in place would show. Only the second download names the tools
    // folder, as its third field.
    const ProbeRun run = runProbe({
        QStringLiteral("sigint"),
        QStringLiteral("parse=") + sitePage("missing_page"),
        QStringLiteral("parse=") + sitePage("cannot"),
        QStringLiteral("download=") + siteUrl(QStringLiteral("/media/missing.mp4")) + QLatin1Char('|') + folder.path(),
        QStringLiteral("download=") + sitePage("hls_paced") + QLatin1Char('|') + folder.path() + QLatin1Char('|') + tools,
        QStringLiteral("sigint"),
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.errors.toStdString(), "") << "the host's standard error";
    // The whole output is compared, not searched, so a single stray line from the engine or ffmpeg
    // fails the test. The lines follow the steps: two parser jobs without records, then the
    // missing file with status 2 and the paced stream with status 3.
    EXPECT_EQ(run.output.toStdString(), "sigint=default\nreport mode=0 records=0\nreport mode=0 records=0\n"
                                        "download status=2\ndownload status=3\nsigint=default\nfinalized\n")
        << "the host's standard output";
    const QString log = run.log.join(QLatin1Char('\n'));
    // Silence on the streams is not enough: the messages must turn up in the log, or they would
    // simply have been lost.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("engine: ERROR: \\[generic\\] .*HTTP Error 404"))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("engine: ffmpeg stand-in on stdout"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("engine: ffmpeg stand-in on stderr"))) << log.toStdString();
    EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("Clip.mp4"))).size(), 0);
}

TEST(JobOutcomeOfTheDisk, AFileTheDiskTakesNoMoreOfFailsAsTheDisks)
{
    // The process may write files of at most 1 MiB, as a full disk would
    // stop it; the signal the kernel sends for that is ignored, so the write
    // fails instead.
    QTemporaryDir folder;
    // The probe is started through a shell here and not by runProbe, so the test provides the log
    // folder itself.
    QTemporaryDir logs;
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/parse_probe");
    // The limit counts blocks of 512 bytes: 2048 × 512 = 1,048,576 bytes. Both the limit and the
    // ignored signal carry over through exec into the probe. The shell takes the first argument
    // after the script as $0, which is the probe's path, and the rest as "$@".
    const QString script = QStringLiteral("trap '' XFSZ; ulimit -f 2048; exec \"$0\" \"$@\"");
    const ProgramRun run = runProgram(QStringLiteral("/bin/sh"),
                                      {QStringLiteral("-c"), script, probe, logs.path() + QLatin1Char('/'),
                                       QStringLiteral("download=") + sitePage("large") + QLatin1Char('|') + folder.path(),
                                       QStringLiteral("outcome")});
    ASSERT_TRUE(run.finished);
    // The process has to survive the failed write and still report the download's end.
    EXPECT_TRUE(run.output.contains(QLatin1String("download status=2\n"))) << run.output.toStdString();
    // The match stops at "reason=" because the text after it can contain details that vary; the
    // part that matters is looked for separately.
    EXPECT_TRUE(run.output.contains(QLatin1String("outcome error=8 status=0 reason="))) << run.output.toStdString();
    // This is the system's own message for a write beyond the size limit, so the cause of the
    // failure has to reach the reported reason.
    EXPECT_TRUE(run.output.contains(QLatin1String("File too large"))) << run.output.toStdString();
}
