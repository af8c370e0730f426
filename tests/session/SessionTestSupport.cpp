/*
 * Builds fixtures for the session tests: the configuration file at the path the session module
 * reads, one row in the m_firma table of the kiv_mob database, and tables in a scratch database
 * made from declared field lists. DirectoryRow inserts its row on construction and deletes it by
 * company name on destruction, so the object's lifetime bounds the row. ScratchCompany creates all
 * three tables in its constructor, so addUser and addSettingsRow work only after that. Each method
 * opens its own connection instead of keeping one.
 */
#include "tests/session/SessionTestSupport.h"

#include "session/Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brindlo::test {

QString writeTestConfig(std::optional<int> port, const std::pair<std::string, std::string>& extra) {
    const TestServer server = testServer().value_or(TestServer{"127.0.0.1", 5432, {}, {}});
    const QString path = session::configFilePath();
    // Creating the parent folder first lets the open below succeed in a fresh test home.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate drops whatever an earlier test wrote, so no setting from it lingers.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the test configuration");
    // A given port wins over the server's: writeTestConfig(1) keeps the server's host but writes
    // port 1.
    file.write(testConfigText(server, port.value_or(server.port), extra).c_str());
    return path;
}

DirectoryRow::DirectoryRow(const QString& company, const QString& ip, int port, const QString& dbName,
                           const std::optional<QString>& pwHashType)
    : m_company(company) {
    // The row goes into the kiv_mob database, not into a scratch company database; activ and
    // m_site are fixed at true and false for every row.
    pg::Connection directory(testSettings(QStringLiteral("kiv_mob")));
    directory.execute("insert into m_firma (nume_firma, ip, port, db_name, activ, m_site, pw_hash_type)"
                      " values ($1, $2, $3, $4, true, false, $5)",
                      {company, ip, QString::number(port), dbName, pwHashType});
}

DirectoryRow::~DirectoryRow() {
    // A destructor must not throw, since an exception during stack unwinding ends the program; a
    // failed delete here just leaves the row in place.
    try {
        pg::Connection directory(testSettings(QStringLiteral("kiv_mob")));
        // Deletes every row with this company name, not only the one this object inserted.
        directory.execute("delete from m_firma where nume_firma = $1", {m_company});
    } catch (...) {
    }
}

namespace {

QString sqlType(const pg::FieldDef& field) {
    switch (field.kind) {
    case pg::FieldKind::Text:
        // A positive maxLength gives a bounded column, e.g. 40 gives varchar(40); zero or less
        // gives text.
        return field.maxLength > 0 ? QStringLiteral("varchar(%1)").arg(field.maxLength)
                                   : QStringLiteral("text");
    case pg::FieldKind::Double:
        return QStringLiteral("float8");
    case pg::FieldKind::Integer:
        return QStringLiteral("int4");
    case pg::FieldKind::Boolean:
        return QStringLiteral("bool");
    case pg::FieldKind::Date:
        return QStringLiteral("date");
    case pg::FieldKind::Timestamp:
        return QStringLiteral("timestamp");
    case pg::FieldKind::Uuid:
        return QStringLiteral("uuid");
    }
    // Reached only when kind holds a value outside the listed cases.
    return QStringLiteral("text");
}

// Table and column names come from the declarations, never from data.
void createTable(pg::Connection& c, const QString& table, const QList<pg::FieldDef>& fields,
                 const ScratchCompany::Overrides& overrides) {
    QStringList columns;
    for (const pg::FieldDef& field : fields) {
        // An override for the column name takes precedence over the derived type; e.g. overrides
        // {"rol": ""} leaves rol out of the table.
        const QString type = overrides.value(field.name, sqlType(field));
        if (!type.isEmpty())
            columns << field.name + u' ' + type;
    }
    c.execute(QStringLiteral("create table %1 (%2)").arg(table, columns.join(u',')).toStdString());
}

} // namespace

ScratchCompany::ScratchCompany(const QList<pg::FieldDef>& emitent,
                               const QList<pg::FieldDef>& aplicatieMobEmitent, const QList<pg::FieldDef>& eu,
                               const Overrides& columnTypes) {
    // All three tables go into the scratch database, reached through its own settings.
    pg::Connection c(m_db.settings());
    createTable(c, QStringLiteral("emitent"), emitent, columnTypes);
    createTable(c, QStringLiteral("aplicatie_mob_emitent"), aplicatieMobEmitent, columnTypes);
    createTable(c, QStringLiteral("eu"), eu, columnTypes);
}

void ScratchCompany::addUser(const QString& user, const QString& storedPassword, const QString& workPoint,
                             const QString& application, const QString& role) {
    pg::Connection c(m_db.settings());
    // Both inserts need their named columns, so an override that removes one of them makes this
    // call fail; no eu row is written here.
    c.execute("insert into emitent (emitent, operator_parola, eu_punct_lucru) values ($1, $2, $3)",
              {user, storedPassword, workPoint});
    c.execute("insert into aplicatie_mob_emitent (aplicatie_mob, emitent, rol) values ($1, $2, $3)",
              {application, user, role});
}

void ScratchCompany::addSettingsRow(const QString& eu) {
    pg::Connection c(m_db.settings());
    // Needs an eu column in the eu table, like the other inserts.
    c.execute("insert into eu (eu) values ($1)", {eu});
}

} // namespace brindlo::test
