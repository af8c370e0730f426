// Measures the data grid on a Checkout transaction list built in memory against QSortFilterProxyModel
// doing the same over the same source model (the grid's own item model over an unfiltered, unsorted
// view), in the same run: a keystroke in the filter row, a sort by a text column, a grouping by a text
// column, and moving the focus to the last row; then the footer's sums against the same grid without
// a footer, filter expressions and value lists, incremental search and the preview line.
//
// Usage: brindlo-bench-grid [ROWS]                      (default 1,000,000 rows)
//        brindlo-bench-grid --show [ROWS] [PICTURE.png]  shows the grid filtered and grouped, with its
//                                                       footer; with a picture file, saves the
//                                                       window and quits
#include "bench/CheckoutTable.h"
#include "bench/Millis.h"
#include "checkout/TransactionGrid.h"
#include "gridengine/GridTotals.h"
#include "gridengine/GridView.h"
#include "widgets/Translations.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/GridModel.h"
#include "widgets/grid/ValueListPopup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace brindlo;

namespace {

using bench::millis;

void report(const char* what, double grid, double proxy) {
    std::printf("%-48s grid %9.1f ms   proxy %9.1f ms   proxy/grid %7.1f\n", what, grid, proxy, proxy / grid);
}

constexpr int kRequestedOn = 0, kActionType = 2, kPaymentId = 4, kUdf2 = 7, kUdf3 = 8, kAirline = 9;

// A transaction grid over the table in these regional settings, sized as a window shows it; with the
// footer's sums when asked, as the transaction window sets it up.
std::unique_ptr<ui::DataGrid> transactionGrid(const pg::ColumnTable& table,
                                              const platform::RegionalSettings& settings,
                                              bool footer = false) {
    auto grid = std::make_unique<ui::DataGrid>();
    grid->setRegionalSettings(settings);
    if (footer)
        grid->setDesign(checkout::transactionGridDesign());
    else
        grid->setColumns(checkout::transactionGridDesign().columns);
    grid->setTable(&table);
    grid->resize(1280, 600);
    return grid;
}

// Romanian order and the accent-blind filter, each on a grid of its own so that every sort builds its
// column's ranks afresh: a sort in Romanian order against QSortFilterProxyModel sorting locale-aware
// on the same model and against the code point order the grid sorted by before (the C locale), the
// filter typed letter by letter, a sort on two columns.
void romanianOrder(const pg::ColumnTable& table, const platform::RegionalSettings& settings, bool gridOnly) {
    const QLocale romanian(QStringLiteral("ro_RO"));
    auto freshGrid = [&](const QLocale& locale) {
        auto grid = transactionGrid(table, settings);
        grid->setSortLocale(locale);
        return grid;
    };
    ui::GridView flat;
    flat.setColumns(checkout::transactionGridDesign().columns);
    flat.setRegionalSettings(settings);
    flat.setTable(&table);
    ui::GridModel source(flat);
    for (const auto& [column, name] : {std::pair{kAirline, "compania_aeriana"}, std::pair{kUdf3, "udf_3"},
                                       std::pair{kPaymentId, "payment_id"}}) {
        auto codePoints = freshGrid(QLocale::c());
        const double bytes = millis([&] { codePoints->sortBy(column, Qt::AscendingOrder); });
        codePoints.reset();
        auto grid = freshGrid(romanian);
        const double ro = millis([&] { grid->sortBy(column, Qt::AscendingOrder); });
        double proxy = 1.0;
        if (!gridOnly) {
            QSortFilterProxyModel sorter;
            sorter.setSourceModel(&source);
            sorter.setSortLocaleAware(true);
            proxy = millis([&] {
                sorter.sort(column, Qt::AscendingOrder);
                sorter.rowCount();
            });
        }
        const std::string what = std::string("sort by ") + name + ", Romanian order";
        report(what.c_str(), ro, proxy);
        std::printf("%-48s grid %9.1f ms   Romanian/code point %5.2f\n",
                    (std::string("sort by ") + name + ", code point order").c_str(), bytes, ro / bytes);
    }

    // "bucuresti" typed into udf_2's filter cell letter by letter (the first keystroke folds the column).
    auto grid = freshGrid(romanian);
    const QString typed = QStringLiteral("bucuresti");
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        const double ms = millis([&] { grid->setFilterText(kUdf2, typed.left(i)); });
        const std::string what =
            "accent-blind filter keystroke \"" + typed.left(i).toStdString() + "\" (udf_2)";
        std::printf("%-48s grid %9.1f ms\n", what.c_str(), ms);
    }
    std::printf("filter rows left: %d\n", grid->viewRowCount());

