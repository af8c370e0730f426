#pragma once
// A test fixture on a scratch company database (schema, stored functions, demo users and descriptions),
// made once per test suite; every test starts with no transactions, documents or number counters.
#include "pg/Connection.h"
#include "tests/pg/PgTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace brindlo::test {

class CompanyDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (testServer())
            database = std::make_unique<ScratchCompanyDatabase>();
    }
    static void TearDownTestSuite() { database.reset(); }

    void SetUp() override {
        if (!database)
            GTEST_SKIP() << "no test PostgreSQL server (run ./scripts/test)";
        con = std::make_unique<pg::Connection>(database->settings());
        // cascade: other functions keep tables that refer to doc (the airline invoices)
        con->execute("truncate log_checkout, doc, doc_poz, checkout_doc_numar cascade");
    }

    static inline std::unique_ptr<ScratchCompanyDatabase> database;
    std::unique_ptr<pg::Connection> con; // on the scratch database
};

} // namespace brindlo::test
