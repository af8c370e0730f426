/*
 * The grid widget's public operations. The constructor stacks the group-by box, the row table, the
 * footer, the filter box and the navigator in one column, and routes their signals to the private
 * part d, which holds the view, the model, the focus and place keepers, the search and the
 * preview. Most setters follow one pattern: check the GUI thread, hand a change to the view
 * through d->changeView or d->model->change, then refresh whatever shows it (showFilter,
 * showGrouping, the header). Reloads record the viewport, rebuild the view with focus updates held
 * back by focus.updating, find the remembered record again, restore the scroll position and
 * announce the focused record once.
 */
#include "widgets/grid/DataGrid.h"

#include "widgets/grid/DataGridPrivate.h"

#include "widgets/grid/GridCopy.h"
#include "widgets/grid/HeaderMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace brindlo::ui {

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->groupBox);
    // The stretch of 1 gives the table all spare height; the boxes above and below keep their own
    // size.
    layout->addWidget(d->table, 1);
    layout->addWidget(d->footer);
    layout->addWidget(d->filterBox);
    layout->addWidget(d->navigator);

    RowTable* table = d->table;
    table->setObjectName(QStringLiteral("rows"));
    d->header->setObjectName(QStringLiteral("headers"));
    // The grid's own header and row indicator replace the table's defaults before the model is
    // set.
    table->setHorizontalHeader(d->header);
    table->setVerticalHeader(d->indicator);
    table->setModel(d->model);
    // The delegate draws from d's look, search and preview state, so search highlights and preview
    // lines come from the same objects the grid changes.
    table->setItemDelegate(new CellDelegate(table, d->look, &d->search, &d->preview));
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    // No edit triggers keeps the rows read-only; whole-row extended selection is what
    // selectedViewRows reads back.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setSearch(&d->search);
    // Hidden until setFooterVisible finds both the user's choice and totals in the view.
    d->footer->hide();

    // What the children ask of the grid.
    connect(d->groupBox, &GroupByBox::dropped, this,
            [this](int column, int level) { d->groupAt(column, level); });
    // A column dragged out of the box and dropped elsewhere than the header is ungrouped with
    // visual index -1, leaving its place to ungroupTo.
    connect(d->groupBox, &GroupByBox::draggedAway, this, [this](int column) { d->ungroupTo(column, -1); });
    connect(d->groupBox, &GroupByBox::clicked, this, [this](int column) { d->sortByClick(column); });
    connect(d->groupBox, &GroupByBox::expandAll, this,
            [this](bool expand) { expand ? expandAll() : collapseAll(); });

    connect(table, &RowTable::copyRequested, this, &DataGrid::copySelection);
    connect(table, &RowTable::upFromTop, this, &DataGrid::focusFilterRow);
    connect(table, &RowTable::focusLost, this, [this] { d->search.end(); });
    connect(table, &RowTable::expandRequested, this, &DataGrid::setGroupExpanded);
    // A model reset rebuilds the rows, so the preview state is applied to them again.
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] { d->preview.apply(); });
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // A row change repaints the whole viewport, not just the two cells Qt would
                // update.
                if (current.row() != previous.row())
                    d->table->viewport()->update();
                // The search itself moves the focus with search.moving set; any other move ends
                // it.
                if (!d->search.moving)
                    d->search.end();
                // While setTable or a reload rebuilds the view, each intermediate current change
                // is ignored; those methods call afterChange once at their end.
                if (!d->focus.updating)
                    d->afterChange();
            });
    // Ctrl+F anywhere in the grid or its children; with no current cell the column is -1 and
    // focusFilterRow falls back to the first visible column.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { focusFilterRow(d->table->currentIndex().column()); });

    connect(d->header, &ColumnHeader::leftFilterRow, this,
            [this] { d->table->setFocus(Qt::OtherFocusReason); });
    connect(d->header, &ColumnHeader::clickedToSort, this, [this](int column) { d->sortByClick(column); });
    connect(d->header, &ColumnHeader::typed, this, &DataGrid::setFilterText);
    connect(d->header, &ColumnHeader::droppedBack, this,
            [this](int column, int visual) { d->ungroupTo(column, visual); });
    connect(d->header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Only positive sizes are stored, so a column hidden to width 0 keeps its last width;
        // logical indices beyond d->widths are ignored.
        if (size > 0 && static_cast<std::size_t>(logical) < d->widths.size())
            d->widths[static_cast<std::size_t>(logical)] = size;
    });
    connect(d->header, &ColumnHeader::menuRequested, this, [this](int column, const QPoint& globalPos) {
        // The menu runs modally on the stack and is destroyed when exec returns.
        HeaderMenu menu(this, column, this);
        menu.exec(globalPos);
    });
    connect(d->header, &ColumnHeader::valueListRequested, this,
            [this](int column, const QPoint& at) { d->openValueList(column, at); });

    connect(d->filterBox, &FilterBox::cleared, this, &DataGrid::clearFilters);
    connect(d->navigator, &Navigator::moved, this, [this](Navigator::Move move) {
        switch (move) {
        case Navigator::Move::First:
            return firstRecord();
        case Navigator::Move::Prior:
            return priorRecord();
        case Navigator::Move::Next:
            return nextRecord();
        case Navigator::Move::Last:
            return lastRecord();
        }
    });

    // The look is applied before afterChange so the first refresh already uses the style sheet's
    // fonts and colours.
    d->applyLook();
    d->afterChange();
}