    auto twoColumns = freshGrid(romanian);
    const double two = millis([&] {
        twoColumns->setSortKeys({{kAirline, Qt::AscendingOrder}, {kRequestedOn, Qt::AscendingOrder}});
    });
    std::printf("%-48s grid %9.1f ms\n", "sort by compania_aeriana, then requested_on_utc", two);
}

// Filter expressions and value lists: a range typed key by key into holding_currency_amount and into
// requested_on_utc (the time of each keystroke that completes a range, the last one the expression
// whole), against a "contains" keystroke on the same grid in the same run; the value lists of
// payment_id (a value per row) and action_type opened and drawn, with the column's ranks built
// beforehand (as after a sort or a grouping) and without; then that of payment_id on a grid shown
// and left to rank its costly text columns in the background (events processed until it is done),
// with the time that took.
void filterExpressions(const pg::ColumnTable& table, const platform::RegionalSettings& settings) {
    constexpr int kAmount = 6;
    auto grid = transactionGrid(table, settings);
    const double reference = millis([&] { grid->setFilterText(kPaymentId, QStringLiteral("k")); });
    grid->clearFilters();
    std::printf("%-48s grid %9.1f ms   (reference)\n", "filter keystroke \"k\" (payment_id, contains)",
                reference);
    auto typeRange = [&](int column, const QString& typed, const char* name) {
        double last = 0, worst = 0;
        for (qsizetype i = 1; i <= typed.size(); ++i) {
            const QString text = typed.left(i);
            const double ms = millis([&] { grid->setFilterText(column, text); });
            const bool complete = text.contains(QStringLiteral("..")) && grid->filterError(column).isEmpty();
            if (complete)
                worst = std::max(worst, ms);
            last = ms;
        }
        const std::string what =
            std::string("range \"") + typed.toStdString() + "\" (" + name + "), last key";
        std::printf("%-48s grid %9.1f ms   slowest complete key %6.1f ms   /reference %5.2f   rows %d\n",
                    what.c_str(), last, worst, last / reference, grid->viewRowCount());
        grid->clearFilters();
    };
    typeRange(kAmount, QStringLiteral("-100..100"), "holding_currency_amount");
    typeRange(kRequestedOn, QStringLiteral("05.01.2026..11.01.2026"), "requested_on_utc, a week");

    auto openList = [](ui::DataGrid& g, int column) {
        ui::ValueListPopup* popup = nullptr;
        const double ms = millis([&] {
            popup = g.showValueList(column);
            popup->grab(); // drawn: the search box, the lines in sight
        });
        const int lines = popup->model()->rowCount();
        popup->close();
        QApplication::processEvents();
        return std::pair{ms, lines};
    };
    double coldPaymentId = 0;
    for (const auto& [column, name] :
         {std::pair{kPaymentId, "payment_id"}, std::pair{kActionType, "action_type"}}) {
        auto cold = transactionGrid(table, settings);
        const auto [first, lines] = openList(*cold, column);
        const auto [again, _] = openList(*cold, column);
        const std::string what = std::string("value list ") + name + ", open and drawn";
        std::printf("%-48s grid %9.1f ms   ranks built before %6.1f ms   /reference %5.2f   lines %d\n",
                    what.c_str(), first, again, again / reference, lines);
        if (column == kPaymentId)
            coldPaymentId = first;
    }
    auto shown = transactionGrid(table, settings);
    QElapsedTimer background;
    background.start();
    shown->show(); // starts ranking the costly text columns on a worker thread
    while (shown->isBackgroundWorkPending()) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    const double ranked = static_cast<double>(background.nsecsElapsed()) / 1e6;
    const auto [afterBackground, lines] = openList(*shown, kPaymentId);
    std::printf("%-48s grid %9.1f ms   background ranks %7.1f ms   first open cold %6.1f ms   lines %d\n",
                "value list payment_id, shown grid ranked ahead", afterBackground, ranked, coldPaymentId,
                lines);
    // What a reload waits for when the rows change while the ranks are being built.
    shown->reload();
    QThread::msleep(100);
    const bool running = shown->isBackgroundWorkPending();
    const double stop = millis([&] { shown->stopBackgroundWork(); });
    std::printf("%-48s grid %9.1f ms   (a build %s)\n", "stop the background ranks 100 ms in", stop,
                running ? "under way" : "already over");
}

