// The login's text rules, the configuration file, the remembered-login file and the data module at
// creation; no database needed.
#include "platform/AppDataFolders.h"
#include "session/Config.h"
#include "session/LoginAttempt.h"
#include "session/RememberedLogin.h"
#include "session/SessionError.h"
#include "session/u_dmCon.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace brindlo;

namespace {

using brindlo::test::messageOf;

QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = QString::fromStdString(test::privateHome()) + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

} // namespace

TEST(LoginRules, PasswordTextIsTheSha256HexOnlyForExactlyHashSHA2) {
    struct Case {
        const char* password;
        QVariant hashType;
        const char* expected;
    };
    const Case cases[] = {
        {"parola", QStringLiteral("HashSHA2"),
         "a80b568a237f50391d2f1f97beaf99564e33d2e1c8a2e5cac21ceda701570312"},
        {"", QStringLiteral("HashSHA2"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"\xC8\x99", QStringLiteral("HashSHA2"),
         "3592cf0f2c6c21c3d4d912c0d22b956f88c18b8fddd97d1e45e8d581c7934c2b"},
        {"parola", QStringLiteral("hashsha2"), "parola"},
        {"parola", QStringLiteral("HashSHA2 "), "parola"},
        {"parola", QStringLiteral(""), "parola"},
        {"parola", QVariant(), "parola"},
        {"", QVariant(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session::passwordTextToSend(QString::fromUtf8(c.password), c.hashType),
                  QString::fromLatin1(c.expected))
            << c.password << " / " << c.hashType.toString().toStdString();
}

TEST(LoginRules, JasProtocolIsHttpWhenTheAddressContains8080) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.1.10:8080", "http"}, {"10.0.0.1:18080", "http"}, {"8080.example.ro", "http"}, {"", "https"},
        {"10.0.0.1:8443", "https"},    {"10.0.0.1:808", "https"},
    };
    for (const auto& [address, protocol] : cases)
        EXPECT_EQ(session::jasProtocolFor(QString::fromLatin1(address)), QString::fromLatin1(protocol))
            << address;
}

TEST(Config, ReadsTheDirectoryAndNamesTheFileAndKeyOfWhatIsMissing) {
    const QString complete =
        writeFile(QStringLiteral("complete.ini"), "[directory]\nhost=db.local\nport=55432\n[kiv]\npassword="
                                                  "\"a,b;c\" ; quoted, since ; starts a comment\n");
    const session::SessionConfig config = session::readSessionConfig(complete);
    EXPECT_EQ(config.directoryHost, QStringLiteral("db.local"));
    EXPECT_EQ(config.directoryPort, 55432);
    EXPECT_EQ(config.kivPassword, QStringLiteral("a,b;c"));
    EXPECT_EQ(session::readSessionConfig(
                  writeFile(QStringLiteral("noport.ini"), "[directory]\nhost=h\n[kiv]\npassword=p\n"))
                  .directoryPort,
              5432);
    // A port blank by any white space is no port, as an empty one: the default.
    EXPECT_EQ(session::readSessionConfig(writeFile(QStringLiteral("blankport.ini"),
                                                   "[directory]\nhost=h\nport=\f\v\n[kiv]\npassword=p\n"))
                  .directoryPort,
              5432);
    // A password keeps its blanks; only a password of nothing but blanks is missing.
    EXPECT_EQ(session::readSessionConfig(writeFile(QStringLiteral("spacedpassword.ini"),
                                                   "[directory]\nhost=h\n[kiv]\npassword=\" p \"\n"))
                  .kivPassword,
              QStringLiteral(" p "));

    struct Case {
        const char* file;
        QByteArray content;  // empty: the file does not exist
        const char* message; // %1 is the file's path
    };
    const Case cases[] = {
        {"absent.ini", {}, "Fisierul de configurare %1 nu exista"},
        {"nopassword.ini", "[directory]\nhost=h\n",
         "Lipseste cheia [kiv] password din fisierul de configurare %1"},
        {"emptyhost.ini", "[directory]\nhost=\n[kiv]\npassword=p\n",
         "Lipseste cheia [directory] host din fisierul de configurare %1"},
        {"badport.ini", "[directory]\nhost=h\nport=abc\n[kiv]\npassword=p\n",
         "Cheia [directory] port din fisierul de configurare %1 nu este un port valid: abc"},
        // Blank by white space that QSettings keeps and QString::trimmed() drops: as missing. (A host
        // of a form feed used to be accepted, and the login then went to the local socket.)
        {"formfeedhost.ini", "[directory]\nhost=\f\n[kiv]\npassword=p\n",
         "Lipseste cheia [directory] host din fisierul de configurare %1"},
        {"vtabhost.ini", "[directory]\nhost= \v\t\n[kiv]\npassword=p\n",
         "Lipseste cheia [directory] host din fisierul de configurare %1"},
        {"nbsphost.ini", "[directory]\nhost=\xC2\xA0\n[kiv]\npassword=p\n",
         "Lipseste cheia [directory] host din fisierul de configurare %1"},
        {"quotedblankhost.ini", "[directory]\nhost=\"  \"\n[kiv]\npassword=p\n",
         "Lipseste cheia [directory] host din fisierul de configurare %1"},
        {"blankpassword.ini", "[directory]\nhost=h\n[kiv]\npassword=\f\r\n",
         "Lipseste cheia [kiv] password din fisierul de configurare %1"},
        {"quotedblankpassword.ini", "[directory]\nhost=h\n[kiv]\npassword=\"\\n\"\n",
         "Lipseste cheia [kiv] password din fisierul de configurare %1"},
    };
    for (const Case& c : cases) {
        const QString path = c.content.isEmpty() ? QString::fromStdString(test::privateHome()) + u'/' +
                                                       QString::fromLatin1(c.file)
                                                 : writeFile(QString::fromLatin1(c.file), c.content);
        EXPECT_EQ(messageOf([&] { session::readSessionConfig(path); }),
                  QString::fromLatin1(c.message).arg(path));
    }
}

TEST(Config, ReadsTheVariablesFileElseTheUsersElseTheMachinesAndNamesEveryPlaceLookedAt) {
    const QString machineFolder = platform::machineConfigFolders().value(0) + QStringLiteral("/Brindlo");
    const QString machineFile = machineFolder + QStringLiteral("/Brindlo.ini");
    const QString userFile = session::configFilePath();
    ASSERT_NE(machineFile, userFile);
    ASSERT_TRUE(QDir().mkpath(machineFolder));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userFile).absolutePath()));
    auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    // The administrator's file, with the company's authority beside it named relatively.
    write(machineFolder + QStringLiteral("/firma-ca.crt"),
          "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    write(machineFile, "[directory]\nhost=director.firma.ro\nsslrootcert=firma-ca.crt\n[kiv]\npassword=m\n"
                       "sslrootcert=firma-ca.crt\n");

    // The machine's file alone.
    EXPECT_EQ(session::findConfigFile(), machineFile);
    session::SessionConfig config = session::readSessionConfig();
    EXPECT_EQ(config.path, machineFile);
    EXPECT_EQ(config.directoryHost, QStringLiteral("director.firma.ro"));
    EXPECT_EQ(config.directoryTls.sslRootCert, QDir::cleanPath(machineFolder + QStringLiteral("/firma-ca.crt")));
    EXPECT_EQ(config.kivTls.sslMode, pg::SslMode::VerifyFull);

    // The user's own file wins over it.
    write(userFile, "[directory]\nhost=acasa\n[kiv]\npassword=u\n");
    EXPECT_EQ(session::findConfigFile(), userFile);
    config = session::readSessionConfig();
    EXPECT_EQ(config.directoryHost, QStringLiteral("acasa"));
    EXPECT_EQ(config.directoryTls.sslRootCert, QString());

    // $BRINDLO_CONFIG wins over both; one that does not exist is said so, never passed over.
    const QString named = writeFile(QStringLiteral("named.ini"), "[directory]\nhost=numit\n[kiv]\npassword=n\n");
    qputenv("BRINDLO_CONFIG", named.toUtf8());
    EXPECT_EQ(session::readSessionConfig().directoryHost, QStringLiteral("numit"));
    const QString missing = QString::fromStdString(test::privateHome()) + QStringLiteral("/lipsa.ini");
    qputenv("BRINDLO_CONFIG", missing.toUtf8());
    EXPECT_EQ(messageOf([] { session::readSessionConfig(); }),
              QStringLiteral("Fisierul de configurare %1 nu exista").arg(missing));
    qunsetenv("BRINDLO_CONFIG");

    // None at all: every place is named, in the order looked at.
    QFile::remove(userFile);
    QFile::remove(machineFile);
    EXPECT_EQ(messageOf([] { session::readSessionConfig(); }),
              QStringLiteral("Nu exista niciun fisier de configurare; s-a cautat: %1 (al utilizatorului), %2 (al "
                             "calculatorului)")
                  .arg(QDir::toNativeSeparators(userFile), QDir::toNativeSeparators(machineFile)));
    EXPECT_THROW(session::readSessionConfig(), session::ConfigError);

