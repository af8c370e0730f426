// Numbers that are not numbers (NaN, Infinity, -Infinity: PostgreSQL's double precision holds them)
// have one place in the grid's view: after the numbers in the sort, PostgreSQL's own order
// (-Infinity < numbers < Infinity < NaN, every NaN one value); one group and one value list entry each;
// the filter compares them as numbers do, NaN being neither less nor greater than anything; and a sum
// that meets them says what it became rather than a figure that leaves them out.
#include "gridengine/CellKey.h"
#include "gridengine/DisplayText.h"
#include "gridengine/GridTotals.h"
#include "gridengine/GridView.h"
#include "tests/gridengine/ViewRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace brindlo;
using grid::DisplayFormat;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const platform::RegionalSettings kRomanian = platform::regionalSettingsForLocale("ro_RO");

// Columns "currency" (text) and "amount" (double); std::nullopt is a null.
struct Amounts {
    pg::ColumnTable table{{pg::memoField(QStringLiteral("currency")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double)}};
    grid::GridView view;

    explicit Amounts(const std::vector<std::pair<const char*, std::optional<double>>>& rows,
                     DisplayFormat format = DisplayFormat::Amount) {
        for (const auto& [currency, amount] : rows) {
            table.column(0).appendText(currency);
            amount ? table.column(1).appendNumber(*amount) : table.column(1).appendNull();
        }
        view.setRegionalSettings(kRomanian);
        view.setColumns({{QStringLiteral("currency"), {}, 60, DisplayFormat::Text},
                         {QStringLiteral("amount"), QStringLiteral("suma"), 90, format}});
        view.setTable(&table);
    }
    std::vector<int> records() const { return test::recordsOf(view); }
    // The rows as the user reads them: group rows by their caption, data rows by their amount's text.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        view.forEachRow([&](const grid::ViewRow& r) {
            out.push_back(r.isGroup ? view.groupCaption(r).toStdString()
                                    : view.cellText(view.viewIndexOfRecord(r.record), 1).toStdString());
        });
        return out;
    }
};

// Row:          0    1     2      3             4     5   6     7  8
const std::vector<std::pair<const char*, std::optional<double>>> kMixed = {
    {"RON", 1.5}, {"RON", kNaN},  {"RON", -kInf}, {"RON", std::nullopt}, {"RON", kInf},
    {"RON", -2},  {"RON", -kNaN}, {"RON", 0},     {"RON", -0.0}};

} // namespace

TEST(NonFiniteNumbers, SortAfterTheNumbersAsPostgreSqlOrdersThem) {
    Amounts a(kMixed);
    a.view.setSort(1, Qt::AscendingOrder);
    // Null first, then -Infinity, the numbers (0 and -0 one value, in table order), Infinity, NaN.
    EXPECT_EQ(a.records(), (std::vector<int>{3, 2, 5, 7, 8, 0, 4, 1, 6}));
    a.view.setSort(1, Qt::DescendingOrder);
    EXPECT_EQ(a.records(), (std::vector<int>{1, 6, 4, 0, 7, 8, 5, 2, 3}));
}

TEST(NonFiniteNumbers, ManyRowsSortIntoOneValidOrder) {
    // NaN breaks `<` as an ordering: a sort by it alone scatters values, and some standard libraries
    // read past the end of the rows. Many of them among many numbers must still give the one order.
    std::mt19937 random(7);
    std::vector<std::pair<const char*, std::optional<double>>> rows;
    const double specials[] = {kNaN, kInf, -kInf};
    for (int i = 0; i < 20'000; ++i) {
        if (random() % 5 == 0)
            rows.push_back({"RON", specials[random() % 3]});
        else if (random() % 50 == 0)
            rows.push_back({"RON", std::nullopt});
        else
            rows.push_back({"RON", static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8});
    }
    Amounts a(rows);
    a.view.setSort(1, Qt::AscendingOrder);
    const std::vector<int> order = a.records();
    ASSERT_EQ(order.size(), rows.size());
    // Where each value belongs: null 0, then the numbers by value, NaN last.
    const auto place = [&](int row) {
        const std::optional<double> v = rows[static_cast<std::size_t>(row)].second;
        return !v               ? std::pair<int, double>{0, 0}
               : std::isnan(*v) ? std::pair<int, double>{2, 0}
                                : std::pair<int, double>{1, *v};
    };
    for (std::size_t i = 1; i < order.size(); ++i) {
        const auto before = place(order[i - 1]), after = place(order[i]);
        ASSERT_TRUE(before < after || (before == after && order[i - 1] < order[i])) << "at " << i;
    }
}

TEST(NonFiniteNumbers, GroupOnceEachAndShowPostgreSqlsWords) {
    for (const DisplayFormat format : {DisplayFormat::Amount, DisplayFormat::Text}) {
        Amounts a(kMixed, format);
        a.view.setGrouping({1});
        a.view.expandAll();
        const std::string zero = format == DisplayFormat::Amount ? "0,00" : "0";
        const std::string minusZero = format == DisplayFormat::Amount ? "0,00" : "-0";
        const std::string oneAndHalf = format == DisplayFormat::Amount ? "1,50" : "1,5";
        const std::string minusTwo = format == DisplayFormat::Amount ? "-2,00" : "-2";
        EXPECT_EQ(a.shown(), (std::vector<std::string>{"suma :  (1)", "",                           //
                                                       "suma : -Infinity (1)", "-Infinity",         //
                                                       "suma : " + minusTwo + " (1)", minusTwo,     //
                                                       "suma : " + zero + " (2)", zero, minusZero,  //
                                                       "suma : " + oneAndHalf + " (1)", oneAndHalf, //
                                                       "suma : Infinity (1)", "Infinity",           //
                                                       "suma : NaN (2)", "NaN", "NaN"}));
    }
}

