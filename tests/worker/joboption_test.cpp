// The job options a host sets on a worker: which values each option takes,
// what it makes of them for the engine, and that a refused value leaves the
// option as it was.

#include "worker/joboptions.h"
#include "reelsiftjob.h"
#include "reelsiftlib.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text, and a failed comparison
// prints both sides readably.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// With "node" and /tmp/x/node this gives {"js_runtimes":{"node":{"path":"/tmp/x/node"}}}.
QString runtimeOptions(const char *key, const QString &path)
{
    return compact({{QStringLiteral("js_runtimes"),
                     QJsonObject{{QLatin1String(key), QJsonObject{{QStringLiteral("path"), path}}}}}});
}

class JobOptionValues : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (const char *name : {"node", "nodejs", "deno", "bun", "quickjs", "qjs", "js"})
            writeRuntimeStandIn(m_folder.path(), QLatin1String(name), "v22.11.0");
        ASSERT_TRUE(QDir().mkpath(path("dir/node")));
        ASSERT_TRUE(QDir().mkpath(path("plain")));
        writeWholeFile(path("plain/node"), QByteArray("#!/bin/sh\n")); // not executable
    }
    QString path(const char *name) const { return m_folder.filePath(QLatin1String(name)); }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(JobOptionValues, AcceptedValuesBecomeTheEnginesRuntimeOption)
{
    // Relative to the folder the test runs in. The check below makes sure that the case really
    // tries a relative path.
    const QString relative = QDir::current().relativeFilePath(path("deno"));
    ASSERT_FALSE(relative.startsWith(QLatin1Char('/')));
    // Without a prefix the file name picks the key, so nodejs gives "node" and qjs gives
    // "quickjs". A prefix wins over the file name and its case does not matter: "Deno:" before
    // .../node gives "deno". The last two rows expect a relative path and one with ".." to come
    // out absolute and cleaned.
    const struct {
        QString value;
        const char *key;
        QString path;
    } cases[] = {
        {path("node"), "node", path("node")},
        {path("nodejs"), "node", path("nodejs")},
        {path("deno"), "deno", path("deno")},
        {path("bun"), "bun", path("bun")},
        {path("quickjs"), "quickjs", path("quickjs")},
        {path("qjs"), "quickjs", path("qjs")},
        {QStringLiteral("node:") + path("js"), "node", path("js")},
        {QStringLiteral("Deno:") + path("node"), "deno", path("node")},
        {QStringLiteral("bun:") + path("qjs"), "bun", path("qjs")},
        {QStringLiteral("quickjs:") + path("js"), "quickjs", path("js")},
        {relative, "deno", path("deno")},
        {path("dir/../node"), "node", path("node")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        JobOptions options;
        EXPECT_TRUE(options.set(QStringLiteral("js-runtime"), c.value));
        EXPECT_EQ(compact(options.engineOptions()), runtimeOptions(c.key, c.path));
    }
}

TEST_F(JobOptionValues, RefusedValuesLeaveTheOptionAsItWas)
{
    // The plain path of "js" is refused here, though the same file is accepted above behind
    // "node:" or "quickjs:", because only the prefix can say which runtime it is.
    const QString cases[] = {
        path("missing/node"),
        path("dir/node"),   // a folder
        path("plain/node"), // not executable
        path("js"),         // no runtime in the file name
        QStringLiteral("rhino:") + path("node"),
        QStringLiteral("node:"),
        QStringLiteral("node:") + path("missing"),
        QStringLiteral("node"), // no such file in the current folder
    };
    const QString before = runtimeOptions("node", path("node"));
    for (const QString &value : cases) {
        SCOPED_TRACE(value.toStdString());
        JobOptions options;
        // A good value goes in first, so that the comparison after the refusal shows both that the
        // new value was not taken and that the old one was not cleared.
        ASSERT_TRUE(options.set(QStringLiteral("js-runtime"), path("node")));
        EXPECT_FALSE(options.set(QStringLiteral("js-runtime"), value));
        EXPECT_EQ(compact(options.engineOptions()), before);
    }
}

TEST_F(JobOptionValues, UnknownNamesAreRefusedAndAnEmptyValueClears)
{
    JobOptions options;
    ASSERT_TRUE(options.set(QStringLiteral("js-runtime"), path("bun")));
    // Names must match exactly, including case and the hyphen. Each is tried with an empty value
    // too, since that clears a known option; under an unknown name it must be refused and leave
    // bun set.
    for (const char *name : {"", "js_runtime", "JS-Runtime", "js-runtimes", "proxy"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(options.set(QLatin1String(name), path("node")));
        EXPECT_FALSE(options.set(QLatin1String(name), QString()));
    }
    EXPECT_EQ(compact(options.engineOptions()), runtimeOptions("bun", path("bun")));
    EXPECT_TRUE(options.set(QStringLiteral("js-runtime"), QString()));
    EXPECT_TRUE(options.engineOptions().isEmpty());
    EXPECT_TRUE(options.set(QStringLiteral("js-runtime"), QString())) << "clearing what is not set";
}

TEST_F(JobOptionValues, ThroughTheLibrarysEntryPoint)
{
    // The text behind qPrintable() lives only until the end of this statement, so the pointer is
    // good for the Creat() call alone. The unique_ptr owns the worker and deletes it when the test
    // ends.
    std::unique_ptr<Reelsiftlib> worker(Creat(nullptr, qPrintable(m_folder.filePath(QStringLiteral("log/")))));
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(SetJobOption(worker.get(), QStringLiteral("js-runtime"), path("node")));
    EXPECT_TRUE(SetJobOption(worker.get(), QStringLiteral("js-runtime"), QStringLiteral("deno:") + path("js")));
    EXPECT_TRUE(SetJobOption(worker.get(), QStringLiteral("js-runtime"), QString()));
    EXPECT_FALSE(SetJobOption(worker.get(), QStringLiteral("js-runtime"), path("plain/node")));
    EXPECT_FALSE(SetJobOption(worker.get(), QStringLiteral("javascript"), path("node")));
    EXPECT_FALSE(SetJobOption(nullptr, QStringLiteral("js-runtime"), path("node")));
    // Built directly and not by Creat(), so it has no job options to set; the entry point has to
    // answer false for it, as it does for null.
    Reelsiftlib plain;
    EXPECT_FALSE(SetJobOption(&plain, QStringLiteral("js-runtime"), path("node"))) << "not a worker of the library";
}
