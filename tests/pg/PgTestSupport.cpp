#include "tests/pg/PgTestSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brindlo::test {

pg::ConnectionSettings testSettings(const QString& database) {
    const auto server = testServer();
    pg::ConnectionSettings s;
    if (server) {
        s.server = QString::fromStdString(server->host);
        s.port = server->port;
        s.password = QString::fromStdString(server->password);
    }
    s.database = database;
    s.user = QStringLiteral("kiv");
    s.sslMode = pg::SslMode::Prefer;
    return s;
}

QString uniqueName(const QString& prefix) {
    static int counter = 0;
    return QStringLiteral("%1_%2_%3_%4")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->bounded(100000));
}

int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// CREATE/DROP DATABASE take an identifier, which cannot be a bound parameter; the names come from
// uniqueName() only (letters, digits, '_').
ScratchDatabase::ScratchDatabase() : m_name(uniqueName(QStringLiteral("brindlo_scratch"))) {
    pg::Connection admin(testSettings(QStringLiteral("kiv_mob")));
    admin.execute(QStringLiteral("create database %1").arg(m_name).toStdString());
}

ScratchDatabase::~ScratchDatabase() {
    try {
        pg::Connection admin(testSettings(QStringLiteral("kiv_mob")));
        admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(m_name).toStdString());
    } catch (...) {
    }
}

} // namespace brindlo::test
