#pragma once
// The context menu of a data grid's column header: sort by the column, group by it, show or hide the
// columns (a column chooser with their captions), fit the widths to the texts, and go back to the
// grid's designed layout; show the preview line under the rows when the grid has one. Each entry acts on
// the grid at once.
#include <QMenu>

namespace brindlo::ui {

class DataGrid;

class HeaderMenu : public QMenu {
    Q_OBJECT
public:
    // The menu of the header of `gridColumn` (-1: the header row outside any column).
    HeaderMenu(DataGrid* grid, int gridColumn, QWidget* parent = nullptr);
};

} // namespace brindlo::ui
