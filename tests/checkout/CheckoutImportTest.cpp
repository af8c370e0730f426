// The report import and the document generation as the window runs them (inside ui::runHandler, with
// the dialogs and boxes answered through the test seam), against a scratch company database.
#include "checkout/ImportCommands.h"
#include "sheetimport/SheetImport.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/checkout/CompanyDatabaseTest.h"
#include "tests/checkout/ReportWorkbook.h"
#include "widgets/Dialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace brindlo::test {
namespace {

using checkout::TransactionList;

// Drives the Checkout import and document commands as the window would, inside ui::runHandler
// against a scratch company database, with dialogs and boxes answered by ui::TestAnswers. The
// fixture stands in for the transaction list through fields: listOpen decides whether "Cauta" was
// pressed, refreshFails makes each refresh throw, and refreshes counts the calls. pressImport
// reports whether the file dialog was used and whether the import showed the report panel. Each
// table case resets these fields before it runs the command, then checks the box it showed, the
// spreadsheet, the rows stored and the refreshes.
class CheckoutCommands : public CompanyDatabaseTest {
protected:
    void SetUp() override {
        CompanyDatabaseTest::SetUp();
        // The import and generation commands check this first; when it is false they stop at the
        // "Apasati butonul \"Cauta\"" box.
        list.isOpen = [this] { return listOpen; };
        // Counts every refresh and then throws when asked, so a case can tell a refresh that was
        // never reached from one that failed; the thrown text comes back as "refresh failed." in
        // the box and "EROARE - refresh failed" in the log.
        list.refresh = [this](work::Job&, pg::Connection&) {
            ++refreshes;
            if (refreshFails)
                throw std::runtime_error("refresh failed");
        };
    }

    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Rows now in log_checkout, read as the text of the single count cell.
    int storedRows() { return con->execute("select count(*) from log_checkout").text(0, 0).toInt(); }

    // Presses the import command with `chosen` as the dialog's answer (empty: cancelled); returns the
    // boxes it showed.
    QList<ui::TestAnswers::Shown> pressImport(const QString& chosen) {
        ui::TestAnswers answers;
        answers.queueOpenFileName(chosen);
        ui::runHandler(nullptr, [&] {
            // The callback is how the test learns that the import showed the report panel; the
            // regional settings go in as the last argument.
            checkout::importCheckoutReport(
                *con, list, spreadsheet, [this] { panelVisible = true; }, nullptr, ro);
        });
        // The queued file name is taken only if the command opened the dialog, so a name still
        // queued means the command stopped before it asked.
        dialogLeftUnasked = !answers.openFileNames.isEmpty();
        return answers.shown;
    }

