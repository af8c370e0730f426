// The filter row's expressions, the value lists and how the conditions of the columns hold together.
#include "gridengine/FilterExpression.h"
#include "gridengine/GridView.h"
#include "tests/widgets/ViewRecords.h"
#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/ValueListPopup.h"

#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace brindlo;
using grid::DisplayFormat;
using grid::FilterExpression;
using grid::FilterKind;
using pg::FieldKind;
using Op = FilterExpression::Op;

namespace {

// Date cells and Date filter bounds are Julian day numbers, so the expected bounds are built the
// same way.
std::int64_t day(int y, int m, int d) {
    return QDate(y, m, d).toJulianDay();
}
// Timestamp cells and DateTime bounds are microseconds from pg::Column::microsecondsOf; ms
// defaults to 0 and is only set for rows 1 and 2.
std::int64_t stamp(int y, int m, int d, int h, int min, int s, int ms = 0) {
    return pg::Column::microsecondsOf(QDateTime(QDate(y, m, d), QTime(h, min, s, ms)));
}
// kDay is one day in microseconds, the span a DateTime condition typed to the day covers.
constexpr std::int64_t kSecond = 1'000'000, kDay = 86'400 * kSecond;

} // namespace

// Each kind parses with its own rules and the given settings: ro reads '.' as grouping and ',' as
// decimal, us the reverse. Date and DateTime bounds are half-open [from, to): a typed day spans to
// the next day, a typed minute 60 seconds, a typed second one second; a range ends after its last
// day. Text takes no comparison operators, so "<5" and a lone "*" are searched literally, and a
// Number without an operator ("1.234,5") is searched in its displayed text.
TEST(FilterExpression, ReadsEachKindOfExpressionInTheUsersRegionalSettings) {
    const auto ro = platform::regionalSettingsForLocale("ro_RO"); // 1.234,5 and dd.MM.yyyy
    const auto us = platform::regionalSettingsForLocale("en_US"); // 1,234.5 and M/d/yy
    struct Case {
        const char* typed;
        FilterKind kind;
        const platform::RegionalSettings* settings;
        Op op;
        // Unused bounds stay zero; they are only compared for the ops checked below.
        double low = 0, high = 0;
        std::int64_t from = 0, to = 0;
        // nullptr means the parsed text is not checked.
        const char* text = nullptr;
    };
    const std::int64_t march5 = stamp(2026, 3, 5, 0, 0, 0);
    const Case cases[] = {
        // text
        {"abc", FilterKind::Text, &ro, Op::Contains, 0, 0, 0, 0, "abc"},
        {"=Abc", FilterKind::Text, &ro, Op::Equal, 0, 0, 0, 0, "Abc"},
        {"<>abc", FilterKind::Text, &ro, Op::NotEqual, 0, 0, 0, 0, "abc"},
        {"ab*", FilterKind::Text, &ro, Op::BeginsWith, 0, 0, 0, 0, "ab"},
        {"*", FilterKind::Text, &ro, Op::Contains, 0, 0, 0, 0, "*"},
        {"<5", FilterKind::Text, &ro, Op::Contains, 0, 0, 0, 0, "<5"},
        {"=", FilterKind::Text, &ro, Op::Empty},
        {" <> ", FilterKind::Text, &ro, Op::NotEmpty},
        {"", FilterKind::Text, &ro, Op::None},
        // numbers
        {"-100..100", FilterKind::Number, &ro, Op::Range, -100, 100},
        {"-1.234,5 .. 2.000.000", FilterKind::Number, &ro, Op::Range, -1234.5, 2000000},
        {">=1.234,5", FilterKind::Number, &ro, Op::GreaterEqual, 1234.5},
        {"> 0,25", FilterKind::Number, &ro, Op::Greater, 0.25},
        {"<,5", FilterKind::Number, &ro, Op::Less, 0.5},
        {"<=-3", FilterKind::Number, &ro, Op::LessEqual, -3},
        {"=10", FilterKind::Number, &ro, Op::Equal, 10},
        {"<>0", FilterKind::Number, &ro, Op::NotEqual, 0},
        {"..5", FilterKind::Number, &ro, Op::LessEqual, 5},
        {"5..", FilterKind::Number, &ro, Op::GreaterEqual, 5},
        {"1.234,5", FilterKind::Number, &ro, Op::Contains, 0, 0, 0, 0, "1.234,5"}, // as displayed
        {">=1,234.5", FilterKind::Number, &us, Op::GreaterEqual, 1234.5},
        {"1.5..2.5", FilterKind::Number, &us, Op::Range, 1.5, 2.5},
        {"=", FilterKind::Number, &ro, Op::Empty},
        {"<>", FilterKind::Number, &ro, Op::NotEmpty},
        // dates: a day
        {"=05.03.2026", FilterKind::Date, &ro, Op::Equal, 0, 0, day(2026, 3, 5), day(2026, 3, 6)},
        {"=5.3.2026", FilterKind::Date, &ro, Op::Equal, 0, 0, day(2026, 3, 5), day(2026, 3, 6)},
        {"=2026-03-05", FilterKind::Date, &ro, Op::Equal, 0, 0, day(2026, 3, 5), day(2026, 3, 6)},
        {"01.03.2026..07.03.2026", FilterKind::Date, &ro, Op::Range, 0, 0, day(2026, 3, 1), day(2026, 3, 8)},
        {"<3/5/26", FilterKind::Date, &us, Op::Less, 0, 0, day(2026, 3, 5), day(2026, 3, 6)},
        {">3/5/2026", FilterKind::Date, &us, Op::Greater, 0, 0, day(2026, 3, 5), day(2026, 3, 6)},
        // dates and times: a day, a minute or a second
        {">=05.03.2026", FilterKind::DateTime, &ro, Op::GreaterEqual, 0, 0, march5, march5 + kDay},
        {"=05.03.2026 10:15", FilterKind::DateTime, &ro, Op::Equal, 0, 0, stamp(2026, 3, 5, 10, 15, 0),
         stamp(2026, 3, 5, 10, 16, 0)},
        {"<>2026-03-05 10:15:30", FilterKind::DateTime, &ro, Op::NotEqual, 0, 0,
         stamp(2026, 3, 5, 10, 15, 30), stamp(2026, 3, 5, 10, 15, 31)},
        {"01.03.2026..07.03.2026", FilterKind::DateTime, &ro, Op::Range, 0, 0, stamp(2026, 3, 1, 0, 0, 0),
         stamp(2026, 3, 8, 0, 0, 0)},
        {"2026-03", FilterKind::DateTime, &ro, Op::Contains, 0, 0, 0, 0, "2026-03"},
    };
    for (const Case& c : cases) {
        const FilterExpression e = grid::parseFilterExpression(QString::fromUtf8(c.typed), c.kind, *c.settings);
        EXPECT_EQ(e.op, c.op) << c.typed << ": " << e.error.toStdString();
        EXPECT_TRUE(e.error.isEmpty()) << c.typed;
        // Contains cases carry no numeric bounds, and high only matters for a range.
        if (c.kind == FilterKind::Number && c.op != Op::Contains) {
            EXPECT_EQ(e.low, c.low) << c.typed;
            if (c.op == Op::Range) {
                EXPECT_EQ(e.high, c.high) << c.typed;
            }
        }
        if ((c.kind == FilterKind::Date || c.kind == FilterKind::DateTime) && c.op != Op::Contains) {
            EXPECT_EQ(e.from, c.from) << c.typed;
            EXPECT_EQ(e.to, c.to) << c.typed;
        }
        if (c.text) {
            EXPECT_EQ(e.text, QString::fromUtf8(c.text)) << c.typed;
        }
    }
}

