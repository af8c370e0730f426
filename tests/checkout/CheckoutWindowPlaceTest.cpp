// The transaction window keeps the user's place across every refresh of the list, on a scratch company
// database: after an import, a generation and a second "Cauta" the same transaction is focused, the
// documents tab shows its documents and the groups the user opened stay open.
#include "checkout/u_fCheckoutLog.h"
#include "session/u_dmCon.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/checkout/CompanyDatabaseTest.h"
#include "tests/checkout/DocumentsShown.h"
#include "tests/checkout/ReportWorkbook.h"
#include "widgets/Dialogs.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace brindlo::test {
namespace {

using ui::DataGrid;

constexpr int kActionType = 2; // grid columns of the transaction grid
constexpr int kPaymentId = 4;

class CheckoutWindowPlace : public CompanyDatabaseTest {
protected:
    void SetUp() override {
        CompanyDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // After the rows a report brings (March), so that an import moves every record.
        const char* rows[][2] = {{"p1", "Capture"}, {"p2", "Refund"}, {"p3", "Capture"},
                                 {"p4", "Capture"}, {"p5", "Refund"}, {"p6", "Capture"}};
        int day = 1;
        for (const auto& [payment, action] : rows)
            insertTransaction(*con, QString::fromLatin1(payment),
                              QStringLiteral("'2026-04-%1 08:00'").arg(day++, 2, 10, QLatin1Char('0')),
                              QString::fromLatin1(action));
        insertDocuments(*con, QStringLiteral("p6"), 3);
        dm.glUser = QStringLiteral("demo"); // the user the generation writes the documents for
        dmCon = &dm;
        window = std::make_unique<TfCheckoutLog>(*con, nullptr);
        window->setStartDate(QDate(2026, 1, 1));
        window->show();
        press("ButtonCauta");
    }

    void TearDown() override {
        window.reset();
        dmCon = nullptr;
    }

    // Clicks a button of the window and waits for the command it started (on a worker thread) to end.
    void press(const char* button) {
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        window->runner().waitForFinished();
        EXPECT_TRUE(documentsShown(*window));
    }
    // Focuses a transaction and waits for its documents.
    bool focus(int record) {
        const bool focused = grid().setFocusedRecord(record);
        return documentsShown(*window) && focused;
    }
    DataGrid& grid() { return *window->cxGrid1(); }
    // The current transaction of the window (the list's current row) and the grid's focused row.
    QString current() {
        return window->data().dsLogCheckout().value(QStringLiteral("payment_id")).toString();
    }
    QString focused() {
        const int record = grid().focusedRecord();
        return record < 0 ? QString() : window->data().dsLogCheckout().table().column(1).qtext(record);
    }
    int recordOf(const char* payment) {
        const auto& column = window->data().dsLogCheckout().table().column(1);
        for (std::size_t r = 0; r < column.size(); ++r)
            if (column.qtext(r) == QString::fromLatin1(payment))
                return static_cast<int>(r);
        return -1;
    }
    // The group rows as "caption+" (expanded) or "caption-" (collapsed).
    QStringList groups() {
        QStringList out;
        for (int i = 0; i < grid().viewRowCount(); ++i)
            if (grid().viewRow(i).isGroup)
                out << grid().groupCaption(grid().viewRow(i)) + (grid().isGroupExpanded(i) ? u'+' : u'-');
        return out;
    }
    void expandGroup(const QString& captionStart) {
        for (int i = 0; i < grid().viewRowCount(); ++i)
            if (grid().viewRow(i).isGroup && grid().groupCaption(grid().viewRow(i)).startsWith(captionStart))
                grid().setGroupExpanded(i, true);
    }
    QString commercialDocument() {
        return window->findChild<QLineEdit*>(QStringLiteral("cxDBTextEditComercial_nr_doc"))->text();
    }
    QString storedCommercialDocument(const char* payment) {
        return con
            ->execute("select coalesce(nr_com_kiv, '') from log_checkout where payment_id = $1",
                      {QString::fromLatin1(payment)})
            .text(0, 0);
    }

    QTemporaryDir dir;
    ui::TestAnswers answers;
    TdmCon dm;
    std::unique_ptr<TfCheckoutLog> window;
};

} // namespace

