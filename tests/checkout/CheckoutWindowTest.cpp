// The Checkout transaction window offscreen: its controls, the grids over the transaction list and the
// documents of the focused row, and the whole road from the menu's login to "Cauta" on the real server.
#include "app/Startup.h"
#include "app/u_fMenuCheckout.h"
#include "checkout/u_fCheckoutLog.h"
#include "platform/ShellOpen.h"
#include "session/u_dmCon.h"
#include "session/u_frmLogin.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/checkout/CompanyDatabaseTest.h"
#include "tests/checkout/DocumentsShown.h"
#include "tests/session/SessionTestSupport.h"
#include "widgets/Dialogs.h"
#include "widgets/SpreadsheetView.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace brindlo;
using brindlo::ui::DataGrid;

namespace {

// Records a non-fatal failure naming the missing child, but still returns null to the caller.
template <class T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The texts of one grid column in view order (data rows only).
QStringList columnTexts(const DataGrid& grid, const QString& caption) {
    // The column is looked up by caption among the view's columns. A caption that is not shown
    // gives an empty list rather than a failure.
    const auto columns = grid.viewColumns();
    const auto column = std::find_if(columns.begin(), columns.end(),
                                     [&](const DataGrid::ViewColumn& c) { return c.caption == caption; });
    QStringList texts;
    if (column == columns.end())
        return texts;
    // Rows come in view order, group rows included. These are skipped, and each data row's record
    // index is formatted with the column's format and the system regional settings, so the texts
    // match what the grid displays.
    grid.forEachViewRow([&](const DataGrid::ViewRow& row) {
        if (!row.isGroup)
            texts << grid::displayText(*column->data, static_cast<std::size_t>(row.record), column->format,
                                     platform::systemRegionalSettings());
    });
    return texts;
}

} // namespace

TEST(CheckoutWindow, HasTheDesignedControlsWithTheTransactionsTabActive) {
    // The window is only laid out here and is never asked to query, so a default connection is
    // enough.
    pg::Connection unused;
    TfCheckoutLog window(unused, nullptr);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("fCheckoutLog"));
    for (const char* name : {"Panel1",
                             "Label1",
                             "GroupBox1",
                             "Label7",
                             "cxDateEditDataIncep",
                             "ButtonCauta",
                             "ButtonPreluareFisierExcel",
                             "ButtonGenereazaDocumenteKIV",
                             "ButtonExportExcel",
                             "Memo1",
                             "PageControl1",
                             "TabSheet1",
                             "TabSheet2",
                             "cxGrid1",
                             "cxDBMemo1",
                             "GroupBox2",
                             "GroupBox3",
                             "cxGrid2",
                             "Panel2",
                             "dxSpreadSheet1",
                             "ButtonInchidePanel"})
        EXPECT_NE(window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    auto* pages = child<QTabWidget>(&window, "PageControl1");
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Documente generate"));
    EXPECT_FALSE(window.Panel2()->isVisible());
    EXPECT_EQ(window.startDate(), checkout::defaultStartDate(QDate::currentDate()));
    EXPECT_TRUE(window.cxGrid1()->isGroupByBoxVisible());
    EXPECT_FALSE(window.cxGrid2()->isGroupByBoxVisible());
    // Twenty columns, and the thirteenth (index 12) is captioned "articol".
    EXPECT_EQ(window.cxGrid1()->columns().size(), 20);
    EXPECT_EQ(window.cxGrid1()->columns().at(12).caption, QStringLiteral("articol"));

    // The page control fills the window below the header; the memo keeps its distance to the right
    // edge; the bottom panel, once shown, takes 198 pixels from the page control.
    auto* memo = child<QWidget>(&window, "Memo1");
    // The height 458 + 198 is the page control with the hidden 198-pixel bottom panel's space
    // added to it.
    EXPECT_EQ(pages->geometry(), QRect(1, 69, 1282, 458 + 198));
    // The window grows by 200 wide and 100 high: the pages go from 1282 to 1482 wide. Memo1's
    // right edge, at 815 + 660 = 1475, stays 9 pixels from the 1484 edge.
    window.resize(1484, 826);
    QApplication::processEvents();
    EXPECT_EQ(pages->geometry(), QRect(1, 69, 1482, 458 + 198 + 100));
    EXPECT_EQ(memo->geometry(), QRect(815, 6, 660, 63));
    window.Panel2()->show();
    QApplication::processEvents();
    // Showing Panel2 takes its 198 pixels back: 458 + 198 + 100 - 198 = 558. The panel sits at y =
    // 826 - 198 = 628 across the full width.
    EXPECT_EQ(pages->height(), 458 + 100);
    EXPECT_EQ(window.Panel2()->geometry(), QRect(0, 826 - 198, 1484, 198));
    window.Panel2()->hide();

    // The header's tab order (the controls inside the pages and the editors' inner parts left out).
    QStringList order{pages->objectName()};
    // The walk goes round the focus chain until it is back at the page control or has seven names.
    // It skips widgets inside the pages, widgets that hand focus to a proxy, and a spin box's
    // inner editor, so each header control is counted once.
    for (QWidget* w = pages->nextInFocusChain(); w != pages && order.size() < 7; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !pages->isAncestorOf(w) && !w->focusProxy() &&
            !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            order << w->objectName();
    EXPECT_EQ(order.join(u' ').toStdString(),
              "PageControl1 ButtonGenereazaDocumenteKIV ButtonPreluareFisierExcel "
              "cxDateEditDataIncep ButtonCauta Memo1 ButtonExportExcel");

    // Every document editor only displays; with the list closed they are blank.
    for (QGroupBox* group :
         {child<QGroupBox>(&window, "GroupBox2"), child<QGroupBox>(&window, "GroupBox3")}) {
        // Only direct children are taken, so the line edit inside each QDateEdit is not checked as
        // a separate editor.
        for (auto* edit : group->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
            EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
        }
        for (auto* date : group->findChildren<QDateEdit*>())
            EXPECT_TRUE(date->isReadOnly() && date->text().trimmed().isEmpty());
        // Both a click and Space are tried: the box must ignore mouse and keyboard alike.
        for (auto* box : group->findChildren<QCheckBox*>()) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_Space);
            EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        }
    }
}