// Each unreadable expression parses to Op::None with a non-empty reason and is inactive, so it
// filters nothing. Under ro, ">1.5" fails because '.' groups thousands and "5" is not a group of
// three; "5..1" and the reversed date range fail for running backwards; ">=1..5" mixes an operator
// with a range; 31.02 and month 13 are not dates, and 25:00 and 10:61 are not times.
TEST(FilterExpression, SaysWhyAnExpressionCannotBeReadAndAsksForNothing) {
    const auto ro = platform::regionalSettingsForLocale("ro_RO");
    const std::pair<const char*, FilterKind> bad[] = {
        {">abc", FilterKind::Number},
        {">1.5", FilterKind::Number}, // grouping in threes only
        {"=1.234.5", FilterKind::Number},
        {">1,5,5", FilterKind::Number},
        {"<", FilterKind::Number},
        {">=", FilterKind::Number},
        {"5..1", FilterKind::Number},
        {"..", FilterKind::Number},
        {">=1..5", FilterKind::Number},
        {"1..x", FilterKind::Number},
        {"=31.02.2026", FilterKind::Date},
        {">05.13.2026", FilterKind::Date},
        {"=5 martie", FilterKind::Date},
        {"=05.03.2026 25:00", FilterKind::DateTime},
        {"=05.03.2026 10:61", FilterKind::DateTime},
        {"07.03.2026..01.03.2026", FilterKind::DateTime},
    };
    for (const auto& [typed, kind] : bad) {
        const FilterExpression e = grid::parseFilterExpression(QString::fromUtf8(typed), kind, ro);
        EXPECT_EQ(e.op, Op::None) << typed;
        EXPECT_FALSE(e.error.isEmpty()) << typed;
        EXPECT_FALSE(e.isActive()) << typed;
    }
}

