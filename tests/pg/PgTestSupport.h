#pragma once
// Helpers of the database tests: connection settings for the test server, scratch databases that drop
// themselves, unique names and a TCP port on which nothing listens.
#include "pg/Connection.h"
#include "tests/support/TestEnvironment.h"

#include <QString>
#include <string>

namespace brindlo::test {

// User kiv on the test server (BRINDLO_TEST_PG*), over SSL: verify-full with the server's authority
// when it is known, else require.
pg::ConnectionSettings testSettings(const QString& database);

// A name no other test run uses: prefix, process id and a counter, lower case letters, digits and '_'.
QString uniqueName(const QString& prefix);

// A 127.0.0.1 port on which nothing listens (bound and released again).
int unusedPort();

// Whether the connection's statements travel encrypted, as the server sees it (pg_stat_ssl).
bool sslInUse(pg::Connection& connection);

// Makes, with openssl, a certificate authority that has signed nothing of the test server's: the path
// of its certificate, written into `folder`. Throws std::runtime_error when openssl fails.
QString otherAuthority(const QString& folder);

// Why the test server cannot be restarted here (empty when it can): its cluster must be scripts/db's
// (BRINDLO_PGDATA and BRINDLO_SOURCE_DIR set, as scripts/test sets them) and the test a Linux program.
std::string serverRestartUnavailableReason();
// Restarts the test server as an administrator would, `pg_ctl restart -m fast` through scripts/db: every
// session is ended (FATAL 57P01), and the server accepts connections again when it returns. Throws
// std::runtime_error when it fails.
void restartServer();

// A database created for one test and dropped (connections and all) when the object dies.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;
    const QString& name() const { return m_name; }
    pg::ConnectionSettings settings() const { return testSettings(m_name); }

private:
    QString m_name;
};

// Runs a file of SQL statements (a script without psql commands) in one transaction of the database.
void runSqlFile(const pg::ConnectionSettings& settings, const QString& path);

// A scratch company database loaded as scripts/db loads kiv_demo: database/company/schema.sql, the
// stored functions of database/company/functions in name order, and demo.sql (users demo and contabil,
// the descriptions of the usual Checkout kinds); no transactions.
class ScratchCompanyDatabase : public ScratchDatabase {
public:
    ScratchCompanyDatabase();
};

} // namespace brindlo::test
