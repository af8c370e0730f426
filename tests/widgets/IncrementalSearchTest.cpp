// Incremental search in the data grid: the search over the view (letter case and diacritics aside, in
// view order, wrapping), the matched part of a cell, and the keys on the rows (typing, Backspace, F3,
// Escape, other moves ending it, collapsed groups opened, a keystroke without a match refused).
#include "widgets/grid/DataGrid.h"
#include "gridengine/GridView.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// Names, amounts and a kind to group by; one name is null.
struct Rows {
    pg::ColumnTable table{{pg::memoField(QStringLiteral("name")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double),
                           pg::memoField(QStringLiteral("kind"))}};
    enum { Name, Amount, Kind };
    static QList<ui::GridColumn> columns() {
        return {{QStringLiteral("name"), QStringLiteral("Nume"), 100, ui::DisplayFormat::Text},
                {QStringLiteral("amount"), QStringLiteral("Suma"), 90, ui::DisplayFormat::Amount},
                {QStringLiteral("kind"), QStringLiteral("Tip"), 40, ui::DisplayFormat::Text}};
    }
    Rows() {
        const std::tuple<const char*, double, const char*> rows[] = {
            {"Ana", 1234.5, "B"},      // 0
            {"andrei", -3, "A"},       // 1
            {"Ștefan", 12, "B"},       // 2
            {nullptr, 1.5, "A"},       // 3
            {"Bogdan", 120, "B"},      // 4
            {"stan", 7, "A"},          // 5
            {"S\u0327tefania", 8, "C"} // 6: decomposed cedilla
        };
        for (const auto& [name, amount, kind] : rows) {
            name ? table.column(0).appendText(name) : table.column(0).appendNull();
            table.column(1).appendNumber(amount);
            table.column(2).appendText(kind);
        }
    }
};

} // namespace