namespace {

// Six rows of every kind the filters read.
//   record  name     amount   kind  day         stamp
//   0       "Țară"   1234.5   B     2026-03-01  2026-03-01 08:00:00
//   1       "apple"  null     A     2026-03-05  2026-03-05 23:59:59.5
//   2       ""       -2       B     null        2026-03-07 12:30:45.25
//   3       null     10       A     2026-03-08  null
//   4       "Apple"  1234.5   B     2026-03-07  2026-03-08 00:00:00
//   5       "banana" 0.25     A     2026-02-28  2026-03-07 12:30:45
struct Table {
    // Columns must stay in the order of the enum below and of columns(), since both index them by
    // position.
    pg::ColumnTable table{
        {pg::memoField(QStringLiteral("name")), pg::fieldOf(QStringLiteral("amount"), FieldKind::Double),
         pg::textField(QStringLiteral("kind"), 1), pg::fieldOf(QStringLiteral("day"), FieldKind::Date),
         pg::fieldOf(QStringLiteral("stamp"), FieldKind::Timestamp)}};
    enum { Name, Amount, Kind, Day, Stamp };

    // Fills the rows listed above, one append per column per row so all columns keep the same
    // length.
    Table() {
        struct Row {
            const char* name;
            std::optional<double> amount;
            const char* kind;
            std::optional<std::int64_t> day, stamp;
        };
        const Row rows[] = {
            {"Țară", 1234.5, "B", day(2026, 3, 1), stamp(2026, 3, 1, 8, 0, 0)},
            {"apple", {}, "A", day(2026, 3, 5), stamp(2026, 3, 5, 23, 59, 59, 500)},
            {"", -2, "B", {}, stamp(2026, 3, 7, 12, 30, 45, 250)},
            {nullptr, 10, "A", day(2026, 3, 8), {}},
            {"Apple", 1234.5, "B", day(2026, 3, 7), stamp(2026, 3, 8, 0, 0, 0)},
            {"banana", 0.25, "A", day(2026, 2, 28), stamp(2026, 3, 7, 12, 30, 45)},
        };
        for (const Row& r : rows) {
            // A null name is appended as null, distinct from the empty text of row 2; the filters
            // treat both as blank.
            r.name ? table.column(Name).appendText(r.name) : table.column(Name).appendNull();
            r.amount ? table.column(Amount).appendNumber(*r.amount) : table.column(Amount).appendNull();
            table.column(Kind).appendText(r.kind);
            r.day ? table.column(Day).appendInteger(*r.day) : table.column(Day).appendNull();
            r.stamp ? table.column(Stamp).appendInteger(*r.stamp) : table.column(Stamp).appendNull();
        }
    }

