// The grid's totals: the count and the per-currency sums of the rows in view and of each group, checked
// against sums worked out here on their own (whole cents in 64 bits), through filters, groups, nulls,
// negative amounts and amounts that drift when added as plain doubles; the footer's text, its switch
// in the header menu and in the saved layout.
#include "gridengine/GridTotals.h"
#include "widgets/Translations.h"
#include "widgets/grid/DataGrid.h"
#include "gridengine/DisplayText.h"
#include "gridengine/GridView.h"
#include "widgets/grid/HeaderMenu.h"
#include "widgets/grid/LayoutStore.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <random>

using namespace brindlo;
using ui::DataGrid;

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const platform::RegionalSettings kRomanian = platform::regionalSettingsForLocale("ro_RO");

struct Row {
    std::optional<std::string> kind;
    std::optional<std::string> currency;
    std::optional<std::int64_t> cents; // the amount in cents; stored as the double cents / 100
};

enum { Kind, Currency, Amount };

pg::ColumnTable tableOf(const std::vector<Row>& rows) {
    pg::ColumnTable table({pg::memoField(QStringLiteral("kind")), pg::memoField(QStringLiteral("currency")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double)});
    for (const Row& r : rows) {
        r.kind ? table.column(Kind).appendText(*r.kind) : table.column(Kind).appendNull();
        r.currency ? table.column(Currency).appendText(*r.currency) : table.column(Currency).appendNull();
        r.cents ? table.column(Amount).appendNumber(static_cast<double>(*r.cents) / 100.0)
                : table.column(Amount).appendNull();
    }
    return table;
}

void showIn(DataGrid& grid, const pg::ColumnTable& table) {
    grid.setColumns({{QStringLiteral("kind"), {}, 60, ui::DisplayFormat::Text},
                     {QStringLiteral("currency"), {}, 40, ui::DisplayFormat::Text},
                     {QStringLiteral("amount"), {}, 90, ui::DisplayFormat::Amount}});
    grid.setRegionalSettings(kRomanian);
    grid.setFooterSums(QStringLiteral("amount"), QStringLiteral("currency"));
    grid.setTable(&table);
}

// Cents as the amount format shows them under Romanian settings, written out digit by digit.
std::string centsText(std::int64_t cents) {
    const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : cents;
    std::string whole = std::to_string(magnitude / 100);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), ".");
    const std::uint64_t rest = magnitude % 100;
    return (cents < 0 ? "-" : "") + whole + "," + (rest < 10 ? "0" : "") + std::to_string(rest);
}

// The sums expected for the rows that `take` keeps: per currency ("" for none) only where an amount
// was added, as "currency=text" lines in the grid's order (texts ascending, none last).
std::string expectedSums(const std::vector<Row>& rows, const std::function<bool(const Row&)>& take) {
    std::map<std::string, std::int64_t> sums;
    std::optional<std::int64_t> none;
    for (const Row& r : rows) {
        if (!take(r) || !r.cents)
            continue;
        if (!r.currency || r.currency->empty())
            none = none.value_or(0) + *r.cents;
        else
            sums[*r.currency] += *r.cents;
    }
    std::string out;
    for (const auto& [currency, cents] : sums)
        out += currency + "=" + centsText(cents) + "\n";
    if (none)
        out += "=" + centsText(*none) + "\n";
    return out;
}

std::string shownSums(const ui::RowTotals& totals) {
    std::string out;
    for (const ui::CurrencySum& s : totals.sums)
        out += s.currency + "=" + s.text(kRomanian).toStdString() + "\n";
    return out;
}

