// The header menu's entries and the grid's layout kept in a settings file: saved, restored, and read
// entry by entry where a saved layout is damaged or names columns the grid no longer has.
#include "gridengine/GridLayout.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/HeaderMenu.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brindlo;
using grid::GridLayout;

namespace {

// Four columns over three rows.
struct Fixture {
    // Four fields whose order matches the enum below and the columns given to setColumns, so Name,
    // Kind, Amount and Note serve both as table columns and as grid columns.
    pg::ColumnTable table{{pg::memoField(QStringLiteral("name")), pg::memoField(QStringLiteral("kind")),
                           pg::fieldOf(QStringLiteral("amount"), pg::FieldKind::Double),
                           pg::memoField(QStringLiteral("note"))}};
    ui::DataGrid grid;
    enum { Name, Kind, Amount, Note };

    // Amounts run 1, 2, 3 and note is null on every row, so bestFitAll can only size that column
    // to its caption; the third name is the long text that bestFit must show whole.
    Fixture() {
        const char* rows[][2] = {{"Ana", "B"}, {"Bogdan", "A"}, {"a much longer name than the others", "B"}};
        double amount = 1;
        for (const auto& [name, kind] : rows) {
            table.column(0).appendText(name);
            table.column(1).appendText(kind);
            table.column(2).appendNumber(amount++);
            table.column(3).appendNull();
        }
        // The widths 50, 40, 60 and 70 and this order are the design that resetLayout, and a key
        // with nothing saved under it, bring back; kind and note have no caption of their own.
        grid.setColumns({{QStringLiteral("name"), QStringLiteral("Nume"), 50, grid::DisplayFormat::Text},
                         {QStringLiteral("kind"), {}, 40, grid::DisplayFormat::Text},
                         {QStringLiteral("amount"), QStringLiteral("Suma"), 60, grid::DisplayFormat::Amount},
                         {QStringLiteral("note"), {}, 70, grid::DisplayFormat::Text}});
        // The grid keeps a pointer to the table; table is declared before grid, so members are
        // destroyed in reverse order and the grid goes first.
        grid.setTable(&table);
    }
    // An ASSERT failing here returns from this helper only, not from the calling test; the action
    // is found by its object name.
    void trigger(ui::HeaderMenu& menu, const char* name) {
        auto* action = menu.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    // The grid columns of the view in visual order; hidden columns and grouped columns are not
    // among them.
    QList<int> shownColumns() const {
        QList<int> out;
        for (const auto& c : grid.viewColumns())
            out << c.gridColumn;
        return out;
    }
};

} // namespace

TEST(HeaderMenu, EachEntryActsOnTheGrid) {
    Fixture f;
    {
        // Each menu lives only in its braced block, so the next block opens a fresh menu that
        // reflects the grid's new state.
        const auto menu = f.grid.headerMenu(Fixture::Amount);
        f.trigger(*menu, "sortDescending");
    }
    EXPECT_EQ(f.grid.sortKeys(), (QList<grid::SortKey>{{Fixture::Amount, Qt::DescendingOrder}}));
    {
        const auto menu = f.grid.headerMenu(Fixture::Kind);
        f.trigger(*menu, "groupByColumn");
    }
    EXPECT_EQ(f.grid.grouping(), QList<int>{Fixture::Kind});
    {
        // The column chooser: captions, a grouped column not to be chosen, hiding takes it out of the view.
        const auto menu = f.grid.headerMenu(Fixture::Name);
        // The menu opened on Name still offers grouping, although Kind is already grouped.
        EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("groupByColumn")) == nullptr);
        // Chooser entries are named "column" plus the grid column index and carry the caption, so
        // column2 shows "Suma".
        auto* amount = menu->findChild<QAction*>(QStringLiteral("column2"));
        EXPECT_EQ(amount->text(), QStringLiteral("Suma"));
        EXPECT_TRUE(amount->isChecked());
        // Kind is grouped, so its chooser entry cannot be used.
        EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("column1"))->isEnabled());
        amount->trigger();
        EXPECT_TRUE(f.grid.isColumnHidden(Fixture::Amount));
        // Amount is now hidden and Kind is grouped, which leaves Name and Note.
        EXPECT_EQ(f.shownColumns(), (QList<int>{Fixture::Name, Fixture::Note}));
        f.trigger(*menu, "clearSorting");
        EXPECT_TRUE(f.grid.sortKeys().isEmpty());
        f.trigger(*menu, "bestFit");
        EXPECT_GT(f.grid.columnWidth(Fixture::Name), 150); // the long name shows whole
        f.trigger(*menu, "bestFitAll");
        EXPECT_LT(f.grid.columnWidth(Fixture::Note), 70); // an empty column: as wide as its caption
    }
    {
        // With a single column left in sight it cannot be hidden.
        f.grid.setColumnHidden(Fixture::Note, true);
        const auto menu = f.grid.headerMenu(Fixture::Name);
        // Kind is grouped and Amount and Note are hidden, so Name is the only column in sight and
        // its entry is disabled.
        EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("column0"))->isEnabled());
        // Moving a column just before resetLayout checks that the reset also restores the visual
        // order.
        f.grid.moveColumn(0, 3);
        f.trigger(*menu, "resetLayout");
    }
    EXPECT_EQ(f.shownColumns(), (QList<int>{Fixture::Name, Fixture::Kind, Fixture::Amount, Fixture::Note}));
    EXPECT_EQ(f.grid.columnWidth(Fixture::Name), 50);
    EXPECT_TRUE(f.grid.grouping().isEmpty());
}

