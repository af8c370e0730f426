/*
 * Shows a column table in a QTableView through a private flat model, with one view row per table
 * row in table order and one view column per grid column. DataGrid keeps the view, the model and
 * the grid's settings in a Private struct. setColumns, setTable and setRegionalSettings each store
 * their part in the model and call reload(), which resets the model, focuses the first row and
 * reports the focused record. Records and view rows are numbered alike, so navigation, recordInfo
 * and forEachViewRow all work on the view's current row.
 */
#include "widgets/DataGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace brindlo::ui {

namespace {

// The table's rows in table order, one column per grid column.
class FlatModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const pg::ColumnTable* table = nullptr;
    QList<GridColumn> columns;
    std::vector<int> fieldOf; // table column of each grid column, -1 when the table has none
    platform::RegionalSettings settings = platform::systemRegionalSettings();

    // Maps each grid column to its table column by field name; the reset around the loop makes
    // attached views drop their rows, columns and current index.
    void rebuild() {
        beginResetModel();
        fieldOf.clear();
        for (const GridColumn& c : columns)
            fieldOf.push_back(table ? table->columnIndex(c.field) : -1);
        endResetModel();
    }
    // Returns the column that backs a grid column, or null when its field is absent or no table is
    // set.
    const pg::Column* data(int gridColumn) const {
        const int f = fieldOf[static_cast<std::size_t>(gridColumn)];
        return f < 0 ? nullptr : &table->column(f);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !table ? 0 : static_cast<int>(table->rowCount());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }
    // A grid column without data returns an invalid variant for every role; numeric columns are
    // aligned right.
    QVariant data(const QModelIndex& index, int role) const override {
        const pg::Column* column = data(index.column());
        if (!column)
            return {};
        const DisplayFormat format = columns[index.column()].format;
        if (role == Qt::DisplayRole)
            return displayText(*column, static_cast<std::size_t>(index.row()), format, settings);
        if (role == Qt::TextAlignmentRole)
            return isNumeric(*column, format) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const GridColumn& c = columns[section];
        // An empty caption falls back to the field name.
        return c.caption.isEmpty() ? c.field : c.caption;
    }
};

} // namespace

struct DataGrid::Private {
    FlatModel* model = nullptr;
    QTableView* view = nullptr;
    std::vector<QString> filters;
    QList<int> grouping;
    // -1 means no sort column; clearSort puts it back.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool groupByBox = true;
    // -2 means nothing has been reported yet; it is distinct from -1, which focusedRecord() gives
    // when no row is focused.
    int lastRecord = -2;
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->view = new QTableView(this);
    d->model = new FlatModel(this);
    d->view->setModel(d->model);
    d->view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->view->setSelectionMode(QAbstractItemView::SingleSelection);
    d->view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Movable sections let moveColumn and user drags change the visual order that viewColumns
    // reports.
    d->view->horizontalHeader()->setSectionsMovable(true);
    layout->addWidget(d->view);
    // Reports the new record only when it differs from the last one reported; reload() relies on
    // this handler replacing its -2 sentinel.
    connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const int record = focusedRecord();
        if (record != d->lastRecord) {
            d->lastRecord = record;
            emit focusedRecordChanged(record);
        }
    });
}

DataGrid::~DataGrid() = default;

void DataGrid::setColumns(QList<GridColumn> columns) {
    d->model->columns = std::move(columns);
    // One empty filter per column; any earlier filters are dropped.
    d->filters.assign(static_cast<std::size_t>(d->model->columns.size()), QString());
    reload();
    // Widths are applied after reload, once the view has a section for each new column.
    for (int i = 0; i < d->model->columns.size(); ++i)
        d->view->setColumnWidth(i, d->model->columns[i].width);
}

QList<GridColumn> DataGrid::columns() const {
    return d->model->columns;
}
void DataGrid::setGroupByBoxVisible(bool visible) {
    d->groupByBox = visible;
}
bool DataGrid::isGroupByBoxVisible() const {
    return d->groupByBox;
}
void DataGrid::setRegionalSettings(const platform::RegionalSettings& settings) {
    d->model->settings = settings;
    reload();
}
void DataGrid::setGridStyleSheet(const TcxGridTableViewStyleSheet&) {}

void DataGrid::setTable(const pg::ColumnTable* table) {
    d->model->table = table;
    reload();
}
const pg::ColumnTable* DataGrid::table() const {
    return d->model->table;
}

