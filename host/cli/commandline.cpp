/*
 * Turns the argument list of the program into a CommandLine, which carries either usable options
 * or the text of the first mistake found; nothing is printed here. The work runs in a fixed order:
 * Qt splits the arguments, readOptions() converts the values without complaint, the first plain
 * word picks the command, and then the check functions judge the options for that command. A value
 * that can't be read is stored as a mark such as -1 or an empty list, because its error is
 * reported later, once the command is known. An empty error text means success throughout.
 */
#include "commandline.h"

#include "audioextraction.h"
#include "jobsettings.h"
#include "nametemplate.h"
#include "optionvalues.h"
#include "proxyaddress.h"
#include "qualitychoice.h"
#include "documentfacts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Holds the Qt parser together with its option objects, so the readers and checkers ask for
// p.format instead of repeating names as strings. QCommandLineParser can't be copied, so neither
// can this struct, and the pointers in mediaOptions stay valid; the functions below take it by
// const reference.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    // An option with a value name as its third argument takes a value; one built from names alone
    // is a switch. The descriptions stay empty, as usageText() holds the help text.
    QCommandLineOption proxy{QStringLiteral("proxy"), QString(), QStringLiteral("P")};
    QCommandLineOption thumbnails{QStringLiteral("thumbnails"), QString(), QStringLiteral("DIR")};
    QCommandLineOption logDir{QStringLiteral("log-dir"), QString(), QStringLiteral("DIR")};
    QCommandLineOption json{QStringLiteral("json")};
    QCommandLineOption format{QStringLiteral("format"), QString(), QStringLiteral("N")};
    QCommandLineOption entry{QStringLiteral("entry"), QString(), QStringLiteral("K")};
    QCommandLineOption out{QStringLiteral("out"), QString(), QStringLiteral("DIR")};
    QCommandLineOption name{QStringLiteral("name"), QString(), QStringLiteral("NAME")};
    QCommandLineOption noMerge{QStringLiteral("no-merge")};
    QCommandLineOption timeout{QStringLiteral("timeout"), QString(), QStringLiteral("S")};
    QCommandLineOption jsRuntime{QStringLiteral("js-runtime"), QString(), QStringLiteral("PATH")};
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption check{QStringLiteral("check")};
    QCommandLineOption quality{QStringLiteral("quality"), QString(), QStringLiteral("Q")};
    QCommandLineOption audio{QStringLiteral("audio"), QString(), QStringLiteral("FORMAT")};
    QCommandLineOption audioQuality{QStringLiteral("audio-quality"), QString(), QStringLiteral("KBPS")};
    QCommandLineOption subs{QStringLiteral("subs"), QString(), QStringLiteral("LANGS")};
    QCommandLineOption embedSubs{QStringLiteral("embed-subs")};
    QCommandLineOption embedMetadata{QStringLiteral("embed-metadata")};
    // One list serves three places: the constructor registers these options from it, and 'info'
    // and 'engine' refuse them by it. A new media option that is left out here would not be known
    // to the Qt parser at all.
    const QList<const QCommandLineOption *> mediaOptions{&quality, &audio, &audioQuality, &subs, &embedSubs,
                                                         &embedMetadata};
    QCommandLineOption all{QStringLiteral("all")};
    QCommandLineOption entries{QStringLiteral("entries"), QString(), QStringLiteral("LIST")};
    // Where an option has two names the short one stands first, so names().constLast() yields the
    // long one that the messages put after "--". With the order swapped a message would read "--a"
    // instead of "--batch-file".
    QCommandLineOption batchFile{QStringList{QStringLiteral("a"), QStringLiteral("batch-file")}, QString(),
                                 QStringLiteral("FILE")};
    QCommandLineOption jobs{QStringList{QStringLiteral("j"), QStringLiteral("jobs")}, QString(), QStringLiteral("N")};
    QCommandLineOption output{QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                              QStringLiteral("TEMPLATE")};
    QCommandLineOption cookies{QStringLiteral("cookies"), QString(), QStringLiteral("FILE")};
    QCommandLineOption cookiesBrowser{QStringLiteral("cookies-from-browser"), QString(), QStringLiteral("NAME")};
    QCommandLineOption limitRate{QStringLiteral("limit-rate"), QString(), QStringLiteral("RATE")};

    // Registers the options with Qt. A name missing from these calls makes parse() fail with an
    // unknown option, even though the member exists.
    Parser()
    {
        // In this mode "-json" means "--json" and is not split into -j, -s, -o and -n. It also
        // means that "-j4" is looked up as an option named j4, so the number has to be given as
        // "-j 4" or "-j=4".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, proxy, thumbnails, logDir, json, format, entry, out, name, noMerge, timeout,
                           jsRuntime, version, check});
        for (const QCommandLineOption *o : mediaOptions)
            parser.addOption(*o);
        parser.addOptions({all, entries, batchFile, jobs, output, cookies, cookiesBrowser, limitRate});
    }
};

