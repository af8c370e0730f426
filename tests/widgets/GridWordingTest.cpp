// The grid's parts that read its view alone, tested on a GridView without a grid: what the filter cells
// and the filter box say of each column's condition, and the width a column's best fit gives.
#include "gridengine/GridView.h"
#include "widgets/grid/ColumnFit.h"
#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/FilterWording.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace brindlo;
using grid::DisplayFormat;

namespace {

// Columns "name" (text) and "amount" (double), three rows.
struct Names {
    // The view holds a pointer to this table. Members are destroyed in reverse order, so declaring
    // the table before the view keeps it alive for as long as the view.
    pg::ColumnTable table{{pg::memoField(QStringLiteral("name")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double)}};
    grid::GridView view;

    // Each name becomes one row, and amounts count up from 1. With the default names that gives
    // apple 1, pear 2 and plum 3, which is why "1..2" and ">=2" are conditions that read.
    explicit Names(const std::vector<std::string>& names = {"apple", "pear", "plum"}) {
        double amount = 1;
        for (const std::string& name : names) {
            table.column(0).appendText(name);
            table.column(1).appendNumber(amount++);
        }
        view.setRegionalSettings(platform::regionalSettingsForLocale("en_US"));
        // Both columns use the Text format, so the filter wording depends only on the typed text
        // and the column's field kind.
        view.setColumns({{QStringLiteral("name"), QStringLiteral("Name"), 60, DisplayFormat::Text},
                         {QStringLiteral("amount"), QStringLiteral("Amount"), 90, DisplayFormat::Text}});
        view.setTable(&table);
    }
};

// Builds a choice whose keys may outnumber its shown values. Keys are padded with "more<i>" names
// until there are `keys` of them, while `shown` stays the given list. For example, choice(true,
// {"a"}, 2) starts the loop at i = 1 and adds "more1", giving two keys but one shown value.
grid::ValueChoice choice(bool allBut, const QStringList& values, std::size_t keys = 0) {
    grid::ValueChoice c;
    c.allBut = allBut;
    for (const QString& v : values)
        c.keys.insert(v.toStdString());
    for (std::size_t i = c.keys.size(); i < keys; ++i)
        c.keys.insert("more" + std::to_string(i));
    c.shown = values;
    return c;
}

} // namespace

// Each case gets a fresh fixture, so one case's filter never leaks into the next.
TEST(FilterWording, EachTypedConditionIsSaidInWordsInTheFilterBoxAndItsCellKeepsTheText) {
    struct Case {
        int column;
        const char* typed;
        const char* said; // in the filter box; empty: the column filters nothing
        bool bad;
    };
    const Case cases[] = {
        {0, "pl", "contains 'pl'", false},
        {0, "pl*", "begins with 'pl'", false},
        {0, "=", "is empty", false},
        {0, "<>", "is not empty", false},
        {0, "=plum", "=plum", false},
        {1, " >=2 ", ">=2", false},
        {1, "1..2", "1..2", false},
        {1, ">abc", "'>abc' (cannot be read, filters nothing)", true},
        {0, "", "", false},
    };
    for (const Case& c : cases) {
        Names f;
        f.view.setFilterText(c.column, QString::fromUtf8(c.typed));
        const auto conditions = ui::filterConditions(f.view);
        // An empty `said` means the typed text lists no condition, as with an empty cell.
        if (*c.said == 0) {
            EXPECT_TRUE(conditions.isEmpty()) << c.typed;
        } else {
            ASSERT_EQ(conditions.size(), 1) << c.typed;
            EXPECT_EQ(conditions[0].first, c.column == 0 ? QStringLiteral("Name") : QStringLiteral("Amount"));
            EXPECT_EQ(conditions[0].second.toStdString(), c.said) << c.typed;
        }
        const ui::FilterCellState cell = ui::filterCellState(f.view, c.column);
        EXPECT_EQ(cell.text, QString::fromUtf8(c.typed)) << c.typed;
        EXPECT_EQ(cell.bad, c.bad) << c.typed;
        // A cell counts as filtering only when its text lists a condition that reads. An
        // unreadable text such as ">abc" is still listed, but it is marked bad and filters
        // nothing.
        EXPECT_EQ(cell.filtered, *c.said != 0 && !c.bad) << c.typed;
        EXPECT_FALSE(cell.summary);
        // The cell shows the standard filter help as its tool tip exactly when the text reads; a
        // bad text gets a different tip.
        EXPECT_EQ(cell.toolTip == ui::ColumnHeader::filterHelp(), !c.bad) << c.typed;
        // The other column's cell is untouched.
        EXPECT_EQ(ui::filterCellState(f.view, 1 - c.column),
                  (ui::FilterCellState{QString(), ui::ColumnHeader::filterHelp(), false, false, false}));
    }
}

