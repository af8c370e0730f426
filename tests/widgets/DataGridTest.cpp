/*
 * Tests the data grid and its view engine through their public calls: how each field kind is
 * displayed under two regional settings, and how filtering, sorting, grouping, focus, reload and
 * keyboard and mouse input shape the rows the grid shows. Most tests build a fresh Fixture, a
 * six-row table shown by a grid with ro_RO settings, and read the result through its records() and
 * walk() helpers, which both go through forEachViewRow. The last test drives a GridView directly,
 * without a widget, to check how the filter folds letters.
 */
#include "widgets/grid/DataGrid.h"

#include "gridengine/GridView.h"
#include "tests/widgets/ViewRecords.h"
#include "widgets/grid/GridModel.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace brindlo;
using grid::DisplayFormat;
using pg::FieldKind;

namespace {

// A one-row column of the given kind holding `fill`'s value.
template <typename Fill> pg::Column oneValue(FieldKind kind, Fill fill) {
    // The fill callable appends exactly one value, so row 0 is the only row and the one
    // displayText reads in the test below.
    pg::Column column(QStringLiteral("c"), kind);
    fill(column);
    return column;
}

} // namespace

TEST(DisplayText, FormatsEachKindInTheUsersRegionalSettings) {
    const auto ro = platform::regionalSettingsForLocale("ro_RO");
    const auto us = platform::regionalSettingsForLocale("en_US");
    // The same stamp feeds both the DateTime and the ShortDate cases; dates, by contrast, are
    // stored as a Julian day number through appendInteger.
    const std::int64_t stamp = pg::Column::microsecondsOf(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 250)));
    const std::int64_t day = QDate(2026, 3, 5).toJulianDay();
    // Each helper captures a value and returns a fill for oneValue, as in
    // oneValue(FieldKind::Double, number(0.5)); null is already a fill and is passed as it is.
    auto number = [](double v) { return [v](pg::Column& c) { c.appendNumber(v); }; };
    auto integer = [](std::int64_t v) { return [v](pg::Column& c) { c.appendInteger(v); }; };
    auto text = [](const char* v) { return [v](pg::Column& c) { c.appendText(v); }; };
    auto null = [](pg::Column& c) { c.appendNull(); };
    // One column and one format, with the text expected under the ro_RO settings and under the
    // en_US settings.
    struct Case {
        const char* name;
        pg::Column column;
        DisplayFormat format;
        const char* ro;
        const char* us;
    };
    // Worked case: 1234567.5 as Amount reads "1.234.567,50" in ro_RO, with '.' grouping the
    // thousands and ',' before the decimals, and "1,234,567.50" in en_US. Amounts show at least
    // two decimals and at most eleven (1/3 gives eleven threes), -1e-13 rounds to zero and shows
    // no minus sign, the Text format shows a double without grouping, and a boolean stored as the
    // integer 1 reads "True".
    const Case cases[] = {
        {"amount grouped", oneValue(FieldKind::Double, number(1234567.5)), DisplayFormat::Amount,
         "1.234.567,50", "1,234,567.50"},
        {"amount negative", oneValue(FieldKind::Double, number(-1234.125)), DisplayFormat::Amount,
         "-1.234,125", "-1,234.125"},
        {"amount small", oneValue(FieldKind::Double, number(0.5)), DisplayFormat::Amount, "0,50", "0.50"},
        {"amount 11 decimals at most", oneValue(FieldKind::Double, number(1.0 / 3)), DisplayFormat::Amount,
         "0,33333333333", "0.33333333333"},
        {"amount rounding to zero has no sign", oneValue(FieldKind::Double, number(-1e-13)),
         DisplayFormat::Amount, "0,00", "0.00"},
        {"amount zero", oneValue(FieldKind::Double, number(0)), DisplayFormat::Amount, "0,00", "0.00"},
        {"amount null", oneValue(FieldKind::Double, null), DisplayFormat::Amount, "", ""},
        {"double as text", oneValue(FieldKind::Double, number(1234.5)), DisplayFormat::Text, "1234,5",
         "1234.5"},
        {"double zero", oneValue(FieldKind::Double, number(0)), DisplayFormat::Text, "0", "0"},
        {"integer", oneValue(FieldKind::Integer, integer(-42)), DisplayFormat::Text, "-42", "-42"},
        {"boolean", oneValue(FieldKind::Boolean, integer(1)), DisplayFormat::Text, "True", "True"},
        {"timestamp", oneValue(FieldKind::Timestamp, integer(stamp)), DisplayFormat::DateTime,
         "2026-03-05 07:08:09", "2026-03-05 07:08:09"},
        {"timestamp short date", oneValue(FieldKind::Timestamp, integer(stamp)), DisplayFormat::ShortDate,
         "05.03.2026", "3/5/26"},
        {"date", oneValue(FieldKind::Date, integer(day)), DisplayFormat::ShortDate, "05.03.2026", "3/5/26"},
        {"date as date-time", oneValue(FieldKind::Date, integer(day)), DisplayFormat::DateTime,
         "2026-03-05 00:00:00", "2026-03-05 00:00:00"},
        {"text", oneValue(FieldKind::Text, text("Țară 1,5")), DisplayFormat::Text, "Țară 1,5", "Țară 1,5"},
        {"empty text", oneValue(FieldKind::Text, text("")), DisplayFormat::Text, "", ""},
        {"text ignores a number format", oneValue(FieldKind::Text, text("abc")), DisplayFormat::Amount, "abc",
         "abc"},
    };
    // Both settings are checked for every case, and the case's name is printed on a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(grid::displayText(c.column, 0, c.format, ro), QString::fromUtf8(c.ro)) << c.name;
        EXPECT_EQ(grid::displayText(c.column, 0, c.format, us), QString::fromUtf8(c.us)) << c.name;
    }
}