DataGrid::~DataGrid() {
    // The table and its headers paint from d and call back into it: they go while d is still there.
    delete d->table;
}

void DataGrid::setRegionalSettings(const platform::RegionalSettings& settings) {
    requireGuiThread(this, __func__);
    d->changeView([&](GridView& view) { view.setRegionalSettings(settings); });
    d->showFilter(); // the expressions are read again in the new settings
}

void DataGrid::setGridStyleSheet(const TcxGridTableViewStyleSheet& sheet) {
    requireGuiThread(this, __func__);
    d->sheet = sheet;
    d->applyLook();
}

void DataGrid::setTable(const pg::ColumnTable* table) {
    requireGuiThread(this, __func__);
    // The popup's lines are rows of the table being replaced.
    if (d->currentPopup)
        d->currentPopup->close();
    d->focus.updating = true;
    // focus.updating brackets the model change so currentChanged does not call afterChange halfway
    // through.
    d->model->change([&](GridView& view) { view.setTable(table); });
    d->focus.updating = false;
    // The first view row, with column -1; the record is emitted even when it equals the one
    // announced before.
    d->focus.focusRow(0, -1);
    d->focus.announced = focusedRecord();
    emit focusedRecordChanged(d->focus.announced);
    d->afterChange();
}

const pg::ColumnTable* DataGrid::table() const {
    return d->view.table();
}

void DataGrid::setRecordKey(const QStringList& keyFields, const QStringList& scopeFields) {
    requireGuiThread(this, __func__);
    d->place.setKey(keyFields, scopeFields);
    // The current place is remembered at once, under the new key, for the next reload to find.
    d->place.remember(d->view, focusedViewRow());
}

std::unique_ptr<GridView> DataGrid::prepareReload() const {
    requireGuiThread(this, __func__);
    return d->view.prepareReload();
}

void DataGrid::reload() {
    requireGuiThread(this, __func__);
    reloadWith(nullptr);
}

void DataGrid::reload(GridView& prepared) {
    requireGuiThread(this, __func__);
    reloadWith(&prepared);
}

