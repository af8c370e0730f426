#pragma once
// The context menu of a data grid's column header: sort by the column, group by it, show or hide the
// columns (a column chooser with their captions), fit the widths to the texts, and go back to the
// grid's designed layout; show the footer and the preview line when the grid has them. The menu shows
// the state it is given and asks for each change through a signal; the grid acts on it at once.
#include "gridengine/GridTypes.h"

#include <QList>
#include <QMenu>

namespace brindlo::ui {

class HeaderMenu : public QMenu {
    Q_OBJECT
public:
    // What the menu shows of the grid when it opens.
    struct State {
        QList<grid::GridColumn> columns; // design order
        QList<bool> hidden;              // per column: hidden by the user
        QList<int> grouping;             // grouped columns, outermost first
        QList<grid::SortKey> sortKeys;
        bool groupByBoxVisible = false;
        bool hasFooter = false;
        bool footerVisible = false;
        bool hasPreview = false;
        bool previewVisible = false;
    };

    // The menu of the header of `gridColumn` (-1: the header row outside any column).
    HeaderMenu(const State& state, int gridColumn, QWidget* parent = nullptr);

signals:
    void sortRequested(int gridColumn, Qt::SortOrder order);
    void sortCleared();
    void groupingRequested(const QList<int>& levels); // the grouping with the column added last
    void columnShown(int gridColumn, bool shown);
    void bestFitRequested(int gridColumn); // -1: every column
    void footerShown(bool shown);
    void previewShown(bool shown);
    void layoutReset();
};

} // namespace brindlo::ui
