// The ranks of a large text column built ahead on a worker thread: the same as those built when
// needed, and never taken for other rows.
#include "gridengine/GridView.h"
#include "tests/gridengine/RankTexts.h"
#include "tests/gridengine/ViewRecords.h"

#include <QCollator>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace brindlo;
using test::kRomanian;
using test::setUp;
using test::sortedAtOnce;
using test::Texts;

namespace {

// Takes the background ranks as they come, until none is left to build.
void takeAll(grid::GridView& view) {
    for (int i = 0; i < 3000 && view.backgroundRanksPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        view.adoptBackgroundRanks();
    }
    ASSERT_FALSE(view.backgroundRanksPending());
}

} // namespace

TEST(BackgroundRanks, EqualTheRanksBuiltWhenNeededAndFollowTheCollation) {
    const Texts t(1);
    grid::GridView view;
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
    grid::GridView atOnce;
    setUp(atOnce, t.table);
    const std::vector<grid::ValueListEntry> expected = atOnce.valueList(Texts::Payment);
    const std::vector<grid::ValueListEntry> listed = view.valueList(Texts::Payment);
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
        grid::GridView view;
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