TEST_F(CheckoutWindowPlace, GenerationImportAndSearchKeepTheTransactionItsDocumentsAndTheOpenGroups) {
    grid().sortBy(kPaymentId, Qt::DescendingOrder);
    grid().setGrouping({kActionType});
    expandGroup(QStringLiteral("action_type : Capture"));
    ASSERT_TRUE(focus(recordOf("p4")));
    const QStringList openGroups{QStringLiteral("action_type : Capture (4)+"),
                                 QStringLiteral("action_type : Refund (2)-")};
    ASSERT_EQ(groups(), openGroups);
    EXPECT_TRUE(commercialDocument().isEmpty()); // p4 has no documents yet

    // The generation makes p4's documents and refreshes the list: p4 stays, now with its documents.
    press("ButtonGenereazaDocumenteKIV");
    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    const QString document = storedCommercialDocument("p4");
    ASSERT_FALSE(document.isEmpty());
    EXPECT_EQ(focused(), QStringLiteral("p4"));
    EXPECT_EQ(current(), QStringLiteral("p4"));
    EXPECT_EQ(commercialDocument(), document);
    EXPECT_EQ(groups(), openGroups);

    // An import brings two earlier transactions: every record moves, p4 stays focused.
    const QString report = dir.filePath(QStringLiteral("raport.xlsx"));
    writeReport(report, {{"p0", 10}, {"p9", 20}}, "Action Type", true);
    answers.queueOpenFileName(report);
    press("ButtonPreluareFisierExcel");
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("Fisierul Excel a fost preluat."))
        << answers.shown[0].text.toStdString();
    EXPECT_EQ(window->data().recordCount(), 8);
    EXPECT_NE(grid().focusedRecord(), 3);       // its record number changed...
    EXPECT_EQ(focused(), QStringLiteral("p4")); // ...the transaction did not
    EXPECT_EQ(current(), QStringLiteral("p4"));
    EXPECT_EQ(commercialDocument(), document);
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("action_type : Capture (6)+"),
                                     QStringLiteral("action_type : Refund (2)-")}));

    // The focused transaction is gone: the row now at its place in the view.
    const int place = grid().focusedViewRow();
    con->execute("delete from log_checkout where payment_id = 'p4'");
    press("ButtonCauta");
    EXPECT_EQ(grid().focusedViewRow(), place);
    EXPECT_EQ(focused(), QStringLiteral("p3")); // next in the descending order of payment ids
    EXPECT_EQ(current(), QStringLiteral("p3"));
    EXPECT_EQ(grid().filterText(kPaymentId), QString());
    EXPECT_EQ(grid().sortColumn(), kPaymentId);
    EXPECT_EQ(grid().grouping(), QList<int>{kActionType});
}

TEST_F(CheckoutWindowPlace, TheLinesGridKeepsItsLineWhileItsDocumentStays) {
    DataGrid& lines = *window->cxGrid2();
    ASSERT_TRUE(focus(recordOf("p6")));
    ASSERT_EQ(lines.table()->rowCount(), 3u);
    lines.setFocusedViewRow(1); // scv 2
    grid().setFilterText(kPaymentId, QStringLiteral("p"));
    press("ButtonCauta");
    EXPECT_EQ(focused(), QStringLiteral("p6"));
    EXPECT_EQ(lines.focusedViewRow(), 1);
    EXPECT_EQ(grid().filterText(kPaymentId), QStringLiteral("p"));

    // Another document: its lines from the first.
    insertDocuments(*con, QStringLiteral("p1"), 2);
    press("ButtonCauta");
    ASSERT_TRUE(focus(recordOf("p1")));
    EXPECT_EQ(commercialDocument(), QStringLiteral("C-p1"));
    EXPECT_EQ(lines.focusedViewRow(), 0);
}

// The layout the user leaves is the one the next window opens with; the filter is not kept.
TEST_F(CheckoutWindowPlace, TheGridLayoutOutlivesTheWindow) {
    grid().setSortKeys({{kPaymentId, Qt::DescendingOrder}});
    grid().setGrouping({kActionType});
    grid().setColumnHidden(kPaymentId + 1, true);
    grid().moveColumn(0, 3);
    grid().setColumnWidth(kPaymentId, 321);
    grid().setFilterText(kPaymentId, QStringLiteral("p"));
    const QList<int> order = grid().visualOrder();
    window->close();
    window = std::make_unique<TfCheckoutLog>(*con, nullptr);
    EXPECT_EQ(grid().sortKeys(), (QList<grid::SortKey>{{kPaymentId, Qt::DescendingOrder}}));
    EXPECT_EQ(grid().grouping(), QList<int>{kActionType});
    EXPECT_TRUE(grid().isColumnHidden(kPaymentId + 1));
    EXPECT_EQ(grid().visualOrder(), order);
    EXPECT_EQ(grid().columnWidth(kPaymentId), 321);
    EXPECT_TRUE(grid().filterText(kPaymentId).isEmpty());
}

} // namespace brindlo::test