void DataGrid::reloadWith(GridView* prepared) {
    // Where the rows stood in the viewport: the focused row keeps its distance from the top when it
    // was in sight, otherwise the top row stays.
    const int oldTop = d->table->rowAt(0);
    const int oldFocus = focusedViewRow();
    // The focus counts as in sight when its cell's rectangle overlaps the viewport at all.
    const bool focusInSight = oldFocus >= 0 && d->table->viewport()->rect().intersects(
                                                   d->table->visualRect(d->table->currentIndex()));
    // The horizontal scroll and current column are saved because the model change loses them.
    const int scrolledAside = d->table->horizontalScrollBar()->value();
    const int column = d->table->currentIndex().column();

    if (d->currentPopup) // its lines are rows of the table as it was
        d->currentPopup->close();
    d->search.end();
    d->focus.updating = true;
    // A prepared view is taken only when adoptReload accepts it; otherwise, or with no prepared
    // view, an ordinary reload runs.
    d->model->change([prepared](GridView& view) {
        if (!prepared || !view.adoptReload(*prepared))
            view.reload();
    });
    const PlaceKeeper::Found found = d->place.find(d->view);
    int target = -1;
    // A remembered group row is found again among the rows of its record at the same group level;
    // a data row is revealed, opening the collapsed groups that hide it.
    if (found.record >= 0)
        target = found.groupLevel >= 0 ? d->focus.groupRowOf(d->view.viewIndexOfRecord(found.record),
                                                             found.record, found.groupLevel)
                                       : d->focus.revealRecord(found.record);
    else if (d->view.size() > 0)
        target = std::min(found.viewRow, d->view.size() - 1);
    d->focus.focusRow(target, column, false);
    if (d->table->isVisible() && target >= 0) {
        // The rows are laid out before scrolling so row positions match the new view.
        d->table->layoutNow();
        // Focus was 7 rows below the top (oldTop 100, oldFocus 107) and is now at row 50: top
        // becomes 43, keeping the distance; an out-of-range top skips this scroll.
        const int top = focusInSight ? target - (oldFocus - oldTop) : oldTop;
        if (top >= 0 && top < d->view.size())
            d->table->scrollTo(d->model->index(top, d->table->currentIndex().column()),
                               QAbstractItemView::PositionAtTop);
        d->table->scrollTo(d->table->currentIndex()); // the focused row in sight in any case
        d->table->horizontalScrollBar()->setValue(scrolledAside);
    }
    d->focus.updating = false;
    d->focus.announced = focusedRecord();
    emit focusedRecordChanged(d->focus.announced);
    d->afterChange();
}

int DataGrid::focusedRecord() const {
    const int row = focusedViewRow();
    return row < 0 ? -1 : d->view.record(row);
}

bool DataGrid::setFocusedRecord(int record) {
    requireGuiThread(this, __func__);
    // A record that is filtered out, or not a row of the table, changes nothing.
    if (d->view.viewIndexOfRecord(record) < 0)
        return false;
    d->focus.focusRecord(record, d->table->currentIndex().column());
    d->afterChange();
    return true;
}

void DataGrid::setFilterText(int gridColumn, const QString& text) {
    requireGuiThread(this, __func__);
    // Out-of-range columns are ignored, as in the other per-column setters.
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return;
    d->changeView([&](GridView& view) { view.setFilterText(gridColumn, text); });
    d->showFilter();
}

QString DataGrid::filterText(int gridColumn) const {
    return gridColumn < 0 || gridColumn >= d->view.columnCount() ? QString() : d->view.filterText(gridColumn);
}

QString DataGrid::filterError(int gridColumn) const {
    return gridColumn < 0 || gridColumn >= d->view.columnCount() ? QString()
                                                                 : d->view.filterExpression(gridColumn).error;
}

void DataGrid::setValueChoice(int gridColumn, std::optional<ValueChoice> choice) {
    requireGuiThread(this, __func__);
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return;
    d->changeView([&](GridView& view) { view.setValueChoice(gridColumn, std::move(choice)); });
    d->showFilter();
}

ValueListPopup* DataGrid::showValueList(int gridColumn) {
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return nullptr;
    // The list opens under the column's value-list button when it is shown, otherwise at the
    // grid's top-left corner.
    QPoint at = mapToGlobal(QPoint(0, 0));
    if (QToolButton* button = d->header->valueListButton(gridColumn); button && button->isVisible())
        at = button->mapToGlobal(QPoint(0, button->height()));
    d->openValueList(gridColumn, at);
    // Null when openValueList opened no popup.
    return d->currentPopup;
}

void DataGrid::clearFilters() {
    requireGuiThread(this, __func__);
    d->changeView([](GridView& view) { view.clearFilters(); });
    d->showFilter();
}

void DataGrid::sortBy(int gridColumn, Qt::SortOrder order) {
    requireGuiThread(this, __func__);
    // A negative column clears the sort; clearSort relies on this.
    setSortKeys(gridColumn < 0 ? QList<SortKey>() : QList<SortKey>{{gridColumn, order}});
}

