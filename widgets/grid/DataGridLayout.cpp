// The grid's columns and their layout: which show, in which order, how wide; the group-by box.
#include "widgets/grid/DataGridPrivate.h"

#include "widgets/grid/ColumnFit.h"
#include "widgets/grid/LayoutStore.h"

namespace brindlo::ui {

void DataGrid::setColumns(QList<grid::GridColumn> columns) {
    requireGuiThread(this, __func__);
    d->focus.updating = true;
    d->model->change([&](grid::GridView& view) { view.setColumns(columns); });
    d->focus.updating = false;
    // hidden and widths are indexed by grid column and sized here to the new column count; the
    // other functions check an index against view.columnCount() and then index them, so both must
    // stay as long as the view's column list.
    d->header->setColumnCount(static_cast<int>(columns.size()));
    d->hidden.assign(static_cast<std::size_t>(columns.size()), false);
    d->widths.clear();
    for (const grid::GridColumn& c : columns)
        d->widths.push_back(c.width);
    // Every section is shown and given its designed width first; showGrouping below hides the
    // grouped columns again.
    for (int i = 0; i < columns.size(); ++i) {
        d->header->setSectionHidden(i, false);
        d->header->resizeSection(i, columns[i].width);
    }
    d->showGrouping();
    d->showFilter();
    // After the rebuild the focus goes back to the first row.
    d->focus.focusRow(0, -1);
    d->afterChange();
}

QList<grid::GridColumn> DataGrid::columns() const {
    return d->view.columns();
}

// An out-of-range column is ignored. Only the user's flag is set here; showGrouping puts it on the
// header, where a section is hidden when it is grouped or hidden by the user.
void DataGrid::setColumnHidden(int gridColumn, bool hidden) {
    requireGuiThread(this, __func__);
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return;
    d->hidden[static_cast<std::size_t>(gridColumn)] = hidden;
    d->showGrouping();
    // If the current cell's column is now hidden, the focus is set again on the same row through
    // focusRow(row, -1).
    const QModelIndex current = d->table->currentIndex();
    if (current.isValid() && d->header->isSectionHidden(current.column()))
        d->focus.focusRow(current.row(), -1);
}

bool DataGrid::isColumnHidden(int gridColumn) const {
    return gridColumn >= 0 && gridColumn < d->view.columnCount() &&
           d->hidden[static_cast<std::size_t>(gridColumn)];
}

// The stored width is kept while the column is hidden, so it is what comes back when the column is
// shown; 0 for a column out of range.
int DataGrid::columnWidth(int gridColumn) const {
    return gridColumn >= 0 && gridColumn < d->view.columnCount()
               ? d->widths[static_cast<std::size_t>(gridColumn)]
               : 0;
}

void DataGrid::setColumnWidth(int gridColumn, int width) {
    requireGuiThread(this, __func__);
    // A width of zero or less is rejected, so widths only ever holds positive values.
    if (gridColumn < 0 || gridColumn >= d->view.columnCount() || width <= 0)
        return;
    d->widths[static_cast<std::size_t>(gridColumn)] = width;
    d->header->resizeSection(gridColumn, width);
}

// The logical column at each visual position: with columns 0, 1, 2 and column 2 dragged to the
// front, [2, 0, 1].
QList<int> DataGrid::visualOrder() const {
    QList<int> order;
    for (int visual = 0; visual < d->header->count(); ++visual)
        order.append(d->header->logicalIndex(visual));
    return order;
}

// Each named column moves into the next visual slot; a number out of range, or a column already
// placed left of that slot (a duplicate), is skipped. From [0, 1, 2], order [2, 0] moves 2 to slot
// 0 giving [2, 0, 1], then 0 is already at slot 1; unnamed columns keep their relative order after
// the named ones.
void DataGrid::setVisualOrder(const QList<int>& order) {
    requireGuiThread(this, __func__);
    int visual = 0;
    for (int c : order)
        if (c >= 0 && c < d->header->count() && d->header->visualIndex(c) >= visual)
            d->header->moveSection(d->header->visualIndex(c), visual++);
}

// Goes through setColumnWidth, so a measured width of zero or less leaves the column as it is.
void DataGrid::bestFit(int gridColumn) {
    requireGuiThread(this, __func__);
    if (gridColumn >= 0 && gridColumn < d->view.columnCount())
        setColumnWidth(gridColumn,
                       fitColumnWidth(d->view, gridColumn, d->look.headerFont, d->look.contentFont));
}

void DataGrid::bestFitAll() {
    requireGuiThread(this, __func__);
    // Sections hidden in the header, whether grouped or hidden by the user, are not measured.
    for (int c = 0; c < d->view.columnCount(); ++c)
        if (!d->header->isSectionHidden(c))
            bestFit(c);
}

// Back to the design: every column shown at its designed width, in designed order, no grouping, no
// sort, footer shown, preview hidden. The hidden flags are written directly rather than through
// setColumnHidden.
void DataGrid::resetLayout() {
    requireGuiThread(this, __func__);
    const QList<grid::GridColumn> design = d->view.columns();
    QList<int> order;
    for (int c = 0; c < design.size(); ++c) {
        order.append(c);
        d->hidden[static_cast<std::size_t>(c)] = false;
        setColumnWidth(c, design[c].width);
    }
    setVisualOrder(order);
    setGrouping({});
    clearSort();
    setFooterVisible(true);
    setPreviewVisible(false);
}

void DataGrid::setGroupByBoxVisible(bool visible) {
    requireGuiThread(this, __func__);
    d->groupBoxVisible = visible;
    d->groupBox->setVisible(visible);
}

bool DataGrid::isGroupByBoxVisible() const {
    return d->groupBoxVisible;
}

// Columns, sort keys and grouping levels are recorded by field, not by column number, since
// applyLayout looks each field up again among the designed columns.
grid::GridLayout DataGrid::layout() const {
    grid::GridLayout layout;
    const QList<grid::GridColumn> designed = columns();
    for (int c : visualOrder())
        layout.columns.append({designed[c].field, columnWidth(c), isColumnHidden(c)});
    for (const grid::SortKey& key : sortKeys())
        layout.sort.append({designed[key.gridColumn].field, key.order});
    for (int c : grouping())
        layout.grouping.append(designed[c].field);
    layout.footer = isFooterVisible();
    layout.preview = isPreviewVisible();
    return layout;
}

void DataGrid::applyLayout(const grid::GridLayout& layout) {
    const QList<grid::GridColumn> designed = columns();
    QList<int> order;
    for (const grid::GridLayout::Column& column : layout.columns) {
        // A field no designed column has, or one named twice, is skipped.
        const int c = grid::columnOfField(designed, column.field);
        if (c < 0 || order.contains(c))
            continue;
        order.append(c);
        // A width outside kMinWidth..kMaxWidth keeps the current width, but the hidden flag is
        // applied either way.
        if (column.width >= grid::GridLayout::kMinWidth && column.width <= grid::GridLayout::kMaxWidth)
            setColumnWidth(c, column.width);
        setColumnHidden(c, column.hidden);
    }
    // A layout that would hide every column hides none.
    bool anyShown = false;
    for (int c = 0; c < designed.size(); ++c)
        anyShown = anyShown || !isColumnHidden(c);
    if (!anyShown)
        for (int c = 0; c < designed.size(); ++c)
            setColumnHidden(c, false);
    // The columns the layout does not name keep their order, after those it does.
    for (int c : visualOrder())
        if (!order.contains(c))
            order.append(c);
    setVisualOrder(order);
    // Sort keys and grouping levels whose field is gone are dropped; the rest keep their stored
    // order.
    QList<grid::SortKey> keys;
    for (const grid::GridLayout::Sort& sort : layout.sort)
        if (const int c = grid::columnOfField(designed, sort.field); c >= 0)
            keys.append({c, sort.order});
    setSortKeys(keys);
    QList<int> levels;
    for (const QString& field : layout.grouping)
        if (const int c = grid::columnOfField(designed, field); c >= 0)
            levels.append(c);
    setGrouping(levels);
    setFooterVisible(layout.footer);
    setPreviewVisible(layout.preview);
}

// The layout store gets a getter and a setter bound to this grid; when it calls them is up to
// ui::keepLayout.
void DataGrid::keepLayout(const QString& settingsFile, const QString& key) {
    ui::keepLayout(
        *this, settingsFile, key, [this] { return layout(); },
        [this](const grid::GridLayout& stored) { applyLayout(stored); });
}

} // namespace brindlo::ui
