/*
 * Locates and parses the INI configuration with QSettings, turning it into a SessionConfig or a
 * ConfigError whose message names the file, section and key. configFilePlaces lists the candidate
 * paths (the environment override alone, else the user's file and then the machine folders), and
 * findConfigFile picks the first that exists. readSessionConfig first refuses unknown keys against
 * kKnownKeys, then reads the required keys, the port, TLS, TCP liveness and the remaining numbers.
 * kKnownKeys serves both the unknown-key check and the messages that list the allowed values.
 */
#include "session/Config.h"

#include "platform/AppDataFolders.h"
#include "session/SessionError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <limits>

namespace brindlo::session {

namespace {

// Brindlo's folder in the user's configuration folder.
QString userConfigFolder() {
#ifdef _WIN32
    // Windows takes the roaming application data folder, elsewhere Qt's generic configuration
    // location; both get a Brindlo subfolder below.
    const QString folder = platform::roamingAppDataFolder();
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return platform::joinFolderAndFile(folder, QStringLiteral("Brindlo"));
}

} // namespace

QString configFilePath() {
    // An unset variable and an empty one both read as empty here, so both mean no override.
    const QString overridden = qEnvironmentVariable("BRINDLO_CONFIG");
    if (!overridden.isEmpty())
        return overridden;
    return platform::joinFolderAndFile(userConfigFolder(), QStringLiteral("Brindlo.ini"));
}

QList<ConfigPlace> configFilePlaces() {
    const QString overridden = qEnvironmentVariable("BRINDLO_CONFIG");
    // Only the override is listed, so nothing is searched past a file named on purpose.
    if (!overridden.isEmpty())
        return {{ConfigPlace::Kind::Environment, overridden}};
    QList<ConfigPlace> places{{ConfigPlace::Kind::User, configFilePath()}};
    // Machine folders come after the user's file, so a user's own file wins; each folder gets
    // Brindlo/Brindlo.ini appended.
    for (const QString& folder : platform::machineConfigFolders())
        places.append({ConfigPlace::Kind::Machine,
                       platform::joinFolderAndFile(platform::joinFolderAndFile(folder, QStringLiteral("Brindlo")),
                                                   QStringLiteral("Brindlo.ini"))});
    return places;
}

QString findConfigFile() {
    const QList<ConfigPlace> places = configFilePlaces();
    // The override is returned without checking that it exists; readSessionConfig then reports it
    // missing.
    if (places.size() == 1 && places.front().kind == ConfigPlace::Kind::Environment)
        return places.front().path;
    QStringList looked;
    for (const ConfigPlace& place : places) {
        // isFile is false for a missing path and also for a folder that has the file's name.
        if (QFileInfo(place.path).isFile())
            return place.path;
        // Each miss is recorded with native separators and its kind, for the error below; the
        // Environment kind never reaches this loop because it returned above.
        looked.append(QStringLiteral("%1 (%2)").arg(
            QDir::toNativeSeparators(place.path),
            place.kind == ConfigPlace::Kind::User ? QStringLiteral("al utilizatorului")
                                                  : QStringLiteral("al calculatorului")));
    }
    throw ConfigError(
        QStringLiteral("Nu exista niciun fisier de configurare; s-a cautat: %1").arg(looked.join(QStringLiteral(", "))));
}

QString gridLayoutFilePath() {
    return platform::joinFolderAndFile(userConfigFolder(), QStringLiteral("GridLayouts.ini"));
}

namespace {

// Bit flags, so one table row can serve both [directory] and [kiv]: kBoth is 3.
constexpr unsigned kDirectory = 1, kKiv = 2, kBoth = kDirectory | kKiv, kLog = 4;

// Every key of the sections [directory] and [kiv], with what may be written as its value (in the words
// of the message that refuses anything else). A key not listed here is refused, so that a misspelt
// setting (sslrotcert, ssl_mode) stops the login instead of being ignored. A new setting is added
// here, read in readSessionConfig below, and described in the README's table of keys.
struct KnownKey {
    unsigned sections;
    const char* key;
    const char* allowed;
};
constexpr KnownKey kKnownKeys[] = {
    {kDirectory, "host", "numele sau adresa serverului"},
    {kDirectory, "port", "un numar de port intre 1 si 65535"},
    {kKiv, "password", "parola utilizatorului kiv"},
    {kKiv, "idle_close", "un numar intreg de secunde, cel putin 1"},
    {kBoth, "sslmode", "disable, allow, prefer, require, verify-ca sau verify-full"},
    {kBoth, "sslrootcert", "calea unui fisier cu un certificat PEM"},
    {kBoth, "keepalives", "0 sau 1"},
    {kBoth, "keepalives_idle", "un numar intreg de secunde, cel putin 1"},
    {kBoth, "keepalives_interval", "un numar intreg de secunde, cel putin 1"},
    {kBoth, "keepalives_count", "un numar intreg, cel putin 1"},
    {kBoth, "tcp_user_timeout", "un numar intreg de milisecunde, cel putin 0"},
    {kLog, "statements", "0 sau 1"},
};

// Any group but directory and log maps to kKiv; only directory, kiv and log are passed in.
unsigned sectionBit(const QString& group) {
    if (group == QLatin1String("directory"))
        return kDirectory;
    return group == QLatin1String("log") ? kLog : kKiv;
}

// Refuses a key of [directory] or [kiv] that the table above does not list for that section, naming
// the keys the section takes.
void refuseUnknownKeys(QSettings& settings, const QString& group, const QString& path) {
    settings.beginGroup(group);
    // childKeys holds only direct keys; a key written with a slash shows up as a child group
    // instead, hence the separate check below.
    const QStringList keys = settings.childKeys();
    const bool hasSubgroups = !settings.childGroups().isEmpty();
    settings.endGroup();
    QStringList known;
    for (const KnownKey& k : kKnownKeys)
        if (k.sections & sectionBit(group))
            known.append(QLatin1String(k.key));
    // Throws, so the first unknown key ends the whole read.
    auto refuse = [&](const QString& key) {
        throw ConfigError(QStringLiteral("Cheia [%1] %2 din fisierul de configurare %3 nu este cunoscuta; "
                                         "in sectiunea [%1] se pot scrie: %4")
                              .arg(group, key, path, known.join(QStringLiteral(", "))));
    };
    for (const QString& key : keys)
        if (!known.contains(key))
            refuse(key);
    if (hasSubgroups) { // a key written with a slash, "ssl/mode"
        settings.beginGroup(group);
        // constFirst is valid here because hasSubgroups was true; only that first subgroup is
        // named.
        const QString first = settings.childGroups().constFirst();
        settings.endGroup();
        refuse(first + QStringLiteral("/..."));
    }
}

const char* allowedValues(const char* key) {
    for (const KnownKey& k : kKnownKeys)
        if (qstrcmp(k.key, key) == 0)
            return k.allowed;
    // Every caller passes a key from the table, so the empty result is not reached from this file.
    return "";
}

QString valueText(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    // An unquoted comma makes QSettings split the value into a list: take the text back whole.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

// The keys sslmode and sslrootcert of one section.
TlsConfig readTls(const QSettings& settings, const QString& group, const QString& path) {
    TlsConfig tls;
    const QString rootCert = valueText(settings, group + QStringLiteral("/sslrootcert")).trimmed();
    if (!rootCert.isEmpty()) {
        // Separators are normalised first, a relative path is resolved against the configuration
        // file's folder, and cleanPath drops "." and ".."; certs/ca.pem beside
        // /etc/xdg/Brindlo/Brindlo.ini becomes /etc/xdg/Brindlo/certs/ca.pem, while an absolute
        // path stays as it is.
        tls.sslRootCert = QDir::cleanPath(
            QFileInfo(path).absoluteDir().absoluteFilePath(QDir::fromNativeSeparators(rootCert)));
        QFile file(tls.sslRootCert);
        // Opening the file proves that it can be read, not only that it exists.
        if (!QFileInfo(tls.sslRootCert).isFile() || !file.open(QIODevice::ReadOnly))
            throw ConfigError(QStringLiteral("Cheia [%1] sslrootcert din fisierul de configurare %2 numeste "
                                              "un fisier care nu exista sau nu poate fi citit: %3")
                                   .arg(group, path, tls.sslRootCert));
        // Only the first 1 MiB (1 << 20 bytes) is searched for the PEM header; a file without that
        // header in it is refused.
        if (!file.read(1 << 20).contains("-----BEGIN CERTIFICATE-----"))
            throw ConfigError(QStringLiteral("Cheia [%1] sslrootcert din fisierul de configurare %2 numeste "
                                              "un fisier fara niciun certificat PEM: %3")
                                   .arg(group, path, tls.sslRootCert));
    }
    const QString mode = valueText(settings, group + QStringLiteral("/sslmode")).trimmed();
    if (mode.isEmpty()) {
        // With no sslmode, a configured CA file gives verify-full and its absence gives require.
        tls.sslMode = tls.sslRootCert.isEmpty() ? pg::SslMode::Require : pg::SslMode::VerifyFull;
    } else if (const auto known = pg::sslModeFromName(mode)) {
        tls.sslMode = *known;
    } else {
        throw ConfigError(QStringLiteral("Cheia [%1] sslmode din fisierul de configurare %2 nu este un mod "
                                         "SSL valid: %3 (se poate scrie %4)")
                              .arg(group, path, mode, QLatin1String(allowedValues("sslmode"))));
    }
    return tls;
}

// A whole number of at least `minimum` under group/key, `fallback` when the key is absent.
int numberSetting(const QSettings& settings, const QString& group, const char* key, int fallback, int minimum,
                  const QString& path, int maximum = std::numeric_limits<int>::max()) {
    // An absent key and a blank value both give the fallback.
    const QString text = valueText(settings, group + u'/' + QLatin1String(key)).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    // toInt fails on anything but a plain integer that fits in int, so "3s" or "99999999999" is
    // refused like a value out of range.
    const int value = text.toInt(&ok);
    // maximum defaults to INT_MAX, so only the minimum limits a value unless a caller passes a
    // bound, as the 0/1 flags do.
    if (!ok || value < minimum || value > maximum)
        throw ConfigError(QStringLiteral("Cheia [%1] %2 din fisierul de configurare %3 nu poate fi %4 (se "
                                         "poate scrie %5)")
                              .arg(group, QLatin1String(key), path, text, QLatin1String(allowedValues(key))));
    return value;
}

TcpLiveness readLiveness(const QSettings& settings, const QString& group, const QString& path) {
    // A default TcpLiveness supplies each fallback, so a missing key keeps its struct default,
    // such as 30 idle seconds.
    const TcpLiveness defaults;
    TcpLiveness liveness;
    liveness.keepalives =
        numberSetting(settings, group, "keepalives", defaults.keepalives ? 1 : 0, 0, path, 1) != 0;
    liveness.idleSeconds = numberSetting(settings, group, "keepalives_idle", defaults.idleSeconds, 1, path);
    liveness.intervalSeconds =
        numberSetting(settings, group, "keepalives_interval", defaults.intervalSeconds, 1, path);
    liveness.count = numberSetting(settings, group, "keepalives_count", defaults.count, 1, path);
    liveness.userTimeoutMs =
        numberSetting(settings, group, "tcp_user_timeout", defaults.userTimeoutMs, 0, path);
    return liveness;
}

} // namespace

SessionConfig readSessionConfig(const QString& path) {
    const QFileInfo info(path);
    // Checked apart from readability so that the message tells a missing file from an unreadable
    // one.
    if (!info.isFile())
        throw ConfigError(QStringLiteral("Fisierul de configurare %1 nu exista").arg(path));
    if (!info.isReadable())
        throw ConfigError(QStringLiteral("Fisierul de configurare %1 nu poate fi citit").arg(path));
    QSettings settings(path, QSettings::IniFormat);
    // QSettings reports access or format errors only through status, not by throwing.
    if (settings.status() != QSettings::NoError)
        throw ConfigError(QStringLiteral("Fisierul de configurare %1 nu poate fi citit").arg(path));

    // Unknown keys are checked before any value is read, so a misspelt key is reported even when a
    // required key is also missing.
    for (const QString& group : {QStringLiteral("directory"), QStringLiteral("kiv"), QStringLiteral("log")})
        refuseUnknownKeys(settings, group, path);

    // Blank by any white space that QString::trimmed() drops (a form feed, a vertical tab, a
    // no-break space...) counts as missing: QSettings trims only spaces and tabs.
    auto required = [&](const QString& group, const QString& key) {
        // The text goes back untrimmed: the host is trimmed by its caller, while the password
        // keeps any surrounding spaces written in quotes.
        const QString text = valueText(settings, group + u'/' + key);
        if (text.trimmed().isEmpty())
            throw ConfigError(QStringLiteral("Lipseste cheia [%1] %2 din fisierul de configurare %3")
                                   .arg(group, key, path));
        return text;
    };

    SessionConfig config;
    config.path = path;
    config.directoryHost = required(QStringLiteral("directory"), QStringLiteral("host")).trimmed();
    const QString port = valueText(settings, QStringLiteral("directory/port")).trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        // A blank port keeps the default 5432; 0, 65536 or text is refused.
        config.directoryPort = port.toInt(&ok);
        if (!ok || config.directoryPort < 1 || config.directoryPort > 65535)
            throw ConfigError(
                QStringLiteral(
                    "Cheia [directory] port din fisierul de configurare %1 nu este un port valid: %2")
                    .arg(path, port));
    }
    config.kivPassword = required(QStringLiteral("kiv"), QStringLiteral("password"));

    config.directoryTls = readTls(settings, QStringLiteral("directory"), path);
    config.kivTls = readTls(settings, QStringLiteral("kiv"), path);
    config.directoryLiveness = readLiveness(settings, QStringLiteral("directory"), path);
    config.kivLiveness = readLiveness(settings, QStringLiteral("kiv"), path);
    // The fallback is the struct's own default, 60 seconds.
    config.kivIdleCloseSeconds =
        numberSetting(settings, QStringLiteral("kiv"), "idle_close", config.kivIdleCloseSeconds, 1, path);
    // A 0/1 flag that is off when absent.
    config.logStatements = numberSetting(settings, QStringLiteral("log"), "statements", 0, 0, path, 1) != 0;
    return config;
}

} // namespace brindlo::session