// Up to three picked values are named one by one, while four or more are given by their count. A
// choice with more keys than shown values is also given by its count, even with a single shown
// value.
TEST(FilterWording, AValueListChoiceIsSaidByItsValuesWhenFewAndByTheirNumberWhenMany) {
    struct Case {
        grid::ValueChoice choice;
        const char* said;
        const char* cell;
    };
    const Case cases[] = {
        {choice(false, {QStringLiteral("plum")}), "is 'plum'", "(values: 1)"},
        {choice(true, {QStringLiteral("plum")}), "is not 'plum'", "(all but 1)"},
        {choice(false, {QStringLiteral("plum"), QStringLiteral("pear")}), "is one of 'plum', 'pear'",
         "(values: 2)"},
        {choice(true, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
         "is none of 'a', 'b', 'c'", "(all but 3)"},
        {choice(false, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}),
         "is one of 4 values", "(values: 4)"},
        // Fewer values shown than picked: their number, and the tool tip ends in an ellipsis.
        {choice(true, {QStringLiteral("a")}, 2), "is none of 2 values", "(all but 2)"},
    };
    for (const Case& c : cases) {
        // The wording from describeChoice alone must match what the view lists for the same choice
        // set on column 0.
        EXPECT_EQ(ui::describeChoice(c.choice).toStdString(), c.said);
        Names f;
        f.view.setValueChoice(0, c.choice);
        const auto conditions = ui::filterConditions(f.view);
        ASSERT_EQ(conditions.size(), 1) << c.said;
        EXPECT_EQ(conditions[0].second.toStdString(), c.said);
        const ui::FilterCellState cell = ui::filterCellState(f.view, 0);
        EXPECT_EQ(cell.text.toStdString(), c.cell);
        EXPECT_TRUE(cell.filtered && cell.summary && !cell.bad) << c.said;
        // Each shown value appears in the tool tip on its own line.
        for (const QString& value : c.choice.shown)
            EXPECT_TRUE(cell.toolTip.contains(QLatin1Char('\n') + value)) << c.said;
        // The tip ends in a newline and an ellipsis exactly when some picked keys are not shown.
        EXPECT_EQ(cell.toolTip.endsWith(QStringLiteral("\n\u2026")),
                  static_cast<qsizetype>(c.choice.keys.size()) > c.choice.shown.size())
            << c.said;
    }
}

// The expected width is the larger of the caption's advance in the header font plus 32 and the
// longest shown text's advance in the content font plus 10, capped at 1000.
TEST(ColumnFit, TheWidthShowsTheCaptionAndTheLongestTextOfTheViewWholeAndStopsAt1000) {
    QFont header, content;
    header.setPointSize(9);
    content.setPointSize(11);
    const QFontMetrics h(header), c(content);
    {
        Names f({"a", "a rather longer name than the others", "b"});
        EXPECT_EQ(ui::fitColumnWidth(f.view, 0, header, content),
                  std::max(h.horizontalAdvance(QStringLiteral("Name")) + 32,
                           c.horizontalAdvance(QStringLiteral("a rather longer name than the others")) + 10));
        // Only the rows in view count: filtered out, the long name no longer widens the column.
        f.view.setFilterText(0, QStringLiteral("=a"));
        // After the filter "=a" only the row "a" is in view, so it alone sets the content side.
        EXPECT_EQ(ui::fitColumnWidth(f.view, 0, header, content),
                  std::max(h.horizontalAdvance(QStringLiteral("Name")) + 32,
                           c.horizontalAdvance(QStringLiteral("a")) + 10));
    }
    {
        Names f({std::string(400, 'W')});
        // Four hundred W's at 11 points measure far beyond 1000, so the cap applies.
        EXPECT_EQ(ui::fitColumnWidth(f.view, 0, header, content), 1000);
    }
    {
        // A caption wider than its values.
        Names f({"x"});
        // Replacing the columns leaves a single column whose caption outmeasures "x", so the
        // header side alone decides the width.
        f.view.setColumns({{QStringLiteral("name"), QStringLiteral("A caption much wider than x"), 60,
                            DisplayFormat::Text}});
        EXPECT_EQ(ui::fitColumnWidth(f.view, 0, header, content),
                  h.horizontalAdvance(QStringLiteral("A caption much wider than x")) + 32);
    }
}