namespace {

// The window on a scratch company database: its commands run on connections of their own, which see
// what the test committed.
class CheckoutWindowOnData : public test::CompanyDatabaseTest {
protected:
    // The base SetUp may skip for lack of a server. Returning then keeps the null connection
    // unused.
    void SetUp() override {
        CompanyDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = con.get();
        // All three dates fall after the 2026-01-01 start date, so "Cauta" lists all of them,
        // ordered p1, p2, p3 by requested time.
        test::insertTransaction(*connection, QStringLiteral("p1"), QStringLiteral("'2026-01-03 08:00'"));
        test::insertTransaction(*connection, QStringLiteral("p2"), QStringLiteral("'2026-01-04 08:00'"),
                                QStringLiteral("Refund"));
        test::insertTransaction(*connection, QStringLiteral("p3"), QStringLiteral("'2026-01-05 08:00'"));
        // Only p2 gets documents, with two lines. p3 gets an error text, for the memo.
        test::insertDocuments(*connection, QStringLiteral("p2"), 2);
        connection->execute(
            "update log_checkout set err_ins_kiv = 'Partener inexistent' where payment_id = 'p3'");
        window = std::make_unique<TfCheckoutLog>(*connection, nullptr);
        window->setStartDate(QDate(2026, 1, 1));
        window->show();
    }
    void TearDown() override { window.reset(); }
    QString editor(const char* name) { return child<QLineEdit>(window.get(), name)->text(); }
    // Clicks a button of the window and waits for the command it started (on a worker thread) to end.
    void press(const char* button) {
        QTest::mouseClick(child<QPushButton>(window.get(), button), Qt::LeftButton);
        // The click starts a command on a worker thread. Waiting for it makes the assertions see
        // its result, and documentsShown then checks that the document editors have caught up.
        window->runner().waitForFinished();
        EXPECT_TRUE(test::documentsShown(*window));
    }
    // Unlike a bare setFocusedRecord, this waits until the focused row's documents are shown.
    void focus(DataGrid& grid, int record) {
        grid.setFocusedRecord(record);
        EXPECT_TRUE(test::documentsShown(*window));
    }

