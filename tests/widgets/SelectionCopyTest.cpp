// Selecting rows, copying them, the tool tip of a cut-off cell and the filter row from the keyboard.
#include "widgets/grid/DataGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// Four rows: a name (one with a tab, one with markup), an amount and a kind.
struct Fixture {
    // The field order matches the enum: Name, Amount, Kind.
    pg::ColumnTable table{{pg::memoField(QStringLiteral("name")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double),
                           pg::memoField(QStringLiteral("kind"))}};
    ui::DataGrid grid;
    enum { Name, Amount, Kind };

    Fixture() {
        // The tab and the markup test how text and HTML copies handle such characters, and the Ș
        // tests the sort locale.
        const std::tuple<const char*, double, const char*> rows[] = {
            {"Ana", 1234.5, "B"}, {"Tab\there", 2, "A"}, {"<b>&co</b>", 3, "B"}, {"Ștefan", 4, "A"}};
        for (const auto& [name, amount, kind] : rows) {
            table.column(0).appendText(name);
            table.column(1).appendNumber(amount);
            table.column(2).appendText(kind);
        }
        // Romanian regional settings make the grid show amounts such as 2 as "2,00", as the copied
        // text and the filter expect.
        grid.setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
        // Set explicitly so that Ș sorts before T whatever locale the run uses.
        grid.setSortLocale(QLocale(QLocale::Romanian, QLocale::Romania)); // not the run's locale
        grid.setColumns({{QStringLiteral("name"), QStringLiteral("Nume"), 100, grid::DisplayFormat::Text},
                         {QStringLiteral("amount"), QStringLiteral("Suma"), 90, grid::DisplayFormat::Amount},
                         {QStringLiteral("kind"), QStringLiteral("Tip"), 40, grid::DisplayFormat::Text}});
        grid.setTable(&table);
        grid.resize(400, 300);
        grid.show();
        grid.activateWindow();
        // Key and mouse clicks below need an active window, and the table needs focus to receive
        // them.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.tableView()->setFocus();
    }
    QTableView* rows() { return grid.tableView(); }
    QPoint cellCenter(int viewRow, int column) {
        return rows()->visualRect(rows()->model()->index(viewRow, column)).center();
    }
};

} // namespace