    // Display formats decide the displayed text that Contains searches and the value list shows;
    // Amount in ro shows 1234.5 as "1.234,50".
    static QList<grid::GridColumn> columns() {
        return {{QStringLiteral("name"), {}, 100, DisplayFormat::Text},
                {QStringLiteral("amount"), QStringLiteral("suma"), 90, DisplayFormat::Amount},
                {QStringLiteral("kind"), {}, 60, DisplayFormat::Text},
                {QStringLiteral("day"), {}, 80, DisplayFormat::ShortDate},
                {QStringLiteral("stamp"), {}, 120, DisplayFormat::DateTime}};
    }
};

// Wraps a GridView over the table with Romanian number, date and sort rules, so typed expressions
// read as in the ro cases above.
struct ViewFixture : Table {
    grid::GridView view;
    ViewFixture() {
        view.setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
        view.setSortLocale(QLocale(QStringLiteral("ro_RO")));
        view.setColumns(columns());
        view.setTable(&table);
    }
    // The record numbers the view currently lets through, in view order.
    std::vector<int> records() const { return test::recordsOf(view); }
    // A column's value list as "text:count", the blank cells as "_".
    std::string valueList(int column) {
        std::string out;
        for (const grid::ValueListEntry& e : view.valueList(column)) {
            const QString text = grid::displayText(view.table()->column(column), e.row,
                                                 view.columns()[column].format, view.regionalSettings());
            out += (out.empty() ? "" : " ") + (text.isEmpty() ? std::string("_") : text.toStdString()) + ":" +
                   std::to_string(e.count);
        }
        return out;
    }
};

// The same table behind the DataGrid widget, so the filter row, popups and filter box can be
// driven as a user would.
struct GridFixture : Table {
    ui::DataGrid grid;
    GridFixture() {
        grid.setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
        grid.setColumns(columns());
        grid.setTable(&table);
        grid.resize(600, 300);
    }
    std::vector<int> records() const { return test::recordsOf(grid); }
    // Filter row cells are found by object name "filter" plus the column index.
    QLineEdit* cell(int column) const {
        return grid.findChild<QLineEdit*>(QStringLiteral("filter%1").arg(column));
    }
};

} // namespace

TEST(GridFilter, EachExpressionComparesTheTypedValuesOfItsColumn) {
    struct Case {
        int column;
        const char* typed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {Table::Amount, "-100..100", {2, 3, 5}},
        {Table::Amount, ">=1.234,5", {0, 4}},
        {Table::Amount, "<0", {2}},
        {Table::Amount, "<>10", {0, 1, 2, 4, 5}}, // a blank cell is not 10
        {Table::Amount, "=0,25", {5}},
        {Table::Amount, "..0,25", {2, 5}},
        {Table::Amount, "=", {1}},
        {Table::Amount, "<>", {0, 2, 3, 4, 5}},
        {Table::Amount, "1.234", {0, 4}}, // contains, in the displayed text
        {Table::Day, "01.03.2026..07.03.2026", {0, 1, 4}},
        {Table::Day, "<05.03.2026", {0, 5}},
        {Table::Day, ">=2026-03-07", {3, 4}},
        {Table::Day, "=", {2}},
        {Table::Stamp, "01.03.2026..07.03.2026", {0, 1, 2, 5}}, // the whole of the last day
        {Table::Stamp, "=07.03.2026 12:30", {2, 5}},
        {Table::Stamp, "=07.03.2026 12:30:45", {2, 5}},
        {Table::Stamp, "=07.03.2026 12:30:44", {}},
        {Table::Stamp, "<=05.03.2026", {0, 1}},
        {Table::Stamp, ">05.03.2026 23:59", {2, 4, 5}},
        {Table::Stamp, "<>", {0, 1, 2, 4, 5}},
        {Table::Name, "=apple", {1, 4}}, // letter case aside
        {Table::Name, "=tara", {0}},     // diacritics aside
        {Table::Name, "<>apple", {0, 2, 3, 5}},
        {Table::Name, "ap*", {1, 4}},
        {Table::Name, "ța*", {0}},
        {Table::Name, "a*", {1, 4}},
        {Table::Name, "an", {5}},
        {Table::Name, "=", {2, 3}},
        {Table::Name, "<>", {0, 1, 4, 5}},
        {Table::Kind, "=b", {0, 2, 4}},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps earlier conditions from narrowing later ones.
        ViewFixture f;
        f.view.setFilterText(c.column, QString::fromUtf8(c.typed));
        EXPECT_EQ(f.records(), c.expected) << c.typed;
        EXPECT_TRUE(f.view.filterExpression(c.column).error.isEmpty()) << c.typed;
    }
}

