// The grid keeps the user's place when its table is reloaded with other rows: the focused record by its
// key, the open groups by their values, the scroll position; by position where the record is gone.
#include "widgets/grid/DataGrid.h"

#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace brindlo;
using pg::FieldKind;

namespace {

struct Row {
    std::string id;
    std::string kind;
    double amount;
};

// A grid over (id, kind, amount) whose table a test fills again as a refresh would.
struct Fixture {
    pg::ColumnTable table{{pg::memoField(QStringLiteral("id")), pg::memoField(QStringLiteral("kind")),
                           pg::fieldOf(QStringLiteral("amount"), FieldKind::Double)}};
    ui::DataGrid grid;
    enum { Id, Kind, Amount };

    explicit Fixture(const std::vector<Row>& rows) {
        fill(rows);
        grid.setColumns({{QStringLiteral("id"), {}, 80, grid::DisplayFormat::Text},
                         {QStringLiteral("kind"), {}, 80, grid::DisplayFormat::Text},
                         {QStringLiteral("amount"), {}, 80, grid::DisplayFormat::Amount}});
        grid.setTable(&table);
        grid.setRecordKey({QStringLiteral("id")});
    }
    void fill(const std::vector<Row>& rows) {
        table.clear();
        for (const Row& r : rows) {
            table.column(0).appendText(r.id);
            table.column(1).appendText(r.kind);
            table.column(2).appendNumber(r.amount);
        }
    }
    void refresh(const std::vector<Row>& rows) {
        fill(rows);
        grid.reload();
    }
    std::string focusedId() const {
        const int record = grid.focusedRecord();
        return record < 0 ? std::string() : std::string(table.column(0).text(record));
    }
    int recordOf(const std::string& id) const {
        for (std::size_t r = 0; r < table.rowCount(); ++r)
            if (table.column(0).text(r) == id)
                return static_cast<int>(r);
        return -1;
    }
    // The group rows, "value+" when expanded, "value-" when collapsed.
    std::string groups() const {
        std::string out;
        for (int i = 0; i < grid.viewRowCount(); ++i)
            if (const auto row = grid.viewRow(i); row.isGroup)
                out +=
                    std::string(table.column(1).text(row.record)) + (grid.isGroupExpanded(i) ? "+ " : "- ");
        return out;
    }
    void expand(const std::string& kind) {
        for (int i = 0; i < grid.viewRowCount(); ++i)
            if (const auto row = grid.viewRow(i); row.isGroup && table.column(1).text(row.record) == kind)
                grid.setGroupExpanded(i, true);
    }
};

const std::vector<Row> kRows = {{"a", "B", 1}, {"b", "A", 2}, {"c", "C", 3}, {"d", "B", 4}, {"e", "A", 5}};

} // namespace

TEST(PlaceKeeper, TheFocusedRecordIsFoundAgainByItsKeyWhereverItsRowWent) {
    Fixture f(kRows);
    f.grid.sortBy(Fixture::Amount, Qt::DescendingOrder);
    ASSERT_TRUE(f.grid.setFocusedRecord(f.recordOf("d")));
    std::vector<int> emitted;
    QObject::connect(&f.grid, &ui::DataGrid::focusedRecordChanged, [&](int r) { emitted.push_back(r); });
    // New rows before it, and its own amount changed: another record number, another view row.
    f.refresh({{"x", "A", 9},
               {"y", "C", 0},
               {"a", "B", 1},
               {"b", "A", 2},
               {"c", "C", 3},
               {"d", "B", 2.5},
               {"e", "A", 5}});
    EXPECT_EQ(f.focusedId(), "d");
    EXPECT_EQ(f.grid.focusedViewRow(), 3); // x e c d b a y
    EXPECT_EQ(emitted, std::vector<int>{5});
    EXPECT_EQ(f.grid.sortColumn(), Fixture::Amount);
}