// A count the user typed: a whole number from 0 up, or -1.
int readCount(const QString &text)
{
    // toInt() clears ok for empty text, for letters and for numbers too large for an int. So "12"
    // gives 12, while "", "x", "-3" and "99999999999" give -1.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

// Called twice for one command line: readOptions() keeps the result and drops the error,
// checkCommandOptions() keeps the error and drops the result. `error` must not be null, and
// callers pass a fresh, empty string, since whatever it holds afterwards counts as a failure.
QString readProxy(const QString &text, QString *error)
{
    const QString proxy = proxyAddress(text, error);
    if (!error->isEmpty())
        *error = QStringLiteral("--proxy ") + *error;
    return proxy;
}

// A relative path is the user's: taken from the folder the program started in.
QString readJsRuntimeOption(const QString &text, QString *error)
{
    // QDir::currentPath() is the starting folder only as long as nobody has changed it, so the
    // command line has to be parsed before the program moves to the library's folder.
    const QString runtime = jsRuntimeSetting(text, QDir::currentPath(), error);
    if (!error->isEmpty())
        *error = QStringLiteral("--js-runtime ") + *error;
    return runtime;
}

// Takes the option's name without dashes: onlyFor("json", "info") gives "--json applies to 'info'
// only".
QString onlyFor(const QString &option, const char *command)
{
    return QStringLiteral("--%1 applies to '%2' only").arg(option, QLatin1String(command));
}

// The choices of streams and of what becomes of the file, for 'get'.
QString checkMediaOptions(const Parser &p, const Options &options)
{
    // An option that was not given has an empty or default value in `options`, which could look
    // like a mistake. That is why the tests below ask set() before they judge a value.
    const auto set = [&p](const QCommandLineOption &o) { return p.parser.isSet(o); };
    // Filled by the test and then dropped: what counts here is whether the text can be read. The
    // options keep the quality as the user's text.
    QualityLimit limit;
    if (set(p.quality) && !readQualityLimit(options.quality, &limit)) {
        QStringList heights;
        for (int height : qualityHeights())
            heights << QString::number(height);
        // The two-argument arg() fills both places in one pass, so a "%1" inside the user's text
        // is left alone.
        return QStringLiteral("--quality needs best, %1 or audio, got '%2'")
            .arg(heights.join(QLatin1String(", ")), options.quality);
    }
    // Both choose the stream, one by height and one by number, so neither could win without
    // ignoring the other.
    if (set(p.quality) && set(p.format))
        return QStringLiteral("--quality and --format exclude each other");
    AudioTarget target;
    if (set(p.audio) && !readAudioTarget(options.audio, &target))
        return QStringLiteral("--audio needs keep, mp3, m4a or opus, got '%1'").arg(options.audio);
    if (set(p.audio) && set(p.quality))
        return QStringLiteral("--audio takes the best audio; it does not go with --quality");
    // Stands before the range test, so "--audio-quality 9999" without --audio is told about the
    // missing option first.
    if (set(p.audioQuality) && !set(p.audio))
        return QStringLiteral("--audio-quality goes only with --audio");
    // A rate of 0 or below stands for text that gave no usable rate. The options hold just the
    // number, so the message fetches the typed text from the parser. That text goes in with the
    // last arg(), because a later one would replace a "%1" contained in it.
    if (set(p.audioQuality) && options.audioKbps <= 0)
        return QStringLiteral("--audio-quality needs kilobits a second from %1 to %2, got '%3'")
            .arg(MinAudioKbps)
            .arg(MaxAudioKbps)
            .arg(p.parser.value(p.audioQuality));
    QStringList languages;
    if (set(p.subs) && !readSubtitleChoice(options.subtitles, &languages))
        return QStringLiteral("--subs needs languages such as en,de or all, got '%1'").arg(options.subtitles);
    // The languages come from --subs; without them there would be nothing to embed.
    if (set(p.embedSubs) && !set(p.subs))
        return QStringLiteral("--embed-subs needs --subs LANGS");
    if (set(p.embedSubs) && set(p.audio))
        return QStringLiteral("--embed-subs does not go with --audio");
    return {};
}

// The upper bound for --jobs, used both to read the number and in the error message. usageText()
// spells the 16 out by hand and has to change with it.
constexpr int kMostJobs = 16;

// A file the user named, from the folder the program started in: the
// program works from the library's folder later.
QString absoluteFile(const QString &text)
{
    // Empty text must stay empty, because checkDownloadOptions() takes it as no file named, and
    // "-" must survive as the sign for standard input. A relative "list.txt" given in /home/u
    // becomes "/home/u/list.txt".
    return text.isEmpty() || text == QLatin1String("-") ? text : QFileInfo(text).absoluteFilePath();
}

// A profile given as a folder is taken from the starting folder too.
QString readCookiesBrowserOption(const QString &text)
{
    // Returns an empty string when the text can't be read, which checkDownloadOptions() reports.
    // Otherwise the parts are joined again in the form BROWSER or BROWSER:PROFILE.
    QString browser, profile;
    if (!readCookiesBrowser(text, &browser, &profile))
        return {};
    // A slash tells a folder from a profile's name. From /home/u, "firefox:profiles/work" becomes
    // "firefox:/home/u/profiles/work", while "firefox:work" stays as it is; making that absolute
    // would turn the name into a path.
    if (profile.contains(QLatin1Char('/')))
        profile = QFileInfo(profile).absoluteFilePath();
    return profile.isEmpty() ? browser : browser + QLatin1Char(':') + profile;
}

// The options of several downloads, cookies and rate; empty when they make sense.
QString checkDownloadOptions(const Parser &p, const Options &options)
{
    // Counts how many of the three ways to pick videos were given: "--all --entry 3" makes 2 and
    // is refused, while 0 leaves the default choice.
    const int picks = int(p.parser.isSet(p.all)) + int(p.parser.isSet(p.entries)) + int(p.parser.isSet(p.entry));
    if (picks > 1)
        return QStringLiteral("--all, --entries and --entry go one at a time");
    // An empty list is the mark for text that gave no video numbers. It is an error only when the
    // option was given, since the list is empty without it too.
    if (p.parser.isSet(p.entries) && options.entries.isEmpty())
        return QStringLiteral("--entries needs video numbers and ranges like 0,2,5-7, got '%1'")
            .arg(p.parser.value(p.entries));
    // readOptions() stores -1 for a number outside the range, so "-j 20" arrives here as -1 and
    // the message quotes the typed 20.
    if (p.parser.isSet(p.jobs) && options.jobs < 1)
        return QStringLiteral("--jobs needs a number from 1 to %1, got '%2'")
            .arg(kMostJobs)
            .arg(p.parser.value(p.jobs));
    if (p.parser.isSet(p.batchFile) && options.batchFile.isEmpty())
        return QStringLiteral("--batch-file needs a file");
    if (p.parser.isSet(p.output)) {
        // checkNameTemplate() returns just the complaint; the option's name is put in front here.
        if (const QString error = checkNameTemplate(options.outputTemplate); !error.isEmpty())
            return QStringLiteral("--output ") + error;
        if (p.parser.isSet(p.name))
            return QStringLiteral("--name and --output go one at a time");
    }
    // Tests the absolute path but quotes the text as typed. A missing file and a folder both fail
    // isFile(), so the next test is left with files that exist and can't be opened for reading.
    if (p.parser.isSet(p.cookies) && !QFileInfo(options.cookiesFile).isFile())
        return QStringLiteral("--cookies needs a cookies file, got '%1'").arg(p.parser.value(p.cookies));
    if (p.parser.isSet(p.cookies) && !QFileInfo(options.cookiesFile).isReadable())
        return QStringLiteral("--cookies: cannot read %1").arg(options.cookiesFile);
    if (p.parser.isSet(p.cookiesBrowser) && options.cookiesBrowser.isEmpty())
        return QStringLiteral("--cookies-from-browser needs BROWSER or BROWSER:PROFILE, BROWSER one of %1; got '%2'")
            .arg(cookieBrowsers().join(QLatin1String(", ")), p.parser.value(p.cookiesBrowser));
    // The number is dropped after the test; the options carry the rate on as text.
    qint64 rate = 0;
    if (p.parser.isSet(p.limitRate) && !readByteRate(options.limitRate, &rate))
        return QStringLiteral("--limit-rate needs bytes a second like 500K or 2M, got '%1'").arg(options.limitRate);
    return {};
}

// Judges the options of 'info' and 'get'; 'engine' has its own rules in readEngineCommand().
// options.command must be set before the call. Options that belong to the other command are
// refused before values are looked at, so "info URL --format x" is told that --format applies to
// 'get' and not that x is no number.
QString checkCommandOptions(const Parser &p, const Options &options)
{
    // parseCommandLine() sends 'engine' elsewhere, so a --check that gets here is misplaced
    // whatever the command.
    if (p.parser.isSet(p.check))
        return QStringLiteral("--check goes only with 'engine update'");
    if (options.command == Command::Info) {
        // An option that means something to 'get' alone has to be in this list, or 'info' would
        // accept it and silently do nothing with it.
        for (const QCommandLineOption *o : {&p.format, &p.entry, &p.out, &p.name, &p.noMerge, &p.all, &p.entries,
                                            &p.batchFile, &p.jobs, &p.output, &p.limitRate}) {
            if (p.parser.isSet(*o))
                return onlyFor(o->names().constLast(), "get");
        }
        for (const QCommandLineOption *o : p.mediaOptions) {
            if (p.parser.isSet(*o))
                return onlyFor(o->names().constFirst(), "get");
        }
    } else if (p.parser.isSet(p.json)) {
        return onlyFor(QStringLiteral("json"), "info");
    }
    if (const QString media = checkMediaOptions(p, options); !media.isEmpty())
        return media;
    if (const QString error = checkDownloadOptions(p, options); !error.isEmpty())
        return error;
    // -1 is readCount()'s mark for text that is no count. The message quotes the text from the
    // parser, as the number no longer tells what was typed.
    if (p.parser.isSet(p.format) && options.format < 0)
        return QStringLiteral("--format needs a rendition number, got '%1'").arg(p.parser.value(p.format));
    if (p.parser.isSet(p.timeout) && options.timeoutSeconds < 0)
        return QStringLiteral("--timeout needs a number of seconds, got '%1'").arg(p.parser.value(p.timeout));
    if (p.parser.isSet(p.entry) && options.entry < 0)
        return QStringLiteral("--entry needs a video number, got '%1'").arg(p.parser.value(p.entry));
    // Blanks alone count as no name. The trimmed copy serves this test; the stored name keeps its
    // blanks.
    if (p.parser.isSet(p.name) && options.name.trimmed().isEmpty())
        return QStringLiteral("--name needs a name");
    // A slash would make the name a path into another folder than the one --out selects.
    if (p.parser.isSet(p.name) && options.name.contains(QLatin1Char('/')))
        return QStringLiteral("--name needs a file name without '/'");
    // These two name folders, so no file could be written under them.
    if (p.parser.isSet(p.name) && (options.name == QLatin1String(".") || options.name == QLatin1String("..")))
        return QStringLiteral("--name needs a file name, not '%1'").arg(options.name);
    if (p.parser.isSet(p.proxy)) {
        QString error;
        // Reads the value a second time for the sake of its error, which readOptions() had
        // dropped.
        readProxy(p.parser.value(p.proxy), &error);
        if (!error.isEmpty())
            return error;
    }
    if (p.parser.isSet(p.jsRuntime)) {
        QString error;
        readJsRuntimeOption(p.parser.value(p.jsRuntime), &error);
        if (!error.isEmpty())
            return error;
    }
    // value() is empty for an absent option as well, so isSet() is what tells "--out ''" from no
    // --out.
    for (const QCommandLineOption *o : {&p.out, &p.thumbnails, &p.logDir}) {
        if (p.parser.isSet(*o) && p.parser.value(*o).isEmpty())
            return QStringLiteral("--%1 needs a folder").arg(o->names().constFirst());
    }
    return {};
}

// 'engine' alone, 'engine install SOURCE' or 'engine update [--check]'; only
// --log-dir goes with them.
QString readEngineCommand(const Parser &p, const QStringList &words, Options &options)
{
    // The options are listed by hand: a new one that is missing here would be accepted by 'engine'
    // and ignored. --log-dir is left out because it is allowed, --check because it depends on the
    // second word, and --help and --version because parseCommandLine() has returned before this
    // when they are given.
    for (const QCommandLineOption *o : {&p.proxy, &p.thumbnails, &p.json, &p.format, &p.entry, &p.out, &p.name, &p.noMerge,
                                           &p.timeout, &p.jsRuntime, &p.all, &p.entries, &p.batchFile, &p.jobs,
                                           &p.output, &p.cookies, &p.cookiesBrowser, &p.limitRate}) {
        if (p.parser.isSet(*o))
            return QStringLiteral("--%1 does not apply to 'engine'").arg(o->names().constLast());
    }
    for (const QCommandLineOption *o : p.mediaOptions) {
        if (p.parser.isSet(*o))
            return QStringLiteral("--%1 does not apply to 'engine'").arg(o->names().constFirst());
    }
    // words holds at least "engine" itself, so the size is tested before the second word is
    // touched.
    const bool update = words.size() > 1 && words.at(1) == QLatin1String("update");
    // Catches "engine --check" as well as "engine install SOURCE --check".
    if (p.parser.isSet(p.check) && !update)
        return QStringLiteral("--check goes only with 'engine update'");
    if (words.size() == 1) {
        options.command = Command::Engine;
        return {};
    }
    if (update) {
        if (words.size() > 2)
            return QStringLiteral("unexpected argument '%1'").arg(words.at(2));
        options.command = Command::EngineUpdate;
        options.engineCheckOnly = p.parser.isSet(p.check);
        return {};
    }
    // A second word exists here, because "engine" alone has already returned.
    if (words.at(1) != QLatin1String("install"))
        return QStringLiteral("unknown engine command '%1'").arg(words.at(1));
    // Two words mean that the source is missing; with four or more, the first surplus word is
    // named.
    if (words.size() != 3) {
        return words.size() < 3 ? QStringLiteral("'engine install' needs a folder, wheel or zip program")
                                : QStringLiteral("unexpected argument '%1'").arg(words.at(3));
    }
    // An empty argument, as from an unset shell variable in quotes, counts as a word and passes
    // the size test.
    if (words.at(2).isEmpty())
        return QStringLiteral("'engine install' needs a folder, wheel or zip program");
    // The command is set after the last check, as in the other branches of this function, so a
    // refused line leaves it at its default.
    options.command = Command::EngineInstall;
    options.engineSource = words.at(2);
    return {};
}

// Converts the given values whatever the command is, and reports nothing. Unreadable values leave
// marks: -1 for the counts and --jobs, an empty list or string for --entries and
// --cookies-from-browser. The result is fit for use only after the check functions have passed it.
Options readOptions(const Parser &p)
{
    Options options;
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    if (p.parser.isSet(p.proxy)) {
        QString error; // reported by checkCommandOptions()
        options.proxy = readProxy(p.parser.value(p.proxy), &error);
    }
    if (p.parser.isSet(p.jsRuntime)) {
        QString error; // reported by checkCommandOptions()
        options.jsRuntime = readJsRuntimeOption(p.parser.value(p.jsRuntime), &error);
    }
    options.thumbnailsFolder = p.parser.value(p.thumbnails);
    options.logFolder = p.parser.value(p.logDir);
    options.outFolder = p.parser.value(p.out);
    options.name = p.parser.value(p.name);
    options.json = p.parser.isSet(p.json);
    options.noMerge = p.parser.isSet(p.noMerge);
    // Read only when given, so that without the option the default from Options stays in place
    // instead of the -1 that empty text would give.
    if (p.parser.isSet(p.format))
        options.format = readCount(p.parser.value(p.format));
    if (p.parser.isSet(p.entry))
        options.entry = readCount(p.parser.value(p.entry));
    if (p.parser.isSet(p.timeout))
        options.timeoutSeconds = readCount(p.parser.value(p.timeout));
    options.quality = p.parser.value(p.quality);
    options.audio = p.parser.value(p.audio);
    if (p.parser.isSet(p.audioQuality))
        options.audioKbps = readAudioKbps(p.parser.value(p.audioQuality));
    options.subtitles = p.parser.value(p.subs);
    options.embedSubs = p.parser.isSet(p.embedSubs);
    options.embedMetadata = p.parser.isSet(p.embedMetadata);
    options.allEntries = p.parser.isSet(p.all);
    if (p.parser.isSet(p.entries))
        options.entries = readEntryList(p.parser.value(p.entries));
    // value() gives an empty string without the option, and absoluteFile() hands that back
    // unchanged.
    options.batchFile = absoluteFile(p.parser.value(p.batchFile));
    // This four-argument readCount() checks the bounds itself and tells by its result whether the
    // number was good. The -1 is set here so that checkDownloadOptions() finds the failure without
    // a second reading.
    if (p.parser.isSet(p.jobs) && !readCount(p.parser.value(p.jobs), 1, kMostJobs, &options.jobs))
        options.jobs = -1;
    options.outputTemplate = p.parser.value(p.output);
    options.cookiesFile = absoluteFile(p.parser.value(p.cookies));
    if (p.parser.isSet(p.cookiesBrowser))
        options.cookiesBrowser = readCookiesBrowserOption(p.parser.value(p.cookiesBrowser));
    options.limitRate = p.parser.value(p.limitRate).trimmed();
    return options;
}

} // namespace

