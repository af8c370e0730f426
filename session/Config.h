#pragma once
// The configuration file Brindlo.ini: the company directory's address, the password of the database
// user `kiv`, and what each connection requires of TLS.
//
//   [directory]
//   host=127.0.0.1
//   port=55432        ; optional, 5432 when absent
//   sslmode=...       ; optional, any libpq sslmode; verify-full when sslrootcert is set, else require
//   sslrootcert=...   ; optional, the CA certificate file (PEM) that signed the server's certificate
//   [kiv]
//   password=...
//   sslmode=...       ; the same two keys for the company databases
//   sslrootcert=...
//
// [log] statements=1 writes each statement's SQL text, time and rows into the support log (for a
// support case; never the values of the parameters).
//
// [kiv] may add idle_close: the seconds after which an idle company connection, the session's own or one
// kept for the work windows' commands, closes itself (60).
// Both sections may add keepalives, keepalives_idle, keepalives_interval, keepalives_count and
// tcp_user_timeout (TcpLiveness below).
//
// As in any INI file read by QSettings, ';' starts a comment: a value holding ';' (or ',', or leading
// and trailing spaces) is written in double quotes, password="a;b".
#include "pg/Connection.h"

#include <QList>
#include <QString>

namespace brindlo::session {

// TLS of one connection, from the keys sslmode and sslrootcert of its section.
struct TlsConfig {
    pg::SslMode sslMode = pg::SslMode::Require;
    QString sslRootCert; // absolute path of the CA certificate file; empty: none configured
};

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

    // TLS of the directory connection ([directory]) and of the company connections ([kiv]).
    TlsConfig directoryTls;
    TlsConfig kivTls;
    TcpLiveness directoryLiveness; // [directory]: the company directory's connection
    TcpLiveness kivLiveness;       // [kiv]: the company database's connection
    int kivIdleCloseSeconds = 60; // [kiv] idle_close: an unused company connection closes after it
    bool logStatements = false;   // [log] statements=1: each statement's time in the support log
};

// Where the configuration may be, in the order it is looked for: $BRINDLO_CONFIG when set (then
// nothing else: a file named on purpose is never passed over), else the user's own file, then the
// machine's (Windows: %ProgramData%\Brindlo\Brindlo.ini; elsewhere Brindlo/Brindlo.ini in each folder
// of $XDG_CONFIG_DIRS, by default /etc/xdg/Brindlo/Brindlo.ini), which an administrator deploys once
// for every user of the workstation.
struct ConfigPlace {
    enum class Kind { Environment, User, Machine };
    Kind kind;
    QString path;
};
QList<ConfigPlace> configFilePlaces();

// $BRINDLO_CONFIG when set, else the user's own file: Brindlo/Brindlo.ini in the user's configuration
// folder (Windows: %APPDATA%; elsewhere ${XDG_CONFIG_HOME:-~/.config}). The file a user writes.
QString configFilePath();

// The file the program reads: the first of configFilePlaces() that exists (a $BRINDLO_CONFIG that does
// not exist is returned as it is, and reading it says so). When none exists, a ConfigError naming
// every place looked at.
QString findConfigFile();

// The file in which the work windows keep the user's grid layouts: GridLayouts.ini in Brindlo's folder
// of the user's configuration folder, whatever $BRINDLO_CONFIG says (a configuration file may be
// shared by every user of a machine; the layouts are each user's own).
QString gridLayoutFilePath();

// Reads the file; a missing or unreadable file, a key of [directory] or [kiv] that is not one of the
// table of keys in Config.cpp (kKnownKeys: where a new setting is added), a missing or empty required
// key (empty, or blank with any white space: a host of a form feed is no host), or a value that is not
// allowed (a bad port or number, an sslmode that libpq does not know, an
// sslrootcert that names no readable PEM certificate file) is a ConfigError naming the file, the
// section, the key and what may be written. A relative sslrootcert is taken from the file's folder.
SessionConfig readSessionConfig(const QString& path);
inline SessionConfig readSessionConfig() {
    return readSessionConfig(findConfigFile());
}

} // namespace brindlo::session
