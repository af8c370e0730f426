#include "platform/AppDataFolders.h"
#include "platform/ApplicationTitle.h"
#include "platform/RegionalSettings.h"
#include "platform/SharedFileRead.h"
#include "platform/ShellOpen.h"
#include "tests/support/Wine.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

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
    // The platform's own separator between a folder and a file (Windows: a backslash).
    EXPECT_EQ(joinFolderAndFile(QStringLiteral("/home/a/.local/share"), QStringLiteral("KivMirvel.json")),
              QStringLiteral("/home/a/.local/share") + QDir::separator() + QStringLiteral("KivMirvel.json"));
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
    // (The test programs' main stands folders of their own for them; not here.)
    const QString ownRoaming = roamingAppDataFolder(), ownPublic = publicAppDataFolder();
    overrideAppDataFolders({}, {});
    struct Restore {
        QString roaming, common;
        ~Restore() { overrideAppDataFolders(roaming, common); }
    } restore{ownRoaming, ownPublic};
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

// Romanian has letters of its own: ă after a, â after ă, î after i, ș after s, ț after t. Qt orders texts
// through the platform's collation (ICU on Linux; Windows' own, CompareStringEx, where Qt is built
// without ICU, as ours is), and both must give the alphabet's order.
TEST(RomanianCollation, FollowsTheRomanianAlphabet) {
    const QStringList alphabetical{
        QStringLiteral("abac"),         QStringLiteral("azur"),   QStringLiteral("\u0103la"),
        QStringLiteral("\u00e2nc"),     QStringLiteral("inima"),  QStringLiteral("\u00eenalt"),
        QStringLiteral("sz"),           QStringLiteral("\u0219ase"), QStringLiteral("\u0218tefan"),
        QStringLiteral("Tab\there"),    QStringLiteral("tz"),
        QStringLiteral("\u021bar\u0103"), QStringLiteral("umbra"),
    };
    QCollator collator(QLocale(QLocale::Romanian, QLocale::Romania));
    QStringList shuffled = alphabetical;
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), collator);
    EXPECT_EQ(shuffled, alphabetical);
    // The sort keys (which the grid ranks its texts by) order them alike.
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), [&](const QString& a, const QString& b) {
        return collator.sortKey(a).compare(collator.sortKey(b)) < 0;
    });
    EXPECT_EQ(shuffled, alphabetical);
}

#ifdef _WIN32

namespace {

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

bool setValue(HKEY root, const QString& key, const QString& value) {
    const std::wstring k = wide(key), v = wide(value);
    return RegSetKeyValueW(root, k.c_str(), nullptr, REG_SZ, v.c_str(), DWORD((v.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

} // namespace

// The shell's open of an exported workbook starts the program registered for the file's type, with
// the file's path, Romanian letters and blanks intact. The test registers a recording stand-in for a
// type of its own (for the current user only) and removes it afterwards.
TEST(ShellOpen, StartsTheProgramRegisteredForTheFileType) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Ionu\u021b/Documente"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir::toNativeSeparators(folder + QStringLiteral("/raport \u0219i pl\u0103\u021bi.brindlotest"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString record = QDir::toNativeSeparators(dir.filePath(QStringLiteral("opened.txt")));
    const QString recorder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/platform_record_open.exe"));
    ASSERT_TRUE(QFileInfo::exists(recorder)) << recorder.toStdString();

    // Registered for the current user, as a program installed for one user is. Wine (8.0) reads the
    // types of the machine only (HKEY_CLASSES_ROOT is its HKLM\Software\Classes, without the user's
    // classes over it, as Windows puts them): under Wine the type goes there.
    const HKEY root = brindlo::test::runningUnderWine() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    struct Unregister {
        HKEY root;
        ~Unregister() {
            RegDeleteTreeW(root, L"Software\\Classes\\.brindlotest");
            RegDeleteTreeW(root, L"Software\\Classes\\Brindlo.TestRecord");
        }
    } unregister{root};
    ASSERT_TRUE(
        setValue(root, QStringLiteral("Software\\Classes\\.brindlotest"), QStringLiteral("Brindlo.TestRecord")));
    ASSERT_TRUE(setValue(root, QStringLiteral("Software\\Classes\\Brindlo.TestRecord\\shell\\open\\command"),
                         QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(recorder, record, QStringLiteral("%1"))));

    shellOpen(file);
    // The shell starts the program and returns: wait for its record.
    QDeadlineTimer deadline(60'000);
    while (!QFileInfo(record).size() && !deadline.hasExpired())
        QThread::msleep(50);
    QThread::msleep(100);
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << "the registered program was not started";
    EXPECT_EQ(QString::fromUtf8(opened.readAll()), file);
}

// A workbook open in Excel is held with write access, others allowed to read but not to write: it
// still reads, through a path with Romanian letters.
TEST(SharedFileRead, ReadsAWorkbookThatExcelHoldsOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Ionu\u021b"))));
    const QString path = dir.filePath(QStringLiteral("Ionu\u021b/raport.xlsx"));
    const QByteArray content("PK\x03\x04 the bytes of a workbook", 31);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const std::wstring native = wide(QDir::toNativeSeparators(path));
    HANDLE held = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    struct Close {
        HANDLE h;
        ~Close() { CloseHandle(h); }
    } close{held};

    // The holder's share mode is in force: a program asking to write is refused...
    HANDLE writer = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    // ...and the workbook reads all the same.
    EXPECT_EQ(QByteArray::fromStdString(readSharedFile(QDir::toNativeSeparators(path).toStdString())), content);
}

// The decimal symbol, the digit grouping symbol, the short date and the long time come from the user's
// own settings (Control Panel, Region), not from the locale's defaults.
TEST(RegionalSettings, AreTheUsersOwnWindowsSettings) {
    struct Setting {
        LCTYPE type;
        const wchar_t* value;
        std::wstring saved;
    } settings[] = {{LOCALE_SDECIMAL, L"#", {}},
                    {LOCALE_STHOUSAND, L"'", {}},
                    {LOCALE_SSHORTDATE, L"yyyy-MM-dd", {}},
                    {LOCALE_STIMEFORMAT, L"HH.mm.ss", {}}};
    for (Setting& s : settings) {
        wchar_t buffer[128];
        const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, s.type, buffer, 128);
        ASSERT_GT(n, 0);
        s.saved.assign(buffer, size_t(n - 1));
    }
    struct Restore {
        Setting* settings;
        ~Restore() {
            for (int i = 0; i < 4; ++i)
                SetLocaleInfoW(LOCALE_USER_DEFAULT, settings[i].type, settings[i].saved.c_str());
        }
    } restore{settings};
    for (const Setting& s : settings)
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, s.type, s.value)) << GetLastError();

    const RegionalSettings read = readSystemRegionalSettings();
    EXPECT_EQ(read.decimalSymbol, "#");
    EXPECT_EQ(read.thousandsSeparator, "'");
    EXPECT_EQ(read.shortDateFormat, "yyyy-MM-dd");
    EXPECT_EQ(read.longTimeFormat, "HH.mm.ss");
}

#endif
