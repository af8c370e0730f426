#pragma once
// A large text column for the tests of the ranks built ahead on the ranking thread.
#include "gridengine/GridView.h"
#include "pg/Fields.h"
#include "tests/gridengine/ViewRecords.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brindlo::test {

inline const QLocale kRomanian(QStringLiteral("ro_RO"));

// A text column of ids, most of them distinct, in Romanian and ASCII, with letter case and accents
// that the collation weighs apart from the code points; some nulls, empty texts and repeated values.
// Enough rows for the grid to rank it in the background; a column of a few kinds beside it.
struct Texts {
    pg::ColumnTable table{
        {pg::memoField(QStringLiteral("payment")), pg::textField(QStringLiteral("kind"), 8)}};
    enum { Payment, Kind };
    static constexpr int kRows = 40'000;

    explicit Texts(int seed) {
        static const char* const words[] = {"pay_",    "Țară ",   "țara ",   "Ștefan ", "stefan ", "Şcoală ",
                                            "scoala ", "Ăsta ",   "asta ",   "Înger ",  "inger ",  "zebra ",
                                            "Zebra ",  "éclair ", "eclair ", "Ana-",    "ana ",    "ÂNCĂ "};
        constexpr int wordCount = sizeof words / sizeof *words;
        for (int i = 0; i < kRows; ++i) {
            if (i % 997 == 0)
                table.column(Payment).appendNull();
            else if (i % 1001 == 0)
                table.column(Payment).appendText("");
            else
                table.column(Payment).appendText(words[(i * 7 + seed) % wordCount] +
                                                 std::to_string((i * 7919 + seed) % (kRows * 3 / 4)));
            table.column(Kind).appendText(i % 3 == 0 ? "capture" : "refund");
        }
    }

    static QList<grid::GridColumn> columns() {
        return {{QStringLiteral("payment"), {}, 200, grid::DisplayFormat::Text},
                {QStringLiteral("kind"), {}, 80, grid::DisplayFormat::Text}};
    }
};

inline void setUp(grid::GridView& view, const pg::ColumnTable& table) {
    view.setSortLocale(kRomanian);
    view.setColumns(Texts::columns());
    view.setTable(&table);
}

// The rows sorted by the column, worked out by a view that builds its ranks when it needs them.
inline std::vector<int> sortedAtOnce(const pg::ColumnTable& table) {
    grid::GridView view;
    setUp(view, table);
    view.setSort(Texts::Payment, Qt::AscendingOrder);
    EXPECT_FALSE(view.backgroundRanksPending());
    return test::recordsOf(view);
}

} // namespace brindlo::test
