#pragma once
// The read-only data grid of the work windows: a pg::ColumnTable shown through a column table (field,
// caption, width, display format), with a filter row under the headers, a group-by box above them,
// sorting by a header click, column resizing and moving, a navigator bar with the record information,
// a row indicator and the colours and fonts of a grid style sheet.
//
// The grid reads the table in place and never changes it: filtering, sorting and grouping act on the
// view only, a flat vector of data rows and group rows over the table's rows. Display texts and sort
// keys are worked out per column when first needed and kept until the table is reloaded, so that a
// keystroke in the filter row, a sort or a grouping stays quick on a million rows; those of the text
// columns slowest to sort are worked out ahead on a worker thread once the grid is shown.
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"
#include "gridengine/DisplayText.h"
#include "gridengine/FilterExpression.h"
#include "gridengine/GridDesign.h"
#include "gridengine/GridStyleSheet.h"
#include "gridengine/GridTotals.h"
#include "gridengine/GridTypes.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QTableView;

namespace brindlo::ui {

class GridView;
class ValueListPopup;
struct ViewSnapshot;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setColumns(QList<GridColumn> columns); // design order
    // The design's columns and, when it has one, its footer (see setFooterSums).
    void setDesign(const GridDesign& design);
    QList<GridColumn> columns() const;
    void setGroupByBoxVisible(bool visible);
    bool isGroupByBoxVisible() const;
    // The settings the display texts follow; the system's by default.
    void setRegionalSettings(const platform::RegionalSettings& settings);
    // The colours and fonts; a plain look until one is set.
    void setGridStyleSheet(const TcxGridTableViewStyleSheet& sheet);

    // A footer under the rows: the number of data rows in view and, for an amount field, its sums per
    // value of the currency field over those rows (see GridTotals); the group rows then show their
    // count and sums too. None until set; once set it is shown unless the user switches it off (the
    // header menu; kept with the layout).
    void setFooterSums(const QString& amountField, const QString& currencyField = {});
    bool hasFooter() const;
    void setFooterVisible(bool visible);
    bool isFooterVisible() const; // the user's choice: true unless switched off
    QString footerText() const;   // as the footer shows it
    const GridTotals& totals() const;

    // The grid reads the table in place. After the table's contents change call reload(): sort,
    // filter, grouping, column order and widths are kept and applied to the new rows, and so is the
    // user's place: the focused record (found again by the record key, see setRecordKey; if it is gone,
    // the row now at the same place in the view, else the last), the expanded groups (by their values)
    // and the scroll position. focusedRecordChanged is emitted. setTable starts at the first view row.
    // nullptr: an empty grid.
    void setTable(const pg::ColumnTable* table);
    const pg::ColumnTable* table() const;
    void reload();
    // The same reload with the heavy part done beforehand, off the GUI thread, for a table about to
    // replace the one shown: prepareReload copies the view's settings; the copy's buildOver(&newTable)
    // runs on a worker thread (see GridView); once the new table is where the grid reads it,
    // reload(prepared) takes the copy's view in one step, or reloads as usual when the grid's filter,
    // sort, grouping or open groups changed meanwhile. The grid's former view goes to the copy.
    std::unique_ptr<GridView> prepareReload() const;
    void reload(GridView& prepared);
    // Once shown, the grid ranks ahead, on a worker thread, the text columns that are slow to sort
    // (see GridView::startBackgroundRanks); that thread reads the table's columns until the next
    // setTable, reload or stopBackgroundWork, which stop it and wait for it. A table written in place,
    // or freed before the grid, must be let go of first with one of these. Swapping the table's
    // contents with other rows (as a query's refresh does) moves no column: the former columns are read
    // until the reload that follows, and must live until then.
    void stopBackgroundWork();
    bool isBackgroundWorkPending() const; // the ranks are still being built or wait to be taken
    // The fields that identify a record across reloads, and the fields that must keep their values for
    // the place to be kept at all (the document whose lines the grid shows). Fields of the table; none:
    // the place is kept by position.
    void setRecordKey(const QStringList& keyFields, const QStringList& scopeFields = {});

    int focusedRecord() const;         // table row of the focused data row, -1 if none
    bool setFocusedRecord(int record); // false when the record is not in the view
signals:
    void focusedRecordChanged(int record); // -1 when the view has no data row

public:
    // What the user does with the mouse and keyboard, also callable from code and tests:
    void setFilterText(int gridColumn, const QString& text); // gridColumn: index in setColumns
    QString filterText(int gridColumn) const;
    // Why the text typed into a filter cell cannot be read (the cell is marked and filters nothing);
    // empty when it can.
    QString filterError(int gridColumn) const;
    // A choice from a column's value list (none: every value), in place of the text typed there.
    void setValueChoice(int gridColumn, std::optional<ValueChoice> choice);
    // Opens a column's value list under its header (the header's button does the same).
    ValueListPopup* showValueList(int gridColumn);
    void clearFilters(); // every column's condition
    // Sorting is stable and within groups; text columns follow the collation of the sort locale (the
    // default locale unless set), letter case aside.
    void sortBy(int gridColumn, Qt::SortOrder order); // by one column
    void setSortKeys(const QList<SortKey>& keys);     // most significant first
    QList<SortKey> sortKeys() const;
    void clearSort();
    int sortColumn() const; // the first sort column, -1 when unsorted
    Qt::SortOrder sortOrder() const;
    void setSortLocale(const QLocale& locale);
    void setGrouping(QList<int> gridColumns); // outermost level first; {} ungroups
    QList<int> grouping() const;
    void moveColumn(int fromVisual, int toVisual);
    // The layout: the grid columns in visual order (hidden ones included), widths, hidden columns.
    QList<int> visualOrder() const;
    void setVisualOrder(const QList<int>& gridColumns); // those named first, in that order
    int columnWidth(int gridColumn) const;
    void setColumnWidth(int gridColumn, int width);
    void setColumnHidden(int gridColumn, bool hidden); // a grouped column is hidden whatever this says
    bool isColumnHidden(int gridColumn) const;         // hidden by the user
    void bestFit(int gridColumn);                      // the width that shows its texts whole
    void bestFitAll();
    void resetLayout(); // the designed columns, widths and order, all shown, no sort, no grouping,
                        // the footer shown
    void expandAll();
    void collapseAll();