TEST(GridSelection, ShiftCtrlAndAllSelectRowsWhileTheFocusedRowStaysTheRecord) {
    Fixture f;
    f.grid.setFocusedViewRow(0);
    QTest::keyClick(f.rows(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.grid.selectedViewRows(), (QList<int>{0, 1}));
    EXPECT_EQ(f.grid.focusedRecord(), 1);
    // Ctrl-click adds row 3 to the selection and moves the focus to it.
    QTest::mouseClick(f.rows()->viewport(), Qt::LeftButton, Qt::ControlModifier, f.cellCenter(3, 0));
    EXPECT_EQ(f.grid.selectedViewRows(), (QList<int>{0, 1, 3}));
    EXPECT_EQ(f.grid.focusedRecord(), 3);
    QTest::mouseClick(f.rows()->viewport(), Qt::LeftButton, Qt::NoModifier, f.cellCenter(2, 0));
    // The plain click on row 2 starts a new selection at 2, so the Shift-click selects rows 0 to
    // 2.
    QTest::mouseClick(f.rows()->viewport(), Qt::LeftButton, Qt::ShiftModifier, f.cellCenter(0, 0));
    EXPECT_EQ(f.grid.selectedViewRows(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(f.grid.focusedRecord(), 0);
    // Ctrl+A selects every row but leaves the focused record where it was.
    QTest::keyClick(f.rows(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.grid.selectedViewRows(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.grid.focusedRecord(), 0);
}

TEST(GridSelection, CtrlCCopiesTheSelectedRowsVisibleColumnsInViewOrderAsTextAndHtml) {
    Fixture f;
    // Visual positions: Kind moves to the front, giving Tip, Nume, Suma.
    f.grid.moveColumn(2, 0); // Tip, Nume, Suma
    f.grid.setColumnHidden(Fixture::Amount, true);
    f.grid.setSortKeys({{Fixture::Kind, Qt::AscendingOrder}, {Fixture::Name, Qt::DescendingOrder}});
    QTest::keyClick(f.rows(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.rows(), Qt::Key_C, Qt::ControlModifier);
    // The clipboard keeps ownership of this data, so it is not deleted here.
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Names descending in Romanian order (Ș before T): "Tab here" first.
    EXPECT_EQ(copied->text(), QStringLiteral("Tip\tNume\n"
                                             "A\tTab here\n"
                                             "A\tȘtefan\n"
                                             "B\tAna\n"
                                             "B\t<b>&co</b>\n"));
    const QString html = copied->html();
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><th>Tip</th><th>Nume</th></tr>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>B</td><td>&lt;b&gt;&amp;co&lt;/b&gt;</td></tr>")))
        << html.toStdString();

    // Values as the cells show them; a group row copies its caption; no selection: the focused row.
    f.grid.setColumnHidden(Fixture::Amount, false);
    f.grid.clearSort();
    f.grid.setGrouping({Fixture::Kind});
    f.grid.expandAll();
    f.grid.setFocusedViewRow(0);
    QTest::keyClick(f.rows(), Qt::Key_Down, Qt::ShiftModifier);
    std::unique_ptr<QMimeData> mime(f.grid.selectionMimeData());
    // With Kind grouped, Kind is left out of the copy. View row 0 is the group row for A (two
    // records) with an empty Suma cell, and row 1 is "Tab here".
    EXPECT_EQ(mime->text(), QStringLiteral("Nume\tSuma\nTip : A (2)\t\nTab here\t2,00\n"));
    f.rows()->clearSelection();
    // With the selection cleared, only the focused row (row 1 after the Shift+Down) is copied.
    mime.reset(f.grid.selectionMimeData());
    EXPECT_EQ(mime->text(), QStringLiteral("Nume\tSuma\nTab here\t2,00\n"));
}

TEST(GridSelection, ACutOffCellShowsItsWholeTextAsToolTip) {
    Fixture f;
    // At 30 pixels "Ștefan" no longer fits its cell.
    f.grid.setColumnWidth(Fixture::Name, 30);
    const auto tipAt = [&](int row, int column) {
        QToolTip::hideText();
        const QPoint pos = f.cellCenter(row, column);
        QHelpEvent help(QEvent::ToolTip, pos, f.rows()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(f.rows()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(3, Fixture::Amount), QString()); // "4,00" fits
    EXPECT_EQ(tipAt(3, Fixture::Name), QStringLiteral("Ștefan"));
}

TEST(GridSelection, TheFilterRowIsReachedFromTheKeyboardAndEscapeClearsACell) {
    Fixture f;
    // The filter editors are named "filter" plus the grid column index.
    auto* nameFilter = f.grid.findChild<QLineEdit*>(QStringLiteral("filter0"));
    auto* amountFilter = f.grid.findChild<QLineEdit*>(QStringLiteral("filter1"));
    // Ctrl+F goes to the filter of the current cell's column, which here is Amount.
    f.rows()->setCurrentIndex(f.rows()->model()->index(1, Fixture::Amount));
    QTest::keyClick(f.rows(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(amountFilter->hasFocus());
    // Of the shown amounts (1.234,50, 2,00, 3,00 and 4,00) only "2,00" contains "2,", so one row
    // remains.
    QTest::keyClicks(amountFilter, QStringLiteral("2,"));
    EXPECT_EQ(f.grid.viewRowCount(), 1);
    QTest::keyClick(amountFilter, Qt::Key_Escape);
    EXPECT_TRUE(amountFilter->text().isEmpty());
    EXPECT_TRUE(f.grid.filterText(Fixture::Amount).isEmpty());
    EXPECT_EQ(f.grid.viewRowCount(), 4);
    // Down from a filter cell returns focus to the rows.
    QTest::keyClick(amountFilter, Qt::Key_Down);
    EXPECT_TRUE(f.rows()->hasFocus());

    // Up from the first row: the filter cell of the focused column.
    f.rows()->setCurrentIndex(f.rows()->model()->index(0, Fixture::Name));
    // Row 0 is the first row, so Up leaves the rows for the filter cell of the Name column.
    QTest::keyClick(f.rows(), Qt::Key_Up);
    EXPECT_TRUE(nameFilter->hasFocus());
}