// Incremental search and the preview line, against a filter keystroke on the same column in the same
// run: a search keystroke whose match lies near, one whose only match is the view's last row (the whole
// view folded), one that matches nothing (refused), F3 to a near match and F3 all the way round; then
// the preview line of err_ins_kiv switched on, a filter keystroke with it on, and the worst case of a
// preview text in every row, against making every row taller at once (the row header's default size).
void findAndPreview(const pg::ColumnTable& table, const platform::RegionalSettings& settings) {
    auto freshGrid = [&] {
        auto grid = transactionGrid(table, settings);
        grid->tableView()->setCurrentIndex(grid->tableView()->model()->index(0, kPaymentId));
        return grid;
    };
    const double reference = [&] {
        auto grid = freshGrid();
        return millis([&] { grid->setFilterText(kPaymentId, QStringLiteral("k")); });
    }();
    auto line = [reference](const char* what, double ms) {
        std::printf("%-48s grid %9.1f ms   filter keystroke %7.1f ms   ratio %5.2f\n", what, ms, reference,
                    ms / reference);
    };
    const pg::Column& ids = table.column(table.columnIndex(QStringLiteral("payment_id")));
    const QString last = QString::fromUtf8(ids.text(table.rowCount() - 1).substr(0, 16));
    {
        auto grid = freshGrid();
        line("inc. search keystroke \"pay_k\" (near match)",
             millis([&] { grid->incrementalSearch(QStringLiteral("pay_k")); }));
        line("F3, next match", millis([&] { grid->findNextMatch(); }));
        grid->endIncrementalSearch();
        grid->setFocusedViewRow(0);
        line("inc. search keystroke, match in the last row", millis([&] { grid->incrementalSearch(last); }));
        line("F3 all the way round (one match)", millis([&] { grid->findNextMatch(); }));
        const bool found = grid->incrementalSearch(QStringLiteral("pay_zz"));
        line("inc. search keystroke, no match (refused)",
             millis([&] { grid->incrementalSearch(QStringLiteral("pay_zz")); }));
        std::printf("search: focused record %d, \"pay_zz\" %s\n", grid->focusedRecord(),
                    found ? "found" : "refused");
    }
    {
        auto grid = freshGrid();
        grid->setPreviewField(QStringLiteral("err_ins_kiv"));
        line("preview line on (err_ins_kiv)", millis([&] { grid->setPreviewVisible(true); }));
        line("filter keystroke \"k\" with the preview line on",
             millis([&] { grid->setFilterText(kPaymentId, QStringLiteral("k")); }));
        grid->clearFilters();
        line("preview line off", millis([&] { grid->setPreviewVisible(false); }));
        grid->setPreviewField(QStringLiteral("payment_id")); // a preview text in every row
        grid->sortBy(kPaymentId, Qt::AscendingOrder);        // the ranks, once
        const double plainSort = millis([&] { grid->sortBy(kPaymentId, Qt::DescendingOrder); });
        line("preview line on, a text in every row", millis([&] { grid->setPreviewVisible(true); }));
        const double previewSort = millis([&] { grid->sortBy(kPaymentId, Qt::AscendingOrder); });
        std::printf("%-48s grid %9.1f ms   without the preview %7.1f ms   ratio %5.2f\n",
                    "sort again, a preview in every row", previewSort, plainSort, previewSort / plainSort);
        grid->setPreviewVisible(false);
        QHeaderView* rows = grid->tableView()->verticalHeader();
        const int normal = rows->defaultSectionSize();
        line("instead: every row taller (default size)",
             millis([&] { rows->setDefaultSectionSize(2 * normal); }));
        rows->setDefaultSectionSize(normal);
    }
}