    // The navigator bar's buttons: the first, previous, next and last data row of the view.
    void firstRecord();
    void priorRecord();
    void nextRecord();
    void lastRecord();
    // The navigator's record information, "Record 3 of 20": the focused data row's place among the
    // data rows of the view and their count.
    QString recordInfo() const;

    // The view as shown, for the export and tests.
    struct ViewColumn {
        int gridColumn;
        QString caption;
        int width;
        DisplayFormat format;
        const pg::Column* data;
    };
    QList<ViewColumn> viewColumns() const; // the visible columns in their current visual order
    using ViewRow = ui::ViewRow;
    // Every row of the view in order, every group expanded whatever the user collapsed; rows
    // hidden by the filter row are left out.
    void forEachViewRow(const std::function<void(const ViewRow&)>& visit) const;
    int viewRowCount() const; // rows the user sees now (collapsed groups count once)
    // The text a group row shows: "caption : value (count)".
    QString groupCaption(const ViewRow& row) const;
    // The count and sums of a group row's rows (when the footer has sums).
    RowTotals groupTotals(const ViewRow& row) const;

    // The view as it stands, for work that reads it later or on another thread (the export): the
    // visible columns in their visual order with their widths, every row with every group expanded,
    // the footer's totals when it is shown (see ViewSnapshot).
    ViewSnapshot snapshot() const;

    // The rows the user sees now, by index (0 .. viewRowCount() - 1).
    ViewRow viewRow(int index) const;
    int focusedViewRow() const; // -1 when the view is empty
    void setFocusedViewRow(int index);
    // Expands or collapses the group row at that index of the rows the user sees.
    void setGroupExpanded(int index, bool expanded);
    bool isGroupExpanded(int index) const;

    // Rows are selected as in other grids (Shift/Ctrl+click, Shift+arrows, Ctrl+A); the focused row
    // stays the current record. Ctrl+C copies the selected rows (the focused row when none is
    // selected), their visible columns in view order under a line of captions, with the texts the
    // cells show: as tab-separated text and as an HTML table, which a spreadsheet pastes as cells.
    QList<int> selectedViewRows() const;  // in view order
    QMimeData* selectionMimeData() const; // the caller owns it
    void copySelection();
    // The filter cell of a column gets the keyboard focus (Ctrl+F, or Up on the first row); -1: the
    // first column in sight. Escape clears the cell, Down or Enter goes back to the rows.
    void focusFilterRow(int gridColumn);

    // Incremental search: text typed while a cell of the rows has the keyboard focus (not the filter
    // row) moves the focus to the first data row, from the focused row on in view order (opening the
    // collapsed groups that hide it), whose cell in the focused column begins with the text, letter case
    // and diacritics aside; the matched part of the cell is highlighted. A keystroke after which no row
    // matches is refused: the text and the focus stay. Past the last row the search goes on from the
    // first. F3 goes to the next match, Shift+F3 to the previous one (wrapping around as well),
    // Backspace shortens the text, Escape ends the search, and so does moving the focus by any other
    // means (keys, mouse, a change of filter, sort or grouping) or leaving the rows.
    bool incrementalSearch(const QString& text); // false, changing nothing, when no row matches
    bool findNextMatch(bool backwards = false);  // false when no search runs
    void endIncrementalSearch();
    QString incrementalSearchText() const; // empty when no search runs
    int incrementalSearchColumn() const;   // the grid column searched, -1 when no search runs

    // The preview line: each data row whose preview field (a field of the table) is not empty shows
    // that text on a line of its own under the row, across the grid, in the preview style, so that it
    // can be read without moving the focus. Off until switched on (the header menu offers it when the
    // grid has a preview field).
    void setPreviewField(const QString& field); // empty: none
    QString previewField() const;
    void setPreviewVisible(bool visible);
    bool isPreviewVisible() const;
    // The preview text of a row the user sees now; empty for group rows, rows without one and while
    // the preview is off.
    QString previewText(int viewIndex) const;

    QTableView* tableView() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadWith(GridView* prepared);
    void shownColumns(QList<int>& gridColumns, QList<int>& widths) const; // visible, in visual order

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace brindlo::ui
