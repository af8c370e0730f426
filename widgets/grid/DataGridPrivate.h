#pragma once
// What the data grid's files share: the grid's children and parts (DataGrid::Private), and the check
// that its mutating functions run on the GUI thread. Not for use outside widgets/grid.
//
// The parts, each in its own file: FocusKeeper (the focused row across changes of the view), RowSearch
// (the incremental search's keys and state), PreviewRows (the preview line), fitColumnWidth (best fit)
// and FilterWording (what the filter cells and the filter box say). The children talk to the grid
// through their signals, connected in DataGrid's constructor.
#include "widgets/grid/DataGrid.h"

#include "gridengine/GridView.h"
#include "gridengine/PlaceKeeper.h"
#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/FilterBox.h"
#include "widgets/grid/FocusKeeper.h"
#include "widgets/grid/GridFooter.h"
#include "widgets/grid/GridLook.h"
#include "widgets/grid/GridModel.h"
#include "widgets/grid/GroupByBox.h"
#include "widgets/grid/Navigator.h"
#include "widgets/grid/PreviewRows.h"
#include "widgets/grid/RowSearch.h"
#include "widgets/grid/RowTable.h"
#include "widgets/grid/ValueListPopup.h"

#include <QPointer>
#include <QThread>
#include <vector>

namespace brindlo::ui {

// The grid is a widget: its table, view and layout change on the GUI thread alone (docs/threads.md). A
// call from elsewhere would race with painting and with the ranking thread's hand-over; it stops the
// program at once, naming the function, rather than leave a view half rebuilt.
inline void requireGuiThread(const DataGrid* grid, const char* function) {
    if (Q_UNLIKELY(QThread::currentThread() != grid->thread()))
        qFatal("DataGrid::%s called off the GUI thread", function);
}

struct DataGrid::Private {
    DataGrid* q;
    grid::GridView view;
    GridLook look;
    grid::TcxGridTableViewStyleSheet sheet;
    // The children, in the order they are made (the keyboard focus goes round them in that order).
    GroupByBox* groupBox;
    RowTable* table;
    GridModel* model;
    ColumnHeader* header;
    IndicatorHeader* indicator;
    GridFooter* footer;
    FilterBox* filterBox;
    Navigator* navigator;
    // The parts.
    FocusKeeper focus;
    RowSearch search;
    PreviewRows preview;
    grid::PlaceKeeper place;
    QPointer<ValueListPopup> currentPopup;
    // The columns' layout beside the header's sections.
    std::vector<bool> hidden; // per grid column: hidden by the user
    std::vector<int> widths;  // per grid column, also while it is hidden (its section is 0 wide then)
    bool groupBoxVisible = true;
    bool footerVisible = true; // the user's choice

    explicit Private(DataGrid* grid);

    // Runs a change of the view and keeps the focus on the same row where it is still shown; an
    // incremental search ends.
    template <typename Change> void changeView(Change&& change) {
        search.end();
        focus.change(std::forward<Change>(change));
        afterChange();
    }
    // What follows any move of the focus or change of the view: the place kept for a reload,
    // focusedRecordChanged, the navigator, footer and sort markers, the rows painted again.
    void afterChange();
    // Once the grid shows a table, the text columns slow to rank are ranked on a worker thread.
    void rankAhead();
    // Focuses a data row found by the incremental search, opening the groups that hide it.
    void focusFoundRow(int dataRow, int column);

    void showGrouping(); // the header's sections and the group-by box after a grouping or hiding
    void showFilter();   // the filter cells and the filter box after a change of the filter
    void applyLook();

    // What the children ask for.
    void openValueList(int column, const QPoint& at);
    void sortByClick(int column);           // see sortKeysAfterClick
    void groupAt(int column, int level);    // a column dropped into the group-by box
    void ungroupTo(int column, int visual); // a column dragged out of it (-1: not dropped on the header)
};

} // namespace brindlo::ui
