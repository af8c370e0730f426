/*
 * Helpers shared by the PostgreSQL tests: building connection settings from the test server's
 * description, making collision-free names and a free loopback port, restarting the server through
 * the repository's script, and checking whether a session uses TLS. ScratchDatabase creates a
 * uniquely named database while connected to kiv_mob, and drops it the same way when it is
 * destroyed. runSqlFile runs a script through libpq directly as a single transaction, and
 * ScratchCompanyDatabase uses it to load the company schema, then the function files in name
 * order, then the demo data.
 */
#include "tests/pg/PgTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include "tests/support/Sockets.h"

#include <libpq-fe.h>
#include <stdexcept>

namespace brindlo::test {

// With no server description only the database, user and TLS mode are set; a root certificate
// selects VerifyFull, which checks the server's certificate, and without one Require encrypts but
// checks no certificate.
pg::ConnectionSettings testSettings(const QString& database) {
    const auto server = testServer();
    pg::ConnectionSettings s;
    if (server) {
        s.server = QString::fromStdString(server->host);
        s.port = server->port;
        s.password = QString::fromStdString(server->password);
        s.sslRootCert = QString::fromStdString(server->sslRootCert);
    }
    s.database = database;
    s.user = QStringLiteral("kiv");
    s.sslMode = s.sslRootCert.isEmpty() ? pg::SslMode::Require : pg::SslMode::VerifyFull;
    return s;
}

// Names look like prefix_pid_counter_random, for example brindlo_scratch_4242_1_73015; the pid
// separates concurrent test processes and the counter keeps names distinct within one process.
QString uniqueName(const QString& prefix) {
    static int counter = 0;
    return QStringLiteral("%1_%2_%3_%4")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->bounded(100000));
}

// Binding to port 0 lets the system pick a free port, which getsockname then reads back; the
// socket is closed before returning, and 0 is returned if any step fails.
int unusedPort() {
    sockets::start();
    const int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    sockets::Length length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        sockets::close(fd);
    return port;
}

// An empty string means the server can be restarted; otherwise the text says why not, and
// restartServer throws it.
std::string serverRestartUnavailableReason() {
#ifdef _WIN32
    return "scripts/db, which restarts the server, is a Linux script";
#else
    if (qEnvironmentVariableIsEmpty("BRINDLO_PGDATA") || qEnvironmentVariableIsEmpty("BRINDLO_SOURCE_DIR"))
        return "the test server is not scripts/db's cluster (BRINDLO_PGDATA and BRINDLO_SOURCE_DIR unset)";
    return {};
#endif
}

void restartServer() {
    const std::string reason = serverRestartUnavailableReason();
    if (!reason.empty())
        throw std::runtime_error(reason);
    // Output and error streams are merged, so a failure message carries all the script printed;
    // the wait lasts at most 120 seconds.
    QProcess db;
    db.setProcessChannelMode(QProcess::MergedChannels);
    db.start(qEnvironmentVariable("BRINDLO_SOURCE_DIR") + QStringLiteral("/scripts/db"),
             {QStringLiteral("restart")});
    if (!db.waitForFinished(120000) || db.exitStatus() != QProcess::NormalExit || db.exitCode() != 0)
        throw std::runtime_error("scripts/db restart failed: " + db.readAll().toStdString());
}

bool sslInUse(pg::Connection& connection) {
    // pg_stat_ssl holds one row per backend; filtering on the session's own pid and comparing the
    // text to "t" tells whether this session uses TLS.
    return connection.execute("select ssl from pg_stat_ssl where pid = pg_backend_pid()").text(0, 0) ==
           QStringLiteral("t");
}

