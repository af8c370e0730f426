// Long commands of the Checkout window off the GUI thread, on a scratch company database: a cancel at
// each stage stores nothing and says so, a cancelled "Cauta" keeps the rows shown, a cancelled export
// leaves no file, an export writes the grid as it was when it started whatever the user does to the
// grid meanwhile, the buttons while a command runs, closing the window during a command, and a network
// that dies during a server call.
#include "checkout/ImportCommands.h"
#include "checkout/TransactionExport.h"
#include "checkout/u_fCheckoutLog.h"
#include "gridengine/ViewSnapshot.h"
#include "platform/ShellOpen.h"
#include "sheetimport/SheetImport.h"
#include "sheetimport/Workbook.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/checkout/CompanyDatabaseTest.h"
#include "tests/checkout/ReportWorkbook.h"
#include "tests/sheetimport/WrittenWorkbook.h"
#include "tests/support/PacketDrop.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/WaitUntil.h"
#include "widgets/Dialogs.h"
#include "widgets/ProgressDialog.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/HeaderMenu.h"
#include "work/CommandRunner.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace brindlo::test {
namespace {

using namespace std::chrono_literals;
using ui::DataGrid;

// Holds a lock on log_checkout in a transaction of its own, so that a statement that reads or writes
// the table waits at the server: a server call "still working" for as long as a test needs.
class TableLock {
public:
    explicit TableLock(const pg::ConnectionSettings& settings) : m_connection(settings) {
        m_connection.execute("begin");
        m_connection.execute("lock table log_checkout in access exclusive mode");
    }
    ~TableLock() { release(); }
    void release() {
        if (m_held)
            m_connection.execute("rollback");
        m_held = false;
    }

private:
    pg::Connection m_connection;
    bool m_held = true;
};

class LongCommands : public CompanyDatabaseTest {
protected:
    void SetUp() override {
        CompanyDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        insertTransaction(*con, QStringLiteral("p1"), QStringLiteral("'2026-01-03 08:00'"));
        insertTransaction(*con, QStringLiteral("p2"), QStringLiteral("'2026-01-04 08:00'"));
        insertTransaction(*con, QStringLiteral("p3"), QStringLiteral("'2026-01-05 08:00'"));
        window = std::make_unique<TfCheckoutLog>(*con, nullptr);
        window->setStartDate(QDate(2026, 1, 1));
        window->show();
    }
    void TearDown() override { window.reset(); }

