// The preview line of the data grid: rows with a preview text made taller (and only those, wherever
// filter, sort and grouping put them), its painting, the header menu's switch and the layout that
// remembers it; the keys and the copy work on the rows as before.
#include "gridengine/GridLayout.h"
#include "widgets/Translations.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/HeaderMenu.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

using namespace brindlo;

namespace {

// Payments, some with an error text (one null, one empty), and a kind to group by.
struct Fixture {
    pg::ColumnTable table{{pg::memoField(QStringLiteral("payment")), pg::memoField(QStringLiteral("kind")),
                           pg::memoField(QStringLiteral("error"))}};
    ui::DataGrid grid;
    enum { Payment, Kind, Error };

    Fixture() {
        const char* rows[][3] = {{"p1", "A", "EROARE - partenerul nu exista"},
                                 {"p2", "B", ""},
                                 {"p3", "A", nullptr},
                                 {"p4", "B", "EROARE - cont\ninexistent"},
                                 {"p5", "A", ""}};
        for (const auto& row : rows) {
            table.column(0).appendText(row[0]);
            table.column(1).appendText(row[1]);
            row[2] ? table.column(2).appendText(row[2]) : table.column(2).appendNull();
        }
        grid.setColumns({{QStringLiteral("payment"), {}, 80, grid::DisplayFormat::Text},
                         {QStringLiteral("kind"), {}, 40, grid::DisplayFormat::Text},
                         {QStringLiteral("error"), {}, 120, grid::DisplayFormat::Text}});
        grid.setTable(&table);
        grid.setPreviewField(QStringLiteral("error"));
        grid.resize(500, 300);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    QTableView* rows() { return grid.tableView(); }
    int normal() { return rows()->verticalHeader()->defaultSectionSize(); }
    // The view rows drawn taller than the others.
    QList<int> tallRows() {
        QList<int> out;
        for (int r = 0; r < grid.viewRowCount(); ++r)
            if (rows()->rowHeight(r) > normal())
                out << r;
            else
                EXPECT_EQ(rows()->rowHeight(r), normal()) << r;
        return out;
    }
    // The records of the tall rows.
    QList<int> tallRecords() {
        QList<int> out;
        for (int r : tallRows())
            out << grid.viewRow(r).record;
        return out;
    }
};

} // namespace

TEST(PreviewLine, OffByDefaultThenTheRowsWithATextAreTallerWhereverTheyGo) {
    Fixture f;
    EXPECT_FALSE(f.grid.isPreviewVisible());
    EXPECT_TRUE(f.tallRows().isEmpty());
    EXPECT_TRUE(f.grid.previewText(0).isEmpty());

    f.grid.setPreviewVisible(true);
    EXPECT_EQ(f.tallRecords(), (QList<int>{0, 3}));
    EXPECT_GT(f.rows()->rowHeight(0), f.normal() + QFontMetrics(f.grid.font()).height() / 2);
    EXPECT_EQ(f.grid.previewText(0), QStringLiteral("EROARE - partenerul nu exista"));
    EXPECT_TRUE(f.grid.previewText(1).isEmpty()); // empty text
    EXPECT_TRUE(f.grid.previewText(2).isEmpty()); // null

    // Sorted the other way round, filtered, grouped: the tall rows are those of records 0 and 3.
    f.grid.sortBy(Fixture::Payment, Qt::DescendingOrder);
    EXPECT_EQ(f.tallRows(), (QList<int>{1, 4}));
    EXPECT_EQ(f.tallRecords(), (QList<int>{3, 0}));
    f.grid.setFilterText(Fixture::Kind, QStringLiteral("a"));
    EXPECT_EQ(f.tallRecords(), (QList<int>{0}));
    f.grid.clearFilters();
    f.grid.setGrouping({Fixture::Kind});
    EXPECT_TRUE(f.tallRows().isEmpty()); // collapsed: group rows have no preview line
    f.grid.expandAll();
    EXPECT_EQ(f.tallRecords(), (QList<int>{0, 3}));
    for (int r : f.tallRows())
        EXPECT_FALSE(f.grid.viewRow(r).isGroup);
    f.grid.setGrouping({});

    // Reloaded with other rows: the new texts decide.
    f.table.column(2).clear();
    for (int i = 0; i < 5; ++i)
        f.table.column(2).appendText(i == 4 ? "EROARE" : "");
    f.grid.reload();
    EXPECT_EQ(f.tallRecords(), (QList<int>{4}));

    f.grid.setPreviewVisible(false);
    EXPECT_TRUE(f.tallRows().isEmpty());
    EXPECT_TRUE(f.grid.previewText(0).isEmpty());
}

TEST(PreviewLine, NoFieldNoLine) {
    Fixture f;
    f.grid.setPreviewField(QStringLiteral("no_such_field"));
    f.grid.setPreviewVisible(true);
    EXPECT_TRUE(f.tallRows().isEmpty());
    f.grid.setPreviewField(QStringLiteral("error"));
    EXPECT_EQ(f.tallRecords(), (QList<int>{0, 3}));
}

TEST(PreviewLine, PaintsTheTextUnderTheRowInThePreviewStyleAcrossTheGrid) {
    Fixture f;
    grid::TcxGridTableViewStyleSheet sheet;
    const QColor band(255, 255, 225), navy(0, 0, 128);
    sheet.preview = {
        QStringLiteral("preview"), grid::StyleColor{255, 255, 225}, grid::StyleColor{0, 0, 128}, {}};
    f.grid.setGridStyleSheet(sheet);
    f.grid.setPreviewVisible(true);
    f.grid.setFocusedViewRow(1); // the preview of row 0 in its own colours
    const QImage image = f.rows()->viewport()->grab().toImage();
    const QRect row0 = f.rows()->visualRect(f.rows()->model()->index(0, Fixture::Payment));
    const int top = row0.top() + f.normal();
    auto count = [&](const QColor& color, int left, int right, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = left; x < right; ++x)
                n += QColor(image.pixel(x, y)) == color ? 1 : 0;
        return n;
    };
    // Under the cells: the band's colour, and the text's (drawn smooth: pixels other than the band's)
    // running on past the first column, with no grid lines between the columns.
    const int kind = f.rows()->columnViewportPosition(Fixture::Kind);
    const int right =
        f.rows()->columnViewportPosition(Fixture::Error) + f.rows()->columnWidth(Fixture::Error);
    const int bandPixels = (right - 0) * (row0.bottom() - top);
    EXPECT_GT(count(band, 0, right, top, row0.bottom()), bandPixels / 2);
    EXPECT_GT(count(navy, 0, right, top, row0.bottom()), 5);
    const int kindBand = (f.rows()->columnWidth(Fixture::Kind)) * (row0.bottom() - top);
    EXPECT_GT(kindBand - count(band, kind, kind + f.rows()->columnWidth(Fixture::Kind), top, row0.bottom()),
              20);
    // The cells of the row above the band: no preview colours there.
    EXPECT_EQ(count(navy, 0, right, row0.top(), top - 1), 0);
    EXPECT_EQ(count(band, 0, right, row0.top(), top - 1), 0);
}

