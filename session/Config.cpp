#include "session/Config.h"

#include "platform/AppDataFolders.h"
#include "session/SessionError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace brindlo::session {

namespace {

// Brindlo's folder in the user's configuration folder.
QString userConfigFolder() {
#ifdef _WIN32
    const QString folder = platform::roamingAppDataFolder();
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return platform::joinFolderAndFile(folder, QStringLiteral("Brindlo"));
}

} // namespace

QString configFilePath() {
    const QString overridden = qEnvironmentVariable("BRINDLO_CONFIG");
    if (!overridden.isEmpty())
        return overridden;
    return platform::joinFolderAndFile(userConfigFolder(), QStringLiteral("Brindlo.ini"));
}

QString gridLayoutFilePath() {
    return platform::joinFolderAndFile(userConfigFolder(), QStringLiteral("GridLayouts.ini"));
}

namespace {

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
        tls.sslRootCert = QDir::cleanPath(
            QFileInfo(path).absoluteDir().absoluteFilePath(QDir::fromNativeSeparators(rootCert)));
        QFile file(tls.sslRootCert);
        if (!QFileInfo(tls.sslRootCert).isFile() || !file.open(QIODevice::ReadOnly))
            throw SessionError(QStringLiteral("Cheia [%1] sslrootcert din fisierul de configurare %2 numeste "
                                              "un fisier care nu exista sau nu poate fi citit: %3")
                                   .arg(group, path, tls.sslRootCert));
        if (!file.read(1 << 20).contains("-----BEGIN CERTIFICATE-----"))
            throw SessionError(QStringLiteral("Cheia [%1] sslrootcert din fisierul de configurare %2 numeste "
                                              "un fisier fara niciun certificat PEM: %3")
                                   .arg(group, path, tls.sslRootCert));
    }
    const QString mode = valueText(settings, group + QStringLiteral("/sslmode")).trimmed();
    if (mode.isEmpty()) {
        tls.sslMode = tls.sslRootCert.isEmpty() ? pg::SslMode::Require : pg::SslMode::VerifyFull;
    } else if (const auto known = pg::sslModeFromName(mode)) {
        tls.sslMode = *known;
    } else {
        throw SessionError(QStringLiteral("Cheia [%1] sslmode din fisierul de configurare %2 nu este un mod "
                                          "SSL valid: %3 (se poate scrie disable, allow, prefer, require, "
                                          "verify-ca sau verify-full)")
                               .arg(group, path, mode));
    }
    return tls;
}

// A whole number of at least `minimum` under group/key, `fallback` when the key is absent.
int numberSetting(const QSettings& settings, const QString& group, const char* key, int fallback, int minimum,
                  const QString& path) {
    const QString text = valueText(settings, group + u'/' + QLatin1String(key)).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum)
        throw SessionError(
            QStringLiteral("Cheia [%1] %2 din fisierul de configurare %3 trebuie sa fie un numar intreg de "
                           "cel putin %4: %5")
                .arg(group, QLatin1String(key), path)
                .arg(minimum)
                .arg(text));
    return value;
}

TcpLiveness readLiveness(const QSettings& settings, const QString& group, const QString& path) {
    const TcpLiveness defaults;
    TcpLiveness liveness;
    liveness.keepalives =
        numberSetting(settings, group, "keepalives", defaults.keepalives ? 1 : 0, 0, path) != 0;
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
    if (!info.isFile())
        throw SessionError(QStringLiteral("Fisierul de configurare %1 nu exista").arg(path));
    if (!info.isReadable())
        throw SessionError(QStringLiteral("Fisierul de configurare %1 nu poate fi citit").arg(path));
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        throw SessionError(QStringLiteral("Fisierul de configurare %1 nu poate fi citit").arg(path));

    auto required = [&](const QString& group, const QString& key) {
        const QString text = valueText(settings, group + u'/' + key);
        if (text.isEmpty())
            throw SessionError(QStringLiteral("Lipseste cheia [%1] %2 din fisierul de configurare %3")
                                   .arg(group, key, path));
        return text;
    };

    SessionConfig config;
    config.path = path;
    config.directoryHost = required(QStringLiteral("directory"), QStringLiteral("host")).trimmed();
    const QString port = valueText(settings, QStringLiteral("directory/port")).trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        config.directoryPort = port.toInt(&ok);
        if (!ok || config.directoryPort < 1 || config.directoryPort > 65535)
            throw SessionError(
                QStringLiteral(
                    "Cheia [directory] port din fisierul de configurare %1 nu este un port valid: %2")
                    .arg(path, port));
    }
    config.kivPassword = required(QStringLiteral("kiv"), QStringLiteral("password"));

    config.directoryTls = readTls(settings, QStringLiteral("directory"), path);
    config.kivTls = readTls(settings, QStringLiteral("kiv"), path);
    config.directoryLiveness = readLiveness(settings, QStringLiteral("directory"), path);
    config.kivLiveness = readLiveness(settings, QStringLiteral("kiv"), path);
    config.kivIdleCloseSeconds =
        numberSetting(settings, QStringLiteral("kiv"), "idle_close", config.kivIdleCloseSeconds, 1, path);
    return config;
}

} // namespace brindlo::session