#ifndef _WIN32
    // Each folder of $XDG_CONFIG_DIRS in its order, as Qt's system-wide configuration folders.
    const QByteArray dirs = qgetenv("XDG_CONFIG_DIRS");
    const QString first = QString::fromStdString(test::privateHome()) + QStringLiteral("/xdg-first");
    const QString second = QString::fromStdString(test::privateHome()) + QStringLiteral("/xdg-second");
    ASSERT_TRUE(QDir().mkpath(second + QStringLiteral("/Brindlo")));
    write(second + QStringLiteral("/Brindlo/Brindlo.ini"), "[directory]\nhost=al-doilea\n[kiv]\npassword=p\n");
    qputenv("XDG_CONFIG_DIRS", (first + u':' + second).toUtf8());
    EXPECT_EQ(session::readSessionConfig().directoryHost, QStringLiteral("al-doilea"));
    qputenv("XDG_CONFIG_DIRS", dirs);
#endif
}

TEST(Config, TheGridLayoutsAreTheUsersOwnWhereverTheConfigurationFileIs) {
    const QString own = session::gridLayoutFilePath();
    EXPECT_TRUE(own.endsWith(QStringLiteral("/Brindlo/GridLayouts.ini")) ||
                own.endsWith(QStringLiteral("\\Brindlo\\GridLayouts.ini")))
        << own.toStdString();
    EXPECT_EQ(QFileInfo(own).absolutePath(), QFileInfo(session::configFilePath()).absolutePath());
    qputenv("BRINDLO_CONFIG", QByteArray("/etc/brindlo/Brindlo.ini")); // shared by every user
    EXPECT_EQ(session::gridLayoutFilePath(), own);
    qunsetenv("BRINDLO_CONFIG");
}