TEST(LayoutStore, ALayoutSavedIsRestoredOnAFreshGrid) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("layouts.ini"));
    GridLayout saved;
    {
        Fixture f;
        // Visual positions, not grid column indexes: the column at position 3 goes to position 0.
        f.grid.moveColumn(3, 0); // note, name, kind, amount
        f.grid.setColumnWidth(Fixture::Name, 120);
        f.grid.setColumnHidden(Fixture::Kind, true);
        f.grid.setSortKeys({{Fixture::Amount, Qt::DescendingOrder}, {Fixture::Name, Qt::AscendingOrder}});
        f.grid.setGrouping({Fixture::Note});
        f.grid.setFilterText(Fixture::Name, QStringLiteral("a")); // not part of a layout
        // Taken after the filter is set, so the equality check on read-back also confirms that the
        // filter never entered the layout.
        saved = f.grid.layout();
        QSettings settings(file, QSettings::IniFormat);
        // The QSettings object is destroyed at the end of the block, which writes to the file; the
        // read below goes through a new QSettings on that file.
        grid::writeGridLayout(settings, QStringLiteral("Window/grid"), saved);
    }
    QSettings settings(file, QSettings::IniFormat);
    const GridLayout read = grid::readGridLayout(settings, QStringLiteral("Window/grid"));
    EXPECT_EQ(read, saved);
    Fixture f;
    f.grid.applyLayout(read);
    EXPECT_EQ(f.grid.visualOrder(),
              (QList<int>{Fixture::Note, Fixture::Name, Fixture::Kind, Fixture::Amount}));
    EXPECT_EQ(f.grid.columnWidth(Fixture::Name), 120);
    EXPECT_TRUE(f.grid.isColumnHidden(Fixture::Kind));
    EXPECT_EQ(f.grid.sortKeys(), (QList<grid::SortKey>{{Fixture::Amount, Qt::DescendingOrder},
                                                       {Fixture::Name, Qt::AscendingOrder}}));
    EXPECT_EQ(f.grid.grouping(), QList<int>{Fixture::Note});
    EXPECT_TRUE(f.grid.filterText(Fixture::Name).isEmpty());
    // The view as the export sees it: hidden and grouped columns left out, in the visual order.
    EXPECT_EQ(f.shownColumns(), (QList<int>{Fixture::Name, Fixture::Amount}));
    // Nothing saved under another key: the grid as designed.
    Fixture other;
    // Reading a key with no entries gives a layout that, once applied, leaves every column as
    // designed.
    other.grid.applyLayout(grid::readGridLayout(settings, QStringLiteral("Window/other")));
    EXPECT_EQ(other.shownColumns(),
              (QList<int>{Fixture::Name, Fixture::Kind, Fixture::Amount, Fixture::Note}));
}

TEST(LayoutStore, DamagedAndUnknownEntriesAreLeftOutOneByOne) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("layouts.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        // The entries are written by hand, including an unknown column (gone), a non-numeric width
        // (wide), a negative width, a line with no separators and a name in other letter case.
        settings.beginGroup(QStringLiteral("W/g"));
        settings.setValue(QStringLiteral("columns"),
                          QStringList{QStringLiteral("amount|90|0"), QStringLiteral("gone|80|0"),
                                      QStringLiteral("kind|wide|0"), QStringLiteral("note|-5|1"),
                                      QStringLiteral("name|77|2"), QStringLiteral("garbage"),
                                      QStringLiteral("NOTE|30|0")});
        // Only kind|desc names a known column with a recognised direction, so it is the only sort
        // key left.
        settings.setValue(
            QStringLiteral("sort"),
            QStringList{QStringLiteral("gone|asc"), QStringLiteral("name|up"), QStringLiteral("kind|desc")});
        // A single string rather than a list; it is still read as grouping by amount.
        settings.setValue(QStringLiteral("grouping"), QStringLiteral("amount"));
        settings.endGroup();
    }
    QSettings settings(file, QSettings::IniFormat);
    Fixture f;
    f.grid.applyLayout(grid::readGridLayout(settings, QStringLiteral("W/g")));
    // The test expects Amount and Note first, then Name and Kind. Amount keeps 90 and Note takes
    // 30 from its upper-case entry, while Kind and Name keep their designed 40 and 50.
    EXPECT_EQ(f.grid.visualOrder(),
              (QList<int>{Fixture::Amount, Fixture::Note, Fixture::Name, Fixture::Kind}));
    EXPECT_EQ(f.grid.columnWidth(Fixture::Amount), 90);
    EXPECT_EQ(f.grid.columnWidth(Fixture::Note), 30); // by its name in any letter case
    EXPECT_EQ(f.grid.columnWidth(Fixture::Kind), 40);
    EXPECT_EQ(f.grid.columnWidth(Fixture::Name), 50);
    EXPECT_EQ(f.grid.sortKeys(), (QList<grid::SortKey>{{Fixture::Kind, Qt::DescendingOrder}}));
    EXPECT_EQ(f.grid.grouping(), QList<int>{Fixture::Amount});

    // A value of another type altogether, and a layout that would hide every column.
    settings.setValue(QStringLiteral("X/g/columns"), 12);
    // Every entry ends in 1, the case described above as hiding every column; like the integer
    // under X/g, it must leave all four columns in sight.
    settings.setValue(QStringLiteral("Y/g/columns"),
                      QStringList{QStringLiteral("name|50|1"), QStringLiteral("kind|50|1"),
                                  QStringLiteral("amount|50|1"), QStringLiteral("note|50|1")});
    for (const char* key : {"X/g", "Y/g"}) {
        Fixture g;
        g.grid.applyLayout(grid::readGridLayout(settings, QString::fromLatin1(key)));
        EXPECT_EQ(g.shownColumns().size(), 4) << key;
    }
}