// With Name "a" the rows are 0, 1, 4 and 5; the unreadable ">1.5" adds nothing. ">1.500" reads as
// 1500, above every amount, so no row stays; ">1" keeps rows 0 and 4, row 1's amount being null
// and row 5's only 0,25.
TEST(GridFilter, AnExpressionThatCannotBeReadFiltersNothingAndTheOthersStillHold) {
    ViewFixture f;
    f.view.setFilterText(Table::Name, QStringLiteral("a"));
    f.view.setFilterText(Table::Amount, QStringLiteral(">1.5"));
    EXPECT_FALSE(f.view.filterExpression(Table::Amount).error.isEmpty());
    EXPECT_FALSE(f.view.isFiltered(Table::Amount));
    EXPECT_EQ(f.records(), (std::vector<int>{0, 1, 4, 5}));
    f.view.setFilterText(Table::Amount, QStringLiteral(">1.500"));
    EXPECT_EQ(f.records(), (std::vector<int>{}));
    f.view.setFilterText(Table::Amount, QStringLiteral(">1"));
    EXPECT_EQ(f.records(), (std::vector<int>{0, 4}));
}

// Partial input falls back to Contains on the displayed text until it reads as a range: "-" and
// "-2" find "-2,00" in row 2, "-2." finds nothing, "-2.." is an open range from -2 over all
// non-null amounts, and the trailing comma in "-2..10," still reads as 10.
TEST(GridFilter, ARangeTypedKeyByKeyFiltersAtEachKeystrokeThatCompletesIt) {
    ViewFixture f;
    const std::pair<const char*, std::vector<int>> steps[] = {
        {"-", {2}},
        {"-2", {2}},
        {"-2.", {}},
        {"-2..", {0, 2, 3, 4, 5}},
        {"-2..1", {2, 5}},
        {"-2..10", {2, 3, 5}},
        {"-2..10,", {2, 3, 5}},
    };
    for (const auto& [typed, expected] : steps) {
        f.view.setFilterText(Table::Amount, QString::fromUtf8(typed));
        EXPECT_EQ(f.records(), expected) << typed;
    }
}

