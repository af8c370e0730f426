// The support log: what a command leaves in it, the rotation by size, and a log that cannot be written.
#include "diagnostics/Log.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace brindlo::diagnostics;

namespace {

QString folderNamed(const char* name) {
    return QString::fromStdString(brindlo::test::privateHome()) + u'/' + QLatin1String(name);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Log, SaysEachCommandWithItsResultDurationAndOutcome) {
    const QString folder = folderNamed("commands");
    startLog(QStringLiteral("Brindlo"), folder);
    EXPECT_EQ(logFilePath(), QDir(folder).filePath(QStringLiteral("brindlo.log")));
    const std::size_t rows = runLogged(QStringLiteral("Import Checkout"), QStringLiteral("raport.xlsx"),
                                       [](CommandLog& log) {
                                           log.result(QStringLiteral("36 randuri trimise"));
                                           return std::size_t(36);
                                       });
    EXPECT_EQ(rows, 36u);
    EXPECT_THROW(runLogged(QStringLiteral("Generare documente KIV"), {},
                           [](CommandLog&) { throw std::runtime_error("Serverul a refuzat:\nrandul 3"); }),
                 std::runtime_error);
    stopLog();
    logInfo(QStringLiteral("after the log was stopped"));

    const QString log = QString::fromUtf8(contentOf(QDir(folder).filePath(QStringLiteral("brindlo.log"))));
    const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << log.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("] INFO  Brindlo " BRINDLO_VERSION_FOR_TEST " pornit; sistem: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("INFO  Import Checkout: incepe (raport.xlsx)")));
    EXPECT_TRUE(lines[2].contains(QRegularExpression(
        QStringLiteral(R"(INFO  Import Checkout: reusita in [0-9]+,[0-9]{2} s; 36 randuri trimise$)"))))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("INFO  Generare documente KIV: incepe")));
    EXPECT_TRUE(lines[4].contains(QRegularExpression(
        QStringLiteral(R"(EROARE Generare documente KIV: esuata dupa [0-9]+,[0-9]{2} s: Serverul a refuzat:$)"))))
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("    randul 3")); // a message's further lines, indented
    // Each entry starts with the time, the program and its process.
    EXPECT_TRUE(lines[1].contains(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}.* \[Brindlo \d+\] )"))))
        << lines[1].toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("after the log was stopped")));
}

TEST(Log, RotatesBySizeKeepingTheNewestAndAFewOlderFiles) {
    const QString folder = folderNamed("rotation");
    setLogLimits({2000, 3});
    startLog(QStringLiteral("brindlo-cli"), folder);
    const QString base = logFilePath();
    for (int i = 0; i < 200; ++i)
        logInfo(QStringLiteral("linia %1 %2").arg(i).arg(QString(60, u'x')));
    stopLog();
    setLogLimits({});

    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".%1").arg(n))) << n;
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".4"))); // the oldest is dropped
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        EXPECT_LE(QFileInfo(QDir(folder).filePath(name)).size(), 2000 + 200) << name.toStdString();
    }
    // The newest line is in brindlo.log, or in brindlo.log.1 when writing it made the file rotate.
    EXPECT_TRUE(contentOf(base).contains("linia 199 ") || contentOf(base + QStringLiteral(".1")).endsWith("x\n"));
    EXPECT_TRUE((contentOf(base) + contentOf(base + QStringLiteral(".1"))).contains("linia 199 "));
    EXPECT_FALSE(contentOf(base + QStringLiteral(".3")).contains("linia 0 ")); // long gone
}

TEST(Log, ALogThatCannotBeWrittenIsDoneWithout) {
    // The log's folder is a file: nothing can be made or written there.
    const QString blocked = folderNamed("blocked");
    QFile(blocked).open(QIODevice::WriteOnly);
    startLog(QStringLiteral("Brindlo"), blocked + QStringLiteral("/logs"));
    EXPECT_EQ(logFilePath(), QString());
    logInfo(QStringLiteral("nowhere"));
    EXPECT_NO_THROW(runLogged(QStringLiteral("Export Excel"), {}, [](CommandLog&) {}));

    // A folder that vanishes once the log has started.
    const QString vanishing = folderNamed("vanishing");
    startLog(QStringLiteral("Brindlo"), vanishing);
    ASSERT_TRUE(QDir(vanishing).removeRecursively());
    QFile(vanishing).open(QIODevice::WriteOnly); // now a file where the folder was
    logError(QStringLiteral("nowhere either"));
    stopLog();
    SUCCEED();
}