// The footer's sums (holding_currency_amount per holding_currency) against the same grid without a
// footer, in the same run: filter keystrokes that keep few rows and many, and a grouping by
// holding_currency with the sums on its group rows. Each figure is the median of five rounds, the two
// grids taking turns.
void footerSums(const pg::ColumnTable& table, const platform::RegionalSettings& settings) {
    const auto plain = transactionGrid(table, settings);
    const auto footed = transactionGrid(table, settings, true);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto line = [](const std::string& what, double without, double with) {
        std::printf("%-48s no footer %7.1f ms   footer %7.1f ms   footer/no footer %5.2f\n", what.c_str(),
                    without, with, with / without);
    };
    struct Step {
        int column;
        QString text;
        std::string name;
    };
    const std::vector<Step> steps = {{kPaymentId, QStringLiteral("k"), "keystroke \"k\" (payment_id)"},
                                     {kPaymentId, QStringLiteral("k7"), "keystroke \"k7\""},
                                     {kPaymentId, QStringLiteral("k"), "keystroke erased (back to \"k\")"},
                                     {kAirline, QStringLiteral("a"), "keystroke \"a\" (compania_aeriana)"}};
    constexpr int kRounds = 5;
    std::vector<std::vector<double>> without(steps.size()), with(steps.size());
    for (int round = 0; round < kRounds; ++round)
        for (ui::DataGrid* grid : {plain.get(), footed.get()}) {
            auto& into = grid == plain.get() ? without : with;
            grid->clearFilters();
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (i > 0 && steps[i].column != steps[i - 1].column)
                    grid->clearFilters();
                into[i].push_back(millis([&] { grid->setFilterText(steps[i].column, steps[i].text); }));
            }
        }
    std::printf("filter rows left: %d, footer: %s\n", footed->viewRowCount(),
                footed->footerText().toStdString().c_str());
    for (std::size_t i = 0; i < steps.size(); ++i)
        line("filter " + steps[i].name, median(without[i]), median(with[i]));
    plain->clearFilters();
    footed->clearFilters();

    // The sums alone, without the grid: the work once per table, then a pass over every row.
    {
        ui::GridTotals totals;
        totals.setFields(QStringLiteral("holding_currency_amount"), QStringLiteral("holding_currency"));
        totals.setTable(&table);
        const std::vector<std::uint8_t> pass(table.rowCount(), 1);
        std::vector<std::uint32_t> rows(table.rowCount());
        std::iota(rows.begin(), rows.end(), 0u);
        const double prepare = millis([&] { totals.compute(pass, rows, {}); });
        std::vector<double> again;
        for (int round = 0; round < kRounds; ++round)
            again.push_back(millis([&] { totals.compute(pass, rows, {}); }));
        std::printf("%-48s first (with the work per table) %.1f ms, then %.1f ms\n",
                    "sums alone over every row", prepare, median(again));
    }

    constexpr int kHoldingCurrency = 5;
    std::vector<double> groupWithout, groupWith;
    for (int round = 0; round <= kRounds; ++round)
        for (ui::DataGrid* grid : {plain.get(), footed.get()}) {
            const double ms = millis([&] { grid->setGrouping({kHoldingCurrency}); });
            if (round > 0) // the first builds the column's ranks
                (grid == plain.get() ? groupWithout : groupWith).push_back(ms);
            grid->setGrouping({});
        }
    line("group by holding_currency, sums per group", median(groupWithout), median(groupWith));
    footed->setGrouping({kHoldingCurrency});
    std::printf("first group row: %s\n",
                footed->tableView()->model()->index(0, 0).data().toString().toStdString().c_str());
}