TEST(PreviewLine, KeysCopyAndPlaceWorkOnTheRowsAsBefore) {
    Fixture f;
    f.grid.setPreviewVisible(true);
    f.rows()->setFocus();
    f.grid.setFocusedViewRow(0);
    QTest::keyClick(f.rows(), Qt::Key_Down);
    EXPECT_EQ(f.grid.focusedRecord(), 1);
    QTest::keyClick(f.rows(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.rows(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.grid.selectedViewRows(), (QList<int>{1, 2, 3}));
    const std::unique_ptr<QMimeData> mime(f.grid.selectionMimeData());
    const QStringList lines = mime->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4); // captions and three rows: the preview adds no line of its own
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("p4\tB\t")));
    // The last row in sight at the bottom of a short grid, tall rows and all.
    f.grid.resize(500, 120);
    f.grid.lastRecord();
    const QRect last = f.rows()->visualRect(f.rows()->model()->index(4, 0));
    EXPECT_TRUE(f.rows()->viewport()->rect().contains(last))
        << last.y() << " " << f.rows()->viewport()->height();
    EXPECT_EQ(f.grid.focusedRecord(), 4);
}

TEST(PreviewLine, TheHeaderMenuSwitchesItAndTheLayoutRemembersIt) {
    Fixture f;
    {
        const auto menu = f.grid.headerMenu(Fixture::Payment);
        auto* preview = menu->findChild<QAction*>(QStringLiteral("preview"));
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isCheckable());
        EXPECT_FALSE(preview->isChecked());
        preview->trigger();
    }
    EXPECT_TRUE(f.grid.isPreviewVisible());
    EXPECT_EQ(f.tallRecords(), (QList<int>{0, 3}));
    {
        const auto menu = f.grid.headerMenu(-1);
        auto* preview = menu->findChild<QAction*>(QStringLiteral("preview"));
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isChecked());
    }

    // Saved and read back; an old layout without the entry, or a damaged one, leaves it off.
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("layouts.ini")), QSettings::IniFormat);
    grid::GridLayout layout = f.grid.layout();
    EXPECT_TRUE(layout.preview);
    grid::writeGridLayout(settings, QStringLiteral("W/grid"), layout);
    EXPECT_EQ(grid::readGridLayout(settings, QStringLiteral("W/grid")), layout);
    Fixture other;
    other.grid.applyLayout(grid::readGridLayout(settings, QStringLiteral("W/grid")));
    EXPECT_TRUE(other.grid.isPreviewVisible());
    EXPECT_EQ(other.tallRecords(), (QList<int>{0, 3}));
    for (const char* value : {"", "yes", "2"}) {
        settings.setValue(QStringLiteral("W/grid/preview"), QString::fromLatin1(value));
        EXPECT_FALSE(grid::readGridLayout(settings, QStringLiteral("W/grid")).preview) << value;
    }
    settings.remove(QStringLiteral("W/grid/preview"));
    EXPECT_FALSE(grid::readGridLayout(settings, QStringLiteral("W/grid")).preview);
    other.grid.applyLayout(grid::readGridLayout(settings, QStringLiteral("W/grid")));
    EXPECT_FALSE(other.grid.isPreviewVisible());
    EXPECT_TRUE(other.tallRows().isEmpty());

    // A grid without a preview field offers no such entry; resetting the layout switches it off.
    ui::DataGrid plain;
    const auto menu = plain.headerMenu(-1);
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("preview")), nullptr);
    f.grid.resetLayout();
    EXPECT_FALSE(f.grid.isPreviewVisible());
}