    QTemporaryDir dir;
    platform::RegionalSettings ro = platform::regionalSettingsForLocale("ro_RO");
    TransactionList list;
    bool listOpen = true;
    bool refreshFails = false;
    int refreshes = 0;
    bool panelVisible = false;
    bool dialogLeftUnasked = false;
    sheet::SpreadsheetContent spreadsheet;
};

TEST_F(CheckoutCommands, ImportFailureTable) {
    writeReport(file("good.xlsx"), {{"p1", 250.5}, {"p2", -3.75}});
    writeReport(file("header.xlsx"), {{"p1", 1}}, "Action");
    // The amount cell of p2 holds text; with the header on row 1 and p1 on row 2, p2 is row 3,
    // which is the row the expected message names.
    writeReport(file("value.xlsx"), {{"p1", 1}, {"p2", 0, "12,5 lei"}});
    writeReport(file("report.csv"), {{"p1", 1}});
    {
        // Written bytes that are not a workbook, so the xlsx extension passes but loading fails.
        QFile junk(file("junk.xlsx"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a workbook at all");
    }
    // What the case expects of the spreadsheet: the "before" workbook kept, emptied after a failed
    // load, or replaced by the chosen file.
    enum Sheet { Unchanged, Empty, Loaded };
    struct Case {
        const char* name;
        bool listOpen;
        QString chosen;
        bool refreshFails;
        const char* message; // the box's text
        bool errorBox;
        bool dialogAsked;
        // Only the header and value failures set this, so the panel opens only when a loaded
        // report is rejected.
        bool panelVisible;
        Sheet sheet;
        int rows;
        int refreshes;
    } cases[] = {
        {"list not open", false, file("good.xlsx"), false, "Apasati butonul \"Cauta\"", true, false, false,
         Unchanged, 0, 0},
        {"dialog cancelled", true, QString(), false, "Nu s-a ales nici un fisier...", true, true, false,
         Unchanged, 0, 0},
        {"wrong extension", true, file("report.csv"), false, "Extensia fisier trebuie sa fie \"xlsx\"", true,
         true, false, Unchanged, 0, 0},
        {"cannot be loaded", true, file("junk.xlsx"), false, "Unsupported document format.", true, true,
         false, Empty, 0, 0},
        {"header differs", true, file("header.xlsx"), false,
         "Err -  Coloana B din fisier trebuie sa se numeasca \"Action Type\"", true, true, true, Loaded, 0,
         0},
        {"database rejects", true, file("value.xlsx"), false,
         "Err - Randul 3, coloana \"Holding Currency Amount\": valoarea \"12,5 lei\" nu este o suma (un "
         "numar cu "
         "virgula sau punct zecimal). Nu s-a preluat nici un rand.",
         true, true, true, Loaded, 0, 0},
        {"refresh fails", true, file("good.xlsx"), true, "refresh failed.", true, true, false, Loaded, 2, 1},
        {"success", true, file("good.xlsx"), false, "Fisierul Excel a fost preluat.", false, true, false,
         Loaded, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied on each pass, so a case counts only the rows it stored itself.
        con->execute("truncate log_checkout");
        listOpen = c.listOpen;
        refreshFails = c.refreshFails;
        refreshes = 0;
        panelVisible = false;
        // A known workbook is loaded before each case, so Unchanged can compare against it and
        // Loaded can show that it was replaced.
        writeReport(file("before.xlsx"), {{"p0", 1}});
        sheet::loadWorkbook(spreadsheet, file("before.xlsx").toStdString(), true);
        const auto before = spreadsheet.workbook();

        const auto shown = pressImport(c.chosen);
        // Every outcome, success included, shows exactly one box.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].kind,
                  c.errorBox ? ui::TestAnswers::Shown::Error : ui::TestAnswers::Shown::Information);
        EXPECT_EQ(shown[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(!dialogLeftUnasked, c.dialogAsked);
        EXPECT_EQ(panelVisible, c.panelVisible);
        switch (c.sheet) {
        case Unchanged:
            EXPECT_EQ(spreadsheet.workbook(), before);
            break;
        case Empty:
            EXPECT_TRUE(spreadsheet.isEmpty());
            break;
        case Loaded:
            EXPECT_FALSE(spreadsheet.isEmpty());
            EXPECT_NE(spreadsheet.workbook(), before);
            break;
        }
        // "refresh fails" still expects both rows, so the rows are stored before the refresh is
        // tried.
        EXPECT_EQ(storedRows(), c.rows);
        EXPECT_EQ(refreshes, c.refreshes);
    }
    // The stored values of the successful import, read under Romanian regional settings.
    EXPECT_EQ(
        con->execute(
               "select string_agg(payment_id || ' ' || holding_currency_amount || ' ' || requested_on_utc "
               "|| ' ' || udf_3 || ' ' || nr_bilet, '; ' order by payment_id) from log_checkout")
            .text(0, 0),
        QStringLiteral("p1 250.5 2026-03-06 12:00:00 Pasager: Ștefan Țăranu 0281234567890; "
                       "p2 -3.75 2026-03-07 12:00:00 Pasager: Ștefan Țăranu 0281234567890"));
}

TEST_F(CheckoutCommands, PanelAcrossAFailureASuccessAndClose) {
    writeReport(file("header.xlsx"), {{"p1", 1}}, "Action");
    writeReport(file("good.xlsx"), {{"p1", 1}, {"p2", 2}});
    writeReport(file("empty.xlsx"), {});

    // A header failure shows the panel with the rejected workbook, which later imports must
    // replace.
    pressImport(file("header.xlsx"));
    EXPECT_TRUE(panelVisible);
    const auto failed = spreadsheet.workbook();
    ASSERT_TRUE(failed);

    // A successful import leaves the panel open, now showing the new workbook.
    auto shown = pressImport(file("good.xlsx"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Fisierul Excel a fost preluat."));
    EXPECT_TRUE(panelVisible);
    EXPECT_NE(spreadsheet.workbook(), failed);
    EXPECT_EQ(storedRows(), 2);

    // Closing hides the panel through the callback and empties the spreadsheet.
    checkout::closeReportPanel(spreadsheet, [this] { panelVisible = false; });
    EXPECT_FALSE(panelVisible);
    EXPECT_TRUE(spreadsheet.isEmpty());

    // A report of its header only is handed over as "[]" and confirmed; the same report again adds nothing.
    shown = pressImport(file("empty.xlsx"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Fisierul Excel a fost preluat."));
    // The confirmed import of the empty report does not bring the closed panel back.
    EXPECT_FALSE(panelVisible);
    pressImport(file("good.xlsx"));
    EXPECT_EQ(storedRows(), 2);
}

TEST_F(CheckoutCommands, GenerationFailureTable) {
    // One Capture/Gross transaction, the source for the documents counted in doc.
    con->execute("insert into log_checkout (action_type, breakdown_type, payment_id, holding_currency, "
                 "holding_currency_amount, requested_on_utc) values ('Capture', 'Gross', 'p1', 'EUR', 10, "
                 "'2026-03-05 10:00')");
    // Same settings as the test database but another port, so the "server call fails" case never
    // reaches a server.
    pg::Connection unreachable([] {
        auto s = database->settings();
        s.port = unusedPort();
        return s;
    }());
    struct Case {
        const char* name;
        bool listOpen;
        bool useUnreachable;
        bool refreshFails;
        std::vector<const char*> log;
        // An empty string marks a case without a box; it is tested as a first character of zero.
        const char* box; // empty: no box
        int refreshes;
        int documents;
    } cases[] = {
        {"list not open", false, false, false, {}, "Apasati butonul \"Cauta\"", 0, 0},
        {"server call fails",
         true,
         true,
         false,
         {"Incepe generarea de documente ...", "EROARE - "},
         "EROARE - ",
         0,
         0},
        {"refresh fails",
         true,
         false,
         true,
         {"Incepe generarea de documente ...", "EROARE - refresh failed"},
         "EROARE - refresh failed.",
         1,
         2},
        {"success, nothing left to do",
         true,
         false,
         false,
         {"Incepe generarea de documente ...", "Sfarsit generare."},
         "",
         1,
         2},
    };
    // The memo starts with a line the commands must not touch; each case inspects only what it
    // appended.
    QStringList memo{QStringLiteral("earlier line")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listOpen = c.listOpen;
        refreshFails = c.refreshFails;
        refreshes = 0;
        const qsizetype before = memo.size();
        ui::TestAnswers answers;
        ui::runHandler(nullptr, [&] {
            checkout::generateKivDocuments(c.useUnreachable ? unreachable : *con, list,
                                           QStringLiteral("demo"),
                                           [&](const QString& line) { memo.append(line); });
        });
        const QStringList added = memo.mid(before);
        ASSERT_EQ(size_t(added.size()), c.log.size());
        // Log lines are matched by prefix, because text after "EROARE - " depends on the failure.
        for (qsizetype i = 0; i < added.size(); ++i)
            EXPECT_TRUE(added[i].startsWith(QString::fromUtf8(c.log[size_t(i)]))) << added[i].toStdString();
        if (!*c.box) {
            EXPECT_TRUE(answers.shown.isEmpty());
        } else {
            ASSERT_EQ(answers.shown.size(), 1);
            EXPECT_TRUE(answers.shown[0].text.startsWith(QString::fromUtf8(c.box)))
                << answers.shown[0].text.toStdString();
            if (!added.isEmpty()) { // the box says what the log says
                // The box must be exactly what ui::errorBoxText makes of the last log line.
                EXPECT_EQ(ui::errorBoxText(added.back()), answers.shown[0].text);
            }
        }
        EXPECT_EQ(refreshes, c.refreshes);
        // doc is never emptied between cases: "refresh fails" makes two documents, and the later
        // successful run adds none, so the count stays 2.
        EXPECT_EQ(con->execute("select count(*) from doc").text(0, 0).toInt(), c.documents);
    }
    EXPECT_EQ(memo.first(), QStringLiteral("earlier line"));
    // Only the first row by tip_doc is read; it carries the issuer text passed to the command.
    EXPECT_EQ(con->execute("select emitent || ' ' || tip_doc from doc order by tip_doc").text(0, 0),
              QStringLiteral("demo CKOCOM"));
}

} // namespace
} // namespace brindlo::test
