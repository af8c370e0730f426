// The airline supplier invoice window, offscreen, with its dialogs answered, against a scratch company
// database: what each kind of run leaves in Memo1, in the error box, in dxSpreadSheet1 and in the database.
#include "airline/u_fCheckoutGenFactFi_Ca.h"
#include "session/u_dmCon.h"
#include "tests/airline/AirlineTestSupport.h"
#include "tests/sheetimport/WrittenWorkbook.h"
#include "widgets/Dialogs.h"
#include "widgets/SpreadsheetView.h"

#include "work/CommandRunner.h"
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// The thirteen headers the window requires, in the order of columns A to M; kInvoice gives its
// values in the same order.
const char* const kHeaders[] = {"Deb Cred",        "Data CH",       "Tip CH",         "Nr Ch",
                                "Moneda CH",       "Partener CH",   "Data FactFI",    "Nr FactFI",
                                "Partener FactFI", "Moneda FactFI", "Valoare FactFI", "LOT",
                                "Articol"};

// A workbook with the thirteen headers starting in column `firstColumn` and the given data rows.
QString writeWorkbook(const QString& name, const std::vector<std::vector<const char*>>& rows,
                      int firstColumn = 0) {
    // The file is written under the test's private home, so runs do not share workbooks.
    const QString path = QString::fromStdString(test::privateHome()) + u'/' + name;
    sheet::test::WrittenWorkbook book(path.toStdString());
    lxw_worksheet* sheet = book.addSheet();
    // Headers go to sheet row 0 and data from row 1. firstColumn moves both by the same number of
    // columns.
    for (int c = 0; c < 13; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(firstColumn + c), kHeaders[c], nullptr);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(firstColumn + int(c)), rows[r][c],
                                   nullptr);
    // Closing the workbook writes it, so the file is whole before the window opens it.
    book.close();
    return path;
}

// One valid invoice row indexed by header: 6 is Data FactFI, 7 is Nr FactFI and 10 is the value,
// written with a decimal comma.
const std::vector<const char*> kInvoice = {"D",           "01.03.2026", "FACT",       "CH-1",  "EUR",
                                           "Ion Popescu", "05.03.2026", "TK-1",       "TAROM", "EUR",
                                           "250,5",       "L1",         "Bilet avion"};

class InvoiceWindow : public ::testing::Test {
protected:
    // The window reaches the database through the global dmCon, so the data module has to be
    // pointed at the scratch company and dmCon set before the window is made. glUser "demo" is the
    // user whose invoices the tests look for.
    void SetUp() override {
        if (!test::testServer())
            GTEST_SKIP() << "no test PostgreSQL server (run ./scripts/test)";
        company = std::make_unique<test::AirlineCompany>();
        const pg::ConnectionSettings s = company->settings();
        dm.conKiv.setServer(s.server);
        dm.conKiv.setPort(s.port);
        dm.conKiv.setDatabase(s.database);
        dm.conKiv.setPassword(s.password);
        dm.glUser = QStringLiteral("demo");
        dmCon = &dm;
        window = std::make_unique<TfCheckoutGenFactFi_Ca>();
        window->show();
    }
    // The window is destroyed before dmCon is cleared, so the window never runs with dmCon set to
    // null.
    void TearDown() override {
        window.reset();
        dmCon = nullptr;
    }

    // Presses the button with the file dialog answered by `path` (empty: cancelled).
    void run(const QString& path) {
        // The queued answer stands in for the open-file dialog; an empty path counts as cancelled.
        answers.queueOpenFileName(path);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonAlegeFisier")),
                          Qt::LeftButton);
        // Waiting here makes the log, dialogs and database reflect the finished run before the
        // test reads them.
        window->runner().waitForFinished(); // the import runs on a worker thread
    }
    QStringList log() const {
        const QString text = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        // An empty memo gives an empty list rather than one empty line.
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    ui::SpreadsheetView* spreadsheet() const {
        return window->findChild<ui::SpreadsheetView*>(QStringLiteral("dxSpreadSheet1"));
    }
    // The texts of every dialog the window showed, in order, since the last time answers.shown was
    // cleared.
    QStringList boxes() const {
        QStringList texts;
        for (const auto& shown : answers.shown)
            texts.append(shown.text);
        return texts;
    }
    long long invoices() { return company->count("select count(*) from doc where tip_doc = 'FACTFI'"); }

    std::unique_ptr<test::AirlineCompany> company;
    TdmCon dm;
    ui::TestAnswers answers;
    std::unique_ptr<TfCheckoutGenFactFi_Ca> window;
};