// Blank entries come first, then values in sorted order; entries merge by displayed text, so rows
// 2 and 5, a quarter second apart, count as one.
TEST(GridFilter, TheValueListCountsTheValuesAmongTheRowsThatPassTheOtherColumns) {
    ViewFixture f;
    // Timestamps that differ beyond the seconds shown are one value.
    EXPECT_EQ(f.valueList(Table::Stamp), "_:1 2026-03-01 08:00:00:1 2026-03-05 23:59:59:1 "
                                         "2026-03-07 12:30:45:2 2026-03-08 00:00:00:1");
    EXPECT_EQ(f.valueList(Table::Kind), "A:3 B:3");
    EXPECT_EQ(f.valueList(Table::Name), "_:2 apple:2 banana:1 Țară:1"); // null and "" are one entry
    // Name "a" keeps rows 0, 1, 4 and 5: kinds A (1, 5) and B (0, 4).
    f.view.setFilterText(Table::Name, QStringLiteral("a"));
    EXPECT_EQ(f.valueList(Table::Kind), "A:2 B:2");
    // Adding Amount ">0" drops row 1, leaving A only in row 5.
    f.view.setFilterText(Table::Amount, QStringLiteral(">0"));
    EXPECT_EQ(f.valueList(Table::Kind), "A:1 B:2");
    // A column's own condition does not count: its list still offers what the others let through.
    EXPECT_EQ(f.valueList(Table::Name), "_:1 apple:1 banana:1 Țară:1");
    f.view.setFilterText(Table::Amount, QString());
    // With Name "a" alone, rows 0, 1, 4 and 5 give amounts 1234.5 twice, null and 0,25.
    EXPECT_EQ(f.valueList(Table::Amount), "_:1 0,25:1 1.234,50:2");
}

TEST(GridFilter, AValueListChoiceHoldsTogetherWithTypedFiltersAndAcrossAReload) {
    ViewFixture f;
    grid::ValueChoice kindA;
    // Row 1's kind is A, so its key chooses every A row.
    kindA.keys = {f.view.valueKey(Table::Kind, 1)};
    f.view.setValueChoice(Table::Kind, kindA);
    EXPECT_EQ(f.records(), (std::vector<int>{1, 3, 5}));
    f.view.setFilterText(Table::Amount, QStringLiteral("<>"));
    EXPECT_EQ(f.records(), (std::vector<int>{3, 5}));
    // Kind's own choice is ignored for its list: the non-null amounts are rows 0, 2, 3, 4 and 5,
    // three of them B.
    EXPECT_EQ(f.valueList(Table::Kind), "A:2 B:3");

    // Letter case aside: "Apple" picks "apple" too; and the blank cells by their own entry.
    grid::ValueChoice names;
    // Keys of row 4 ("Apple") and row 3 (null); with Kind A still chosen, this keeps row 1
    // ("apple") and row 3.
    names.keys = {f.view.valueKey(Table::Name, 4), f.view.valueKey(Table::Name, 3)};
    // The empty name of row 2 and the null of row 3 share this blank key.
    EXPECT_EQ(f.view.valueKey(Table::Name, 2), ""); // blank
    f.view.setFilterText(Table::Amount, QString());
    f.view.setValueChoice(Table::Name, names);
    EXPECT_EQ(f.records(), (std::vector<int>{1, 3}));
    // All but those.
    names.allBut = true;
    f.view.setValueChoice(Table::Name, names);
    EXPECT_EQ(f.records(), (std::vector<int>{5}));

    // A reload renumbers the ranks: the choice is found again by its values, here also in rows
    // added since.
    f.table.column(Table::Name).appendText("APPLE");
    f.table.column(Table::Amount).appendNumber(1);
    f.table.column(Table::Kind).appendText("A");
    f.table.column(Table::Day).appendNull();
    f.table.column(Table::Stamp).appendNull();
    names.allBut = false;
    f.view.setValueChoice(Table::Name, names);
    f.view.reload();
    EXPECT_EQ(f.records(), (std::vector<int>{1, 3, 6}));
    // The same reload in steps: prepared apart from the view, built over the table, then adopted;
    // adoption succeeds here and must keep the choice.
    auto prepared = f.view.prepareReload();
    prepared->buildOver(&f.table);
    ASSERT_TRUE(f.view.adoptReload(*prepared));
    EXPECT_EQ(f.records(), (std::vector<int>{1, 3, 6}));
    // Typing into the column replaces its choice.
    f.view.setFilterText(Table::Name, QStringLiteral("ban"));
    // Typing clears the column's value choice, so only "ban" and Kind A apply.
    EXPECT_EQ(f.view.valueChoice(Table::Name), nullptr);
    EXPECT_EQ(f.records(), (std::vector<int>{5}));
}

