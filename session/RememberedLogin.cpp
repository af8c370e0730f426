/*
 * Saves and loads the remembered company and user name as a small JSON object at a path the caller
 * gives. Saving creates the folder when missing and writes through QSaveFile, so the old file is
 * replaced only when commit succeeds. Loading returns nullopt for a missing file and throws
 * SessionError for a file that cannot be opened or does not parse as the expected object. Both
 * kinds of failure name the path in their message.
 */
#include "session/RememberedLogin.h"

#include "platform/AppDataFolders.h"
#include "session/SessionError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace brindlo::session {

namespace {
const QString kCompany = QStringLiteral("company");
const QString kUsername = QStringLiteral("username");
} // namespace

QString rememberedLoginPath() {
    return platform::joinFolderAndFile(platform::roamingAppDataFolder(), QStringLiteral("KivMirvel.json"));
}

void saveRememberedLogin(const QString& path, const RememberedLogin& login) {
    // fail throws, so none of the steps after a failed check run.
    auto fail = [&](const QString& reason) {
        throw SessionError(QStringLiteral("Fisierul %1 nu poate fi scris: %2").arg(path, reason));
    };
    const QFileInfo info(path);
    // mkpath also creates any missing parent folders; it is called only when the folder is absent.
    if (!info.dir().exists() && !QDir().mkpath(info.absolutePath()))
        fail(QStringLiteral("folderul %1 nu poate fi creat").arg(info.absolutePath()));

    QJsonObject object;
    object.insert(kCompany, login.company);
    object.insert(kUsername, login.username);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    // QSaveFile writes to a temporary file, and the target is replaced only here; a failed write
    // is reported by commit, not by write.
    if (!file.commit())
        fail(file.errorString());
}

std::optional<RememberedLogin> loadRememberedLogin(const QString& path) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SessionError(QStringLiteral("Fisierul %1 nu poate fi citit: %2").arg(path, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject object = document.object();
    // A missing key is accepted, but a key that is present must hold a string: {"company": 5} is
    // rejected, while {"username": "ana"} alone passes.
    const bool valid = parseError.error == QJsonParseError::NoError && document.isObject() &&
                       (!object.contains(kCompany) || object.value(kCompany).isString()) &&
                       (!object.contains(kUsername) || object.value(kUsername).isString());
    if (!valid)
        throw SessionError(
            QStringLiteral("Fisierul %1 nu contine o autentificare memorata (company, username) valida")
                .arg(path));
    // A missing key reads as an undefined value, whose toString is an empty QString.
    return RememberedLogin{object.value(kCompany).toString(), object.value(kUsername).toString()};
}

} // namespace brindlo::session