// `arguments` includes the program's name in front, as QCoreApplication::arguments() gives it,
// because Qt's parse() skips the first entry. The caller should look at `error` first: when it is
// set the options may be incomplete. With help or version set, no command has been chosen and no
// value checked.
CommandLine parseCommandLine(const QStringList &arguments)
{
    Parser p;
    CommandLine line;
    if (!p.parser.parse(arguments)) {
        // "Unknown option 'x'." reads as part of a sentence in the program's message.
        line.error = p.parser.errorText();
        // Together with the next step this turns "Unknown option 'x'." into "unknown option 'x'".
        // The empty test there keeps at(0) from reading past the end of an empty text.
        if (line.error.endsWith(QLatin1Char('.')))
            line.error.chop(1);
        if (!line.error.isEmpty())
            line.error[0] = line.error.at(0).toLower();
        return line;
    }
    // Comes before the command is looked at, so that --help and --version work without one and
    // even beside a bad value, as in "--help --jobs 99". An unknown option still wins over them,
    // since parse() has failed by then.
    line.options = readOptions(p);
    if (line.options.help || line.options.version)
        return line;

    const QStringList words = p.parser.positionalArguments();
    if (words.isEmpty()) {
        line.error = QStringLiteral("no command given");
        return line;
    }
    // A reference into words, which therefore has to stay unchanged to the end of the function.
    const QString &command = words.constFirst();
    if (command == QLatin1String("engine")) {
        // Branches off before the words are counted, as 'engine' takes from one to three of them
        // and no page address.
        line.error = readEngineCommand(p, words, line.options);
        return line;
    }
    if (command == QLatin1String("info")) {
        // Set before checkCommandOptions() runs, which decides by it which options are out of
        // place.
        line.options.command = Command::Info;
    } else if (command == QLatin1String("get")) {
        line.options.command = Command::Get;
    } else {
        line.error = QStringLiteral("unknown command '%1'").arg(command);
        return line;
    }
    // A batch file brings the addresses of 'get', the command line may add one.
    if (line.options.command == Command::Get && p.parser.isSet(p.batchFile) && words.size() == 1) {
        // "get -a FILE" has just the one word, so url stays empty and the addresses come from the
        // file. With an address added there are two words, and the normal path below handles both.
        line.error = checkCommandOptions(p, line.options);
        return line;
    }
    // One word means that the address is missing; with three or more, the first surplus word is
    // named.
    if (words.size() != 2) {
        line.error = words.size() < 2 ? QStringLiteral("'%1' needs the address of a page").arg(command)
                                      : QStringLiteral("unexpected argument '%1'").arg(words.at(2));
        return line;
    }
    // A pasted address often brings blanks along; the engine would take them as part of it.
    line.options.url = words.at(1).trimmed();
    // Tested after trimming, so an argument of blanks alone is treated like a missing address.
    if (line.options.url.isEmpty()) {
        line.error = QStringLiteral("'%1' needs the address of a page").arg(command);
        return line;
    }
    line.error = checkCommandOptions(p, line.options);
    return line;
}