// Drives the grid as a user would: typed conditions, a bad one marked, a value list popup, a
// reload and the clear-all button.
TEST(GridFilter, TheFilterRowShowsEachConditionMarksWhatCannotBeReadAndClearAllClearsThem) {
    GridFixture f;
    f.grid.show();
    f.grid.setFilterText(Table::Name, QStringLiteral("a"));
    f.grid.setFilterText(Table::Amount, QStringLiteral(">abc"));
    const QString error = f.grid.filterError(Table::Amount);
    EXPECT_FALSE(error.isEmpty());
    // The unreadable cell carries its reason as tooltip and a different base colour than a
    // readable one.
    EXPECT_EQ(f.cell(Table::Amount)->toolTip(), error);
    EXPECT_NE(f.cell(Table::Amount)->palette().color(QPalette::Base),
              f.cell(Table::Name)->palette().color(QPalette::Base));
    EXPECT_TRUE(f.cell(Table::Name)->toolTip().contains(QStringLiteral("<>")));

    ui::ValueListPopup* popup = f.grid.showValueList(Table::Kind);
    ASSERT_NE(popup, nullptr);
    ui::ValueListModel* model = popup->model();
    // Counts follow Name "a": kind A in rows 1 and 5, B in rows 0 and 4.
    ASSERT_EQ(model->rowCount(), 3); // (All), A, B
    EXPECT_EQ(model->valueText(1), QStringLiteral("A"));
    EXPECT_EQ(model->count(1), 2u);
    EXPECT_EQ(model->count(2), 2u);
    // Unticking B filters at once.
    QTest::mouseClick(popup->list()->viewport(), Qt::LeftButton, {},
                      popup->list()->visualRect(model->index(2)).center());
    EXPECT_EQ(f.records(), (std::vector<int>{1, 5}));
    // The value choice is also summarised in the Kind filter cell and its tooltip.
    EXPECT_FALSE(f.cell(Table::Kind)->text().isEmpty());
    EXPECT_TRUE(f.cell(Table::Kind)->toolTip().contains(QStringLiteral("A")));
    // The search narrows the list.
    popup->searchBox()->setText(QStringLiteral("b"));
    // Searching "b" leaves the (All) line and B.
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->valueText(1), QStringLiteral("B"));
    // A reload closes the list (its lines are rows of the table as it was) and keeps the choice.
    QPointer<ui::ValueListPopup> open = popup;
    // The popup is deleted later, so deferred deletes are processed before the guarded pointer is
    // checked.
    f.grid.reload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(f.records(), (std::vector<int>{1, 5}));

    auto* box = f.grid.findChild<QWidget*>(QStringLiteral("filterBox"));
    EXPECT_TRUE(box->isVisible());
    // The filter box lists every condition, including the unreadable ">abc", so clearing removes
    // it too.
    const QString conditions = box->findChild<QLabel*>()->text(); // the bad one too, to be cleared with them
    EXPECT_TRUE(conditions.contains(QStringLiteral(">abc")) && conditions.contains(QStringLiteral("kind")))
        << conditions.toStdString();
    QTest::mouseClick(box->findChild<QToolButton*>(QStringLiteral("clearFilters")), Qt::LeftButton);
    EXPECT_EQ(f.records(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Clearing empties every cell and error and restores the normal colour; with no condition left
    // the box hides.
    for (int c = 0; c < 5; ++c) {
        EXPECT_TRUE(f.cell(c)->text().isEmpty()) << c;
        EXPECT_TRUE(f.grid.filterError(c).isEmpty()) << c;
    }
    EXPECT_EQ(f.cell(Table::Amount)->palette().color(QPalette::Base),
              f.cell(Table::Name)->palette().color(QPalette::Base));
    EXPECT_FALSE(box->isVisible());
}