void DataGrid::setSortKeys(const QList<SortKey>& keys) {
    requireGuiThread(this, __func__);
    d->changeView([&](GridView& view) { view.setSortKeys(keys); });
    // The header repaints its sort marks; it does not repaint on its own when the view changes.
    d->header->viewport()->update();
}

QList<SortKey> DataGrid::sortKeys() const {
    return d->view.sortKeys();
}

void DataGrid::setSortLocale(const QLocale& locale) {
    requireGuiThread(this, __func__);
    d->changeView([&](GridView& view) { view.setSortLocale(locale); });
}

void DataGrid::clearSort() {
    requireGuiThread(this, __func__);
    sortBy(-1, Qt::AscendingOrder);
}
int DataGrid::sortColumn() const {
    return d->view.sortColumn();
}
Qt::SortOrder DataGrid::sortOrder() const {
    return d->view.sortOrder();
}

void DataGrid::setGrouping(QList<int> gridColumns) {
    requireGuiThread(this, __func__);
    d->changeView([&](GridView& view) { view.setGrouping(gridColumns); });
    d->showGrouping();
}

QList<int> DataGrid::grouping() const {
    return d->view.grouping();
}

void DataGrid::moveColumn(int fromVisual, int toVisual) {
    requireGuiThread(this, __func__);
    d->header->moveSection(fromVisual, toVisual);
}

void DataGrid::expandAll() {
    requireGuiThread(this, __func__);
    d->changeView([](GridView& view) { view.expandAll(); });
}

void DataGrid::collapseAll() {
    requireGuiThread(this, __func__);
    d->changeView([](GridView& view) { view.collapseAll(); });
}

void DataGrid::firstRecord() {
    // Data rows leave group rows out, so these four move between records only.
    if (d->view.dataRowCount() > 0)
        setFocusedRecord(d->view.recordAtDataRow(0));
}

void DataGrid::priorRecord() {
    const int at = d->view.dataRowOf(focusedRecord());
    // dataRowOf gives -1 when nothing is focused: prior does nothing, and next needs at >= 0.
    if (at > 0)
        setFocusedRecord(d->view.recordAtDataRow(at - 1));
}

void DataGrid::nextRecord() {
    const int at = d->view.dataRowOf(focusedRecord());
    if (at >= 0 && at + 1 < d->view.dataRowCount())
        setFocusedRecord(d->view.recordAtDataRow(at + 1));
}

void DataGrid::lastRecord() {
    if (d->view.dataRowCount() > 0)
        setFocusedRecord(d->view.recordAtDataRow(d->view.dataRowCount() - 1));
}

QString DataGrid::recordInfo() const {
    const int at = d->view.dataRowOf(focusedRecord());
    // With no focused record at is -1, so the text reads "Record 0 of 20".
    return tr("Record %1 of %2").arg(at + 1).arg(d->view.dataRowCount());
}

QList<DataGrid::ViewColumn> DataGrid::viewColumns() const {
    QList<int> columns, widths;
    shownColumns(columns, widths);
    QList<ViewColumn> out;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        // columns and widths are parallel lists from shownColumns, index for index.
        out.append({c, d->view.caption(c), widths[i], d->view.columns()[c].format, d->view.columnData(c)});
    }
    return out;
}

void DataGrid::forEachViewRow(const std::function<void(const ViewRow&)>& visit) const {
    d->view.forEachRow(visit);
}

void DataGrid::setFooterSums(const QString& amountField, const QString& currencyField) {
    requireGuiThread(this, __func__);
    d->changeView([&](GridView& view) { view.setTotals(amountField, currencyField); });
    // Applied again so the footer appears now that totals exist, keeping the user's earlier
    // choice.
    setFooterVisible(d->footerVisible);
}

void DataGrid::setDesign(const GridDesign& design) {
    // setColumns runs first so the footer fields are set on the design's columns.
    setColumns(design.columns);
    if (design.hasFooter())
        setFooterSums(design.amountField, design.currencyField);
}

bool DataGrid::hasFooter() const {
    return d->view.hasTotals();
}

void DataGrid::setFooterVisible(bool visible) {
    requireGuiThread(this, __func__);
    d->footerVisible = visible;
    // Shown only when the user wants it and the view has totals.
    d->footer->setVisible(visible && hasFooter());
    d->afterChange();
}

bool DataGrid::isFooterVisible() const {
    return d->footerVisible;
}

