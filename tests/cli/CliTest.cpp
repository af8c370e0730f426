// brindlo-cli end to end: fixture workbooks written with libxlsxwriter, the built binary run under the
// Romanian and the American locale, its exit code, standard output and last line of standard error.
#include "tests/cli/CliRunner.h"
#include "tests/sheetimport/WrittenWorkbook.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <gtest/gtest.h>

using brindlo::sheet::test::WrittenWorkbook;

namespace {

using brindlo::test::CliRun;

class Cli : public brindlo::test::CliTestBase {
protected:
    // A Checkout report: headers B..L (A is not checked), a data row, an empty row and a row listed
    // only for its format.
    std::string writeCheckoutReport(const char* name, const char* paymentHeader = "Payment ID") {
        // Builds row by row what CheckoutReportToJsonUnderBothLocales expects. Row 1 holds the
        // headers; row 2 is the data row; row 3 is left empty; row 4 only gets a height and a
        // format. Both of the last two come out as kEmptyCheckoutRow.
        const std::string file = path(name);
        WrittenWorkbook w(file);
        lxw_worksheet* s = w.addSheet("Report");
        // paymentHeader lets FailuresEndStandardErrorWithTheMessage write "Payment ID " with a
        // trailing space, which the header check in column C must refuse.
        const char* headers[] = {"Nr.",
                                 "ACTION TYPE",
                                 paymentHeader,
                                 "Holding Currency",
                                 "Breakdown Type",
                                 "Holding Currency Amount",
                                 "UDF 2",
                                 "UDF 3",
                                 "Requested On UTC",
                                 "Processed On UTC",
                                 "Compania Aeriana",
                                 "Nr bilet"};
        for (int c = 0; c < 12; ++c)
            worksheet_write_string(s, 0, lxw_col_t(c), headers[c], nullptr);
        worksheet_write_number(s, 1, 0, 1, nullptr);
        worksheet_write_string(s, 1, 1, "Capture", nullptr);
        // Quote, backslash and slash test the JSON escaping. The expected output escapes the first
        // two and leaves the slash as it is.
        worksheet_write_string(s, 1, 2, "pay_\"x\"\\1/2", nullptr);
        worksheet_write_string(s, 1, 3, "EUR", nullptr);
        worksheet_write_string(s, 1, 4, "Gross\tNet\nFee", nullptr);
        // The cell's own "#,##0.00" format is not what the output follows: the expected text is
        // "1,5" under ro_RO and "1.5" under en_US, with the locale's decimal separator and no
        // padded decimals.
        worksheet_write_number(s, 1, 5, 1.5, w.numberFormat("#,##0.00"));
        // A text "007" keeps its leading zeros, unlike a number would.
        worksheet_write_string(s, 1, 6, "007", nullptr);
        worksheet_write_number(s, 1, 7, 0.00009, nullptr);
        // 47655 / 86400 of a day is 13:14:15 (13·3600 + 14·60 + 15 = 47655). Serial day 45000 is
        // shown as 15 March 2023, so the cell reads "15.03.2023 13:14:15" under ro_RO.
        worksheet_write_number(s, 1, 8, 45000 + 47655.0 / 86400, w.numberFormat("yyyy-mm-dd hh:mm:ss"));
        worksheet_write_number(s, 1, 9, 45000, w.numberFormat("dd/mm/yyyy"));
        worksheet_write_string(s, 1, 10, "Compania Aeriană Română", nullptr);
        // A formula cell with a cached result of 40005 and a date format: the expected nr_bilet is
        // "40005", the number rather than a date.
        worksheet_write_formula_num(s, 1, 11, "=40000+5", w.numberFormat("dd/mm/yyyy"), 40005);
        // Column M lies beyond the last header (L) and must not appear in the JSON.
        worksheet_write_string(s, 1, 12, "beyond L", nullptr);
        lxw_format* bold = w.numberFormat("0.00");
        worksheet_set_row(s, 3, 30, bold);
        w.close();
        return file;
    }
};

// One empty string per checked header B..L, in header order. Column A gets no key.
constexpr const char* kEmptyCheckoutRow =
    "{\"action_type\":\"\",\"payment_id\":\"\",\"holding_currency\":\"\",\"breakdown_type\":\"\","
    "\"holding_currency_amount\":\"\",\"udf_2\":\"\",\"udf_3\":\"\",\"requested_on_utc\":\"\","
    "\"processed_on_utc\":\"\",\"compania_aeriana\":\"\",\"nr_bilet\":\"\"}";

// The American short date: Windows' own for en-US has four-digit years (M/d/yyyy), that of the Unicode
// CLDR, which Qt follows on Linux, two (M/d/yy).
#ifdef _WIN32
#define US_SHORT_DATE "3/15/2023"
#else
#define US_SHORT_DATE "3/15/23"
#endif

TEST_F(Cli, CheckoutReportToJsonUnderBothLocales) {
    // The upper-case ".XLSX" extension is accepted; only a wrong extension such as ".xls" is
    // refused.
    const std::string file = writeCheckoutReport("Raport.XLSX");
    const struct {
        const char* locale;
        const char* amount;
        const char* tiny;
        const char* requested;
        const char* processed;
    } cases[] = {
        {"ro_RO.UTF-8", "1,5", "9E-5", "15.03.2023 13:14:15", "15.03.2023"},
        {"en_US.UTF-8", "1.5", "9E-5", US_SHORT_DATE " 1:14:15 PM", US_SHORT_DATE},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.locale, {"sheet2json", "--table", "checkout", file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string firstRow =
            std::string("{\"action_type\":\"Capture\",\"payment_id\":\"pay_\\\"x\\\"\\\\1/2\",") +
            "\"holding_currency\":\"EUR\",\"breakdown_type\":\"Gross\\tNet\\nFee\","
            "\"holding_currency_amount\":\"" +
            c.amount +
            "\",\"udf_2\":\"007\","
            "\"udf_3\":\"" +
            c.tiny + "\",\"requested_on_utc\":\"" + c.requested + "\",\"processed_on_utc\":\"" + c.processed +
            "\",\"compania_aeriana\":\"Compania Aeriană Română\",\"nr_bilet\":\"40005\"}";
        // The whole result is one JSON array on a single line ending in a newline: the data row,
        // then the empty row and the format-only row.
        EXPECT_EQ(r.out, "[" + firstRow + "," + kEmptyCheckoutRow + "," + kEmptyCheckoutRow + "]\n")
            << c.locale;
    }
}

// Each failure exits with status 1, writes nothing to standard output, and ends standard error
// with exactly the message, including the leading space that two of the messages have.
TEST_F(Cli, FailuresEndStandardErrorWithTheMessage) {
    const std::string wrongHeader = writeCheckoutReport("wrong.xlsx", "Payment ID ");
    const std::string notAWorkbook = path("notes.xlsx");
    std::ofstream(notAWorkbook) << "not a workbook";
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"sheet2json", "--table", "checkout", wrongHeader},
         " Coloana C din fisier trebuie sa se numeasca \"Payment ID\""},
        {{"sheet2json", "--table", "airline", wrongHeader},
         " Coloana A din fisier trebuie sa se numeasca \"Deb Cred\""},
        {{"sheet2json", "--table", "checkout", path("report.xls")},
         "Extensia fisier trebuie sa fie \"xlsx\""},
        {{"sheet2json", "--table", "checkout", notAWorkbook}, "Unsupported document format"},
        {{"cells", notAWorkbook}, "Unsupported document format"},
        {{"cells", wrongHeader, "--sheet", "Nope"}, "The workbook has no sheet named \"Nope\""},
    };
    for (const auto& c : cases) {
        const CliRun r = run("ro_RO.UTF-8", c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.lastErrorLine(), c.message);
    }
    // A missing file also gives status 1, but only a non-empty last line is required, not its
    // wording.
    const CliRun missing = run("ro_RO.UTF-8", {"sheet2json", "--table", "checkout", path("missing.xlsx")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.lastErrorLine(), "");
}