TEST(RememberedLogin, RoundTripsAndRejectsAFileThatIsNotOne) {
    // A folder named with Romanian letters, as a Romanian user's profile is (C:\Users\Ionuț\...).
    const QString path = QString::fromStdString(test::privateHome()) +
                         QStringLiteral("/Ionu\u021b/Set\u0103ri/KivMirvel.json");
    EXPECT_FALSE(session::loadRememberedLogin(path));
    session::saveRememberedLogin(path, {QStringLiteral("Firma „Ăla” SRL"), QStringLiteral("ion")});
    const auto loaded = session::loadRememberedLogin(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->company, QStringLiteral("Firma „Ăla” SRL"));
    EXPECT_EQ(loaded->username, QStringLiteral("ion"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_FALSE(file.readAll().contains("password"));

    for (const QByteArray& content : {QByteArray("{\"company\": \"x\""), QByteArray("[1, 2]"),
                                      QByteArray("{\"company\": 5, \"username\": \"u\"}")}) {
        const QString bad = writeFile(QStringLiteral("bad.json"), content);
        EXPECT_TRUE(messageOf([&] { session::loadRememberedLogin(bad); }).contains(bad))
            << content.toStdString();
    }
}

TEST(DataModule, CreationConnectsNothingAndLeavesTheSessionEmpty) {
    qputenv("BRINDLO_CONFIG", QByteArray("/nonexistent/Brindlo.ini")); // creation must not need it
    TdmCon dm;
    qunsetenv("BRINDLO_CONFIG");
    EXPECT_EQ(dm.objectName(), QStringLiteral("dmCon"));
    EXPECT_FALSE(dm.conKiv.isConnected());
    EXPECT_FALSE(dm.conKivMob.isConnected());
    EXPECT_FALSE(dm.conKiv.disconnectedMode()); // kept open, and closed once idle for a while
    EXPECT_EQ(dm.idleClose(), std::chrono::minutes(1)); // [kiv] idle_close, 60 s by default
    EXPECT_FALSE(dm.conKivMob.disconnectedMode());
    EXPECT_EQ(dm.conKiv.settings().database, QStringLiteral("kiv1"));
    EXPECT_EQ(dm.conKivMob.settings().database, QStringLiteral("kiv_mob"));
    for (const QString* variable :
         {&dm.glNumeFirma, &dm.glUser, &dm.glUserPass, &dm.glDataBase, &dm.glUserRol, &dm.glEuPL, &dm.glJasIP,
          &dm.glJasProtocol, &dm.glUserDocsPath})
        EXPECT_TRUE(variable->isEmpty());
    EXPECT_FALSE(dm.dsEmitent.isOpen() || dm.dsAplicatieMobEmitent.isOpen() || dm.dsEu.isOpen());
}

TEST(Config, EachConnectionRequiresSslAndVerifiesTheServerOnceItsAuthorityIsGiven) {
    const QString folder = QString::fromStdString(test::privateHome()) + QStringLiteral("/tls");
    QDir().mkpath(folder);
    QFile ca(folder + QStringLiteral("/ca.crt"));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    ca.close();
    const QString caPath = ca.fileName();
    auto write = [&](const QByteArray& directory, const QByteArray& kiv) {
        QFile file(folder + QStringLiteral("/Brindlo.ini"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("[directory]\nhost=h\n" + directory + "[kiv]\npassword=p\n" + kiv);
        file.close();
        return file.fileName();
    };
    using pg::SslMode;

    struct Case {
        QByteArray directory, kiv; // the TLS lines of each section
        SslMode directoryMode, kivMode;
        bool directoryCa, kivCa; // whether the section's sslrootcert is ca.crt
    };
    const QByteArray absoluteCa = "sslrootcert=" + caPath.toUtf8() + "\n";
    const Case cases[] = {
        {"", "", SslMode::Require, SslMode::Require, false, false},
        {absoluteCa, "", SslMode::VerifyFull, SslMode::Require, true, false},
        {"", "sslrootcert=ca.crt\n", SslMode::Require, SslMode::VerifyFull, false, true}, // the file's folder
        {"sslmode=verify-ca\n" + absoluteCa, "sslmode=prefer\n", SslMode::VerifyCa, SslMode::Prefer, true,
         false},
        {"sslmode = Require \n", "sslmode=prefer\nsslrootcert=\"ca.crt\"\n", SslMode::Require,
         SslMode::Prefer, false, true},
        {"sslmode=disable\n", "sslmode=allow\nsslrootcert=\n", SslMode::Disable, SslMode::Allow, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory.toStdString() + " / " + c.kiv.toStdString());
        const session::SessionConfig config = session::readSessionConfig(write(c.directory, c.kiv));
        EXPECT_EQ(config.directoryTls.sslMode, c.directoryMode);
        EXPECT_EQ(config.kivTls.sslMode, c.kivMode);
        EXPECT_EQ(config.directoryTls.sslRootCert, c.directoryCa ? caPath : QString());
        EXPECT_EQ(config.kivTls.sslRootCert, c.kivCa ? caPath : QString());
    }

    QFile notACertificate(folder + QStringLiteral("/key.pem"));
    ASSERT_TRUE(notACertificate.open(QIODevice::WriteOnly));
    notACertificate.write("-----BEGIN PRIVATE KEY-----\n");
    notACertificate.close();
    struct Bad {
        QByteArray directory, kiv;
        const char* message; // %1: the configuration file, %2: the folder
    };
    const Bad bad[] = {
        {"sslmode=verify_full\n", "",
         "Cheia [directory] sslmode din fisierul de configurare %1 nu este un mod SSL valid: verify_full (se "
         "poate scrie disable, allow, prefer, require, verify-ca sau verify-full)"},
        {"", "sslmode=on\n",
         "Cheia [kiv] sslmode din fisierul de configurare %1 nu este un mod SSL valid: on (se poate scrie "
         "disable, allow, prefer, require, verify-ca sau verify-full)"},
        {"", "sslrootcert=lipsa.crt\n",
         "Cheia [kiv] sslrootcert din fisierul de configurare %1 numeste un fisier care nu exista sau nu "
         "poate "
         "fi citit: %2/lipsa.crt"},
        {"sslrootcert=.\n", "",
         "Cheia [directory] sslrootcert din fisierul de configurare %1 numeste un fisier care nu exista sau "
         "nu "
         "poate fi citit: %2"},
        {"sslrootcert=key.pem\n", "",
         "Cheia [directory] sslrootcert din fisierul de configurare %1 numeste un fisier fara niciun "
         "certificat PEM: %2/key.pem"},
    };
    for (const Bad& b : bad) {
        const QString path = write(b.directory, b.kiv);
        EXPECT_EQ(messageOf([&] { session::readSessionConfig(path); }),
                  QString::fromLatin1(b.message)
                      .replace(QStringLiteral("%1"), path)
                      .replace(QStringLiteral("%2"), folder));
    }
}

TEST(Config, RefusesAKeyOrAValueItDoesNotKnowInEitherSectionNamingWhatIsAllowed) {
    const QString keysOfDirectory = QStringLiteral(
        "host, port, sslmode, sslrootcert, keepalives, keepalives_idle, keepalives_interval, keepalives_count, "
        "tcp_user_timeout");
    const QString keysOfKiv = QStringLiteral(
        "password, idle_close, sslmode, sslrootcert, keepalives, keepalives_idle, keepalives_interval, "
        "keepalives_count, tcp_user_timeout");
    struct Case {
        QByteArray directory, kiv; // lines added to a valid section
        QString message;           // %1: the file
    };
    const QString unknown = QStringLiteral(
        "Cheia [%1] %2 din fisierul de configurare %3 nu este cunoscuta; in sectiunea [%1] se pot scrie: %4");
    auto unknownIn = [&](const char* section, const char* key) {
        const QString group = QLatin1String(section);
        return unknown.arg(group, QLatin1String(key), QStringLiteral("%1"),
                           group == QLatin1String("kiv") ? keysOfKiv : keysOfDirectory);
    };
    const Case cases[] = {
        {"sslrotcert=/etc/ca.crt\n", "", unknownIn("directory", "sslrotcert")},
        {"", "sslrotcert=/etc/ca.crt\n", unknownIn("kiv", "sslrotcert")},
        {"", "ssl_mode=verify-full\n", unknownIn("kiv", "ssl_mode")},
        {"SSLMode=verify-full\n", "", unknownIn("directory", "SSLMode")}, // keys are read as written
        {"password=p\n", "", unknownIn("directory", "password")},         // one password, in [kiv]
        {"", "host=h\n", unknownIn("kiv", "host")},
        {"idle_close=60\n", "", unknownIn("directory", "idle_close")}, // only the company connection is kept
        {"ssl/mode=require\n", "", unknownIn("directory", "ssl/...")},
        {"", "sslmode=verify_full\n",
         QStringLiteral("Cheia [kiv] sslmode din fisierul de configurare %1 nu este un mod SSL valid: verify_full "
                        "(se poate scrie disable, allow, prefer, require, verify-ca sau verify-full)")},
        {"keepalives=yes\n", "",
         QStringLiteral("Cheia [directory] keepalives din fisierul de configurare %1 nu poate fi yes (se poate "
                        "scrie 0 sau 1)")},
        {"", "keepalives=2\n",
         QStringLiteral("Cheia [kiv] keepalives din fisierul de configurare %1 nu poate fi 2 (se poate scrie 0 "
                        "sau 1)")},
        {"", "keepalives_idle=0\n",
         QStringLiteral("Cheia [kiv] keepalives_idle din fisierul de configurare %1 nu poate fi 0 (se poate "
                        "scrie un numar intreg de secunde, cel putin 1)")},
        {"", "idle_close=0\n",
         QStringLiteral("Cheia [kiv] idle_close din fisierul de configurare %1 nu poate fi 0 (se poate scrie "
                        "un numar intreg de secunde, cel putin 1)")},
        {"tcp_user_timeout=-1\n", "",
         QStringLiteral("Cheia [directory] tcp_user_timeout din fisierul de configurare %1 nu poate fi -1 (se "
                        "poate scrie un numar intreg de milisecunde, cel putin 0)")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory.toStdString() + " / " + c.kiv.toStdString());
        // A name of its own for each (QSettings keeps what it read of a file).
        const QString path = writeFile(QStringLiteral("misspelt%1.ini").arg(++n),
                                       "[directory]\nhost=h\n" + c.directory + "[kiv]\npassword=p\n" + c.kiv);
        EXPECT_EQ(messageOf([&] { session::readSessionConfig(path); }), c.message.arg(path));
        EXPECT_THROW(session::readSessionConfig(path), session::ConfigError);
    }

    // Every key of the table, with values it allows, in both sections; other sections are not checked.
    const session::SessionConfig config = session::readSessionConfig(writeFile(
        QStringLiteral("every.ini"),
        "[General]\nanything=1\n[directory]\nhost=h\nport=5433\nsslmode=prefer\nsslrootcert=\nkeepalives=0\n"
        "keepalives_idle=5\nkeepalives_interval=2\nkeepalives_count=4\ntcp_user_timeout=0\n[kiv]\npassword=p\n"
        "idle_close=90\nsslmode=require\nsslrootcert=\nkeepalives=1\nkeepalives_idle=7\nkeepalives_interval=3\n"
        "keepalives_count=5\ntcp_user_timeout=1000\n[grid]\nwidth=5\n"));
    EXPECT_EQ(config.directoryPort, 5433);
    EXPECT_FALSE(config.directoryLiveness.keepalives);
    EXPECT_EQ(config.directoryLiveness.idleSeconds, 5);
    EXPECT_EQ(config.directoryLiveness.userTimeoutMs, 0);
    EXPECT_TRUE(config.kivLiveness.keepalives);
    EXPECT_EQ(config.kivLiveness.count, 5);
    EXPECT_EQ(config.kivLiveness.userTimeoutMs, 1000);
    EXPECT_EQ(config.kivIdleCloseSeconds, 90);
    EXPECT_EQ(config.kivTls.sslMode, pg::SslMode::Require);
    EXPECT_EQ(config.directoryTls.sslMode, pg::SslMode::Prefer);
}