QString DataGrid::footerText() const {
    const GridTotals& totals = d->view.totals();
    return ui::footerText(totals.view(), totals.hasSums(), !totals.currencyField().isEmpty(),
                          d->view.regionalSettings());
}

const GridTotals& DataGrid::totals() const {
    return d->view.totals();
}

RowTotals DataGrid::groupTotals(const ViewRow& row) const {
    return d->view.groupTotals(row);
}

QString DataGrid::groupCaption(const ViewRow& row) const {
    return d->view.groupCaption(row);
}

int DataGrid::viewRowCount() const {
    return d->view.size();
}

DataGrid::ViewRow DataGrid::viewRow(int index) const {
    return d->view.row(index);
}

int DataGrid::focusedViewRow() const {
    const QModelIndex current = d->table->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataGrid::setFocusedViewRow(int index) {
    requireGuiThread(this, __func__);
    d->focus.focusRow(index, d->table->currentIndex().column());
}

void DataGrid::setGroupExpanded(int index, bool expanded) {
    requireGuiThread(this, __func__);
    d->changeView([&](GridView& view) { view.setExpanded(index, expanded); });
}

bool DataGrid::isGroupExpanded(int index) const {
    return d->view.isExpanded(index);
}

void DataGrid::focusFilterRow(int gridColumn) {
    // An out-of-range or hidden column falls back to the first visible one.
    if (gridColumn < 0 || gridColumn >= d->view.columnCount() || d->header->isSectionHidden(gridColumn))
        gridColumn = firstVisibleColumn(d->header);
    if (QLineEdit* editor = d->header->editor(gridColumn)) {
        // Scrolling the column into view keeps its filter cell visible; row 0 stands in when
        // nothing is focused.
        d->table->scrollTo(d->model->index(std::max(0, d->table->currentIndex().row()), gridColumn));
        editor->setFocus(Qt::ShortcutFocusReason);
        editor->selectAll();
    }
}

QList<int> DataGrid::selectedViewRows() const {
    std::vector<int> rows;
    // Selection ranges may overlap: ranges 2-4 and 3-5 give 2, 3, 4, 3, 4, 5, then 2, 3, 4, 5
    // after sort and unique.
    for (const QItemSelectionRange& range : d->table->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // With nothing selected the focused row counts as the selection.
    if (rows.empty() && focusedViewRow() >= 0)
        rows.push_back(focusedViewRow());
    return QList<int>(rows.begin(), rows.end());
}

QMimeData* DataGrid::selectionMimeData() const {
    QList<int> columns, widths;
    shownColumns(columns, widths);
    // A new QMimeData; copySelection passes it to the clipboard, which takes it.
    return rowsMimeData(d->view.snapshotOf(selectedViewRows(), columns, widths));
}

void DataGrid::shownColumns(QList<int>& gridColumns, QList<int>& widths) const {
    const QHeaderView* header = d->header;
    // Appends to the caller's lists without clearing them, so callers pass empty ones.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        gridColumns.append(logical);
        widths.append(header->sectionSize(logical));
    }
}

ViewSnapshot DataGrid::snapshot() const {
    requireGuiThread(this, __func__);
    QList<int> columns, widths;
    shownColumns(columns, widths);
    ViewSnapshot s = d->view.snapshot(columns, widths);
    // The footer goes into the snapshot only when it has totals and the user has it on.
    s.footerShown = hasFooter() && isFooterVisible();
    return s;
}

void DataGrid::copySelection() {
    QGuiApplication::clipboard()->setMimeData(selectionMimeData());
}

QTableView* DataGrid::tableView() const {
    return d->table;
}

void DataGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The current row may have been positioned while hidden, so it is brought into sight once
    // shown.
    if (d->table->currentIndex().isValid())
        d->table->scrollTo(d->table->currentIndex());
    // Starts the background ranking of slow text columns that the header describes.
    d->rankAhead();
}

void DataGrid::stopBackgroundWork() {
    requireGuiThread(this, __func__);
    // Stops the worker thread and waits for it, after which the table may change or be freed.
    d->view.stopBackgroundRanks();
}

bool DataGrid::isBackgroundWorkPending() const {
    return d->view.backgroundRanksPending();
}

} // namespace brindlo::ui