TEST_F(InvoiceWindow, ASuccessfulRunLogsOneLineCreatesTheInvoicesAndShowsTheWorkbook) {
    // Only the number differs, so the two rows make two invoices.
    auto second = kInvoice;
    second[7] = "TK-2";
    run(writeWorkbook(QStringLiteral("facturi.xlsx"), {kInvoice, second}));
    EXPECT_EQ(log(), QStringList{QStringLiteral("Fisierul Excel a fost importat.")});
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
    EXPECT_EQ(invoices(), 2);
    // The invoices carry the window's user, "demo", as issuer.
    EXPECT_EQ(company->count("select count(*) from doc where tip_doc = 'FACTFI' and emitent = 'demo'"), 2);
    ASSERT_FALSE(spreadsheet()->content().isEmpty());
    // Model row 0 holds the headers, so row 2 is the second invoice and column 7 (H) its number.
    EXPECT_EQ(spreadsheet()->table()->model()->data(spreadsheet()->table()->model()->index(2, 7)).toString(),
              QStringLiteral("TK-2"));

    // The design's anchoring: the spreadsheet takes up the growth, the log keeps its height at the bottom.
    window->resize(1249, 751);
    // At 1249×751 the spreadsheet keeps 8-pixel margins at the sides (8+1233+8) and ends at 649.
    // The memo starts 6 pixels lower and ends 8 pixels above the bottom (655+88+8 = 751).
    EXPECT_EQ(spreadsheet()->geometry(), QRect(8, 59, 1233, 590));
    const auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    EXPECT_EQ(memo->geometry(), QRect(8, 655, 1233, 88));
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(InvoiceWindow, AHeaderOneColumnTooFarRightIsLoggedAndShownWithoutACall) {
    // With the headers starting in column B, column A is empty, so the check of the first header
    // fails.
    run(writeWorkbook(QStringLiteral("mutat.xlsx"), {kInvoice}, /*firstColumn=*/1));
    const QString line =
        QStringLiteral("EROARE -  Coloana A din fisier trebuie sa se numeasca \"Deb Cred\""); // two blanks
    EXPECT_EQ(log(), QStringList{line});
    // The error box shows the same text as the log line.
    EXPECT_EQ(boxes(), QStringList{ui::errorBoxText(line)});
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].kind, ui::TestAnswers::Shown::Error);
    // The header check happens before any call, so nothing is created.
    EXPECT_EQ(invoices(), 0);
    EXPECT_FALSE(spreadsheet()->content().isEmpty()); // the wrong header stays in view
}

TEST_F(InvoiceWindow, ADialogOrLoadFailureLeavesTheLogAndThePreviousWorkbook) {
    run(writeWorkbook(QStringLiteral("facturi.xlsx"), {kInvoice}));
    // The workbook pointer of the successful run; every failure below must leave this same
    // workbook shown.
    const auto previous = spreadsheet()->content().workbook();
    ASSERT_TRUE(previous);
    const QStringList logBefore = log();

    const QString notAWorkbook = QString::fromStdString(test::privateHome()) + QStringLiteral("/text.xlsx");
    {
        // Semicolon-separated text under an .xlsx name: the extension check passes and the load
        // fails.
        QFile file(notAWorkbook);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Nr FactFI;Valoare FactFI\nTK-9;10\n");
    }
    struct Case {
        const char* what;
        QString path;
        QString box;
    };
    // Each case fails before the import, so only a box is shown: the log keeps its line and the
    // invoice count stays at 1.
    const Case cases[] = {
        {"cancelled", QString(), ui::errorBoxText(QStringLiteral("Nu s-a ales nici un fisier..."))},
        {"another extension", QStringLiteral("/tmp/facturi.xls"),
         ui::errorBoxText(QStringLiteral("Extensia fisier trebuie sa fie \"xlsx\""))},
        {"not a workbook", notAWorkbook, ui::errorBoxText(QStringLiteral("Unsupported document format"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.shown.clear();
        run(c.path);
        EXPECT_EQ(boxes(), QStringList{c.box});
        EXPECT_EQ(log(), logBefore);
        EXPECT_EQ(spreadsheet()->content().workbook(), previous);
    }
    EXPECT_EQ(invoices(), 1);
}

TEST_F(InvoiceWindow, AServerRejectionGivesOneLogLineAndOneBoxWithTheSameText) {
    auto badDate = kInvoice;
    badDate[6] = "31.02.2026";
    // The second row has no such day, so the server rejects the whole call.
    run(writeWorkbook(QStringLiteral("data-gresita.xlsx"), {kInvoice, badDate}));
    // The log line is "EROARE - " followed by the server's message, which names the row, column
    // and value.
    const QString line =
        QStringLiteral("EROARE - Randul 3, coloana \"Data FactFI\", valoarea \"31.02.2026\": nu "
                       "este o data de forma zz.ll.aaaa sau aaaa-ll-zz; nu s-a creat nici o "
                       "factura FactFI");
    EXPECT_EQ(log(), QStringList{line});
    EXPECT_EQ(boxes(), QStringList{ui::errorBoxText(line)});
    EXPECT_EQ(invoices(), 0);
}

TEST_F(InvoiceWindow, EachRunAddsItsLineAndAHeaderOnlySheetIsStillSent) {
    run(writeWorkbook(QStringLiteral("facturi.xlsx"), {kInvoice}));
    // A header-only workbook is sent as an empty array, which the server accepts, so the run is
    // logged as successful.
    run(writeWorkbook(QStringLiteral("doar-antet.xlsx"), {}));          // "[]" is handed over and accepted
    // The invoice already exists: nothing is created, yet the run still logs success.
    run(writeWorkbook(QStringLiteral("facturi-iar.xlsx"), {kInvoice})); // the same invoice again
    EXPECT_EQ(log(), QStringList(3, QStringLiteral("Fisierul Excel a fost importat.")));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(invoices(), 1);

    // With the server gone the run fails like a rejection, and the earlier lines stay.
    dm.conKiv.setPort(test::unusedPort());
    run(writeWorkbook(QStringLiteral("facturi.xlsx"), {kInvoice}));
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 3), QStringList(3, QStringLiteral("Fisierul Excel a fost importat.")));
    const QString failure = lines.mid(3).join(u'\n'); // libpq's message may take more than one line
    EXPECT_TRUE(failure.startsWith(QStringLiteral("EROARE - "))) << failure.toStdString();
    // The box shows the whole failure text, every line of it.
    EXPECT_EQ(boxes(), QStringList{ui::errorBoxText(failure)});
}

} // namespace