    pg::Connection* connection = nullptr;
    std::unique_ptr<TfCheckoutLog> window;
};

} // namespace

TEST_F(CheckoutWindowOnData, TheDocumentsFollowTheFocusedRowWhateverTheViewShows) {
    // Message boxes are recorded in answers.shown instead of being shown, so an empty list means
    // no message appeared.
    ui::TestAnswers answers;
    press("ButtonCauta");
    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    DataGrid& grid = *window->cxGrid1();
    EXPECT_EQ(columnTexts(grid, QStringLiteral("payment_id")),
              (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}));
    EXPECT_EQ(grid.focusedRecord(), 0);
    EXPECT_TRUE(editor("cxDBTextEditComercial_nr_doc").isEmpty()); // p1 has no documents

    // Sorted by payment_id descending, the focused row drives the documents and the memo.
    grid.sortBy(4, Qt::DescendingOrder);
    EXPECT_EQ(columnTexts(grid, QStringLiteral("payment_id")),
              (QStringList{QStringLiteral("p3"), QStringLiteral("p2"), QStringLiteral("p1")}));
    // Sorting changes only the view: record 2 is still p3, now shown on the first view row. The
    // current row therefore becomes 2, and the memo shows p3's error.
    grid.setFocusedRecord(2);
    EXPECT_EQ(window->data().dsLogCheckout().currentRow(), 2);
    EXPECT_EQ(child<QPlainTextEdit>(window.get(), "cxDBMemo1")->toPlainText(),
              QStringLiteral("Partener inexistent"));
    // Record 1 is p2, the only transaction with documents.
    focus(grid, 1);
    EXPECT_EQ(editor("cxDBTextEditFinanciar_nr_doc"), QStringLiteral("F-p2"));
    EXPECT_EQ(editor("cxDBTextEditComercial_nr_doc"), QStringLiteral("C-p2"));
    EXPECT_EQ(child<QDateEdit>(window.get(), "cxDBDateEditComercial_data_doc")->date(), QDate(2026, 1, 10));
    EXPECT_TRUE(child<QCheckBox>(window.get(), "cxDBCheckBoxFinanciar_da_nu_direct")->isChecked());
    EXPECT_TRUE(child<QPlainTextEdit>(window.get(), "cxDBMemo1")->toPlainText().isEmpty());
    // The lines were inserted as scv 2 and then 1, yet they are listed Articol 1, Articol 2.
    EXPECT_EQ(columnTexts(*window->cxGrid2(), QStringLiteral("articol")),
              (QStringList{QStringLiteral("Articol 1"), QStringLiteral("Articol 2")}));

    // Filtering and grouping change the view only; the current transaction is the focused row.
    grid.setFilterText(2, QStringLiteral("refund")); // action_type, compared case-insensitively
    EXPECT_EQ(columnTexts(grid, QStringLiteral("payment_id")), QStringList{QStringLiteral("p2")});
    EXPECT_EQ(window->data().recordCount(), 3);
    EXPECT_EQ(window->data().dsLogCheckout().currentRow(), grid.focusedRecord());
    grid.clearFilters();
    // Grouping by action_type gives one Capture group and one Refund group. expandAll makes the
    // data rows visible beside them.
    grid.setGrouping({2});
    grid.expandAll();
    int groups = 0;
    grid.forEachViewRow([&](const DataGrid::ViewRow& row) { groups += row.isGroup ? 1 : 0; });
    EXPECT_EQ(groups, 2); // Capture, Refund
    EXPECT_EQ(window->data().recordCount(), 3);
    // Record 0 is p1, which has no documents, so the commercial editor is empty.
    focus(grid, 0);
    EXPECT_EQ(window->data().dsLogCheckout().currentRow(), 0);
    EXPECT_TRUE(editor("cxDBTextEditComercial_nr_doc").isEmpty());
    grid.setGrouping({});

    // "Cauta" again: the grid keeps its sort on the new rows. The focused transaction, p1, is gone: the
    // focus goes to the row now at its place in the view, else the last, p2, which is the list's first
    // record; the current transaction and its documents follow it.
    connection->execute("delete from log_checkout where payment_id = 'p1'");
    // After the reload, records are p2 (0) and p3 (1) in requested order. p1 was on view row 2 of
    // p3, p2, p1. With only two rows left, the focus falls to the last row, p2, which is record 0.
    press("ButtonCauta");
    EXPECT_EQ(columnTexts(grid, QStringLiteral("payment_id")),
              (QStringList{QStringLiteral("p3"), QStringLiteral("p2")}));
    EXPECT_EQ(grid.focusedRecord(), 0);
    EXPECT_EQ(window->data().dsLogCheckout().currentRow(), 0);
    EXPECT_EQ(editor("cxDBTextEditComercial_nr_doc"), QStringLiteral("C-p2"));
    // Record 1 is now p3, whose error fills the memo.
    grid.setFocusedRecord(1);
    EXPECT_EQ(child<QPlainTextEdit>(window.get(), "cxDBMemo1")->toPlainText(),
              QStringLiteral("Partener inexistent"));
}

