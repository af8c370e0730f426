#include "tests/airline/AirlineTestSupport.h"

#include <QFile>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace brindlo::test {

void runSqlFile(const pg::ConnectionSettings& settings, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray script = "BEGIN;\n" + file.readAll() + "\nCOMMIT;";

    const QByteArray host = settings.server.toUtf8(), port = QByteArray::number(settings.port),
                     db = settings.database.toUtf8(), user = settings.user.toUtf8(),
                     password = settings.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "options", nullptr};
    const char* values[] = {host.constData(), port.constData(),     db.constData(),
                            user.constData(), password.constData(), "-c client_min_messages=warning",
                            nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 0), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(conn.get()));
    // A script of several statements goes through the simple query protocol.
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), script.constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(path.toStdString() + ": " + PQresultErrorMessage(result.get()));
}

AirlineCompany::AirlineCompany() : m_connection(m_db.settings()) {
    const QString database = QStringLiteral(BRINDLO_SOURCE_DIR "/database/company/");
    runSqlFile(m_db.settings(), database + QStringLiteral("schema.sql"));
    runSqlFile(m_db.settings(), database + QStringLiteral("functions/airline-invoices.sql"));
    m_connection.execute("insert into emitent (emitent, operator_parola) values ('demo', 'demo'), "
                         "('contabil', 'parola')");
}

long long AirlineCompany::count(const std::string& sql) {
    return m_connection.execute(sql).text(0, 0).toLongLong();
}

} // namespace brindlo::test
