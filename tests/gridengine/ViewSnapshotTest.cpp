// The snapshot of a view, which the export's worker and the clipboard write: the view's rows, groups,
// captions and totals as they stood, whatever the view does afterwards; and the rows asked for alone.
#include "gridengine/ViewSnapshot.h"
#include "gridengine/GridView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brindlo;
using grid::DisplayFormat;

namespace {

const platform::RegionalSettings kRomanian = platform::regionalSettingsForLocale("ro_RO");

// kind, currency, amount; the view sums the amounts per currency.
struct Fixture {
    pg::ColumnTable table{{pg::memoField(QStringLiteral("kind")), pg::memoField(QStringLiteral("currency")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double)}};
    grid::GridView view;

    Fixture() {
        const struct {
            const char* kind;
            const char* currency;
            double amount;
        } rows[] = {{"Capture", "RON", 10.5}, {"Refund", "EUR", -2},  {"Capture", "EUR", 7},
                    {"Capture", "RON", 1.25}, {"Payout", "RON", 100}, {"Refund", "RON", -0.75}};
        for (const auto& r : rows) {
            table.column(0).appendText(r.kind);
            table.column(1).appendText(r.currency);
            table.column(2).appendNumber(r.amount);
        }
        view.setRegionalSettings(kRomanian);
        view.setSortLocale(QLocale(QStringLiteral("ro_RO")));
        view.setColumns({{QStringLiteral("kind"), QStringLiteral("fel"), 80, DisplayFormat::Text},
                         {QStringLiteral("currency"), {}, 40, DisplayFormat::Text},
                         {QStringLiteral("amount"), {}, 90, DisplayFormat::Amount}});
        view.setTable(&table);
        view.setTotals(QStringLiteral("amount"), QStringLiteral("currency"));
    }
};

// A snapshot as lines: the columns, then each row (a group by its caption and sums, a data row by its
// record and level), then the view's totals.
std::vector<std::string> linesOf(const grid::ViewSnapshot& s) {
    std::vector<std::string> out;
    std::string columns = "columns";
    for (const grid::ViewSnapshot::Column& c : s.columns)
        columns += " " + c.caption.toStdString() + "/" + c.field.toStdString() + "/" +
                   std::to_string(c.width) + (c.data ? "" : "/missing");
    out.push_back(columns);
    const auto sums = [&](const grid::RowTotals& t) {
        std::string text = " count " + std::to_string(t.count);
        for (const grid::CurrencySum& sum : t.sums)
            text += " " + sum.currency + "=" + sum.text(kRomanian).toStdString();
        return text;
    };
    s.forEachRow([&](const grid::ViewRow& row, const grid::ViewSnapshot::Group* group) {
        if (group)
            out.push_back(std::to_string(row.level) + " group " + group->caption.toStdString() +
                          sums(group->totals));
        else
            out.push_back(std::to_string(row.level) + " record " + std::to_string(row.record));
    });
    out.push_back("totals" + sums(s.totals));
    return out;
}

} // namespace

TEST(ViewSnapshot, HoldsTheViewAsItStoodWhateverTheViewDoesAfterwards) {
    Fixture f;
    f.view.setFilterText(0, QStringLiteral("<>Payout"));
    f.view.setSort(2, Qt::DescendingOrder);
    f.view.setGrouping({1, 0});
    f.view.collapseAll(); // the snapshot has every group expanded, as the export writes them
    const grid::ViewSnapshot s = f.view.snapshot({2, 0, 1}, {120, 70});
    const std::vector<std::string> expected = {
        "columns amount/amount/120 fel/kind/70 currency/currency/40",
        "0 group currency : EUR (2) count 2 EUR=5,00",
        "1 group fel : Capture (1) count 1 EUR=7,00",
        "2 record 2",
        "1 group fel : Refund (1) count 1 EUR=-2,00",
        "2 record 1",
        "0 group currency : RON (3) count 3 RON=11,00",
        "1 group fel : Capture (2) count 2 RON=11,75",
        "2 record 0",
        "2 record 3",
        "1 group fel : Refund (1) count 1 RON=-0,75",
        "2 record 5",
        "totals count 5 EUR=5,00 RON=11,00",
    };
    EXPECT_EQ(linesOf(s), expected);
    EXPECT_EQ(s.columnOf(QStringLiteral("CURRENCY")), 2);
    EXPECT_EQ(s.columnOf(QStringLiteral("uuid")), -1);

    // Everything the user may do meanwhile leaves it as it was.
    f.view.setSort(0, Qt::AscendingOrder);
    f.view.setGrouping({0});
    f.view.setFilterText(0, QString());
    f.view.setColumns({{QStringLiteral("currency"), {}, 40, DisplayFormat::Text}});
    f.view.reload();
    EXPECT_EQ(linesOf(s), expected);
}

TEST(ViewSnapshot, TheRowsAskedForInTheirOrderForTheClipboard) {
    Fixture f;
    f.view.setGrouping({1});
    f.view.expandAll();
    // 0 group EUR, 1 record 1, 2 record 2, 3 group RON, 4 record 0, 5 record 3, 6 record 4, 7 record 5
    const grid::ViewSnapshot s = f.view.snapshotOf({6, 3, 1}, {0}, {});
    EXPECT_EQ(linesOf(s), (std::vector<std::string>{"columns fel/kind/80", "1 record 4",
                                                    "0 group currency : RON (4) count 4 RON=111,00",
                                                    "1 record 1", "totals count 6 EUR=5,00 RON=111,00"}));
}
