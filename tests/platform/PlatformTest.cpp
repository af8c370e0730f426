#include "platform/AppDataFolders.h"
#include "platform/ApplicationTitle.h"
#include "platform/RegionalSettings.h"
#include "platform/ShellOpen.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace brindlo::platform;

TEST(ApplicationTitle, FollowsTheExecutableFileName) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"Brindlo.exe", "Brindlo"},
        {"BRINDLO.EXE", "Brindlo"},
        {"brindlo.exe", "brindlo"},
        {"Brindlo.old.exe", "Brindlo"},
        {"BrindloTest.exe", "Brindlotest"},
        {"C:\\Program Files\\KIV\\Brindlo.exe", "Brindlo"},
        {"/opt/brindlo.d/bin/Brindlo", "Brindlo"}, // a dot in a folder name is not the file's
        {"/usr/bin/B", "B"},
        {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationTitleFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

TEST(RegionalSettings, LongTimeLosesItsTimeZoneField) {
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"}, {"h:mm:ss AP tttt", "h:mm:ss AP"},
        {"t HH:mm", "HH:mm"},       {"HH:mm 'at' ss", "HH:mm 'at' ss"}, // a quoted t is text, not a field
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutTimeZone(c.pattern), c.expected) << c.pattern;
}

TEST(RegionalSettings, WindowsTimeFormatsInOurPatternLetters) {
    const struct {
        const char* windows;
        const char* expected;
    } cases[] = {
        {"HH:mm:ss", "HH:mm:ss"},               // ro-RO
        {"h:mm:ss tt", "h:mm:ss AP"},           // en-US
        {"tt h:mm:ss", "AP h:mm:ss"},           // the marker first (ko-KR)
        {"H:mm:ss t", "H:mm:ss A"},             // the one-letter marker is not a time zone
        {"HH'h'mm 'at' ss", "HH'h'mm 'at' ss"}, // quoted t stays text
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timePatternFromWindows(c.windows), c.expected) << c.windows;
}

TEST(RegionalSettings, RomanianAndAmericanLocales) {
    const RegionalSettings ro = regionalSettingsForLocale("ro_RO");
    EXPECT_EQ(ro.decimalSymbol, ",");
    EXPECT_EQ(ro.thousandsSeparator, ".");
    EXPECT_EQ(ro.shortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(ro.longTimeFormat, "HH:mm:ss");

    const RegionalSettings us = regionalSettingsForLocale("en_US");
    EXPECT_EQ(us.decimalSymbol, ".");
    EXPECT_EQ(us.thousandsSeparator, ",");
    EXPECT_EQ(us.longTimeFormat.find('t'), std::string::npos);
}

TEST(AppDataFolders, JoinAddsOneSeparatorAtMost) {
    EXPECT_EQ(joinFolderAndFile(QStringLiteral("/home/a/.local/share"), QStringLiteral("KivMirvel.json")),
              QStringLiteral("/home/a/.local/share/KivMirvel.json"));
    EXPECT_EQ(joinFolderAndFile(QStringLiteral("/home/a/"), QStringLiteral("KivMirvel.json")),
              QStringLiteral("/home/a/KivMirvel.json"));
    EXPECT_EQ(joinFolderAndFile(QStringLiteral("C:\\Users\\a\\AppData\\Roaming\\"), QStringLiteral("K.json")),
              QStringLiteral("C:\\Users\\a\\AppData\\Roaming\\K.json"));
    EXPECT_EQ(joinFolderAndFile(QString(), QStringLiteral("KivMirvel.json")),
              QStringLiteral("KivMirvel.json"));
}

#ifdef _WIN32
TEST(AppDataFolders, AreTheKnownFoldersOfTheWindowsProfile) {
    // SHGetFolderPath's answers: the user's roaming folder and the all-users one, both there already.
    const QString roaming = roamingAppDataFolder();
    EXPECT_TRUE(roaming.endsWith(QStringLiteral("\\AppData\\Roaming"), Qt::CaseInsensitive)) << roaming.toStdString();
    EXPECT_TRUE(QFileInfo(roaming).isDir()) << roaming.toStdString();
    const QString common = publicAppDataFolder();
    EXPECT_TRUE(common.endsWith(QStringLiteral("\\ProgramData"), Qt::CaseInsensitive)) << common.toStdString();
    EXPECT_TRUE(QFileInfo(common).isDir()) << common.toStdString();
}
#else
TEST(AppDataFolders, RoamingFolderFollowsXdgDataHome) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/somewhere");
    EXPECT_EQ(roamingAppDataFolder(), QStringLiteral("/tmp/somewhere"));
    qputenv("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_TRUE(roamingAppDataFolder().endsWith(QStringLiteral("/.local/share")));
    qputenv("XDG_DATA_HOME", saved);
}
#endif

TEST(ShellOpen, TestsCanAnswerTheShell) {
    QString opened;
    setShellOpenHandler([&](const QString& path) { opened = path; });
    shellOpen(QStringLiteral("/tmp/export.xlsx"));
    setShellOpenHandler({});
    EXPECT_EQ(opened, QStringLiteral("/tmp/export.xlsx"));
}
