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
// Both sections may add keepalives, keepalives_idle, keepalives_interval, keepalives_count and
// tcp_user_timeout (TcpLiveness below).
//
// As in any INI file read by QSettings, ';' starts a comment: a value holding ';' (or ',', or leading
// and trailing spaces) is written in double quotes, password="a;b".
#include <QString>

namespace brindlo::session {

// How a connection notices a server or network that stops answering: the keys keepalives,
// keepalives_idle, keepalives_interval, keepalives_count and tcp_user_timeout of a section, with the
// defaults of pg::ConnectionSettings.
struct TcpLiveness {
    bool keepalives = true;
    int idleSeconds = 30;
    int intervalSeconds = 10;
    int count = 3;
    int userTimeoutMs = 60000;
};

struct SessionConfig {
    QString path; // the file it was read from
    QString directoryHost;
    int directoryPort = 5432;
    QString kivPassword;
    TcpLiveness directoryLiveness; // [directory]: the company directory's connection
    TcpLiveness kivLiveness;       // [kiv]: the company database's connection
};

// $BRINDLO_CONFIG when set, else Brindlo/Brindlo.ini in the user's configuration folder
// (Windows: %APPDATA%; elsewhere ${XDG_CONFIG_HOME:-~/.config}).
QString configFilePath();

// Reads the file; a missing or unreadable file, a missing or empty required key, or a bad port is a
// SessionError naming the file and the key.
SessionConfig readSessionConfig(const QString& path);
inline SessionConfig readSessionConfig() {
    return readSessionConfig(configFilePath());
}

} // namespace brindlo::session
