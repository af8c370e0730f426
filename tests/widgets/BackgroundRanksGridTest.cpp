// The grid ranks ahead once it is shown, and a value list opened while the ranks are built is right.
#include "gridengine/GridView.h"
#include "tests/gridengine/RankTexts.h"
#include "tests/widgets/ViewRecords.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/ValueListPopup.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace brindlo;
using test::kRomanian;
using test::setUp;
using test::sortedAtOnce;
using test::Texts;

TEST(BackgroundRanks, TheGridRanksAheadOnceShownAndAValueListOpenedAtOnceIsRight) {
    const Texts t(4);
    grid::GridView reference;
    setUp(reference, t.table);
    const std::vector<grid::ValueListEntry> expected = reference.valueList(Texts::Payment);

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
                      grid::displayText(column, expected[i].row, grid::DisplayFormat::Text, settings))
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