// Rows of three kinds and four currencies (one of them missing, one blank), with null amounts and
// negative ones, in a fixed random order.
std::vector<Row> mixedRows(std::size_t count) {
    std::mt19937 random(15);
    const char* kinds[] = {"capture", "refund", "payout"};
    const std::optional<std::string> currencies[] = {"RON", "EUR", "USD", std::nullopt, ""};
    std::vector<Row> rows;
    for (std::size_t i = 0; i < count; ++i) {
        Row r;
        r.kind = kinds[random() % 3];
        r.currency = currencies[random() % 5];
        if (random() % 10 != 0)
            r.cents = static_cast<std::int64_t>(random() % 2'000'000) - 700'000;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

// A table of cases: rows, a filter on the kind column, a grouping by kind or by currency; the footer's
// sums and every group row's count and sums against those worked out here.
TEST(GridTotals, CountsAndSumsPerCurrencyMatchAnIndependentSum) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        QString filter;           // on the kind column
        std::optional<int> group; // grid column grouped by
    };
    std::vector<Row> tenths(100'000, Row{"capture", "EUR", 10}); // 0.10 each: drifts as plain doubles
    tenths.push_back({"refund", "EUR", -1});
    tenths.push_back({"refund", "RON", 123'456'789'012}); // 1.234.567.890,12
    const std::vector<Row> cases_rows[] = {mixedRows(5'000)};
    const std::vector<Case> cases = {
        {"several currencies, nulls and negatives", cases_rows[0], {}, {}},
        {"filtered", cases_rows[0], QStringLiteral("ref"), {}},
        {"filtered to nothing", cases_rows[0], QStringLiteral("nothing like it"), {}},
        {"grouped by kind", cases_rows[0], {}, Kind},
        {"grouped by currency under a filter", cases_rows[0], QStringLiteral("pay"), Currency},
        {"tenths that drift", tenths, {}, {}},
        {"tenths grouped", tenths, {}, Kind},
        {"only nulls", {{"capture", "RON", std::nullopt}, {"capture", std::nullopt, std::nullopt}}, {}, {}},
        {"no rows", {}, {}, Kind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pg::ColumnTable table = tableOf(c.rows);
        DataGrid grid;
        showIn(grid, table);
        grid.setFilterText(Kind, c.filter);
        if (c.group)
            grid.setGrouping({*c.group});
        const std::string filter = c.filter.toStdString();
        const auto passes = [&](const Row& r) {
            return filter.empty() || (r.kind && r.kind->find(filter) != std::string::npos);
        };
        int count = 0;
        for (const Row& r : c.rows)
            count += passes(r) ? 1 : 0;
        EXPECT_EQ(grid.totals().view().count, count);
        EXPECT_EQ(shownSums(grid.totals().view()), expectedSums(c.rows, passes));

        int groups = 0;
        grid.forEachViewRow([&](const DataGrid::ViewRow& row) {
            if (!row.isGroup)
                return;
            ++groups;
            const pg::Column& column = table.column(*c.group);
            const std::optional<std::string> value =
                column.isNull(static_cast<std::size_t>(row.record))
                    ? std::nullopt
                    : std::optional<std::string>(column.text(static_cast<std::size_t>(row.record)));
            const auto inGroup = [&](const Row& r) {
                const std::optional<std::string>& own = *c.group == Kind ? r.kind : r.currency;
                return passes(r) && own == value;
            };
            int inside = 0;
            for (const Row& r : c.rows)
                inside += inGroup(r) ? 1 : 0;
            const ui::RowTotals totals = grid.groupTotals(row);
            EXPECT_EQ(totals.count, inside);
            EXPECT_EQ(row.count, inside);
            EXPECT_EQ(shownSums(totals), expectedSums(c.rows, inGroup)) << value.value_or("(null)");
        });
        if (c.group && count > 0) {
            EXPECT_GT(groups, 0);
        }
    }
}

// Amounts that are no whole number of any unit down to 10^-9 are added with compensation and show
// the 15 significant digits a spreadsheet shows, where plain doubles would drift.
TEST(GridTotals, AmountsBeyondAnyUnitAreAddedWithCompensation) {
    pg::ColumnTable table({pg::memoField(QStringLiteral("kind")), pg::memoField(QStringLiteral("currency")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double)});
    const double third = 1.0 / 3.0;
    double plain = 0;
    for (int i = 0; i < 30'000; ++i) {
        table.column(Kind).appendText("x");
        table.column(Currency).appendText("EUR");
        table.column(Amount).appendNumber(third);
        plain += third;
    }
    DataGrid grid;
    showIn(grid, table);
    const long double exact = 30'000.0L * static_cast<long double>(third);
    ASSERT_EQ(grid.totals().view().sums.size(), 1u);
    const ui::CurrencySum& sum = grid.totals().view().sums.front();
    EXPECT_FALSE(sum.exact);
    EXPECT_LE(std::fabs(static_cast<long double>(sum.value()) - exact), 1e-11L);
    EXPECT_EQ(sum.text(kRomanian), QStringLiteral("10.000,00"));
    // What plain doubles would have shown.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, plain, std::chars_format::fixed, 11).ptr;
    std::string drifted;
    ui::appendAmountDecimal(drifted, std::string_view(buffer, static_cast<std::size_t>(end - buffer)),
                            kRomanian);
    EXPECT_NE(drifted, "10.000,00") << "the case no longer shows the drift";
}

TEST(GridTotals, WholeUnitsAreFoundAndAddedExactly) {
    struct Case {
        std::vector<double> amounts;
        bool exact;
        int scale;
        const char* sum;
    };
    const Case cases[] = {
        {{1, 2, -3}, true, 0, "0,00"},
        {{0.1, 0.2}, true, 1, "0,30"},
        {{1234.56, 0.01, -0.57}, true, 2, "1.234,00"},
        {{0.12345678901, 1}, false, 0, "1,12345678901"},
        {{0.123456789, 0.000000001}, true, 9, "0,12345679"},
        {{1e15, 0.5}, false, 0, "1.000.000.000.000.000,00"},
    };
    for (const Case& c : cases) {
        pg::ColumnTable table({pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double)});
        for (double a : c.amounts)
            table.column(0).appendNumber(a);
        ui::GridTotals totals;
        totals.setFields(QStringLiteral("amount"), {});
        totals.setTable(&table);
        std::vector<std::uint8_t> pass(c.amounts.size(), 1);
        std::vector<std::uint32_t> rows(c.amounts.size());
        std::iota(rows.begin(), rows.end(), 0u);
        totals.compute(pass, rows, {});
        ASSERT_EQ(totals.view().sums.size(), 1u);
        const ui::CurrencySum& sum = totals.view().sums.front();
        EXPECT_EQ(sum.exact, c.exact) << c.sum;
        if (c.exact) {
            EXPECT_EQ(sum.scale, c.scale) << c.sum;
        }
        EXPECT_EQ(sum.text(kRomanian), QString::fromLatin1(c.sum));
    }
}

TEST(GridTotals, WideSumCarriesAcrossItsHalves) {
    ui::WideSum sum;
    for (int i = 0; i < 4; ++i)
        sum.add(INT64_MAX);
    EXPECT_FALSE(sum.fitsInt64());
    for (int i = 0; i < 4; ++i)
        sum.add(-INT64_MAX);
    EXPECT_TRUE(sum.fitsInt64());
    EXPECT_EQ(static_cast<std::int64_t>(sum.low), 0);
    sum.add(-5);
    EXPECT_TRUE(sum.fitsInt64());
    EXPECT_EQ(static_cast<std::int64_t>(sum.low), -5);
}

// The footer's text follows every filter, reload and grouping; group rows show their sums after their
// caption.
TEST(GridFooter, ShowsTheCountAndTheSumsOfTheRowsInView) {
    std::vector<Row> rows = {{"capture", "RON", 1'234'567}, {"capture", "EUR", 123'400},
                             {"refund", "USD", -300},       {"refund", "RON", -67},
                             {"payout", std::nullopt, 500}, {"payout", "EUR", std::nullopt}};
    pg::ColumnTable table = tableOf(rows);
    DataGrid grid;
    showIn(grid, table);
    EXPECT_TRUE(grid.hasFooter());
    EXPECT_EQ(grid.footerText(),
              QStringLiteral("Records: 6    EUR 1.234,00 \u00b7 RON 12.345,00 \u00b7 USD -3,00 \u00b7 "
                             "(no currency) 5,00"));
    grid.setFilterText(Kind, QStringLiteral("refund"));
    EXPECT_EQ(grid.footerText(), QStringLiteral("Records: 2    RON -0,67 \u00b7 USD -3,00"));
    grid.setFilterText(Kind, QStringLiteral("payout"));
    EXPECT_EQ(grid.footerText(), QStringLiteral("Records: 2    (no currency) 5,00"));
    grid.setFilterText(Kind, QStringLiteral("nothing"));
    EXPECT_EQ(grid.footerText(), QStringLiteral("Records: 0"));
    grid.clearFilters();

    // Grouped by currency: each group row shows its caption, count and sum.
    grid.setGrouping({Currency});
    QAbstractItemModel* model = grid.tableView()->model();
    QStringList captions;
    for (int r = 0; r < grid.viewRowCount(); ++r)
        captions << model->data(model->index(r, Kind)).toString();
    EXPECT_EQ(captions, QStringList({QStringLiteral("currency :  (1) \u2014 (no currency) 5,00"),
                                     QStringLiteral("currency : EUR (2) \u2014 EUR 1.234,00"),
                                     QStringLiteral("currency : RON (2) \u2014 RON 12.345,00"),
                                     QStringLiteral("currency : USD (1) \u2014 USD -3,00")}));

    // A reload of changed rows: the footer follows.
    table.column(Kind).appendText("capture");
    table.column(Currency).appendText("USD");
    table.column(Amount).appendNumber(1000.5);
    grid.reload();
    EXPECT_EQ(grid.footerText(),
              QStringLiteral("Records: 7    EUR 1.234,00 \u00b7 RON 12.345,00 \u00b7 USD 997,50 \u00b7 "
                             "(no currency) 5,00"));

    // The footer widget shows the same text.
    auto* footer = grid.findChild<QWidget*>(QStringLiteral("footer"));
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisibleTo(&grid));
    auto* label = grid.findChild<QObject*>(QStringLiteral("footerText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), grid.footerText());
}

TEST(GridFooter, NoneWhereTheGridAsksForNone) {
    const pg::ColumnTable table = tableOf({{"capture", "RON", 100}});
    DataGrid grid;
    grid.setColumns({{QStringLiteral("kind"), {}, 60, ui::DisplayFormat::Text}});
    grid.setTable(&table);
    EXPECT_FALSE(grid.hasFooter());
    EXPECT_FALSE(grid.findChild<QWidget*>(QStringLiteral("footer"))->isVisibleTo(&grid));
    ui::HeaderMenu menu(&grid, 0);
    EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("footer")), nullptr);
}

// The header menu switches the footer off and on; the layout keeps the choice, and a damaged entry
// leaves the footer on.
TEST(GridFooter, SwitchIsInTheHeaderMenuAndKeptWithTheLayout) {
    const pg::ColumnTable table = tableOf({{"capture", "RON", 100}});
    DataGrid grid;
    showIn(grid, table);
    auto* footer = grid.findChild<QWidget*>(QStringLiteral("footer"));
    {
        ui::HeaderMenu menu(&grid, Kind);
        auto* action = menu.findChild<QAction*>(QStringLiteral("footer"));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isCheckable());
        EXPECT_TRUE(action->isChecked());
        action->trigger();
    }
    EXPECT_FALSE(grid.isFooterVisible());
    EXPECT_FALSE(footer->isVisibleTo(&grid));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("GridLayouts.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        ui::writeGridLayout(settings, QStringLiteral("W/grid"), ui::layoutOf(grid));
    }
    DataGrid again;
    showIn(again, table);
    EXPECT_TRUE(again.isFooterVisible());
    {
        QSettings settings(file, QSettings::IniFormat);
        ui::applyLayout(again, ui::readGridLayout(settings, QStringLiteral("W/grid")));
    }
    EXPECT_FALSE(again.isFooterVisible());
    EXPECT_FALSE(again.findChild<QWidget*>(QStringLiteral("footer"))->isVisibleTo(&again));

    // Back on from the menu; "reset layout" shows it too.
    {
        ui::HeaderMenu menu(&again, Kind);
        auto* action = menu.findChild<QAction*>(QStringLiteral("footer"));
        EXPECT_FALSE(action->isChecked());
        action->trigger();
    }
    EXPECT_TRUE(again.isFooterVisible());
    again.setFooterVisible(false);
    again.resetLayout();
    EXPECT_TRUE(again.isFooterVisible());

    // A layout saved before there was a footer, or a damaged entry: the footer shows.
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("W/grid/footer"), QStringLiteral("maybe"));
        EXPECT_TRUE(ui::readGridLayout(settings, QStringLiteral("W/grid")).footer);
        settings.remove(QStringLiteral("W/grid/footer"));
        EXPECT_TRUE(ui::readGridLayout(settings, QStringLiteral("W/grid")).footer);
    }
}

// Under ro_RO the footer and its switch speak Romanian.
TEST(GridFooter, RomanianTexts) {
    ASSERT_TRUE(ui::installTranslations(QLocale(QStringLiteral("ro_RO"))));
    const pg::ColumnTable table = tableOf({{"capture", std::nullopt, 1'234'500}, {"refund", "RON", -300}});
    {
        DataGrid grid;
        showIn(grid, table);
        EXPECT_EQ(grid.footerText(),
                  QString::fromUtf8("Inregistrari: 2    RON -3,00 · (fara moneda) 12.345,00"));
        ui::HeaderMenu menu(&grid, Kind);
        EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("footer"))->text(),
                  QString::fromUtf8("Subsol cu totaluri"));
    }
    ui::installTranslations(QLocale::c());
}

// Whole numbers of an integer column as large as they come add without overflow, in the view and in
// its groups.
TEST(GridTotals, LargeIntegersDoNotOverflow) {
    pg::ColumnTable table({pg::memoField(QStringLiteral("currency")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Integer)});
    for (int i = 0; i < 4; ++i) {
        table.column(0).appendText("RON");
        table.column(1).appendInteger(std::int64_t{1} << 61);
    }
    ui::GridView view;
    view.setColumns({{QStringLiteral("currency"), {}, 40, ui::DisplayFormat::Text},
                     {QStringLiteral("amount"), {}, 90, ui::DisplayFormat::Amount}});
    view.setTotals(QStringLiteral("amount"), QStringLiteral("currency"));
    view.setTable(&table);
    view.setGrouping({0});
    ASSERT_EQ(view.totals().view().sums.size(), 1u);
    EXPECT_FALSE(view.totals().view().sums.front().units.fitsInt64());
    EXPECT_EQ(view.totals().view().sums.front().value(), 9223372036854775808.0);
    const ui::RowTotals group = view.groupTotals(0);
    ASSERT_EQ(group.sums.size(), 1u);
    EXPECT_EQ(group.sums.front().value(), 9223372036854775808.0);
}