namespace {

// Six rows: a text with nulls and empties, an amount with nulls and ties, a kind to group by.
//   record  name     amount   kind
//   0       "Țară"   1234.5   B
//   1       "apple"  null     A
//   2       ""       -2       B
//   3       null     10       A
//   4       "Apple"  1234.5   B
//   5       "banana" 0.25     A
struct Fixture {
    // Column indexes 0, 1 and 2 match the Name, Amount and Kind enum below.
    pg::ColumnTable table{{pg::memoField(QStringLiteral("name")),
                           pg::fieldOf(QStringLiteral("amount"), FieldKind::Double),
                           pg::textField(QStringLiteral("kind"), 1)}};
    // The grid keeps a pointer to the table through setTable. Members are destroyed in reverse
    // order, so the grid goes before the table it points at.
    ui::DataGrid grid;
    enum { Name, Amount, Kind };

    Fixture() {
        struct Row {
            const char* name;
            std::optional<double> amount;
            const char* kind;
        };
        // A nullptr name and an empty amount become nulls, giving exactly the table in the comment
        // above.
        const Row rows[] = {{"Țară", 1234.5, "B"}, {"apple", {}, "A"},     {"", -2, "B"},
                            {nullptr, 10, "A"},    {"Apple", 1234.5, "B"}, {"banana", 0.25, "A"}};
        for (const Row& r : rows) {
            // The conditional expression picks which append to call for each row.
            r.name ? table.column(0).appendText(r.name) : table.column(0).appendNull();
            r.amount ? table.column(1).appendNumber(*r.amount) : table.column(1).appendNull();
            table.column(2).appendText(r.kind);
        }
        // ro_RO settings, so amounts read like "1.234,50" and the filters on the amount column
        // must be typed in that form.
        grid.setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
        // The third column is listed as "KIND" and the second is captioned "suma", the names the
        // group captions in the tests below show.
        grid.setColumns({{QStringLiteral("name"), {}, 100, DisplayFormat::Text},
                         {QStringLiteral("amount"), QStringLiteral("suma"), 90, DisplayFormat::Amount},
                         {QStringLiteral("KIND"), {}, 40, DisplayFormat::Text}});
        grid.setTable(&table);
    }