TEST(PreviewLine, TheMenuEntryInRomanian) {
    ASSERT_TRUE(ui::installTranslations(QLocale(QStringLiteral("ro_RO"))));
    {
        Fixture f;
        const auto menu = f.grid.headerMenu(Fixture::Payment);
        EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("preview"))->text(),
                  QStringLiteral("Rand de previzualizare"));
    }
    ui::installTranslations(QLocale::c());
}

TEST(PreviewLine, ACutOffOrMultiLineTextShowsWholeAsToolTip) {
    Fixture f;
    f.grid.setPreviewVisible(true);
    const auto tipAt = [&](int row, int dy) {
        QToolTip::hideText();
        const QRect cell = f.rows()->visualRect(f.rows()->model()->index(row, Fixture::Payment));
        const QPoint pos(cell.center().x(), cell.top() + dy);
        QHelpEvent help(QEvent::ToolTip, pos, f.rows()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(f.rows()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const int band = f.normal() + 3;
    EXPECT_EQ(tipAt(0, band), QString()); // the line shows it whole
    EXPECT_EQ(tipAt(0, 3), QString());    // on the row's cells: "p1" fits
    EXPECT_EQ(tipAt(3, band), QStringLiteral("EROARE - cont\ninexistent"));
    f.grid.resize(150, 300);
    EXPECT_EQ(tipAt(0, band), QStringLiteral("EROARE - partenerul nu exista"));
}
