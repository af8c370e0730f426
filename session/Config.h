#pragma once
// The configuration file Brindlo.ini: the company directory's address and the password of the database
// user `kiv`.
//
//   [directory]
//   host=127.0.0.1
//   port=55432        ; optional, 5432 when absent
//   [kiv]
//   password=...
//
// As in any INI file read by QSettings, ';' starts a comment: a value holding ';' (or ',', or leading
// and trailing spaces) is written in double quotes, password="a;b".
#include <QString>

namespace brindlo::session {

struct SessionConfig {
    QString path; // the file it was read from
    QString directoryHost;
    int directoryPort = 5432;
    QString kivPassword;
};

// $BRINDLO_CONFIG when set, else Brindlo/Brindlo.ini in the user's configuration folder
// (Windows: %APPDATA%; elsewhere ${XDG_CONFIG_HOME:-~/.config}).
QString configFilePath();

// The file in which the work windows keep their grids' layouts: GridLayouts.ini in the configuration
// file's folder (a file of its own: the configuration file is the administrator's).
QString gridLayoutFilePath();

// Reads the file; a missing or unreadable file, a missing or empty required key, or a bad port is a
// SessionError naming the file and the key.
SessionConfig readSessionConfig(const QString& path);
inline SessionConfig readSessionConfig() {
    return readSessionConfig(configFilePath());
}

} // namespace brindlo::session