void DataGrid::reload() {
    d->model->rebuild();
    // The sentinel is reset before refocusing. If setFocusedViewRow(0) moves the current row, the
    // handler in the constructor reports it. If it does not, as on an empty table where
    // focusedRecord() is -1, the check below reports it instead. Either way a reload reports the
    // focused record.
    d->lastRecord = -2;
    setFocusedViewRow(0);
    if (d->lastRecord == -2) {
        d->lastRecord = focusedRecord();
        emit focusedRecordChanged(d->lastRecord);
    }
}

int DataGrid::focusedRecord() const {
    return focusedViewRow();
}

bool DataGrid::setFocusedRecord(int record) {
    // Out-of-range records, including any on an empty grid, are refused with false and leave the
    // focus where it was.
    if (record < 0 || record >= viewRowCount())
        return false;
    setFocusedViewRow(record);
    return true;
}

void DataGrid::setFilterText(int gridColumn, const QString& text) {
    // at() throws std::out_of_range for a column outside the list that setColumns built.
    d->filters.at(static_cast<std::size_t>(gridColumn)) = text;
}
QString DataGrid::filterText(int gridColumn) const {
    return d->filters.at(static_cast<std::size_t>(gridColumn));
}
void DataGrid::clearFilters() {
    std::fill(d->filters.begin(), d->filters.end(), QString());
}
void DataGrid::sortBy(int gridColumn, Qt::SortOrder order) {
    d->sortColumn = gridColumn;
    d->sortOrder = order;
}
void DataGrid::clearSort() {
    d->sortColumn = -1;
}
int DataGrid::sortColumn() const {
    return d->sortColumn;
}
Qt::SortOrder DataGrid::sortOrder() const {
    return d->sortOrder;
}
void DataGrid::setGrouping(QList<int> gridColumns) {
    d->grouping = std::move(gridColumns);
}
QList<int> DataGrid::grouping() const {
    return d->grouping;
}
void DataGrid::moveColumn(int fromVisual, int toVisual) {
    d->view->horizontalHeader()->moveSection(fromVisual, toVisual);
}
void DataGrid::expandAll() {}
void DataGrid::collapseAll() {}

void DataGrid::firstRecord() {
    setFocusedViewRow(0);
}
void DataGrid::priorRecord() {
    // With no focused row (-1), this focuses row 0.
    setFocusedViewRow(std::max(0, focusedViewRow() - 1));
}
void DataGrid::nextRecord() {
    // On the last row the focus stays put; on an empty grid the target is -1, which
    // setFocusedViewRow ignores.
    setFocusedViewRow(std::min(viewRowCount() - 1, focusedViewRow() + 1));
}
void DataGrid::lastRecord() {
    setFocusedViewRow(viewRowCount() - 1);
}
QString DataGrid::recordInfo() const {
    // With no focused row this reads "Record 0 of N".
    return QStringLiteral("Record %1 of %2").arg(focusedViewRow() + 1).arg(viewRowCount());
}

QList<DataGrid::ViewColumn> DataGrid::viewColumns() const {
    QList<ViewColumn> out;
    const QHeaderView* header = d->view->horizontalHeader();
    // Walks the header in visual order, so moved columns appear in their shown position; hidden
    // sections are skipped and each entry keeps its logical index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const GridColumn& c = d->model->columns[logical];
        out.append({logical, c.caption.isEmpty() ? c.field : c.caption, header->sectionSize(logical),
                    c.format, d->model->data(logical)});
    }
    return out;
}

void DataGrid::forEachViewRow(const std::function<void(const ViewRow&)>& visit) const {
    for (int row = 0; row < viewRowCount(); ++row)
        visit(viewRow(row));
}

int DataGrid::viewRowCount() const {
    return d->model->rowCount();
}
DataGrid::ViewRow DataGrid::viewRow(int index) const {
    return {0, false, index, -1, 0};
}
int DataGrid::focusedViewRow() const {
    const QModelIndex current = d->view->currentIndex();
    return current.isValid() ? current.row() : -1;
}
void DataGrid::setFocusedViewRow(int index) {
    if (index < 0 || index >= viewRowCount())
        return;
    // Keeps the current column, or uses column 0 when nothing is current.
    const int column = std::max(0, d->view->currentIndex().column());
    d->view->setCurrentIndex(d->model->index(index, column));
}
void DataGrid::setGroupExpanded(int, bool) {}
bool DataGrid::isGroupExpanded(int) const {
    return true;
}
QTableView* DataGrid::tableView() const {
    return d->view;
}

} // namespace brindlo::ui
