#include "session/Config.h"

#include "platform/AppDataFolders.h"
#include "session/SessionError.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace brindlo::session {

QString configFilePath() {
    const QString overridden = qEnvironmentVariable("BRINDLO_CONFIG");
    if (!overridden.isEmpty())
        return overridden;
#ifdef _WIN32
    const QString folder = platform::roamingAppDataFolder();
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return platform::joinFolderAndFile(platform::joinFolderAndFile(folder, QStringLiteral("Brindlo")),
                                       QStringLiteral("Brindlo.ini"));
}

QString gridLayoutFilePath() {
    return platform::joinFolderAndFile(QFileInfo(configFilePath()).absolutePath(),
                                       QStringLiteral("GridLayouts.ini"));
}

namespace {

QString valueText(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    // An unquoted comma makes QSettings split the value into a list: take the text back whole.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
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
    return config;
}

} // namespace brindlo::session