TEST(IncrementalSearchView, FindsThePrefixInViewOrderCaseAndAccentBlindAndWraps) {
    Rows r;
    ui::GridView view;
    view.setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
    view.setColumns(Rows::columns());
    view.setTable(&r.table);
    struct Case {
        int column;
        const char* prefix;
        int from;
        bool forward, wrap;
        int found; // data row, -1 none
    } cases[] = {
        {Rows::Name, "a", 0, true, true, 0},      {Rows::Name, "AN", 1, true, true, 1},
        {Rows::Name, "st", 0, true, true, 2},     {Rows::Name, "ȘTE", 3, true, true, 6},
        {Rows::Name, "şt", 6, true, false, 6},    {Rows::Name, "ste", 7, true, false, -1},
        {Rows::Name, "ste", 7, true, true, 2},    {Rows::Name, "b", 5, true, true, 4},
        {Rows::Name, "st", 4, false, true, 2},    {Rows::Name, "st", 1, false, false, -1},
        {Rows::Name, "st", 1, false, true, 6},    {Rows::Name, "x", 0, true, true, -1},
        {Rows::Name, "tefan", 0, true, true, -1}, // contains, does not begin with
        {Rows::Amount, "1.2", 0, true, true, 0},  // "1.234,50" as the cell shows it
        {Rows::Amount, "12", 1, true, true, 2},   {Rows::Amount, "-3", 0, true, true, 1},
        {Rows::Amount, "1,5", 0, true, true, 3},  {Rows::Kind, "c", 0, true, true, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.findPrefix(c.column, QString::fromUtf8(c.prefix), c.from, c.forward, c.wrap), c.found)
            << c.column << " " << c.prefix << " from " << c.from;

    // In the order the view shows: sorted by name (s before ș), "st" first finds "stan".
    view.setSort(Rows::Name, Qt::AscendingOrder);
    const int found = view.findPrefix(Rows::Name, QStringLiteral("st"), 0, true, true);
    ASSERT_GE(found, 0);
    EXPECT_EQ(view.recordAtDataRow(found), 5);
    // Only the rows that pass the filter.
    view.setFilterText(Rows::Kind, QStringLiteral("b"));
    EXPECT_EQ(view.findPrefix(Rows::Name, QStringLiteral("sta"), 0, true, true), -1);
    EXPECT_EQ(view.recordAtDataRow(view.findPrefix(Rows::Name, QStringLiteral("st"), 0, true, true)), 2);
}

TEST(IncrementalSearchView, FindsAcrossManyBatches) {
    // More rows than one batch of folded texts, the match near the end and before the start.
    pg::ColumnTable table{{pg::memoField(QStringLiteral("id"))}};
    const int n = 20'000;
    for (int i = 0; i < n; ++i)
        table.column(0).appendText(QStringLiteral("Păy_%1").arg(i, 5, 10, QLatin1Char('0')).toStdString());
    ui::GridView view;
    view.setColumns({{QStringLiteral("id"), {}, 100, ui::DisplayFormat::Text}});
    view.setTable(&table);
    EXPECT_EQ(view.findPrefix(0, QStringLiteral("pay_19999"), 0, true, false), 19'999);
    EXPECT_EQ(view.findPrefix(0, QStringLiteral("PAY_00003"), 15'000, true, true), 3);
    EXPECT_EQ(view.findPrefix(0, QStringLiteral("pay_1500"), 15'009, false, false), 15'009);
    EXPECT_EQ(view.findPrefix(0, QStringLiteral("pay_0000"), 12'000, false, false), 9);
}

TEST(IncrementalSearchView, TheMatchedPartOfTheShownText) {
    struct Case {
        const char* shown;
        const char* prefix;
        int length;
    } cases[] = {
        {"Ștefan", "st", 2},
        {"Ștefan", "ȘTEF", 4},
        {"S\u0327tefan", "s", 2}, // the mark goes with its
                                  // letter
        {"S\u0327tefan", "st", 3},
        {"Ana", "ana", 3},
        {"Ana", "anx", 0},
        {"Ana", "", 0},
        {"-1.234,50", "-1.2", 4},
        {"Ăla", "a", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::matchedPrefixLength(QString::fromUtf8(c.shown), QString::fromUtf8(c.prefix)), c.length)
            << c.shown << " / " << c.prefix;
}

namespace {

struct GridFixture : Rows {
    ui::DataGrid grid;
    GridFixture() {
        grid.setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
        grid.setColumns(Rows::columns());
        grid.setTable(&table);
        grid.resize(500, 300);
        grid.show();
        grid.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.tableView()->setFocus();
        grid.setFocusedViewRow(0);
    }
    QTableView* rows() { return grid.tableView(); }
    int column() { return rows()->currentIndex().column(); }
};

} // namespace

TEST(IncrementalSearch, TypingBackspaceF3AndEscapeOnTheRows) {
    GridFixture f;
    QTest::keyClicks(f.rows(), QStringLiteral("ST"));
    EXPECT_EQ(f.grid.focusedRecord(), 2); // "Ștefan"
    EXPECT_EQ(f.grid.incrementalSearchText(), QStringLiteral("ST"));
    EXPECT_EQ(f.grid.incrementalSearchColumn(), Rows::Name);
    QTest::keyClicks(f.rows(), QStringLiteral("a"));
    EXPECT_EQ(f.grid.focusedRecord(), 5); // "stan": the focused row no longer matches
    // A keystroke that matches no row is refused: the text and the row stay.
    QTest::keyClicks(f.rows(), QStringLiteral("x"));
    EXPECT_EQ(f.grid.incrementalSearchText(), QStringLiteral("STa"));
    EXPECT_EQ(f.grid.focusedRecord(), 5);
    // Backspace shortens the text and keeps the row, which still matches.
    QTest::keyClick(f.rows(), Qt::Key_Backspace);
    EXPECT_EQ(f.grid.incrementalSearchText(), QStringLiteral("ST"));
    EXPECT_EQ(f.grid.focusedRecord(), 5);
    // F3: the next match, on from the first row past the last; Shift+F3 back.
    QTest::keyClick(f.rows(), Qt::Key_F3);
    EXPECT_EQ(f.grid.focusedRecord(), 6); // "Ş" with a decomposed cedilla
    QTest::keyClick(f.rows(), Qt::Key_F3);
    EXPECT_EQ(f.grid.focusedRecord(), 2);
    QTest::keyClick(f.rows(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(f.grid.focusedRecord(), 6);
    EXPECT_EQ(f.column(), Rows::Name);
    // Escape ends the search and leaves the focus where it is.
    QTest::keyClick(f.rows(), Qt::Key_Escape);
    EXPECT_EQ(f.grid.incrementalSearchColumn(), -1);
    EXPECT_TRUE(f.grid.incrementalSearchText().isEmpty());
    EXPECT_EQ(f.grid.focusedRecord(), 6);
    QTest::keyClick(f.rows(), Qt::Key_F3); // no search: F3 does nothing
    EXPECT_EQ(f.grid.focusedRecord(), 6);
    // Backspace down to nothing ends it too.
    QTest::keyClicks(f.rows(), QStringLiteral("b"));
    EXPECT_EQ(f.grid.focusedRecord(), 4);
    QTest::keyClick(f.rows(), Qt::Key_Backspace);
    EXPECT_EQ(f.grid.incrementalSearchColumn(), -1);
}

TEST(IncrementalSearch, SearchesTheFocusedColumnAndEndsWhenTheFocusMovesOtherwise) {
    GridFixture f;
    f.rows()->setCurrentIndex(f.rows()->model()->index(0, Rows::Amount));
    QTest::keyClicks(f.rows(), QStringLiteral("12"));
    EXPECT_EQ(f.grid.focusedRecord(), 2); // "12,00" after "1.234,50" (which begins "1.")
    QTest::keyClicks(f.rows(), QStringLiteral("0"));
    EXPECT_EQ(f.grid.focusedRecord(), 4);  // "120,00"
    QTest::keyClick(f.rows(), Qt::Key_Up); // another move ends the search
    EXPECT_EQ(f.grid.incrementalSearchColumn(), -1);
    EXPECT_EQ(f.grid.focusedRecord(), 3);
    // A search, then a click on another row.
    QTest::keyClicks(f.rows(), QStringLiteral("7"));
    EXPECT_EQ(f.grid.focusedRecord(), 5);
    QTest::mouseClick(f.rows()->viewport(), Qt::LeftButton, {},
                      f.rows()->visualRect(f.rows()->model()->index(0, Rows::Name)).center());
    EXPECT_EQ(f.grid.incrementalSearchColumn(), -1);
    // A search, then a change of the filter.
    QTest::keyClicks(f.rows(), QStringLiteral("a"));
    EXPECT_EQ(f.grid.incrementalSearchColumn(), Rows::Name);
    f.grid.setFilterText(Rows::Kind, QStringLiteral("a"));
    EXPECT_EQ(f.grid.incrementalSearchColumn(), -1);
}

TEST(IncrementalSearch, TypingInTheFilterRowFiltersAndDoesNotSearch) {
    GridFixture f;
    f.grid.focusFilterRow(Rows::Name);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("st"));
    EXPECT_EQ(f.grid.filterText(Rows::Name), QStringLiteral("st"));
    EXPECT_EQ(f.grid.incrementalSearchColumn(), -1);
}

TEST(IncrementalSearch, OpensTheCollapsedGroupThatHoldsTheMatch) {
    GridFixture f;
    f.grid.setGrouping({Rows::Kind}); // groups A, B, C, all collapsed
    f.grid.setFocusedViewRow(0);
    ASSERT_EQ(f.grid.viewRowCount(), 3);
    f.rows()->setCurrentIndex(f.rows()->model()->index(0, Rows::Name));
    QTest::keyClicks(f.rows(), QStringLiteral("st"));
    // Group A holds "andrei", null, "stan": "stan" is the first match in view order.
    EXPECT_EQ(f.grid.focusedRecord(), 5);
    EXPECT_TRUE(f.grid.isGroupExpanded(0));
    EXPECT_FALSE(f.grid.viewRow(f.grid.focusedViewRow()).isGroup);
    QTest::keyClick(f.rows(), Qt::Key_F3); // on into group B, still collapsed
    EXPECT_EQ(f.grid.focusedRecord(), 2);
    EXPECT_FALSE(f.grid.viewRow(f.grid.focusedViewRow()).isGroup);
    QTest::keyClick(f.rows(), Qt::Key_F3); // group C
    EXPECT_EQ(f.grid.focusedRecord(), 6);
    QTest::keyClick(f.rows(), Qt::Key_F3); // back to the first
    EXPECT_EQ(f.grid.focusedRecord(), 5);
    EXPECT_EQ(f.grid.incrementalSearchText(), QStringLiteral("st"));
}

TEST(IncrementalSearch, PaintsTheMatchedPartInTheSearchStyle) {
    GridFixture f;
    ui::TcxGridTableViewStyleSheet sheet;
    const QColor gold(254, 213, 71);
    sheet.incSearch = {QStringLiteral("search"), ui::StyleColor{254, 213, 71}, ui::StyleColor{0, 0, 0}, {}};
    f.grid.setGridStyleSheet(sheet);
    QTest::keyClicks(f.rows(), QStringLiteral("bog"));
    ASSERT_EQ(f.grid.focusedRecord(), 4);
    auto goldIn = [&](const QRect& r) {
        const QImage image = f.rows()->viewport()->grab(r).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)) == gold ? 1 : 0;
        return count;
    };
    const QRect cell = f.rows()->visualRect(f.rows()->model()->index(f.grid.focusedViewRow(), Rows::Name));
    const int width = QFontMetrics(f.rows()->font()).horizontalAdvance(QStringLiteral("Bog"));
    EXPECT_GT(goldIn(QRect(cell.left() + 3, cell.top(), width, cell.height())), width);
    EXPECT_EQ(goldIn(QRect(cell.left() + 3 + width + 2, cell.top(), cell.width() - width - 6, cell.height())),
              0);
    QTest::keyClick(f.rows(), Qt::Key_Escape);
    EXPECT_EQ(goldIn(cell), 0);
}
