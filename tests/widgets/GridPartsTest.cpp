// The parts the data grid is built from, each on its own: the navigator, the filter box, the group-by
// box and the column header with its filter row.
#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/FilterBox.h"
#include "widgets/grid/GroupByBox.h"
#include "widgets/grid/Navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace brindlo::ui;
using namespace brindlo::grid;

// The buttons are found by object name and clicked last, prior, next, first, so the recorded moves
// show that each name emits its own move, in click order.
TEST(Navigator, EachButtonAsksForItsMoveAndTheInfoIsShown) {
    Navigator navigator(nullptr);
    std::vector<Navigator::Move> moves;
    QObject::connect(&navigator, &Navigator::moved, &navigator,
                     [&](Navigator::Move m) { moves.push_back(m); });
    for (const char* name : {"last", "prior", "next", "first"})
        QTest::mouseClick(navigator.findChild<QToolButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    EXPECT_EQ(moves, (std::vector{Navigator::Move::Last, Navigator::Move::Prior, Navigator::Move::Next,
                                  Navigator::Move::First}));
    navigator.setRecordInfo(QStringLiteral("Record 2 of 9"));
    EXPECT_EQ(navigator.findChild<QLabel*>(QStringLiteral("recordInfo"))->text(),
              QStringLiteral("Record 2 of 9"));
}

TEST(FilterBox, ShowsTheConditionsWhileThereAreAnyAndItsButtonClearsThem) {
    QWidget parent;
    auto* box = new FilterBox(&parent);
    // The parent is shown first because isVisible is true only when every ancestor is shown; after
    // that, the box's own visibility is what the checks measure.
    parent.show();
    int cleared = 0;
    QObject::connect(box, &FilterBox::cleared, box, [&] { ++cleared; });
    EXPECT_FALSE(box->isVisible());
    box->setConditions(
        {{QStringLiteral("Name"), QStringLiteral("ap")}, {QStringLiteral("Kind"), QStringLiteral("B")}});
    EXPECT_TRUE(box->isVisible());
    // findChild with no name takes the first QLabel child, so this relies on one label holding
    // every condition's column and text.
    const QString text = box->findChild<QLabel*>()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Name")) && text.contains(QStringLiteral("ap")) &&
                text.contains(QStringLiteral("Kind")))
        << text.toStdString();
    QTest::mouseClick(box->findChild<QToolButton*>(QStringLiteral("clearFilters")), Qt::LeftButton);
    // The click only has to emit cleared once; hiding comes from the empty condition list passed
    // next.
    EXPECT_EQ(cleared, 1);
    box->setConditions({});
    EXPECT_FALSE(box->isVisible());
}

TEST(GroupByBox, GrowsWithItsLevelsAndOffersExpandAndCollapseOnlyWhenGrouped) {
    GridLook look;
    QWidget parent;
    auto* box = new GroupByBox(&parent, look);
    parent.show();
    auto* expand = box->findChild<QToolButton*>(QStringLiteral("expandAll"));
    auto* collapse = box->findChild<QToolButton*>(QStringLiteral("collapseAll"));
    EXPECT_FALSE(expand->isVisible());
    // The height with no grouping is the baseline that two levels must exceed.
    const int flat = box->sizeHint().height();
    box->setGrouping({2, 0}, {QStringLiteral("Column 2"), QStringLiteral("Column 0")});
    EXPECT_TRUE(expand->isVisible());
    EXPECT_GT(box->sizeHint().height(), flat);
    std::vector<bool> asked;
    // One signal serves both buttons: expand sends true and collapse sends false, so the pair
    // recorded is {true, false}.
    QObject::connect(box, &GroupByBox::expandAll, box, [&](bool e) { asked.push_back(e); });
    QTest::mouseClick(expand, Qt::LeftButton);
    QTest::mouseClick(collapse, Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector{true, false}));
}

TEST(ColumnHeader, OneFilterCellPerColumnPlacedUnderItsSectionReportingWhatIsTyped) {
    GridLook look;
    QStandardItemModel model(1, 3);
    QWidget parent;
    auto* header = new ColumnHeader(&parent, look);
    header->setModel(&model);
    // Three columns matching the model's three sections give one filter editor each.
    header->setColumnCount(3);
    header->resize(300, header->sizeHint().height());
    for (int c = 0; c < 3; ++c)
        header->resizeSection(c, 80);
    parent.show();
    std::vector<std::pair<int, QString>> typed;
    QObject::connect(header, &ColumnHeader::typed, header,
                     [&](int column, const QString& text) { typed.emplace_back(column, text); });
    // keyClicks sends one key at a time, so typed fires per keystroke with the text so far: "a",
    // then "ab", both for column 1.
    QTest::keyClicks(header->editor(1), QStringLiteral("ab"));
    EXPECT_EQ(typed,
              (std::vector<std::pair<int, QString>>{{1, QStringLiteral("a")}, {1, QStringLiteral("ab")}}));
    // Set from code: shown, not reported.
    header->setEditorText(2, QStringLiteral("x"));
    EXPECT_EQ(header->editor(2)->text(), QStringLiteral("x"));
    // Still two entries, because setEditorText changes the text without emitting typed.
    EXPECT_EQ(typed.size(), 2u);
    // A hidden column's cell goes; a moved column's cell follows its section.
    header->setSectionHidden(0, true);
    // placeEditors is called after each section change rather than waited for, so the positions
    // checked are the ones it computes.
    header->placeEditors();
    EXPECT_FALSE(header->editor(0)->isVisible());
    header->moveSection(header->visualIndex(2), 0);
    header->placeEditors();
    // A cell sits one pixel right of its section's left edge in viewport coordinates, so after the
    // move column 2's cell follows its section to visual position 0.
    EXPECT_EQ(header->editor(2)->x(), header->sectionViewportPosition(2) + 1);
    // Cells sit below the caption part of the header, never over it.
    EXPECT_GE(header->editor(1)->y(), header->captionHeight());
}
