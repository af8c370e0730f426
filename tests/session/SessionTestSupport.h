#pragma once
// Helpers of the session tests: the configuration file, extra company-directory rows and scratch
// company databases built from the data module's own declared fields.
#include "pg/Fields.h"
#include "tests/pg/PgTestSupport.h"

#include <QMap>
#include <QString>
#include <memory>

namespace brindlo::test {

// Writes Brindlo.ini where the program looks for it (the private test home), pointing the directory at
// the test server (or at `port` when given) with the test password and the server's authority
// (testConfigText; `extra` is added to [directory] and [kiv]). Returns the file's path.
QString writeTestConfig(std::optional<int> port = std::nullopt,
                        const std::pair<std::string, std::string>& extra = {});

// A company-directory row that is deleted again when the object dies.
class DirectoryRow {
public:
    DirectoryRow(const QString& company, const QString& ip, int port, const QString& dbName,
                 const std::optional<QString>& pwHashType = std::nullopt);
    ~DirectoryRow();
    DirectoryRow(const DirectoryRow&) = delete;
    DirectoryRow& operator=(const DirectoryRow&) = delete;

private:
    QString m_company;
};

// A scratch company database with the tables emitent, aplicatie_mob_emitent and eu, made from the
// given declared fields (each kind as its natural PostgreSQL type). `columnTypes` overrides the type
// of a column by name; an empty type leaves the column out.
class ScratchCompany {
public:
    using Overrides = QMap<QString, QString>;
    ScratchCompany(const QList<pg::FieldDef>& emitent, const QList<pg::FieldDef>& aplicatieMobEmitent,
                   const QList<pg::FieldDef>& eu, const Overrides& columnTypes = {});
    const QString& name() const { return m_db.name(); }
    // One user with this password (as stored), its work point, its application row and one eu row.
    void addUser(const QString& user, const QString& storedPassword, const QString& workPoint,
                 const QString& application, const QString& role);
    void addSettingsRow(const QString& eu);

private:
    ScratchDatabase m_db;
};

} // namespace brindlo::test