    QPushButton* button(const char* name) const {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void press(const char* name) {
        click(name);
        window->runner().waitForFinished();
    }
    QStringList commandButtonStates() const {
        QStringList states;
        for (const char* name :
             {"ButtonCauta", "ButtonPreluareFisierExcel", "ButtonGenereazaDocumenteKIV", "ButtonExportExcel"})
            states << (button(name)->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        return states;
    }
    int stored() const { return con->execute("select count(*) from log_checkout").text(0, 0).toInt(); }
    // Whether a statement of another session waits for the lock on log_checkout (the server "works").
    bool serverWaitsOnTheLock(const char* statementPart) const {
        return con->execute("select count(*) from pg_stat_activity where wait_event_type = 'Lock'"
                            " and query like '%' || $1 || '%' and pid <> pg_backend_pid()",
                            {QString::fromLatin1(statementPart)})
                   .text(0, 0)
                   .toInt() > 0;
    }
    QStringList gridPayments() const {
        QStringList ids;
        const DataGrid& grid = *window->cxGrid1();
        grid.forEachViewRow([&](const DataGrid::ViewRow& row) {
            ids << grid.table()->column(1).qtext(static_cast<std::size_t>(row.record));
        });
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<TfCheckoutLog> window;
};

TEST_F(LongCommands, ACancelWhileReadingStopsTheReadingAndStoresNothing) {
    const QString report = dir.filePath(QStringLiteral("mare.xlsx"));
    writeReport(report, 10000, "lung");
    sheet::SpreadsheetContent spreadsheet;
    bool panelShown = false;
    const checkout::TransactionList list{
        [] { return true; },
        [](work::Job&, pg::Connection&) { ADD_FAILURE() << "no refresh after a cancel"; }};
    work::Job job([](const std::function<void()>& step) { step(); });
    job.cancellation().request(); // the user pressed "Anuleaza" as the reading began
    EXPECT_THROW(work::runHere(job,
                               [&](work::Job& j) {
                                   checkout::importCheckoutReport(
                                       j, *con, report.toStdString(), list, spreadsheet,
                                       [&] { panelShown = true; }, checkout::importedConfirmation(nullptr),
                                       platform::regionalSettingsForLocale("ro_RO"));
                               }),
                 work::Cancelled);
    // The reading stopped at its first look at the cancel, after the first few thousand rows.
    EXPECT_EQ(job.progress().snapshot().amount, QStringLiteral("4.096 rows read"));
    EXPECT_TRUE(spreadsheet.isEmpty());
    EXPECT_FALSE(panelShown);
    EXPECT_EQ(stored(), 3);
}

TEST_F(LongCommands, ACancelWhileTheServerWorksStoresNothingAndTheNextImportWorks) {
    ui::TestAnswers answers;
    press("ButtonCauta");
    ASSERT_TRUE(answers.shown.isEmpty());
    const QString report = dir.filePath(QStringLiteral("raport.xlsx"));
    writeReport(report, 50, "lung");
    {
        TableLock lock(database->settings());
        answers.queueOpenFileName(report);
        click("ButtonPreluareFisierExcel");
        EXPECT_EQ(commandButtonStates(), QStringList(4, QStringLiteral("off")));
        ASSERT_TRUE(waitUntil([&] { return serverWaitsOnTheLock("o_checkout_log_ins"); }));
        EXPECT_EQ(window->runner().snapshot().stage, QStringLiteral("The server is storing the report"));
        // The progress dialog is up, modal to the window; its "Anuleaza" cancels.
        ui::ProgressDialog* dialog = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (dialog = window->findChild<ui::ProgressDialog*>()) != nullptr; }));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ButtonAnuleaza")), Qt::LeftButton);
        window->runner().waitForFinished();
    }
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].kind, ui::TestAnswers::Shown::Information);
    EXPECT_EQ(answers.shown[0].text,
              QStringLiteral("Comanda a fost anulata. Nu s-a salvat nimic in baza de date."));
    EXPECT_EQ(stored(), 3);
    EXPECT_FALSE(window->Panel2()->isVisibleTo(window.get())); // a cancel is no failure of the file
    EXPECT_EQ(commandButtonStates(), QStringList(4, QStringLiteral("on")));
    EXPECT_EQ(window->findChild<ui::ProgressDialog*>(), nullptr);

    // The same report again goes through: stored, the list refreshed, then the confirmation.
    answers.shown.clear();
    answers.queueOpenFileName(report);
    press("ButtonPreluareFisierExcel");
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("Fisierul Excel a fost preluat."));
    EXPECT_EQ(stored(), 53);
    EXPECT_EQ(window->data().recordCount(), 53);
}

