/*
 * Sets up the airline test company and reads single numbers from it through the company's own
 * connection.
 */
#include "tests/airline/AirlineTestSupport.h"

namespace brindlo::test {

// m_db is declared before m_connection, so the scratch database exists before the connection is
// opened with its settings.
AirlineCompany::AirlineCompany() : m_connection(m_db.settings()) {}

long long AirlineCompany::count(const std::string& sql) {
    // Only the first column of the first row is read, so the query should give exactly one value;
    // further rows or columns are ignored.
    return m_connection.execute(sql).text(0, 0).toLongLong();
}

} // namespace brindlo::test