// A password given in any form of option is refused (status 2) without its text appearing anywhere,
// and an unknown option is named without a value that may be one.
TEST_F(Cli, APasswordOptionInAnyFormIsNeverEchoed) {
    // These are wrong spellings, other cases and other names of a password option, down to an
    // unknown -x. Each must be refused, and the text after it must not appear in any message.
    const std::vector<std::vector<std::string>> forms = {
        {"-pSECRET"}, {"-PSECRET"}, {"--passwd=SECRET"}, {"--Password", "SECRET"}, {"--PW=SECRET"},
        {"-password=SECRET"}, {"--parola=SECRET"}, {"-xSECRET"}, {"--pasword=SECRET"},
    };
    for (const auto& form : forms) {
        std::vector<std::string> args{"login", "--company", "Demo", "--user", "demo"};
        args.insert(args.end(), form.begin(), form.end());
        // absent.ini does not exist; the refusal with status 2 is expected whatever the
        // configuration says.
        const CliRun r = runWith({"LC_ALL=C.UTF-8", "BRINDLO_CONFIG=" + path("absent.ini")}, args);
        EXPECT_EQ(r.exitCode, 2) << form[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("brindlo-cli: "), std::string::npos) << r.err;
    }
}

// The first sheet's wrong A1 must be ignored: the active sheet, "Facturi", is the one read. Its
// headers go up to an extra fourteenth column, and since it has no rows below them the result is
// the empty array.
TEST_F(Cli, HeaderOnlyAirlineSheetOnTheActiveSheet) {
    const std::string file = path("airline.xlsx");
    {
        WrittenWorkbook w(file);
        worksheet_write_string(w.addSheet("Old"), 0, 0, "wrong", nullptr);
        lxw_worksheet* s = w.addSheet("Facturi");
        const char* headers[] = {"Deb Cred",        "Data CH",       "Tip CH",         "Nr Ch",
                                 "Moneda CH",       "Partener CH",   "Data FactFI",    "Nr FactFI",
                                 "Partener FactFI", "Moneda FactFI", "Valoare FactFI", "LOT",
                                 "Articol",         "Extra"};
        for (int c = 0; c < 14; ++c)
            worksheet_write_string(s, 0, lxw_col_t(c), headers[c], nullptr);
        worksheet_activate(s);
        w.close();
    }
    const CliRun r = run("en_US.UTF-8", {"sheet2json", "--table", "airline", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

// Cells are listed row by row with their address, a tab and the quoted, escaped text. The
// formatted blank B7 is left out. Column index 27 is AB, and 0.75 of a day is 18:00:00, printed
// with seconds even though the format is hh:mm. Without --sheet only the active sheet, Second, is
// listed.
TEST_F(Cli, CellsListsNonEmptyCellTexts) {
    const std::string file = path("cells.xlsx");
    {
        WrittenWorkbook w(file);
        lxw_worksheet* first = w.addSheet("First");
        worksheet_write_string(first, 0, 0, "first sheet", nullptr);
        lxw_worksheet* s = w.addSheet("Second");
        worksheet_write_string(s, 0, 1, "a\"b", nullptr);
        worksheet_write_number(s, 0, 3, 2.25, nullptr);
        worksheet_write_boolean(s, 6, 0, 1, nullptr);
        worksheet_write_blank(s, 6, 1, w.numberFormat("0.00"));
        worksheet_write_number(s, 6, 27, 0.75, w.numberFormat("hh:mm"));
        worksheet_activate(s);
        w.close();
    }
    const CliRun active = run("ro_RO.UTF-8", {"cells", file});
    EXPECT_EQ(active.exitCode, 0) << active.err;
    EXPECT_EQ(active.out, "B1\t\"a\\\"b\"\nD1\t\"2,25\"\nA7\t\"TRUE\"\nAB7\t\"18:00:00\"\n");
    const CliRun named = run("en_US.UTF-8", {"cells", "--sheet", "First", file});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, "A1\t\"first sheet\"\n");
}

// The cases cover no command, an unknown command, a missing --table, an unknown table, a missing
// file, cells without a file, two files and --sheet without a value. Each prints the usage and
// exits with 2.
TEST_F(Cli, WrongArgumentsPrintTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"unknown"},
        {"sheet2json", "x.xlsx"},
        {"sheet2json", "--table", "other", "x.xlsx"},
        {"sheet2json", "--table", "checkout"},
        {"cells"},
        {"cells", "a.xlsx", "b.xlsx"},
        {"cells", "a.xlsx", "--sheet"},
    };
    for (const auto& args : cases) {
        const CliRun r = run("C.UTF-8", args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: brindlo-cli"), std::string::npos);
    }
}

TEST_F(Cli, VersionIsTheProjectsAsTheTopCMakeListsWritesIt) {
    std::ifstream cmakeLists(BRINDLO_SOURCE_DIR "/CMakeLists.txt");
    const std::string text((std::istreambuf_iterator<char>(cmakeLists)), std::istreambuf_iterator<char>());
    std::smatch version;
    // The version is taken from the top CMakeLists.txt's project(Brindlo VERSION x.y.z). --version
    // must print exactly "brindlo-cli x.y.z" followed by a newline, and nothing on standard error.
    ASSERT_TRUE(std::regex_search(text, version, std::regex(R"(project\(Brindlo VERSION ([0-9.]+))")));
    const CliRun r = run("C.UTF-8", {"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "brindlo-cli " + version[1].str() + "\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