    // The data rows of the view walk, in order.
    std::vector<int> records() const { return test::recordsOf(grid); }
    // The view walk as text: group rows "g<level>:<record>x<count>", data rows "<record>".
    std::string walk() const {
        std::string out;
        // forEachViewRow also visits the rows inside collapsed groups; for example "g0:3x3" is a
        // group at level 0 whose first record is 3, holding 3 rows.
        grid.forEachViewRow([&](const ui::DataGrid::ViewRow& r) {
            if (!out.empty())
                out += ' ';
            out += r.isGroup ? "g" + std::to_string(r.level) + ":" + std::to_string(r.record) + "x" +
                                   std::to_string(r.count)
                             : std::to_string(r.record);
        });
        return out;
    }
};

} // namespace

// The filters match the text as it is displayed, within the text and without regard to case;
// filters on several columns must all match.
TEST(DataGrid, FilterRowMatchesTheDisplayedTextCaseInsensitivelyAndCombinesColumns) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> filters;
        std::vector<int> expected;
    };
    // Worked case for "nulls match nothing": in ro_RO every non-null amount shows a decimal comma
    // ("-2,00", "10,00", "0,25"), so "," keeps every row except record 1, whose amount is null.
    const Case cases[] = {
        {"no filter", {}, {0, 1, 2, 3, 4, 5}},
        {"case-insensitive", {{Fixture::Name, "APP"}}, {1, 4}},
        {"beyond ASCII", {{Fixture::Name, "ța"}}, {0}},
        {"inside the text", {{Fixture::Name, "an"}}, {5}},
        {"amount as displayed", {{Fixture::Amount, "1.234,5"}}, {0, 4}},
        {"amount decimals shown", {{Fixture::Amount, "0,25"}}, {5}},
        {"nulls match nothing", {{Fixture::Amount, ","}}, {0, 2, 3, 4, 5}},
        {"columns combine with and", {{Fixture::Name, "a"}, {Fixture::Kind, "b"}}, {0, 4}},
        {"no match", {{Fixture::Name, "zz"}}, {}},
    };
    for (const Case& c : cases) {
        // A fresh Fixture for each case, so the filters of one case never carry into the next.
        Fixture f;
        for (const auto& [column, text] : c.filters)
            f.grid.setFilterText(column, QString::fromUtf8(text));
        EXPECT_EQ(f.records(), c.expected) << c.name;
        EXPECT_EQ(f.grid.viewRowCount(), static_cast<int>(c.expected.size())) << c.name;
        // Filtering only hides rows: the table itself still holds all six.
        EXPECT_EQ(f.table.rowCount(), 6u) << c.name;
    }
}