int show(std::size_t rows, const char* picture) {
    const pg::ColumnTable table = bench::makeCheckoutTable(rows);
    auto* grid = new ui::DataGrid;
    grid->setGridStyleSheet([] {
        ui::TcxGridTableViewStyleSheet s;
        auto style = [](ui::StyleColor background, std::optional<ui::StyleColor> text = {},
                        std::optional<ui::StyleFont> font = {}) {
            return ui::TcxStyle{{}, background, text, font};
        };
        const ui::StyleFont regular{QStringLiteral("MS Sans Serif"), 8, false};
        const ui::StyleFont bold{QStringLiteral("MS Sans Serif"), 8, true};
        s.background = style(ui::StyleColor{255, 251, 240});
        s.content = style(ui::StyleColor{217, 234, 247}, ui::StyleColor{0, 0, 0}, regular);
        s.contentEven = style(ui::StyleColor{217, 234, 247}, ui::StyleColor{0, 0, 0});
        s.contentOdd = style(ui::StyleColor{234, 243, 251}, ui::StyleColor{0, 0, 0});
        s.filterBox = style(ui::StyleColor{255, 255, 225}, ui::StyleColor{0, 0, 0});
        s.group = style(ui::StyleColor{241, 239, 226});
        s.groupByBox = style(ui::StyleColor{254, 213, 71}, ui::StyleColor{0, 0, 0});
        s.header = style(ui::StyleColor{49, 106, 197}, ui::StyleColor{255, 255, 255}, bold);
        s.inactive = style(ui::StyleColor{164, 196, 235});
        s.indicator = style(ui::StyleColor{164, 196, 235});
        s.selection = style(ui::StyleColor{49, 106, 197}, ui::StyleColor{255, 255, 255});
        s.footer = style(ui::StyleColor{255, 255, 225}, ui::StyleColor{0, 0, 128}, bold);
        return s;
    }());
    grid->setDesign(checkout::transactionGridDesign());
    grid->setTable(&table);
    grid->setFilterText(kPaymentId, QStringLiteral("K7"));
    grid->setGrouping({kActionType, 3});
    grid->setSortKeys({{kAirline, Qt::AscendingOrder}, {kRequestedOn, Qt::DescendingOrder}});
    grid->setGroupExpanded(0, true);
    grid->setGroupExpanded(1, true);
    grid->setFocusedViewRow(3);
    grid->resize(1280, 520);
    grid->show();
    grid->tableView()->setFocus();
    if (picture)
        QTimer::singleShot(500, [grid, picture] {
            grid->grab().save(QString::fromLocal8Bit(picture));
            QApplication::quit();
        });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    const bool showing = argc > 1 && std::strcmp(argv[1], "--show") == 0;
    if (!showing)
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int first = showing ? 2 : 1;
    const std::size_t rows = argc > first ? std::strtoull(argv[first], nullptr, 10) : 1'000'000;
    if (showing) {
        ui::installTranslations(QLocale::system());
        return show(rows ? rows : 20'000, argc > first + 1 ? argv[first + 1] : nullptr);
    }

    // BRINDLO_BENCH_GRID_ONLY=1: the grid's side alone (for profiling).
    const bool gridOnly = qEnvironmentVariableIntValue("BRINDLO_BENCH_GRID_ONLY") != 0;
    auto proxyMillis = [gridOnly](const std::function<void()>& work) {
        return gridOnly ? 1.0 : millis(work);
    };
    QElapsedTimer build;
    build.start();
    const pg::ColumnTable table = bench::makeCheckoutTable(rows);
    std::printf("table: %zu rows built in %.0f ms\n", table.rowCount(), static_cast<double>(build.elapsed()));
    const auto settings = platform::regionalSettingsForLocale("ro_RO");
    // BRINDLO_BENCH_FOOTER_ONLY=1: the footer's lines alone.
    if (qEnvironmentVariableIntValue("BRINDLO_BENCH_FOOTER_ONLY") != 0) {
        footerSums(table, settings);
        return 0;
    }

    const auto shownGrid = transactionGrid(table, settings);
    ui::DataGrid& grid = *shownGrid;

    ui::GridView flat;
    flat.setColumns(checkout::transactionGridDesign().columns);
    flat.setRegionalSettings(settings);
    flat.setTable(&table);
    ui::GridModel source(flat);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(kPaymentId);
    // The proxy gets no view while it filters and sorts: a view would make it far slower still (each
    // removed range of rows is handed to the view), and the comparison is with the proxy's own work.

    // The view alone, without the widget and its item model, for the first keystroke.
    {
        ui::GridView bare;
        bare.setColumns(checkout::transactionGridDesign().columns);
        bare.setRegionalSettings(settings);
        bare.setTable(&table);
        const double k = millis([&] { bare.setFilterText(kPaymentId, QStringLiteral("k")); });
        bare.clearFilters();
        const double a = millis([&] { bare.setFilterText(kAirline, QStringLiteral("Ă")); });
        std::printf("view alone (no widget), first keystroke: \"k\" %.1f ms, \"Ă\" %.1f ms\n", k, a);
    }

    // Filter row: "k" then "k7" in payment_id.
    const double gridFirst = millis([&] { grid.setFilterText(kPaymentId, QStringLiteral("k")); });
    const double proxyFirst = proxyMillis([&] {
        proxy.setFilterFixedString(QStringLiteral("k"));
        proxy.rowCount(); // a proxy without a view maps its rows when first asked
    });
    const double gridSecond = millis([&] { grid.setFilterText(kPaymentId, QStringLiteral("k7")); });
    const double proxySecond = proxyMillis([&] {
        proxy.setFilterFixedString(QStringLiteral("k7"));
        proxy.rowCount(); // a proxy without a view maps its rows when first asked
    });
    std::printf("filter rows left: grid %d, proxy %d\n", grid.viewRowCount(), proxy.rowCount());
    const double gridBack = millis([&] { grid.setFilterText(kPaymentId, QStringLiteral("k")); });
    const double proxyBack = proxyMillis([&] {
        proxy.setFilterFixedString(QStringLiteral("k"));
        proxy.rowCount(); // a proxy without a view maps its rows when first asked
    });
    report("filter keystroke, first (\"k\", payment_id)", gridFirst, proxyFirst);
    report("filter keystroke, next (\"k7\")", gridSecond, proxySecond);
    report("filter keystroke, erased (back to \"k\")", gridBack, proxyBack);
    grid.clearFilters();
    proxy.setFilterFixedString(QString());

    // A column of mixed case and letters beyond ASCII: "ă" in compania_aeriana, on a fresh proxy (an
    // existing one removes the rows left out one range at a time, which costs it far more).
    QSortFilterProxyModel freshProxy;
    freshProxy.setSourceModel(&source);
    freshProxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    freshProxy.setFilterKeyColumn(kAirline);
    const double gridAirline = millis([&] { grid.setFilterText(kAirline, QStringLiteral("Ă")); });
    const double proxyAirline = proxyMillis([&] {
        freshProxy.setFilterFixedString(QStringLiteral("Ă"));
        freshProxy.rowCount();
    });
    std::printf("filter rows left: grid %d, proxy %d\n", grid.viewRowCount(), freshProxy.rowCount());
    report("filter keystroke, first (\"Ă\", compania_aeriana)", gridAirline, proxyAirline);
    grid.clearFilters();

    // Sort by payment_id (distinct texts), first time and again the other way.
    const double gridSort = millis([&] { grid.sortBy(kPaymentId, Qt::AscendingOrder); });
    const double proxySort = proxyMillis([&] {
        proxy.sort(kPaymentId, Qt::AscendingOrder);
        proxy.rowCount(); // a proxy without a view maps its rows when first asked
    });
    const double gridSortAgain = millis([&] { grid.sortBy(kPaymentId, Qt::DescendingOrder); });
    const double proxySortAgain = proxyMillis([&] {
        proxy.sort(kPaymentId, Qt::DescendingOrder);
        proxy.rowCount(); // a proxy without a view maps its rows when first asked
    });
    report("sort by payment_id (first)", gridSort, proxySort);
    report("sort by payment_id (again, descending)", gridSortAgain, proxySortAgain);
    grid.clearSort();
    proxy.sort(-1);

    // Group by action_type: the proxy's nearest equal is a sort by that column.
    const double gridGroup = millis([&] { grid.setGrouping({kActionType}); });
    const double proxyGroup = proxyMillis([&] {
        proxy.sort(kActionType, Qt::AscendingOrder);
        proxy.rowCount(); // a proxy without a view maps its rows when first asked
    });
    std::printf("groups: %d\n", grid.viewRowCount());
    const double gridExpand = millis([&] { grid.expandAll(); });
    report("group by action_type (first; proxy: sort)", gridGroup, proxyGroup);
    std::printf("%-48s grid %9.1f ms\n", "expand all groups", gridExpand);
    grid.setGrouping({});

    // The last row: focus it and show it (the proxy now in a table view, unsorted and unfiltered).
    proxy.sort(-1);
    QTableView proxyView;
    proxyView.setModel(&proxy);
    proxyView.resize(1280, 600);
    const double gridLast = millis([&] {
        grid.lastRecord();
        grid.tableView()->verticalScrollBar()->setValue(grid.tableView()->verticalScrollBar()->maximum());
    });
    const double proxyLast = proxyMillis([&] {
        const QModelIndex last = proxy.index(proxy.rowCount() - 1, 0);
        proxyView.setCurrentIndex(last);
        proxyView.scrollTo(last);
    });
    report("focus and show the last row", gridLast, proxyLast);
    std::printf("focused record %d of %zu\n", grid.focusedRecord(), table.rowCount());

    footerSums(table, settings);

    // The proxy's locale-aware sort follows the default locale, as does the grid.
    QLocale::setDefault(QLocale(QStringLiteral("ro_RO")));
    filterExpressions(table, settings);
    findAndPreview(table, settings);
    romanianOrder(table, settings, gridOnly);
    return 0;
}
