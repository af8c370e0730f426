// The ranks of a large text column built ahead on a worker thread: the same as those built when
// needed, never taken for other rows, and a value list opened while they are being built is right.
#include "pg/Fields.h"
#include "tests/widgets/ViewRecords.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/GridView.h"
#include "widgets/grid/ValueListPopup.h"

#include <QCollator>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace brindlo;

namespace {

const QLocale kRomanian(QStringLiteral("ro_RO"));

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

    static QList<ui::GridColumn> columns() {
        return {{QStringLiteral("payment"), {}, 200, ui::DisplayFormat::Text},
                {QStringLiteral("kind"), {}, 80, ui::DisplayFormat::Text}};
    }
};

void setUp(ui::GridView& view, const pg::ColumnTable& table) {
    view.setSortLocale(kRomanian);
    view.setColumns(Texts::columns());
    view.setTable(&table);
}

// The rows sorted by the column, worked out by a view that builds its ranks when it needs them.
std::vector<int> sortedAtOnce(const pg::ColumnTable& table) {
    ui::GridView view;
    setUp(view, table);
    view.setSort(Texts::Payment, Qt::AscendingOrder);
    EXPECT_FALSE(view.backgroundRanksPending());
    return test::recordsOf(view);
}

// Takes the background ranks as they come, until none is left to build.
void takeAll(ui::GridView& view) {
    for (int i = 0; i < 3000 && view.backgroundRanksPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        view.adoptBackgroundRanks();
    }
    ASSERT_FALSE(view.backgroundRanksPending());
}

} // namespace

TEST(BackgroundRanks, EqualTheRanksBuiltWhenNeededAndFollowTheCollation) {
    const Texts t(1);
    ui::GridView view;
    setUp(view, t.table);
    view.startBackgroundRanks({});
    EXPECT_TRUE(view.backgroundRanksPending());
    takeAll(view);
    EXPECT_TRUE(view.hasRanks(Texts::Payment));
    EXPECT_FALSE(view.hasRanks(Texts::Kind)); // a few repeated texts: quick to rank when needed

    view.setSort(Texts::Payment, Qt::AscendingOrder);
    const std::vector<int> sorted = test::recordsOf(view);
    EXPECT_EQ(sorted, sortedAtOnce(t.table));
    // Checked against the collator itself: nulls first, then every neighbour in order.
    QCollator collator(kRomanian);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const pg::Column& column = t.table.column(Texts::Payment);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const auto a = static_cast<std::size_t>(sorted[i - 1]), b = static_cast<std::size_t>(sorted[i]);
        if (column.isNull(a) || column.isNull(b)) {
            ASSERT_TRUE(column.isNull(a)) << i;
            continue;
        }
        ASSERT_LE(collator.compare(column.qtext(a), column.qtext(b)), 0)
            << column.qtext(a).toStdString() << " / " << column.qtext(b).toStdString();
    }

    // The value list too: the same values, in the same order, with the same counts.
    ui::GridView atOnce;
    setUp(atOnce, t.table);
    const std::vector<ui::ValueListEntry> expected = atOnce.valueList(Texts::Payment);
    const std::vector<ui::ValueListEntry> listed = view.valueList(Texts::Payment);
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ASSERT_EQ(column.text(listed[i].row), column.text(expected[i].row)) << i;
        ASSERT_EQ(listed[i].count, expected[i].count) << i;
    }
}

TEST(BackgroundRanks, AReloadWhileTheyAreBuiltOrWaitToBeTakenNeverTakesThemForTheNewRows) {
    for (const bool builtFirst : {false, true}) {
        SCOPED_TRACE(builtFirst ? "built, not yet taken" : "while being built");
        Texts shown(2);
        Texts next(3);
        ui::GridView view;
        setUp(view, shown.table);
        std::atomic<int> ready{0};
        view.startBackgroundRanks([&ready] { ++ready; });
        for (int i = 0; builtFirst && ready == 0 && i < 3000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // As a query takes newly fetched rows: the table's contents are swapped, the former ones live
        // on until the grid has reloaded.
        std::swap(shown.table, next.table);
        view.reload();
        EXPECT_FALSE(view.backgroundRanksPending());
        view.adoptBackgroundRanks(); // as a late notice from the worker would
        EXPECT_FALSE(view.hasRanks(Texts::Payment));
        view.setSort(Texts::Payment, Qt::AscendingOrder);
        EXPECT_EQ(test::recordsOf(view), sortedAtOnce(shown.table));
    }
}

TEST(BackgroundRanks, TheGridRanksAheadOnceShownAndAValueListOpenedAtOnceIsRight) {
    const Texts t(4);
    ui::GridView reference;
    setUp(reference, t.table);
    const std::vector<ui::ValueListEntry> expected = reference.valueList(Texts::Payment);

    ui::DataGrid grid;
    grid.setSortLocale(kRomanian);
    grid.setColumns(Texts::columns());
    grid.resize(600, 300);
    grid.setTable(&t.table);
    EXPECT_FALSE(grid.isBackgroundWorkPending()); // not before it is shown
    grid.show();
    EXPECT_TRUE(grid.isBackgroundWorkPending());

    ui::ValueListPopup* popup = grid.showValueList(Texts::Payment);
    ASSERT_NE(popup, nullptr);
    const ui::ValueListModel* model = popup->model();
    ASSERT_EQ(model->valueCount(), expected.size());
    const pg::Column& column = t.table.column(Texts::Payment);
    const platform::RegionalSettings settings = platform::systemRegionalSettings(); // the grid's
    for (std::size_t i = 0; i < expected.size(); i += 97) {
        const int line = static_cast<int>(i) + 1; // after "(All)"
        if (!column.isNull(expected[i].row) && !column.text(expected[i].row).empty()) {
            ASSERT_EQ(model->valueText(line),
                      ui::displayText(column, expected[i].row, ui::DisplayFormat::Text, settings))
                << i;
        }
        ASSERT_EQ(model->count(line), expected[i].count) << i;
    }
    popup->close();

    // The ranks are taken through the event loop; a sort then uses them.
    QTRY_VERIFY_WITH_TIMEOUT(!grid.isBackgroundWorkPending(), 30000);
    grid.sortBy(Texts::Payment, Qt::AscendingOrder);
    std::vector<int> shown;
    grid.forEachViewRow([&](const ui::DataGrid::ViewRow& r) { shown.push_back(r.record); });
    EXPECT_EQ(shown, sortedAtOnce(t.table));
}