TEST_F(LongCommands, ACancelledSearchKeepsTheRowsShownAndAFailedOneEnablesTheButtons) {
    ui::TestAnswers answers;
    press("ButtonCauta");
    const QStringList before{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")};
    ASSERT_EQ(gridPayments(), before);
    insertTransaction(*con, QStringLiteral("p4"), QStringLiteral("'2026-01-06 08:00'"));
    {
        TableLock lock(database->settings());
        window->setStartDate(QDate(2026, 1, 4));
        click("ButtonCauta");
        EXPECT_EQ(commandButtonStates(), QStringList(4, QStringLiteral("off")));
        ASSERT_TRUE(waitUntil([&] { return serverWaitsOnTheLock("log_checkout_actions.actiune"); }));
        EXPECT_EQ(gridPayments(), before); // the old rows stay while the new ones come
        EXPECT_TRUE(window->runner().cancel());
        window->runner().waitForFinished();
    }
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text,
              QStringLiteral("Cautarea a fost anulata. Lista a ramas cea de dinainte."));
    EXPECT_EQ(gridPayments(), before);
    EXPECT_EQ(commandButtonStates(), QStringList(4, QStringLiteral("on")));
    // The list's start date is still the one of the last search that completed.
    EXPECT_EQ(window->data().dsLogCheckout().param(QStringLiteral("pDataIncep")),
              QStringLiteral("2026-01-01"));

    answers.shown.clear();
    press("ButtonCauta");
    EXPECT_TRUE(answers.shown.isEmpty());
    EXPECT_EQ(gridPayments(),
              (QStringList{QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4")}));

    // A search that fails: its error box, and the buttons back.
    con->execute("alter table log_checkout rename column udf_2 to udf_2_elsewhere");
    press("ButtonCauta");
    con->execute("alter table log_checkout rename column udf_2_elsewhere to udf_2");
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].kind, ui::TestAnswers::Shown::Error);
    EXPECT_EQ(gridPayments(),
              (QStringList{QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4")}));
    EXPECT_EQ(commandButtonStates(), QStringList(4, QStringLiteral("on")));
    // The keyboard focus is back on the button that started the command, not on the next control.
    EXPECT_EQ(window->focusWidget(), button("ButtonCauta"));
}

TEST_F(LongCommands, ACancelledExportLeavesNoFileAndAnEarlierWorkbookAsItWas) {
    ui::TestAnswers answers;
    press("ButtonCauta");
    const QString earlier = dir.filePath(QStringLiteral("earlier.xlsx"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the workbook of yesterday");
    }
    const QString absent = dir.filePath(QStringLiteral("new.xlsx"));
    for (const QString& target : {earlier, absent}) {
        work::Job job([](const std::function<void()>& step) { step(); });
        job.cancellation().request();
        EXPECT_THROW(work::runHere(job,
                                   [&](work::Job& j) {
                                       checkout::writeExport(j, window->cxGrid1()->snapshot(), target,
                                                             platform::regionalSettingsForLocale("ro_RO"));
                                   }),
                     work::Cancelled);
    }
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the workbook of yesterday"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("earlier.xlsx")});
}

// A workbook's active sheet as lines of cells: "s:text", "n:number|format code", "b:1" or "b:0", each
// under its row number and outline level.
QStringList sheetLines(const QString& path) {
    const auto book = sheet::loadWorkbookFile(path.toStdString());
    const sheet::Sheet& active = book->active();
    QStringList lines;
    for (const sheet::Row& row : active.rows) {
        QString line = QString::number(row.index);
        for (const sheet::Cell& cell : active.cellsOf(row)) {
            line += u'\t' + QString::number(cell.column) + u'=';
            switch (cell.type) {
            case sheet::CellType::Empty:
                break;
            case sheet::CellType::String:
            case sheet::CellType::Error:
                line += QStringLiteral("s:") + QString::fromStdString(std::string(book->string(cell.text)));
                break;
            case sheet::CellType::Boolean:
                line += cell.boolean ? QStringLiteral("b:1") : QStringLiteral("b:0");
                break;
            case sheet::CellType::Number:
                line += QStringLiteral("n:") + QString::number(cell.number, 'g', 17) + u'|' +
                        QString::fromStdString(std::string(book->formatCodeOf(cell)));
                break;
            }
        }
        lines << line;
    }
    return lines;
}

// The export of a large grid runs on a worker while the user sorts, groups and hides a column through
// the header menu: the workbook holds the grid as it was when the export started.
TEST_F(LongCommands, AnExportWritesTheGridAsItWasWhenItStartedWhateverTheUserDoesMeanwhile) {
    ui::TestAnswers answers;
    QStringList opened;
    platform::setShellOpenHandler([&](const QString& path) { opened << path; });
    const auto restoreShell = qScopeGuard([] { platform::setShellOpenHandler({}); });
    con->execute("insert into log_checkout (action_type, payment_id, holding_currency, breakdown_type,"
                 " holding_currency_amount, requested_on_utc, processed_on_utc)"
                 " select case when i % 3 = 0 then 'Refund' else 'Capture' end, 'mare-' || i,"
                 " (array['EUR', 'RON', 'USD'])[i % 3 + 1], 'Gross', (i % 977) / 4.0,"
                 " timestamp '2026-01-02' + i * interval '1 second', timestamp '2026-01-02 12:00'"
                 " from generate_series(1, 60000) i");
    press("ButtonCauta");
    DataGrid& grid = *window->cxGrid1();
    ASSERT_EQ(grid.viewRowCount(), 60003);
    // The view when the export starts: sorted by amount, grouped by currency, and what it gives.
    grid.sortBy(6, Qt::DescendingOrder);
    grid.setGrouping({5});
    const QString expected = dir.filePath(QStringLiteral("expected.xlsx"));
    checkout::writeGridWorkbook(grid.snapshot(), expected, platform::systemRegionalSettings());

    const QString target = dir.filePath(QStringLiteral("export.xlsx"));
    answers.queueSaveFileName(target);
    click("ButtonExportExcel");
    ASSERT_TRUE(window->runner().isRunning());
    const auto menuAction = [&](int gridColumn, const char* name) {
        const auto menu = grid.headerMenu(gridColumn);
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    menuAction(4, "sortAscending"); // payment_id
    menuAction(2, "groupByColumn"); // action_type, under the currency
    menuAction(0, "column0");       // hides requested_on_utc
    menuAction(3, "groupByColumn"); // breakdown_type, a third level
    EXPECT_TRUE(window->runner().isRunning()) << "the grid changed after the export had ended";
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.grouping(), (QList<int>{5, 2, 3}));
    window->runner().waitForFinished();

    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.front().text.toStdString();
    EXPECT_EQ(opened, QStringList{QDir::toNativeSeparators(target)}); // the system's form
    const QStringList written = sheetLines(target);
    ASSERT_EQ(written.size(), 1 + 3 + 60003 + 4); // header, groups, rows, totals
    EXPECT_EQ(written, sheetLines(expected));
    // And that is not the grid as it is now.
    const QString now = dir.filePath(QStringLiteral("now.xlsx"));
    checkout::writeGridWorkbook(grid.snapshot(), now, platform::systemRegionalSettings());
    EXPECT_NE(sheetLines(now).value(0), written.value(0));
}

TEST_F(LongCommands, ClosingTheWindowDuringACommandAsksAndCancelsCleanly) {
    ui::TestAnswers answers;
    press("ButtonCauta");
    const QString report = dir.filePath(QStringLiteral("raport.xlsx"));
    writeReport(report, 20, "lung");
    TableLock lock(database->settings());
    answers.queueOpenFileName(report);
    click("ButtonPreluareFisierExcel");
    ASSERT_TRUE(waitUntil([&] { return serverWaitsOnTheLock("o_checkout_log_ins"); }));

    answers.queueAnswer(false); // keep the command: the window stays
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->runner().isRunning());
    answers.queueAnswer(true); // cancel it: the window closes once it has ended
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->runner().isRunning());
    lock.release();
    ASSERT_EQ(answers.shown.size(), 3);
    EXPECT_EQ(answers.shown[0].kind, ui::TestAnswers::Shown::Question);
    EXPECT_EQ(answers.shown[2].text,
              QStringLiteral("Comanda a fost anulata. Nu s-a salvat nimic in baza de date."));
    EXPECT_EQ(stored(), 3);
}

// A network that goes silent during a server call: the keepalive probes go unanswered and the call ends
// with a connection error within the bound the settings give, nothing is stored, and once the network
// is back the next call works.
TEST_F(LongCommands, ADeadNetworkEndsTheCallWithAConnectionErrorAndStoresNothing) {
    if (const std::string reason = PacketDrop::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cannot make the network silent: " << reason;
    const auto server = testServer();
    TcpRelay relay(server->host, server->port);
    pg::ConnectionSettings settings = database->settings();
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = relay.port();
    settings.keepalivesIdleSeconds = 1;
    settings.keepalivesIntervalSeconds = 1;
    settings.keepalivesCount = 2;
    settings.tcpUserTimeoutMs = 3000;
    const QString report = dir.filePath(QStringLiteral("raport.xlsx"));
    writeReport(report, 20, "retea");
    sheet::SpreadsheetContent content;
    sheet::loadWorkbook(content, report.toStdString(), true);
    const auto ro = platform::regionalSettingsForLocale("ro_RO");

    std::unique_ptr<PacketDrop> drop;
    {
        TableLock lock(database->settings());
        pg::Connection connection(settings);
        std::exception_ptr error;
        std::chrono::steady_clock::duration took{};
        std::thread call([&] {
            try {
                work::runHere(
                    [&](work::Job& job) { checkout::storeCheckoutReport(job, content, connection, ro); });
            } catch (...) {
                error = std::current_exception();
            }
        });
        ASSERT_TRUE(waitUntil([&] { return serverWaitsOnTheLock("o_checkout_log_ins"); }));
        drop = std::make_unique<PacketDrop>("brindlo_dead_network", relay.port());
        const auto start = std::chrono::steady_clock::now();
        call.join();
        took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, 20s) << "the bound: 1 s idle + 2 probes 1 s apart, 3 s user timeout";
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const pg::ConnectionError& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a connection error: " << e.what();
        }
        EXPECT_FALSE(connection.isConnected());
    }
    drop->lift();
    relay.closeConnections(); // the server's side of the dead link ends, and its transaction with it
    EXPECT_EQ(stored(), 3);

    pg::Connection again(settings);
    work::runHere(
        [&](work::Job& job) { EXPECT_EQ(checkout::storeCheckoutReport(job, content, again, ro), 20u); });
    EXPECT_EQ(stored(), 23);
}

} // namespace
} // namespace brindlo::test