// The text repeats by hand what the code above decides: option names, the 1 to 16 of --jobs, the
// heights of --quality and the browsers. The error messages build heights and browsers from
// functions, so a change there shows up in the messages but not here. Adjacent literals join into
// one string, so each line needs its own "\n".
QString usageText()
{
    return QStringLiteral(
        "Usage: reelsift info URL [--proxy P] [--thumbnails DIR] [--json] [--log-dir DIR]\n"
        "                         [--js-runtime PATH] [--cookies FILE | --cookies-from-browser NAME]\n"
        "       reelsift get URL [--format N | --quality Q | --audio FORMAT [--audio-quality KBPS]]\n"
        "                        [--entry K | --entries LIST | --all] [--out DIR]\n"
        "                        [--name NAME | -o TEMPLATE] [--proxy P] [--no-merge]\n"
        "                        [--subs LANGS [--embed-subs]] [--embed-metadata]\n"
        "                        [--thumbnails DIR] [--log-dir DIR] [--js-runtime PATH]\n"
        "                        [--cookies FILE | --cookies-from-browser NAME] [--limit-rate RATE]\n"
        "       reelsift get [URL] -a FILE [-j N] [the options of get]\n"
        "       reelsift engine [install SOURCE | update [--check]]\n"
        "       reelsift --help | --version\n"
        "\n"
        "Finds the videos on a web page (info) and downloads one of them (get).\n"
        "\n"
        "Commands:\n"
        "  info URL          print each video's title, duration, thumbnail and renditions\n"
        "  get URL           download one rendition of one video, or of several (--all,\n"
        "                    --entries, -a); a run of several goes on past one that\n"
        "                    fails and ends with a line that counts them\n"
        "  engine            print the version of the yt-dlp engine inside the library\n"
        "                    and where it came from\n"
        "  engine install SOURCE\n"
        "                    replace that engine with another yt-dlp: a folder holding\n"
        "                    the yt_dlp package, a wheel (.whl) or the single-file\n"
        "                    zip program; no rebuild needed\n"
        "  engine update [--check]\n"
        "                    fetch the newest yt-dlp of Debian's archive (no root\n"
        "                    needed) and put it into the library; --check only says\n"
        "                    whether there is a newer one than the packed engine\n"
        "\n"
        "Options:\n"
        "  --proxy P         send the requests through the HTTP proxy P (host:port\n"
        "                    or http://host:port; no user name or password)\n"
        "  --js-runtime PATH let the engine run the JavaScript runtime PATH for the\n"
        "                    sites that need one; RUNTIME:PATH names the runtime\n"
        "                    (deno, node, bun or quickjs), else the program's name\n"
        "                    tells (default: the engine's own choice)\n"
        "  --thumbnails DIR  store the thumbnails in DIR\n"
        "                    (default: $XDG_CACHE_HOME/reelsift/thumbnails)\n"
        "  --json            print the records as one JSON document (info)\n"
        "  --format N        download rendition N as numbered by 'info' (get; default:\n"
        "                    the chosen video and audio pair, else the largest frame)\n"
        "  --entry K         take video K of a playlist, counted from 0 (get; default 0)\n"
        "  --out DIR         save into DIR (get; default: the current folder)\n"
        "  --name NAME       file name without extension (get; default: the title)\n"
        "  --no-merge        keep a video and audio pair as two files (get)\n"
        "  --quality Q       the largest frame at most Q lines high, with the best\n"
        "                    audio merged when it has none (get; Q: best, 2160,\n"
        "                    1440, 1080, 720, 480, 360, 240, 180, or audio for the\n"
        "                    best audio alone; best: the chosen pair)\n"
        "  --audio FORMAT    save the best audio alone as FORMAT: keep (as the site\n"
        "                    has it), mp3, m4a or opus; converted with ffmpeg only\n"
        "                    when the stream is not in FORMAT already, with the\n"
        "                    title and uploader as tags (get)\n"
        "  --audio-quality KBPS\n"
        "                    the bit rate of a converted audio file, 8 to 512\n"
        "                    (get; default: 192)\n"
        "  --subs LANGS      save the subtitles of the languages LANGS (en,de or\n"
        "                    all) beside the file as NAME.LANG.EXT (get); a\n"
        "                    language the video lacks is only a warning\n"
        "  --embed-subs      put those subtitles into the file as well (get; mp4 as\n"
        "                    mov_text, mkv as they are, webm as WebVTT)\n"
        "  --embed-metadata  write the title, the uploader and the thumbnail as\n"
        "                    cover into the file where its container allows (get)\n"
        "  --all             take every video of the page (get)\n"
        "  --entries LIST    take the videos LIST names, counted from 0: numbers and\n"
        "                    ranges like 0,2,5-7; a range may run past the last (get)\n"
        "  -o, --output TEMPLATE\n"
        "                    name each file by TEMPLATE, with the fields {title},\n"
        "                    {id}, {entry}, {playlist}, {height}, {ext}, {date}\n"
        "                    (YYYYMMDD), \"NA\" where unknown; a file in --out, so no\n"
        "                    '/' nor '..'; the extension follows (get)\n"
        "  -a, --batch-file FILE\n"
        "                    also download the pages FILE lists, one address a line;\n"
        "                    blank lines and lines starting with # are skipped;\n"
        "                    - reads standard input (get)\n"
        "  -j, --jobs N      read and download N pages at once, 1 to 16 (get;\n"
        "                    default 1; more than one shows no progress)\n"
        "  --limit-rate RATE download at most RATE bytes a second: 800000, 500K, 2M\n"
        "                    (get; K and M count 1024)\n"
        "  --cookies FILE    send the cookies of FILE, a Netscape cookies.txt file;\n"
        "                    it is only read\n"
        "  --cookies-from-browser NAME[:PROFILE]\n"
        "                    send the cookies of a browser profile: firefox, chromium,\n"
        "                    chrome, brave, edge, opera or vivaldi; PROFILE a\n"
        "                    profile's name or folder (default: the browser's own)\n"
        "  --log-dir DIR     write the library's log into DIR\n"
        "                    (default: $XDG_STATE_HOME/reelsift/log)\n"
        "  --timeout S       give up reading the page after S seconds\n"
        "                    (default: 120; 0: no limit)\n"
        "  -h, --help        show this text\n"
        "  --version         print the program's and the engine's versions\n"
        "\n"
        "Ctrl-C stops a download and keeps the partial file; the same command\n"
        "resumes it. A pair is merged with ffmpeg without re-encoding.\n"
        "Ctrl-C while the page is being read stops the reading at once.\n"
        "\n"
        "Exit status: 0 success, 1 stopped, 2 failed (in a run of several: any of\n"
        "them), 64 usage error.\n");
}