TEST(PlaceKeeper, AGoneRecordLeavesTheFocusAtItsPlaceElseOnTheLastRow) {
    struct Case {
        const char* name;
        const char* focused;
        std::vector<Row> after;
        int viewRow;
        const char* expected;
    };
    const Case cases[] = {
        {"the row at its place", "b", {{"a", "B", 1}, {"c", "C", 3}, {"d", "B", 4}}, 1, "c"},
        {"past the end: the last", "e", {{"a", "B", 1}, {"c", "C", 3}}, 1, "c"},
        {"nothing left", "a", {}, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(kRows);
        ASSERT_TRUE(f.grid.setFocusedRecord(f.recordOf(c.focused)));
        f.refresh(c.after);
        EXPECT_EQ(f.grid.focusedViewRow(), c.viewRow);
        EXPECT_EQ(f.focusedId(), c.expected);
    }
    // Without a key the place is kept by position alone.
    Fixture f(kRows);
    f.grid.setRecordKey({});
    f.grid.setFocusedViewRow(3);
    f.refresh({{"z", "A", 0}, {"a", "B", 1}, {"b", "A", 2}, {"c", "C", 3}, {"d", "B", 4}});
    EXPECT_EQ(f.focusedId(), "c");
}

TEST(PlaceKeeper, OpenGroupsStayOpenByTheirValuesWhenTheRanksChange) {
    Fixture f(kRows);
    f.grid.setGrouping({Fixture::Kind});
    f.expand("B");
    f.expand("C");
    ASSERT_EQ(f.groups(), "A- B+ C+ ");
    ASSERT_TRUE(f.grid.setFocusedRecord(f.recordOf("d")));
    // "AA" comes before "B": every rank after it moves by one; "A" is gone.
    f.refresh({{"a", "B", 1}, {"c", "C", 3}, {"d", "B", 4}, {"n", "AA", 6}});
    EXPECT_EQ(f.groups(), "AA- B+ C+ ");
    EXPECT_EQ(f.focusedId(), "d");
    // A focused group row stays on the group row with the same value.
    f.grid.setFocusedViewRow(0);
    f.refresh({{"m", "0", 0}, {"a", "B", 1}, {"c", "C", 3}, {"d", "B", 4}, {"n", "AA", 6}});
    EXPECT_TRUE(f.grid.viewRow(f.grid.focusedViewRow()).isGroup);
    EXPECT_EQ(f.grid.groupCaption(f.grid.viewRow(f.grid.focusedViewRow())), QStringLiteral("kind : AA (1)"));
    // After expand all, what the user collapsed stays collapsed.
    f.grid.expandAll();
    f.grid.setGroupExpanded(0, false); // "0"
    f.refresh({{"m", "0", 0}, {"a", "B", 1}, {"k", "AB", 3}});
    EXPECT_EQ(f.groups(), "0- AB+ B+ ");
}

TEST(PlaceKeeper, ARecordNowInACollapsedGroupIsShownOpened) {
    Fixture f(kRows);
    f.grid.setGrouping({Fixture::Kind});
    f.expand("A");
    ASSERT_TRUE(f.grid.setFocusedRecord(f.recordOf("b")));
    f.refresh({{"a", "B", 1}, {"b", "B", 2}, {"e", "A", 5}});
    EXPECT_EQ(f.focusedId(), "b");
    EXPECT_FALSE(f.grid.viewRow(f.grid.focusedViewRow()).isGroup);
}

TEST(PlaceKeeper, AnotherScopeStartsAtTheFirstRow) {
    Fixture f(kRows);
    f.grid.setRecordKey({QStringLiteral("amount")}, {QStringLiteral("kind")});
    f.refresh({{"a", "D", 1}, {"b", "D", 2}, {"c", "D", 3}});
    f.grid.setFocusedViewRow(1);
    f.refresh({{"a", "D", 3}, {"b", "D", 2}, {"c", "D", 1}}); // same scope: by the key
    EXPECT_EQ(f.focusedId(), "b");
    f.grid.setFocusedViewRow(2);
    f.refresh({{"a", "E", 3}, {"b", "E", 2}, {"c", "E", 1}}); // another: the first row
    EXPECT_EQ(f.grid.focusedViewRow(), 0);
}

TEST(PlaceKeeper, TheFocusedRowKeepsItsDistanceFromTheTopOfTheRows) {
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({"r" + std::to_string(i), "A", double(i)});
    Fixture f(rows);
    f.grid.resize(400, 300);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    QTableView* table = f.grid.tableView();
    ASSERT_TRUE(f.grid.setFocusedRecord(150));
    const int distance = 150 - table->rowAt(0);
    ASSERT_GE(table->rowAt(table->viewport()->height() - 1), 150);
    // Ten rows come in before it.
    std::vector<Row> more;
    for (int i = 0; i < 10; ++i)
        more.push_back({"n" + std::to_string(i), "A", -1.0 - i});
    more.insert(more.end(), rows.begin(), rows.end());
    f.refresh(more);
    EXPECT_EQ(f.focusedId(), "r150");
    EXPECT_EQ(f.grid.focusedViewRow(), 160);
    EXPECT_EQ(f.grid.focusedViewRow() - table->rowAt(0), distance);
}
