// The grid's columns and their layout: which show, in which order, how wide; the group-by box.
#include "widgets/grid/DataGridPrivate.h"

#include "widgets/grid/ColumnFit.h"

namespace brindlo::ui {

void DataGrid::setColumns(QList<GridColumn> columns) {
    requireGuiThread(this, __func__);
    d->focus.updating = true;
    d->model->change([&](GridView& view) { view.setColumns(columns); });
    d->focus.updating = false;
    d->header->setColumnCount(static_cast<int>(columns.size()));
    d->hidden.assign(static_cast<std::size_t>(columns.size()), false);
    d->widths.clear();
    for (const GridColumn& c : columns)
        d->widths.push_back(c.width);
    for (int i = 0; i < columns.size(); ++i) {
        d->header->setSectionHidden(i, false);
        d->header->resizeSection(i, columns[i].width);
    }
    d->showGrouping();
    d->showFilter();
    d->focus.focusRow(0, -1);
    d->afterChange();
}

QList<GridColumn> DataGrid::columns() const {
    return d->view.columns();
}

void DataGrid::setColumnHidden(int gridColumn, bool hidden) {
    requireGuiThread(this, __func__);
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return;
    d->hidden[static_cast<std::size_t>(gridColumn)] = hidden;
    d->showGrouping();
    const QModelIndex current = d->table->currentIndex();
    if (current.isValid() && d->header->isSectionHidden(current.column()))
        d->focus.focusRow(current.row(), -1);
}

bool DataGrid::isColumnHidden(int gridColumn) const {
    return gridColumn >= 0 && gridColumn < d->view.columnCount() &&
           d->hidden[static_cast<std::size_t>(gridColumn)];
}

int DataGrid::columnWidth(int gridColumn) const {
    return gridColumn >= 0 && gridColumn < d->view.columnCount()
               ? d->widths[static_cast<std::size_t>(gridColumn)]
               : 0;
}

void DataGrid::setColumnWidth(int gridColumn, int width) {
    requireGuiThread(this, __func__);
    if (gridColumn < 0 || gridColumn >= d->view.columnCount() || width <= 0)
        return;
    d->widths[static_cast<std::size_t>(gridColumn)] = width;
    d->header->resizeSection(gridColumn, width);
}

QList<int> DataGrid::visualOrder() const {
    QList<int> order;
    for (int visual = 0; visual < d->header->count(); ++visual)
        order.append(d->header->logicalIndex(visual));
    return order;
}

void DataGrid::setVisualOrder(const QList<int>& order) {
    requireGuiThread(this, __func__);
    int visual = 0;
    for (int c : order)
        if (c >= 0 && c < d->header->count() && d->header->visualIndex(c) >= visual)
            d->header->moveSection(d->header->visualIndex(c), visual++);
}

void DataGrid::bestFit(int gridColumn) {
    requireGuiThread(this, __func__);
    if (gridColumn >= 0 && gridColumn < d->view.columnCount())
        setColumnWidth(gridColumn,
                       fitColumnWidth(d->view, gridColumn, d->look.headerFont, d->look.contentFont));
}

void DataGrid::bestFitAll() {
    requireGuiThread(this, __func__);
    for (int c = 0; c < d->view.columnCount(); ++c)
        if (!d->header->isSectionHidden(c))
            bestFit(c);
}

void DataGrid::resetLayout() {
    requireGuiThread(this, __func__);
    const QList<GridColumn> design = d->view.columns();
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

} // namespace brindlo::ui
