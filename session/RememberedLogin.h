#pragma once
// The remembered-login file KivMirvel.json: the last company and user name typed in the login dialog
// (never the password), as {"company": "...", "username": "..."}.
#include <QString>
#include <optional>

namespace brindlo::session {

struct RememberedLogin {
    QString company;
    QString username;
};

// KivMirvel.json in the user's roaming application-data folder; the file name alone (the current
// directory) when that folder cannot be determined.
QString rememberedLoginPath();

// Writes the file atomically (a crash leaves the old file or the new one, never half of one), creating
// its folder when needed. SessionError naming the file when it cannot be written.
void saveRememberedLogin(const QString& path, const RememberedLogin& login);

// nullopt when the file does not exist; SessionError naming the file when it cannot be read or is not a
// remembered login.
std::optional<RememberedLogin> loadRememberedLogin(const QString& path);

} // namespace brindlo::session
