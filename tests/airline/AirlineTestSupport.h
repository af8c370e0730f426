#pragma once
// A scratch company database for the airline invoice tests, loaded as the demo company is (the users
// "demo" and "contabil" included), with a connection of its own.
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
    ScratchCompanyDatabase m_db;
    pg::Connection m_connection;
};

} // namespace brindlo::test
