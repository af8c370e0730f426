// Measures, on a Checkout transaction list built in memory, what the data grid does beyond its view:
// the refresh that keeps the user's place (the same rows again, grouped with two groups open and the
// focus deep in the list) against the same refresh with no place to keep, in the same run; restoring a
// saved layout with a grouping; Ctrl+C of 100,000 selected rows.
//
// Usage: brindlo-bench-grid-place [ROWS]        (default 1,000,000 rows)
#include "bench/CheckoutTable.h"
#include "bench/Millis.h"
#include "checkout/TransactionGrid.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/LayoutStore.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace brindlo;

namespace {

using bench::millis;

// The best of three runs: the machine is shared.
double best(const std::function<void()>& prepare, const std::function<void()>& work) {
    double fastest = 1e300;
    for (int run = 0; run < 3; ++run) {
        prepare();
        fastest = std::min(fastest, millis(work));
    }
    return fastest;
}

constexpr int kRequested = 0, kActionType = 2, kPaymentId = 4, kUdf2 = 7, kNrBilet = 10;

std::unique_ptr<ui::DataGrid> makeGrid(const pg::ColumnTable& table) {
    auto grid = std::make_unique<ui::DataGrid>();
    grid->setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
    grid->setColumns(checkout::transactionGridDesign().columns);
    grid->setTable(&table);
    grid->resize(1280, 600);
    grid->show();
    return grid;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    pg::ColumnTable table = bench::makeCheckoutTable(rows);
    const pg::ColumnTable same = table;
    std::printf("table: %zu rows\n", table.rowCount());

    // The refresh: the same rows come again (a copy put in place, as a query's refresh does).
    {
        auto grid = makeGrid(table);
        grid->setRecordKey({QStringLiteral("uuid_log")});
        grid->setGrouping({kActionType});
        const int focus = static_cast<int>(rows * 7 / 10);
        grid->setFocusedRecord(focus); // opens its group
        for (int i = 0; i < grid->viewRowCount(); ++i)
            if (grid->viewRow(i).isGroup && !grid->isGroupExpanded(i)) {
                grid->setGroupExpanded(i, true); // a second open group
                break;
            }
        grid->setFocusedRecord(focus);
        int open = 0;
        for (int i = 0; i < grid->viewRowCount(); ++i)
            open += grid->viewRow(i).isGroup && grid->isGroupExpanded(i) ? 1 : 0;
        const auto refresh = [&] {
            table = same;
            grid->reload();
        };
        const double keeping = best([] {}, refresh);
        const bool kept = grid->focusedRecord() == focus;
        // The same refresh with no place to keep: no key, every group closed, the focus on the first row.
        grid->setRecordKey({});
        grid->collapseAll();
        grid->setFocusedViewRow(0);
        const double alone = best([] {}, refresh);
        std::printf("(%d groups open, focus on record %d kept: %s)\n", open, focus, kept ? "yes" : "NO");
        std::printf("%-48s grid %9.1f ms\n", "refresh, no place to keep", alone);
        std::printf("%-48s grid %9.1f ms\n", "refresh keeping the place", keeping);
        std::printf("%-48s grid %9.1f ms\n", "keeping the place, beyond the refresh", keeping - alone);
    }

    // A saved layout with a grouping, read and applied to a grid just made.
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("layouts.ini"));
        {
            auto grid = makeGrid(table);
            grid->moveColumn(kPaymentId, 0);
            grid->setColumnWidth(kUdf2, 150);
            grid->setColumnHidden(kNrBilet, true);
            grid->setSortKeys({{kRequested, Qt::DescendingOrder}});
            grid->setGrouping({kActionType});
            QSettings settings(file, QSettings::IniFormat);
            ui::writeGridLayout(settings, QStringLiteral("Window/grid"), ui::layoutOf(*grid));
        }
        std::unique_ptr<ui::DataGrid> grid;
        const double restore =
            best([&] { grid = makeGrid(table); },
                 [&] {
                     QSettings settings(file, QSettings::IniFormat);
                     ui::applyLayout(*grid, ui::readGridLayout(settings, QStringLiteral("Window/grid")));
                 });
        std::printf("(%d view rows after it)\n", grid->viewRowCount());
        std::printf("%-48s grid %9.1f ms\n", "restore a saved layout with a grouping", restore);
    }

    // Ctrl+C of 100,000 selected rows, every column.
    {
        auto grid = makeGrid(table);
        const int selected = static_cast<int>(std::min<std::size_t>(100'000, rows));
        QTableView* view = grid->tableView();
        const auto select = [&] {
            view->selectionModel()->select(
                QItemSelection(view->model()->index(0, 0), view->model()->index(selected - 1, 0)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        };
        const double copy = best(select, [&] { grid->copySelection(); });
        const double build = best(select, [&] { delete grid->selectionMimeData(); });
        std::printf("(the clipboard's data alone: %.1f ms)\n", build);
        std::unique_ptr<QMimeData> mime(grid->selectionMimeData());
        std::printf("(%d rows copied: %lld characters of text, %lld of HTML)\n", selected,
                    static_cast<long long>(mime->text().size()), static_cast<long long>(mime->html().size()));
        std::printf("%-48s grid %9.1f ms\n", "Ctrl+C of 100,000 selected rows", copy);
    }
    return 0;
}