TEST(NonFiniteNumbers, FiltersCompareThemAsNumbersAndNaNMatchesOnlyWhatExcludesAValue) {
    struct Case {
        const char* typed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {">0", {0, 4}},
        {"<0", {2, 5}},
        {"-1..1000", {0, 7, 8}},
        {"..0", {2, 5, 7, 8}},
        {"=0", {7, 8}},
        {"<>0", {0, 1, 2, 3, 4, 5, 6}}, // NaN is not 0; a blank cell is not either
        {"=", {3}},
        {"<>", {0, 1, 2, 4, 5, 6, 7, 8}},
        {"NaN", {1, 6}}, // looked for in the texts, letter case aside
        {"inf", {2, 4}},
    };
    for (const Case& c : cases) {
        Amounts a(kMixed);
        a.view.setFilterText(1, QString::fromUtf8(c.typed));
        EXPECT_EQ(a.records(), c.expected) << c.typed;
    }
}

TEST(NonFiniteNumbers, TheValueListHoldsEachOnceAtItsPlaceAndChoosesIt) {
    Amounts a(kMixed);
    std::vector<std::string> entries;
    for (const grid::ValueListEntry& e : a.view.valueList(1))
        entries.push_back(
            grid::displayText(a.table.column(1), e.row, DisplayFormat::Amount, kRomanian).toStdString() + ":" +
            std::to_string(e.count));
    EXPECT_EQ(entries, (std::vector<std::string>{":1", "-Infinity:1", "-2,00:1", "0,00:2", "1,50:1",
                                                 "Infinity:1", "NaN:2"}));
    // The two NaNs (of either sign bit) are one value, and so are their cell keys.
    EXPECT_EQ(a.view.valueKey(1, 1), a.view.valueKey(1, 6));
    EXPECT_EQ(grid::cellKey(&a.table.column(1), 1), grid::cellKey(&a.table.column(1), 6));
    grid::ValueChoice nan;
    nan.keys = {a.view.valueKey(1, 1)};
    a.view.setValueChoice(1, nan);
    EXPECT_EQ(a.records(), (std::vector<int>{1, 6}));
    nan.allBut = true;
    a.view.setValueChoice(1, nan);
    EXPECT_EQ(a.records(), (std::vector<int>{0, 2, 3, 4, 5, 7, 8}));
}

TEST(NonFiniteNumbers, ASumThatMeetsThemSaysWhatItBecame) {
    // Per currency what PostgreSQL's sum() gives: an infinity, or NaN when it meets a NaN or both.
    Amounts a({{"CHF", 1.25},
               {"EUR", 2},
               {"EUR", -kInf},
               {"EUR", kInf},
               {"GBP", 5},
               {"GBP", -kInf},
               {"RON", 1},
               {"RON", kInf},
               {"RON", kInf},
               {"USD", 3},
               {"USD", kNaN},
               {"USD", std::nullopt}});
    a.view.setTotals(QStringLiteral("amount"), QStringLiteral("currency"));
    const auto sums = [&](const grid::RowTotals& totals) {
        std::string out;
        for (const grid::CurrencySum& s : totals.sums)
            out += s.currency + "=" + s.text(kRomanian).toStdString() + "/" + std::to_string(s.amounts) + " ";
        return out;
    };
    const std::string expected = "CHF=1,25/1 EUR=NaN/3 GBP=-Infinity/2 RON=Infinity/3 USD=NaN/2 ";
    EXPECT_EQ(sums(a.view.totals().view()), expected);
    EXPECT_TRUE(std::isnan(a.view.totals().view().sums[1].value()));
    EXPECT_EQ(a.view.totals().view().sums[2].value(), -kInf);
    EXPECT_EQ(a.view.totals().view().sums[0].decimal(), "1.25");
    EXPECT_EQ(a.view.totals().view().sums[3].decimal(), "Infinity");

    // The same per group, and the filter's rows only.
    a.view.setGrouping({0});
    std::string groups;
    for (int i = 0; i < a.view.size(); ++i)
        if (a.view.isGroup(i))
            groups += sums(a.view.groupTotals(i));
    EXPECT_EQ(groups, expected);
    a.view.setFilterText(1, QStringLiteral("<10"));
    EXPECT_EQ(sums(a.view.totals().view()),
              "CHF=1,25/1 EUR=-Infinity/2 GBP=-Infinity/2 RON=1,00/1 USD=3,00/1 ");
    EXPECT_EQ(
        grid::footerText(a.view.totals().view(), true, true, kRomanian).toStdString(),
        "Records: 7    CHF 1,25 \u00b7 EUR -Infinity \u00b7 GBP -Infinity \u00b7 RON 1,00 \u00b7 USD 3,00");
}
