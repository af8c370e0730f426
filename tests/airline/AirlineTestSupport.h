#pragma once
// A scratch company database for the airline invoice tests: the company schema and the airline invoice
// function loaded from database/, and the users "demo" and "contabil".
#include "pg/Connection.h"
#include "tests/pg/PgTestSupport.h"

#include <QString>

namespace brindlo::test {

class AirlineCompany {
public:
    AirlineCompany();
    const QString& name() const { return m_db.name(); }
    pg::ConnectionSettings settings() const { return m_db.settings(); }
    pg::Connection& connection() { return m_connection; }

    // One number of the database, e.g. "select count(*) from doc".
    long long count(const std::string& sql);

private:
    ScratchDatabase m_db;
    pg::Connection m_connection;
};

// Runs a file of SQL statements (as psql -f would, in one transaction) on the given database.
void runSqlFile(const pg::ConnectionSettings& settings, const QString& path);

} // namespace brindlo::test