TEST(DataGrid, FilterFollowsTheTextAsItIsTypedAndErasedAndClears) {
    Fixture f;
    // "appx" empties the view and erasing back to "app" brings the rows back; "n" keeps only
    // "banana", the one name with an n.
    const std::pair<const char*, std::vector<int>> steps[] = {
        {"a", {0, 1, 4, 5}}, {"ap", {1, 4}},           {"app", {1, 4}}, {"appx", {}},
        {"app", {1, 4}},     {"", {0, 1, 2, 3, 4, 5}}, {"n", {5}},
    };
    for (const auto& [text, expected] : steps) {
        f.grid.setFilterText(Fixture::Name, QString::fromUtf8(text));
        EXPECT_EQ(f.records(), expected) << text;
    }
    // Combined with the name filter "n", kind "a" still leaves only record 5, banana, whose kind
    // is A.
    f.grid.setFilterText(Fixture::Kind, QStringLiteral("a"));
    EXPECT_EQ(f.records(), std::vector<int>{5});
    // clearFilters also empties the filter texts, not just the matching.
    f.grid.clearFilters();
    EXPECT_EQ(f.records(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(f.grid.filterText(Fixture::Name), QString());
}

TEST(DataGrid, SortIsStableNullsFirstAndNumbersByValue) {
    struct Case {
        int column;
        Qt::SortOrder order;
        std::vector<int> expected;
    };
    // Ascending by name: null (3), empty (2), then apple (1) and Apple (4), which compare equal
    // and keep table order, then banana and Țară. The same ties keep table order when descending.
    // Amounts sort by value, so 10 comes before 1234.5, and the null amount comes first.
    const Case cases[] = {
        {Fixture::Name, Qt::AscendingOrder, {3, 2, 1, 4, 5, 0}}, // null, empty, apple = Apple in table order
        {Fixture::Name, Qt::DescendingOrder, {0, 5, 1, 4, 2, 3}},
        {Fixture::Amount, Qt::AscendingOrder, {1, 2, 5, 3, 0, 4}},
        {Fixture::Amount, Qt::DescendingOrder, {0, 4, 3, 5, 2, 1}},
        {Fixture::Kind, Qt::AscendingOrder, {1, 3, 5, 0, 2, 4}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.grid.sortBy(c.column, c.order);
        EXPECT_EQ(f.records(), c.expected) << c.column << " " << c.order;
        // clearSort returns the view to table order.
        f.grid.clearSort();
        EXPECT_EQ(f.records(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
}

// Group captions take the form "column : value (count)". The % sequences in the value show as they
// are, not replaced by anything.
TEST(DataGrid, GroupCaptionsKeepPlaceholderLikeValues) {
    pg::ColumnTable table{{pg::memoField(QStringLiteral("nota"))}};
    table.column(0).appendText("reducere 50% %3 %1");
    ui::DataGrid grid;
    grid.setColumns({{QStringLiteral("nota"), {}, 100, DisplayFormat::Text}});
    grid.setTable(&table);
    grid.setGrouping({0});
    EXPECT_EQ(grid.groupCaption(grid.viewRow(0)), QStringLiteral("nota : reducere 50% %3 %1 (1)"));
}

// Sorted by amount descending, kind A holds 3 (10), 5 (0.25) and 1 (null), and B holds 0, 4 and 2.
// Each group row carries its first record and its count, and the walk also lists rows inside
// collapsed groups.
TEST(DataGrid, GroupRowsCarryLevelCountAndSortWithinGroups) {
    Fixture f;
    f.grid.sortBy(Fixture::Amount, Qt::DescendingOrder);
    f.grid.setGrouping({Fixture::Kind});
    EXPECT_EQ(f.walk(), "g0:3x3 3 5 1 g0:0x3 0 4 2");
    EXPECT_EQ(f.grid.viewRowCount(), 2); // groups start collapsed

    // Two levels; the filter leaves out rows and their counts.
    f.grid.setGrouping({Fixture::Kind, Fixture::Amount});
    // The name filter "a" keeps 0, 1, 4 and 5. Under kind B, records 0 and 4 share the amount
    // 1234.5 and form one subgroup, "g1:0x2".
    f.grid.setFilterText(Fixture::Name, QStringLiteral("a"));
    EXPECT_EQ(f.walk(), "g0:5x2 g1:5x1 5 g1:1x1 1 g0:0x2 g1:0x2 0 4");
    f.grid.forEachViewRow([&](const ui::DataGrid::ViewRow& r) {
        // Data rows have groupColumn -1 and a level equal to the number of grouping levels, here
        // 2.
        EXPECT_EQ(r.groupColumn, r.isGroup ? (r.level == 0 ? Fixture::Kind : Fixture::Amount) : -1);
        EXPECT_EQ(r.level, r.isGroup ? r.level : 2);
    });
    EXPECT_EQ(f.grid.viewRow(0).count, 2);
    EXPECT_EQ(f.grid.groupCaption(f.grid.viewRow(0)), QStringLiteral("KIND : A (2)"));
    // Opening view row 0 makes row 1 its first subgroup, amount 0.25, shown with the "suma"
    // caption in ro_RO form.
    f.grid.setGroupExpanded(0, true);
    EXPECT_EQ(f.grid.groupCaption(f.grid.viewRow(1)), QStringLiteral("suma : 0,25 (1)"));

    // A grouped column leaves the headers; the others keep their order.
    QList<int> shown;
    // Kind and Amount are grouped, so only Name is left among the view columns.
    for (const auto& c : f.grid.viewColumns())
        shown << c.gridColumn;
    EXPECT_EQ(shown, QList<int>{Fixture::Name});

    f.grid.setGrouping({});
    // Ungrouping keeps the filter and the descending amount sort: 0 and 4 (1234.5), then 5, then
    // the null 1 last.
    EXPECT_EQ(f.records(), (std::vector<int>{0, 4, 5, 1}));
    EXPECT_EQ(f.grid.viewColumns().size(), 3);
    EXPECT_EQ(f.table.rowCount(), 6u);
}

// setGroupExpanded takes a view row index, so the indexes shift as groups open.
TEST(DataGrid, GroupsExpandAndCollapseOneByOneOrAll) {
    Fixture f;
    f.grid.setGrouping({Fixture::Kind, Fixture::Name});
    // What the user sees: each row as g<level> or its record.
    auto seen = [&] {
        std::string out;
        for (int i = 0; i < f.grid.viewRowCount(); ++i) {
            const auto r = f.grid.viewRow(i);
            out += (i ? " " : "") + (r.isGroup ? "g" + std::to_string(r.level) : std::to_string(r.record));
        }
        return out;
    };
    EXPECT_EQ(seen(), "g0 g0");
    // Under kind B the name subgroups are "" (2), Apple (4) and Țară (0); view row 3 is the Apple
    // subgroup.
    f.grid.setGroupExpanded(1, true);
    EXPECT_TRUE(f.grid.isGroupExpanded(1));
    EXPECT_EQ(seen(), "g0 g0 g1 g1 g1"); // kind B: "", apple (Apple), Țară
    f.grid.setGroupExpanded(3, true);
    EXPECT_EQ(seen(), "g0 g0 g1 g1 4 g1");
    f.grid.expandAll();
    EXPECT_EQ(seen(), "g0 g1 3 g1 1 g1 5 g0 g1 2 g1 4 g1 0");
    // Collapsing kind A leaves B's subgroups open as they were.
    f.grid.setGroupExpanded(0, false);
    EXPECT_EQ(seen(), "g0 g0 g1 2 g1 4 g1 0");
    // The walk for the export shows everything whatever is collapsed.
    EXPECT_EQ(f.records(), (std::vector<int>{3, 1, 5, 2, 4, 0}));
    f.grid.collapseAll();
    EXPECT_EQ(seen(), "g0 g0");
}

// The focus follows a record, not a view position, and focusedRecordChanged fires only when the
// focused record changes.
TEST(DataGrid, FocusFollowsTheRecordAndReportsItsChanges) {
    Fixture f;
    std::vector<int> emitted;
    QObject::connect(&f.grid, &ui::DataGrid::focusedRecordChanged, [&](int r) { emitted.push_back(r); });
    f.grid.reload();
    EXPECT_EQ(emitted, std::vector<int>{0}); // a reload always reports the first row
    EXPECT_EQ(f.grid.recordInfo(), QStringLiteral("Record 1 of 6"));

    EXPECT_TRUE(f.grid.setFocusedRecord(4));
    // Sorted by amount ascending ({1, 2, 5, 3, 0, 4}), record 4 is at view row 5; no signal fires
    // because the record has not changed.
    f.grid.sortBy(Fixture::Amount, Qt::AscendingOrder); // the focus stays on the record
    EXPECT_EQ(f.grid.focusedRecord(), 4);
    EXPECT_EQ(f.grid.focusedViewRow(), 5);
    // Only banana (5) matches "b", so record 4 is hidden and the focus moves to the first shown
    // row.
    f.grid.setFilterText(Fixture::Name, QStringLiteral("b")); // filtered out: the first row
    EXPECT_EQ(f.grid.focusedRecord(), 5);
    f.grid.clearFilters();
    // There are only six rows, so record 6 is out of range and the call fails.
    EXPECT_FALSE(f.grid.setFocusedRecord(6));

    // In a collapsed group: the group is opened to show it.
    f.grid.setGrouping({Fixture::Kind});
    EXPECT_TRUE(f.grid.setFocusedRecord(2));
    EXPECT_EQ(f.grid.viewRow(f.grid.focusedViewRow()).record, 2);
    EXPECT_FALSE(f.grid.viewRow(f.grid.focusedViewRow()).isGroup);

    // The navigator walks the data rows in view order, opening groups on the way.
    f.grid.firstRecord();
    EXPECT_EQ(f.grid.focusedRecord(), 1);
    f.grid.nextRecord();
    EXPECT_EQ(f.grid.focusedRecord(), 5);
    f.grid.lastRecord();
    EXPECT_EQ(f.grid.focusedRecord(), 4);
    EXPECT_EQ(f.grid.recordInfo(), QStringLiteral("Record 6 of 6"));
    f.grid.priorRecord();
    EXPECT_EQ(f.grid.focusedRecord(), 0);
    // Grouping moved the focus from record 5, hidden in its collapsed group, to that group's row,
    // which stands for the group's first record.
    EXPECT_EQ(emitted, (std::vector<int>{0, 4, 5, 1, 2, 1, 5, 4, 0}));

    // With no table there is no focused record: -1 is both read back and emitted.
    f.grid.setTable(nullptr);
    EXPECT_EQ(f.grid.focusedRecord(), -1);
    EXPECT_EQ(emitted.back(), -1);
}

// A filter, a sort and a moved column all survive a reload that picks up a row appended to the
// table.
TEST(DataGrid, ReloadKeepsFilterSortGroupingAndColumnOrder) {
    Fixture f;
    f.grid.setFilterText(Fixture::Name, QStringLiteral("a"));
    f.grid.sortBy(Fixture::Name, Qt::DescendingOrder);
    f.grid.moveColumn(2, 0);
    f.table.column(0).appendText("Avocado");
    f.table.column(1).appendNumber(1);
    f.table.column(2).appendText("A");
    f.grid.reload();
    // "Avocado" (6) also matches "a"; descending by name it falls between banana and apple, and
    // the tie between apple and Apple keeps table order.
    EXPECT_EQ(f.records(), (std::vector<int>{0, 5, 6, 1, 4}));
    QList<int> order;
    for (const auto& c : f.grid.viewColumns())
        order << c.gridColumn;
    EXPECT_EQ(order, (QList<int>{Fixture::Kind, Fixture::Name, Fixture::Amount}));
    EXPECT_EQ(f.grid.viewColumns()[2].caption, QStringLiteral("suma"));
    EXPECT_EQ(f.grid.viewColumns()[2].width, 90);
    EXPECT_EQ(f.grid.viewColumns()[2].data, &f.table.column(1));
}

TEST(DataGrid, WhatTheUserTypesAndClicksActsOnTheView) {
    Fixture f;
    f.grid.resize(500, 300);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    QTableView* table = f.grid.tableView();
    // The tester watches the grid's model through every change below and stops the test at the
    // first inconsistency; being parented to the grid, it is deleted with it.
    auto* tester = new QAbstractItemModelTester(
        table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, &f.grid);
    (void)tester;

    // Typing into a filter cell filters as the user types.
    auto* filter = f.grid.findChild<QLineEdit*>(QStringLiteral("filter0"));
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, QStringLiteral("Ap"));
    EXPECT_EQ(f.grid.filterText(Fixture::Name), QStringLiteral("Ap"));
    EXPECT_EQ(f.records(), (std::vector<int>{1, 4}));
    f.grid.clearFilters();
    EXPECT_EQ(filter->text(), QString());

    // A header click sorts ascending, a second one descending.
    QHeaderView* header = table->horizontalHeader();
    // A point 10 pixels into the amount section of the header viewport, so each click lands on
    // that section.
    const QPoint onAmount(header->sectionViewportPosition(Fixture::Amount) + 10, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onAmount);
    EXPECT_EQ(f.grid.sortColumn(), Fixture::Amount);
    EXPECT_EQ(f.records(), (std::vector<int>{1, 2, 5, 3, 0, 4}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onAmount);
    EXPECT_EQ(f.grid.sortOrder(), Qt::DescendingOrder);

    // Enter moves to the next cell, then to the first cell of the next row; nothing is edited.
    f.grid.moveColumn(0, 2); // visual order: amount, kind, name
    f.grid.setFocusedViewRow(0);
    table->setCurrentIndex(table->model()->index(0, Fixture::Kind));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->currentIndex().column(), Fixture::Name);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(table->currentIndex().column(), Fixture::Amount);
    // The sort is amount descending from the second click ({0, 4, 3, 5, 2, 1}), so view row 1 is
    // record 4.
    EXPECT_EQ(f.grid.focusedRecord(), 4);
    EXPECT_FALSE(table->model()->flags(table->currentIndex()) & Qt::ItemIsEditable);

    // Group rows open with + and close with -; the model stays consistent through it all.
    f.grid.setGrouping({Fixture::Kind});
    f.grid.setFocusedViewRow(0);
    QTest::keyClick(table, Qt::Key_Plus);
    EXPECT_TRUE(f.grid.isGroupExpanded(0));
    // Kind A's group row plus its three records, plus the collapsed B group, make 5 view rows.
    EXPECT_EQ(f.grid.viewRowCount(), 5);
    EXPECT_EQ(table->model()->data(table->model()->index(0, Fixture::Name)).toString(),
              QStringLiteral("KIND : A (3)"));
    QTest::keyClick(table, Qt::Key_Minus);
    EXPECT_EQ(f.grid.viewRowCount(), 2);
    EXPECT_EQ(f.table.rowCount(), 6u);
}

// The filter is driven on a GridView here, and its size() and record(i) are read as the shown
// order.
TEST(GridView, FilterFoldsCaseAlikeWhateverTheColumnHolds) {
    // Columns long enough for the word-at-a-time scan; each takes another way to its folded texts.
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        const char* filter;
        std::vector<int> expected;
    };
    // The expected lists show that "Ţara" with a cedilla and "Tara" without any mark also match
    // "țară". The last case needs "-ß", so "ȘTEFAN" alone in row 2 does not match.
    const Case cases[] = {
        {"lower-case ASCII", {"alpha-beta-gamma", "delta-epsilon-zeta", "eta"}, "GAMMA", {0}},
        {"capitals after the first word",
         {"alpha-beta-GAMMA", "delta-epsilon-zeta-Gamma", "eta"},
         "gamma",
         {0, 1}},
        {"beyond ASCII", {"alpha-beta-ȚARĂ", "delta-epsilon-țară", "Ţara", "Tara"}, "țară", {0, 1, 2, 3}},
        {"a letter whose folding is longer",
         {"ȘTEFAN-ẞ-ANNA", "ștefan-ß-anna", "ȘTEFAN"},
         "ștefan-ß",
         {0, 1}},
    };
    for (const Case& c : cases) {
        pg::ColumnTable table({pg::memoField(QStringLiteral("t"))});
        for (const char* text : c.texts)
            table.column(0).appendText(text);
        grid::GridView view;
        view.setColumns({{QStringLiteral("t"), {}, 50, DisplayFormat::Text}});
        view.setTable(&table);
        view.setFilterText(0, QString::fromUtf8(c.filter));
        std::vector<int> records;
        // Only the rows the filter keeps are walked, in view order.
        for (int i = 0; i < view.size(); ++i)
            records.push_back(view.record(i));
        EXPECT_EQ(records, c.expected) << c.name;
    }
}
