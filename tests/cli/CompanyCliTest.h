#pragma once
// brindlo-cli runs on a scratch company registered in the directory of the test server, as its demo user,
// under Romanian regional settings (the form of the date texts the company functions read).
#include "tests/cli/CliRunner.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/session/SessionTestSupport.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace brindlo::test {

class CompanyCliTest : public CliTestBase {
protected:
    // A scratch company named after `name`, whose database the directory names on the test server's host
    // at `port` (the server's own, or a pooler's in front of it).
    static void setUpCompany(const QString& name, int port) {
        company = std::make_unique<ScratchCompanyDatabase>();
        companyName = uniqueName(name);
        directoryRow = std::make_unique<DirectoryRow>(companyName, QString::fromStdString(testServer()->host),
                                                      port, company->name());
    }
    static void tearDownCompany() {
        directoryRow.reset();
        company.reset();
    }

    // The runs' configuration file, both databases reached at `port`, and `db`, a connection straight to
    // the company's database.
    void writeConfig(int port) {
        {
            std::ofstream ini(path("Brindlo.ini"));
            ini << testConfigText(*testServer(), port);
        }
        db = std::make_unique<pg::Connection>(company->settings());
    }

    // A command as the demo user of the scratch company.
    CliRun cli(const std::string& command, std::vector<std::string> args) const {
        return runWith(demoUser(), withLogin(command, std::move(args)));
    }
    std::vector<std::string> demoUser() const {
        return {"BRINDLO_CONFIG=" + path("Brindlo.ini"), "BRINDLO_PASSWORD=demo", "LC_ALL=ro_RO.UTF-8"};
    }
    static std::vector<std::string> withLogin(const std::string& command, std::vector<std::string> args) {
        args.insert(args.begin(), {command, "--company", companyName.toStdString(), "--user", "demo"});
        return args;
    }
    long long count(const char* sql) const { return db->execute(sql).text(0, 0).toLongLong(); }
    static std::string demoFile(const char* name) { return std::string(BRINDLO_SOURCE_DIR "/demo/") + name; }

    static inline std::unique_ptr<ScratchCompanyDatabase> company;
    static inline std::unique_ptr<DirectoryRow> directoryRow;
    static inline QString companyName;
    std::unique_ptr<pg::Connection> db;
};

} // namespace brindlo::test