TEST_F(CheckoutWindowOnData, ADatabaseErrorShowsTheErrorBoxAndTheWindowStaysUsable) {
    ui::TestAnswers answers;
    // Renaming udf_3 leaves the list query without that field, so "Cauta" fails. The truncate in
    // SetUp does not restore columns, so Restore's destructor renames it back even when an ASSERT
    // ends the test early.
    connection->execute("alter table log_checkout rename column udf_3 to udf_3_elsewhere");
    struct Restore {
        pg::Connection& connection;
        ~Restore() { connection.execute("alter table log_checkout rename column udf_3_elsewhere to udf_3"); }
    } restore{*connection};
    press("ButtonCauta");
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text,
              QStringLiteral("Campul udf_3 lipseste din rezultatul interogarii dsLogCheckout."));
    // After the error the list stays closed and the grid shows no rows.
    EXPECT_FALSE(window->data().isListOpen());
    EXPECT_EQ(window->cxGrid1()->viewRowCount(), 0);
}

// The commands of the other buttons refuse to run before "Cauta" without asking anything; after it
// they work on the listed transactions.
TEST_F(CheckoutWindowOnData, TheCommandButtonsRunTheirCommands) {
    ui::TestAnswers answers;
    QStringList opened;
    // Paths the window would open with the shell are collected instead. Restore puts an empty
    // handler back when the test ends, however it ends.
    platform::setShellOpenHandler([&](const QString& path) { opened << path; });
    struct Restore {
        ~Restore() { platform::setShellOpenHandler({}); }
    } restore;
    QPlainTextEdit* log = window->Memo1();

    // Before "Cauta" each of the three buttons only shows a message. No save dialog is proposed
    // and nothing is logged.
    for (const char* button : {"ButtonPreluareFisierExcel", "ButtonGenereazaDocumenteKIV"})
        press(button);
    press("ButtonExportExcel");
    ASSERT_EQ(answers.shown.size(), 3);
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("Apasati butonul \"Cauta\""));
    EXPECT_EQ(answers.shown[1].text, QStringLiteral("Apasati butonul \"Cauta\""));
    EXPECT_EQ(answers.shown[2].text, QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\""));
    EXPECT_TRUE(answers.saveDialogProposals.isEmpty());
    EXPECT_TRUE(log->toPlainText().isEmpty());
    // Cleared so the counts below start from zero again.
    answers.shown.clear();

    press("ButtonCauta");
    // The ".csv" extension is rejected before the nonexistent path matters. The preview panel
    // stays hidden.
    answers.queueOpenFileName(QStringLiteral("/nowhere/raport.csv"));
    press("ButtonPreluareFisierExcel");
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("Extensia fisier trebuie sa fie \"xlsx\""));
    EXPECT_FALSE(window->Panel2()->isVisibleTo(window.get()));

    press("ButtonGenereazaDocumenteKIV");
    EXPECT_TRUE(log->toPlainText().startsWith(QStringLiteral("Incepe generarea de documente ...\n")))
        << log->toPlainText().toStdString();

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("tranzactii.xlsx"));
    // The chosen name ends in ".csv", yet the file written and opened is "tranzactii.xlsx", passed
    // to the shell with native separators.
    answers.queueSaveFileName(folder.filePath(QStringLiteral("tranzactii.csv")));
    press("ButtonExportExcel");
    EXPECT_EQ(opened, QStringList{QDir::toNativeSeparators(target)});
    EXPECT_TRUE(QFileInfo(target).size() > 0);

    window->Panel2()->show();
    // The close button hides the bottom panel again.
    press("ButtonInchidePanel");
    EXPECT_FALSE(window->Panel2()->isVisibleTo(window.get()));
}

