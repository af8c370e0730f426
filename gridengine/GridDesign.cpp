/*
 * Builds the first view of a table from a GridDesign without a widget. A GridView gets the
 * settings, columns, table and, when designed, the footer totals; its snapshot takes every column
 * in design order at its designed width.
 */
#include "gridengine/GridDesign.h"

#include "gridengine/GridView.h"

namespace brindlo::ui {

ViewSnapshot designedSnapshot(const GridDesign& design, const pg::ColumnTable& table,
                              const platform::RegionalSettings& settings) {
    GridView view;
    view.setRegionalSettings(settings);
    view.setColumns(design.columns);
    view.setTable(&table);
    if (design.hasFooter())
        view.setTotals(design.amountField, design.currencyField);
    QList<int> columns, widths;
    for (int c = 0; c < view.columnCount(); ++c) {
        columns.append(c);
        widths.append(view.columns()[c].width);
    }
    ViewSnapshot snapshot = view.snapshot(columns, widths);
    snapshot.footerShown = design.hasFooter();
    return snapshot;
}

} // namespace brindlo::ui