// A certificate authority of its own (self-signed, valid until 2126) that signed nothing the test
// server shows. Only its certificate is kept: no test signs with it.
const char* const kOtherAuthority =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDFzCCAf+gAwIBAgIUcDdadxXAIcZC3jHh3ZEbQhFQb9AwDQYJKoZIhvcNAQEL\n"
    "BQAwGjEYMBYGA1UEAwwPQWx0YSBhdXRvcml0YXRlMCAXDTI2MTIxMzEwMjkyMVoY\n"
    "DzIxMjYxMTE5MTAyOTIxWjAaMRgwFgYDVQQDDA9BbHRhIGF1dG9yaXRhdGUwggEi\n"
    "MA0GCSqGSIb3DQEBAQUAA4IBDwAwggEKAoIBAQDgD6e8O4XVx4ZOd5l09Pf1uavb\n"
    "A1nGLDbu4AtMc8rS4FXgvrTAUNRZ9gfgN5RrHARWAMngUfN1v1tqIt44B7fJLdZN\n"
    "WBI4xqJZJmsoK1bZxjmp/hBfotwuDlmnTsPdr2QkWycmq5zLCEm2ZpTepSywKvdx\n"
    "DjimE54HEetth8fyQfGszq4AKiiTa7lcwoZnojQxcTekeNSAdEAw9xDhqW1RJN86\n"
    "YtMTPL7F2O9eAxu7mseypF1i9mAGz6xORuxA56GP+h+xvluDB6an5nAxgCWgvQda\n"
    "KlTvuhaHfxltdblOUOen5ueXdOVe0eMde48nnnjy4/o4R8QJ4mmeVyjdl9JpAgMB\n"
    "AAGjUzBRMB0GA1UdDgQWBBT8Hg7f2C2DTVOkpB9H7nNm+u4PzTAfBgNVHSMEGDAW\n"
    "gBT8Hg7f2C2DTVOkpB9H7nNm+u4PzTAPBgNVHRMBAf8EBTADAQH/MA0GCSqGSIb3\n"
    "DQEBCwUAA4IBAQAaW/vmn3tDl0LX6ZrciCP1Qz2+7LSU2SzZetnIhldo3+64hb7T\n"
    "oFB6zlVIe3Dye/4XOunSZ+pqpD225Lj48aZq75uSijrmHBOIjOK/a2rlGl8uzq2p\n"
    "iWXLpYKhmC5l5mDLnX2edCyr4sb1EWu5gXipGdl6soaEaPWn2HS1eMWT5R+yVR0B\n"
    "mLnQ2rGiFdOrAJvHxG0oaTN5BquQS5tDHBNo+xgWAIjn40nV/iePwQH0WBi/ae7t\n"
    "5azPXLVF4FxPfCro4LqLsiCgdkS2ExHAagrMctpsdHdcd0lDt6GjmZVn2lJiZAJg\n"
    "VMx26khKMJzlA+cEXn4J93gEvzX/BnxnV1wt\n"
    "-----END CERTIFICATE-----\n";

// The folder is created if missing and other-ca.crt is overwritten; the path to the file is
// returned.
QString otherAuthority(const QString& folder) {
    QDir().mkpath(folder);
    const QString certificate = folder + QStringLiteral("/other-ca.crt");
    QFile file(certificate);
    if (!file.open(QIODevice::WriteOnly) || file.write(kOtherAuthority) < 0)
        throw std::runtime_error("cannot write " + certificate.toStdString());
    return certificate;
}

// CREATE/DROP DATABASE take an identifier, which cannot be a bound parameter; the names come from
// uniqueName() only (letters, digits, '_').
ScratchDatabase::ScratchDatabase() : m_name(uniqueName(QStringLiteral("brindlo_scratch"))) {
    // The admin connection goes to another database, since the new name does not exist yet.
    pg::Connection admin(testSettings(QStringLiteral("kiv_mob")));
    admin.execute(QStringLiteral("create database %1").arg(m_name).toStdString());
}

ScratchDatabase::~ScratchDatabase() {
    // Errors are swallowed, because an exception leaving a destructor would end the test run;
    // "with (force)" ends sessions still using the database, so it can be dropped.
    try {
        pg::Connection admin(testSettings(QStringLiteral("kiv_mob")));
        admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(m_name).toStdString());
    } catch (...) {
    }
}

void runSqlFile(const pg::ConnectionSettings& settings, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    // BEGIN and COMMIT wrap the file, so a failing statement leaves none of it applied; PQexec
    // runs the whole multi-statement text in one call.
    const QByteArray script = "BEGIN;\n" + file.readAll() + "\nCOMMIT;";
    const QByteArray host = settings.server.toUtf8(), port = QByteArray::number(settings.port),
                     db = settings.database.toUtf8(), user = settings.user.toUtf8(),
                     password = settings.password.toUtf8(),
                     sslMode = pg::sslModeName(settings.sslMode).toUtf8(),
                     sslRootCert = settings.sslRootCert.toUtf8();
    // keys and values are parallel arrays ended by nullptr; the options entry raises
    // client_min_messages so that notices from the script stay quiet.
    const char* keys[] = {"host",    "port",        "dbname",  "user", "password",
                          "sslmode", "sslrootcert", "options", nullptr};
    const char* values[] = {host.constData(),
                            port.constData(),
                            db.constData(),
                            user.constData(),
                            password.constData(),
                            sslMode.constData(),
                            sslRootCert.constData(),
                            "-c client_min_messages=warning",
                            nullptr};
    // PQconnectdbParams returns a connection object even on failure, so PQfinish below runs on
    // both paths, and the error is thrown only after it.
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, script.constData());
        if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(conn);
    if (!error.empty())
        throw std::runtime_error(path.toStdString() + ": " + error);
}

// Order matters: the schema first, then every function file sorted by name, then the demo data
// that may use both; each file runs in its own transaction.
ScratchCompanyDatabase::ScratchCompanyDatabase() {
    const QDir company(QStringLiteral(BRINDLO_DATABASE_DIR "/company"));
    runSqlFile(settings(), company.filePath(QStringLiteral("schema.sql")));
    const QDir functions(company.filePath(QStringLiteral("functions")));
    for (const QString& name : functions.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        runSqlFile(settings(), functions.filePath(name));
    runSqlFile(settings(), company.filePath(QStringLiteral("demo.sql")));
}

} // namespace brindlo::test