// The whole road: the menu's login on the demo databases, "Import Checkout", "Cauta", the grid.
TEST(CheckoutWindowEndToEnd, LogsInOpensTheWindowAndListsTheTransactions) {
    // Skips the test when no test server is available.
    BRINDLO_REQUIRE_TEST_SERVER();
    test::writeTestConfig();
    // The global forms used below, fMenuCheckout, frmLogin and fCheckoutLog, are in place while
    // `objects` lives.
    ApplicationObjects objects;
    fMenuCheckout->show();
    ui::TestAnswers answers;
    frmLogin->applicationTitleProvider = [] { return QStringLiteral("Brindlo"); };
    // The login dialog runs inside the button click, so filling it in must be queued before the
    // click. The zero-delay timer runs within the dialog's event loop. If the dialog is still open
    // after Return, rejecting it ends that loop, so the click returns instead of waiting.
    QTimer::singleShot(0, frmLogin, [&] {
        QTRY_VERIFY(frmLogin->isVisible());
        frmLogin->Edit1->setText(QStringLiteral("Demo"));
        frmLogin->Edit2->setText(QStringLiteral("demo"));
        QTest::keyClicks(frmLogin->Edit3, QStringLiteral("demo"));
        QTest::keyClick(frmLogin->Edit3, Qt::Key_Return);
        if (frmLogin->isVisible())
            frmLogin->reject();
    });
    QTest::mouseClick(child<QPushButton>(fMenuCheckout, "ButtonLogin"), Qt::LeftButton);
    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();

    // Transactions of this test, committed in the demo database (other tests may add their own).
    const QString marker = test::uniqueName(QStringLiteral("e2e"));
    pg::Connection demo(test::testSettings(QStringLiteral("kiv_demo")));
    struct Cleanup {
        pg::Connection& demo;
        QString marker;
        ~Cleanup() {
            demo.execute("delete from log_checkout where payment_id like $1", {marker + QStringLiteral("%")});
        }
    } cleanup{demo, marker};
    // "-b" is inserted first but requested later. The expected order "-a", "-b" follows the
    // requested time, and the 40-day start date covers both.
    test::insertTransaction(demo, marker + QStringLiteral("-b"), QStringLiteral("current_date - 2"));
    test::insertTransaction(demo, marker + QStringLiteral("-a"), QStringLiteral("current_date - 3"));

    QTest::mouseClick(child<QPushButton>(fMenuCheckout, "ButtonImportCheckoutLog"), Qt::LeftButton);
    ASSERT_TRUE(fCheckoutLog->isVisible());
    fCheckoutLog->setStartDate(QDate::currentDate().addDays(-40));
    QTest::mouseClick(child<QPushButton>(fCheckoutLog, "ButtonCauta"), Qt::LeftButton);
    fCheckoutLog->runner().waitForFinished();
    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();

    QStringList mine;
    for (const QString& id : columnTexts(*fCheckoutLog->cxGrid1(), QStringLiteral("payment_id")))
        if (id.startsWith(marker))
            mine << id;
    EXPECT_EQ(mine, (QStringList{marker + QStringLiteral("-a"), marker + QStringLiteral("-b")}));
    // With no filter or grouping, every record is exactly one view row.
    EXPECT_EQ(fCheckoutLog->data().recordCount(), fCheckoutLog->cxGrid1()->viewRowCount());
}
