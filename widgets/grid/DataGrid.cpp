#include "widgets/grid/DataGrid.h"

#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/FilterBox.h"
#include "widgets/grid/GridCopy.h"
#include "widgets/grid/GridFooter.h"
#include "widgets/grid/GridLook.h"
#include "widgets/grid/GridModel.h"
#include "widgets/grid/GridView.h"
#include "widgets/grid/GroupByBox.h"
#include "widgets/grid/HeaderMenu.h"
#include "widgets/grid/Navigator.h"
#include "widgets/grid/PlaceKeeper.h"
#include "widgets/grid/RowTable.h"
#include "widgets/grid/ValueListPopup.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace brindlo::ui {

QList<SortKey> sortKeysAfterClick(QList<SortKey> keys, int gridColumn, Qt::KeyboardModifiers modifiers) {
    const auto turned = [](Qt::SortOrder o) {
        return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    };
    const auto at = std::find_if(keys.begin(), keys.end(),
                                 [gridColumn](const SortKey& k) { return k.gridColumn == gridColumn; });
    if (modifiers & Qt::ControlModifier) {
        if (at != keys.end())
            keys.erase(at);
        return keys;
    }
    if (modifiers & Qt::ShiftModifier) {
        if (at != keys.end())
            at->order = turned(at->order);
        else
            keys.append({gridColumn, Qt::AscendingOrder});
        return keys;
    }
    const bool alone = keys.size() == 1 && at != keys.end();
    return {{gridColumn, alone ? turned(at->order) : Qt::AscendingOrder}};
}

struct DataGrid::Private {
    DataGrid* q;
    GridView view;
    GridLook look;
    TcxGridTableViewStyleSheet sheet;
    GridModel* model = nullptr;
    RowTable* table = nullptr;
    ColumnHeader* header = nullptr;
    IndicatorHeader* indicator = nullptr;
    GroupByBox* groupBox = nullptr;
    FilterBox* filterBox = nullptr;
    GridFooter* footer = nullptr;
    bool footerVisible = true; // the user's choice
    Navigator* navigator = nullptr;
    PlaceKeeper place;
    std::vector<bool> hidden; // per grid column: hidden by the user
    std::vector<int> widths;  // per grid column, also while it is hidden (its section is 0 wide then)
    bool groupBoxVisible = true;
    bool updating = false;
    int lastEmitted = INT_MIN;
    QPointer<ValueListPopup> currentPopup;
    // The incremental search: its text and column (-1: none runs), and whether it moves the focus now.
    QString searchText;
    int searchColumn = -1;
    bool searchMoving = false;
    // The preview line: the field, whether it is shown, and the view rows made taller for it (in order).
    QString previewField;
    bool previewVisible = false;
    std::vector<int> tallRows;

    explicit Private(DataGrid* grid) : q(grid) {}

    // Runs a change of the view and keeps the focus on the same row where it is still shown: the same
    // group row, or the same record (on its data row or on the collapsed group that holds it).
    template <typename Change> void changeView(Change&& change) {
        endSearch();
        const int current = table->currentIndex().row();
        const int record = current >= 0 ? view.record(current) : -1;
        const int groupLevel = current >= 0 && view.isGroup(current) ? view.row(current).level : -1;
        const int column = table->currentIndex().column();
        updating = true;
        model->change(std::forward<Change>(change));
        int target = record >= 0 ? view.viewIndexOfRecord(record) : -1;
        if (groupLevel >= 0)
            target = groupRowOf(target, record, groupLevel);
        if (target < 0 && view.size() > 0)
            target = 0;
        focusRow(target, column);
        updating = false;
        afterChange();
    }

    // From the view row that shows a record back to the group row of that level which begins with it;
    // the row itself when there is none.
    int groupRowOf(int row, int record, int groupLevel) const {
        for (int i = row; i >= 0 && view.record(i) == record; --i)
            if (view.isGroup(i) && view.row(i).level == groupLevel)
                return i;
        return row;
    }

    // The view row of a record's own data row, opening the groups that hide it; -1 when filtered out.
    int revealRecord(int record) {
        int row = view.viewIndexOfRecord(record);
        if (row >= 0 && view.isGroup(row)) {
            model->change([&](GridView& v) {
                for (int r = row; r >= 0 && v.isGroup(r); r = v.viewIndexOfRecord(record))
                    v.setExpanded(r, true);
            });
            row = view.viewIndexOfRecord(record);
        }
        return row;
    }

    void focusRow(int row, int column, bool scroll = true) {
        if (row < 0 || row >= view.size())
            return;
        if (column < 0 || header->isSectionHidden(column))
            column = firstVisibleColumn(header);
        if (column < 0)
            column = 0;
        const QModelIndex index = model->index(row, column);
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        // A hidden grid has no height yet to scroll in: it shows the focused row when it is shown.
        if (scroll && table->isVisible())
            table->scrollTo(index);
    }

    void afterChange() {
        place.remember(view, q->focusedViewRow());
        const int record = q->focusedRecord();
        if (record != lastEmitted) {
            lastEmitted = record;
            emit q->focusedRecordChanged(record);
        }
        navigator->setRecordInfo(q->recordInfo());
        if (footer->isVisibleTo(q))
            footer->setText(q->footerText());
        table->verticalHeader()->viewport()->update();
        table->viewport()->update();
        rankAhead();
    }

    // Once the grid shows a table, the text columns slow to rank are ranked on a worker thread, so that
    // the first sort, grouping or value list on them does not wait for it.
    void rankAhead() {
        if (!q->isVisible())
            return;
        view.startBackgroundRanks([this] {
            // On the worker: the ranks are taken on the grid's thread (not at all once it is gone).
            QMetaObject::invokeMethod(
                q, [this] { view.adoptBackgroundRanks(); }, Qt::QueuedConnection);
        });
    }

    void endSearch() {
        if (searchColumn < 0)
            return;
        searchText.clear();
        searchColumn = -1;
        table->viewport()->update();
    }

    // Focuses a data row found by the search, opening the groups that hide it.
    void focusFoundRow(int dataRow, int column) {
        searchMoving = true;
        updating = true;
        const int row = revealRecord(view.recordAtDataRow(dataRow));
        updating = false;
        focusRow(row, column);
        searchMoving = false;
        afterChange();
    }

    // The keys of the incremental search, on the rows; true when the key was taken.
    bool searchKey(QKeyEvent* event) {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const bool searching = searchColumn >= 0;
        if (event->key() == Qt::Key_F3 && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
            q->findNextMatch(modifiers == Qt::ShiftModifier);
            return true;
        }
        if (searching && event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            endSearch();
            return true;
        }
        if (searching && event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
            q->incrementalSearch(searchText.chopped(1));
            return true;
        }
        const QString typed = event->text();
        if (typed.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
            !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); }) ||
            (!searching && typed.trimmed().isEmpty())) // a space begins no search
            return false;
        if (!q->incrementalSearch(searchText + typed))
            QApplication::beep();
        return true;
    }

    const pg::Column* previewColumn() const {
        const pg::ColumnTable* t = view.table();
        const int field = t && !previewField.isEmpty() ? t->columnIndex(previewField) : -1;
        return field < 0 ? nullptr : &t->column(field);
    }

    static bool hasPreview(const pg::Column& column, std::size_t record) {
        if (record >= column.size() || column.isNull(record))
            return false;
        return (column.kind() != pg::FieldKind::Text && column.kind() != pg::FieldKind::Uuid) ||
               !column.text(record).empty();
    }

    // The rows' heights after a change of the view: the rows with a preview line are made taller
    // through the row header, one by one (the others keep the header's default height). The header
    // keeps its sections' sizes across a reset of the model, so the rows made taller before and no
    // longer in need are set back; after a sort or a reload that leaves most rows as they were, few
    // rows change.
    void applyPreview() {
        QHeaderView* rows = indicator;
        const pg::Column* column = previewVisible ? previewColumn() : nullptr;
        if (tallRows.empty() && !column)
            return;
        const int normal = rows->defaultSectionSize();
        const int tall = normal + QFontMetrics(look.previewFont).height() + 4;
        const int count = std::min(view.size(), rows->count());
        std::vector<int> now;                        // the rows to be tall, in order
        const bool flat = view.grouping().isEmpty(); // then the view rows are the data rows
        for (int row = 0; column && row < count; ++row) {
            if (!flat && view.isGroup(row))
                continue;
            const int record = flat ? view.recordAtDataRow(row) : view.record(row);
            if (hasPreview(*column, static_cast<std::size_t>(record)))
                now.push_back(row);
        }
        // Without updates or signals each resize is a small step; the table lays its rows out once, below.
        rows->setUpdatesEnabled(false);
        {
            const QSignalBlocker quiet(rows);
            std::size_t j = 0;
            for (const int row : tallRows) {
                if (row >= count)
                    break;
                while (j < now.size() && now[j] < row)
                    ++j;
                if (j == now.size() || now[j] != row)
                    rows->resizeSection(row, normal);
            }
            for (const int row : now)
                if (rows->sectionSize(row) != tall)
                    rows->resizeSection(row, tall);
        }
        tallRows.swap(now);
        rows->setUpdatesEnabled(true);
        table->layoutNow();
        table->viewport()->update();
    }

    void showGrouping() {
        const QList<int> levels = view.grouping();
        for (int c = 0; c < view.columnCount(); ++c)
            header->setSectionHidden(c, levels.contains(c) || hidden[static_cast<std::size_t>(c)]);
        header->placeEditors();
        groupBox->setGrouping(levels);
    }

    void showFilter() {
        QList<QPair<QString, QString>> conditions;
        for (int c = 0; c < view.columnCount(); ++c) {
            const FilterExpression& e = view.filterExpression(c);
            if (const ValueChoice* choice = view.valueChoice(c)) {
                const auto count = static_cast<qsizetype>(choice->keys.size());
                QString tip = choice->allBut ? DataGrid::tr("Every row but those whose value is one of:")
                                             : DataGrid::tr("Only the rows whose value is one of:");
                tip += QLatin1Char('\n') + choice->shown.join(QLatin1Char('\n'));
                if (count > choice->shown.size())
                    tip += QStringLiteral("\n\u2026");
                header->setFilterState(c,
                                       choice->allBut
                                           ? DataGrid::tr("(all but %1)", "a value list choice").arg(count)
                                           : DataGrid::tr("(values: %1)", "a value list choice").arg(count),
                                       tip, false, true, true);
                conditions.append({view.caption(c), describe(*choice)});
                continue;
            }
            header->setFilterState(c, view.filterText(c),
                                   e.error.isEmpty() ? ColumnHeader::filterHelp() : e.error,
                                   !e.error.isEmpty(), view.isFiltered(c), false);
            if (view.isFiltered(c))
                conditions.append({view.caption(c), describe(e, view.filterText(c))});
            else if (!e.error.isEmpty()) // listed too, so that the box's button clears it with the others
                conditions.append({view.caption(c), DataGrid::tr("'%1' (cannot be read, filters nothing)",
                                                                 "the filter box: an expression")
                                                        .arg(view.filterText(c))});
        }
        filterBox->setConditions(conditions);
    }

    // What a column's condition asks, for the filter box.
    static QString describe(const FilterExpression& e, const QString& typed) {
        using Op = FilterExpression::Op;
        switch (e.op) {
        case Op::Contains:
            return DataGrid::tr("contains '%1'", "the filter box: the text typed under a column").arg(e.text);
        case Op::BeginsWith:
            return DataGrid::tr("begins with '%1'", "the filter box").arg(e.text);
        case Op::Empty:
            return DataGrid::tr("is empty", "the filter box");
        case Op::NotEmpty:
            return DataGrid::tr("is not empty", "the filter box");
        default:
            return typed.trimmed();
        }
    }

    // A value list choice for the filter box: its values when they are few, else their number.
    static QString describe(const ValueChoice& choice) {
        const auto count = static_cast<qsizetype>(choice.keys.size());
        if (count > 3 || choice.shown.size() < count)
            return choice.allBut ? DataGrid::tr("is none of %1 values").arg(count)
                                 : DataGrid::tr("is one of %1 values").arg(count);
        QStringList quoted;
        for (const QString& value : choice.shown)
            quoted << DataGrid::tr("'%1'", "a value in the filter box").arg(value);
        const QString values = quoted.join(QStringLiteral(", "));
        if (count == 1)
            return choice.allBut ? DataGrid::tr("is not %1", "the filter box: a value").arg(values)
                                 : DataGrid::tr("is %1", "the filter box: a value").arg(values);
        return choice.allBut ? DataGrid::tr("is none of %1", "the filter box: a few values").arg(values)
                             : DataGrid::tr("is one of %1", "the filter box: a few values").arg(values);
    }

    void openValueList(int column, const QPoint& at) {
        auto* popup = new ValueListPopup(q, view, column);
        popup->chosen = [this, column](std::optional<ValueChoice> choice) {
            q->setValueChoice(column, std::move(choice));
        };
        popup->move(at);
        popup->show();
        currentPopup = popup;
    }

    // A plain click sorts by the column alone (the other way when it is sorted already), Shift+click
    // adds it to the sort (or turns it where it stands), Ctrl+click takes it out of the sort.
    void sortByClick(int column) {
        q->setSortKeys(sortKeysAfterClick(view.sortKeys(), column, QApplication::keyboardModifiers()));
    }

    void groupAt(int column, int level) {
        QList<int> levels = view.grouping();
        const int was = static_cast<int>(levels.indexOf(column));
        if (was >= 0) {
            levels.removeAt(was);
            if (was < level)
                --level;
        }
        levels.insert(std::clamp<qsizetype>(level, 0, levels.size()), column);
        q->setGrouping(levels);
    }

    void ungroupTo(int column, int visual) {
        QList<int> levels = view.grouping();
        levels.removeAll(column);
        q->setGrouping(levels);
        if (visual >= 0)
            header->moveSection(header->visualIndex(column), visual);
    }

    // The width that shows the caption and the longest texts of a column whole. Text columns are
    // measured on their longest values (by bytes, over every row); other columns, whose texts differ
    // little in width, on the first rows of the view.
    int fitWidth(int c) const {
        const QFontMetrics headerMetrics(look.headerFont), contentMetrics(look.contentFont);
        int width = headerMetrics.horizontalAdvance(view.caption(c)) + 8 + 24; // room for the sort marker
        const pg::Column* column = view.columnData(c);
        if (!column)
            return width;
        const DisplayFormat format = view.columns()[c].format;
        std::vector<std::size_t> rows;
        if (column->kind() == pg::FieldKind::Text || column->kind() == pg::FieldKind::Uuid) {
            constexpr std::size_t longest = 16;
            std::vector<std::pair<std::size_t, std::size_t>> bySize; // (bytes, record)
            for (int i = 0; i < view.dataRowCount(); ++i) {
                const auto record = static_cast<std::size_t>(view.recordAtDataRow(i));
                bySize.emplace_back(column->isNull(record) ? 0 : column->text(record).size(), record);
            }
            const auto end = bySize.begin() + static_cast<std::ptrdiff_t>(std::min(longest, bySize.size()));
            std::partial_sort(bySize.begin(), end, bySize.end(), std::greater<>());
            for (auto it = bySize.begin(); it != end; ++it)
                rows.push_back(it->second);
        } else {
            for (int i = 0; i < view.dataRowCount() && i < 10000; ++i)
                rows.push_back(static_cast<std::size_t>(view.recordAtDataRow(i)));
        }
        for (std::size_t record : rows)
            width = std::max(width, contentMetrics.horizontalAdvance(
                                        displayText(*column, record, format, view.regionalSettings())) +
                                        10);
        return std::min(width, 1000);
    }

    void applyLook() {
        look.apply(sheet, q->font());
        QPalette pal = table->palette();
        pal.setColor(QPalette::Base, look.background);
        pal.setColor(QPalette::Window, look.background);
        pal.setColor(QPalette::Button, look.indicator); // the corner above the row indicator
        table->setPalette(pal);
        table->setFont(look.contentFont);
        const int rowHeight = QFontMetrics(look.contentFont).height() + 5;
        indicator->setDefaultSectionSize(rowHeight);
        indicator->setMinimumSectionSize(rowHeight);
        applyPreview();
        header->applyLook();
        filterBox->applyLook(look);
        footer->applyLook(look);
        navigator->applyLook(look);
        groupBox->update();
        table->viewport()->update();
    }
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    d->groupBox = new GroupByBox(this, d->look);
    d->groupBox->captionOf = [this](int column) { return d->view.caption(column); };
    d->groupBox->dropped = [this](int column, int level) { d->groupAt(column, level); };
    d->groupBox->draggedAway = [this](int column) { d->ungroupTo(column, -1); };
    d->groupBox->clicked = [this](int column) { d->sortByClick(column); };
    d->groupBox->expandAll = [this](bool expand) { expand ? expandAll() : collapseAll(); };
    layout->addWidget(d->groupBox);

    d->table = new RowTable(this);
    d->table->setObjectName(QStringLiteral("rows"));
    d->model = new GridModel(d->view, this);
    d->header = new ColumnHeader(d->table, d->look);
    d->header->setObjectName(QStringLiteral("headers"));
    d->indicator = new IndicatorHeader(d->table, d->look);
    d->table->setHorizontalHeader(d->header);
    d->table->setVerticalHeader(d->indicator);
    d->table->setModel(d->model);
    d->table->setItemDelegate(new CellDelegate(d->table, d->look));
    d->table->setShowGrid(false);
    d->table->setWordWrap(false);
    d->table->setCornerButtonEnabled(false);
    d->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    d->table->copy = [this] { copySelection(); };
    d->table->upFromTop = [this](int column) { focusFilterRow(column); };
    d->table->searchKey = [this](QKeyEvent* event) { return d->searchKey(event); };
    d->table->focusLost = [this] { d->endSearch(); };
    auto* cells = static_cast<CellDelegate*>(d->table->itemDelegate());
    cells->searchMatch = [this](const QModelIndex& index, const QString& shown) {
        return d->searchColumn == index.column() && index.row() == d->table->currentIndex().row()
                   ? matchedPrefixLength(shown, d->searchText)
                   : 0;
    };
    cells->previewText = [this](const QModelIndex& index) { return previewText(index.row()); };
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] { d->applyPreview(); });
    d->header->leftFilterRow = [this] { d->table->setFocus(Qt::OtherFocusReason); };
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { focusFilterRow(d->table->currentIndex().column()); });
    d->table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->table->expand = [this](int row, bool expanded) { setGroupExpanded(row, expanded); };
    layout->addWidget(d->table, 1);
    d->footer = new GridFooter(this);
    d->footer->hide();
    layout->addWidget(d->footer);
    d->header->clicked = [this](int column) { d->sortByClick(column); };
    d->header->typed = [this](int column, const QString& text) { setFilterText(column, text); };
    d->header->droppedBack = [this](int column, int visual) { d->ungroupTo(column, visual); };
    connect(d->header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && static_cast<std::size_t>(logical) < d->widths.size())
            d->widths[static_cast<std::size_t>(logical)] = size;
    });
    d->header->menuRequested = [this](int column, const QPoint& globalPos) {
        HeaderMenu menu(this, column, this);
        menu.exec(globalPos);
    };
    d->header->sortKeys = [this] { return d->view.sortKeys(); };
    d->header->valueListRequested = [this](int column, const QPoint& at) { d->openValueList(column, at); };
    connect(d->table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (current.row() != previous.row())
                    d->table->viewport()->update();
                if (!d->searchMoving)
                    d->endSearch();
                if (!d->updating)
                    d->afterChange();
            });

    d->filterBox = new FilterBox(this);
    d->filterBox->cleared = [this] { clearFilters(); };
    layout->addWidget(d->filterBox);

    d->navigator = new Navigator(this);
    d->navigator->moved = [this](Navigator::Move move) {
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
    };
    layout->addWidget(d->navigator);

    d->applyLook();
    d->afterChange();
}

DataGrid::~DataGrid() {
    // The table and its headers paint from d and call back into it: they go while d is still there.
    delete d->table;
}

void DataGrid::setColumns(QList<GridColumn> columns) {
    d->updating = true;
    d->model->change([&](GridView& view) { view.setColumns(columns); });
    d->updating = false;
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
    d->focusRow(0, -1);
    d->afterChange();
}

QList<GridColumn> DataGrid::columns() const {
    return d->view.columns();
}

void DataGrid::setColumnHidden(int gridColumn, bool hidden) {
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return;
    d->hidden[static_cast<std::size_t>(gridColumn)] = hidden;
    d->showGrouping();
    const QModelIndex current = d->table->currentIndex();
    if (current.isValid() && d->header->isSectionHidden(current.column()))
        d->focusRow(current.row(), -1);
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
    int visual = 0;
    for (int c : order)
        if (c >= 0 && c < d->header->count() && d->header->visualIndex(c) >= visual)
            d->header->moveSection(d->header->visualIndex(c), visual++);
}

void DataGrid::bestFit(int gridColumn) {
    if (gridColumn >= 0 && gridColumn < d->view.columnCount())
        setColumnWidth(gridColumn, d->fitWidth(gridColumn));
}

void DataGrid::bestFitAll() {
    for (int c = 0; c < d->view.columnCount(); ++c)
        if (!d->header->isSectionHidden(c))
            bestFit(c);
}

void DataGrid::resetLayout() {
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
    d->groupBoxVisible = visible;
    d->groupBox->setVisible(visible);
}

bool DataGrid::isGroupByBoxVisible() const {
    return d->groupBoxVisible;
}

void DataGrid::setRegionalSettings(const platform::RegionalSettings& settings) {
    d->changeView([&](GridView& view) { view.setRegionalSettings(settings); });
    d->showFilter(); // the expressions are read again in the new settings
}

void DataGrid::setGridStyleSheet(const TcxGridTableViewStyleSheet& sheet) {
    d->sheet = sheet;
    d->applyLook();
}

void DataGrid::setTable(const pg::ColumnTable* table) {
    if (d->currentPopup)
        d->currentPopup->close();
    d->updating = true;
    d->model->change([&](GridView& view) { view.setTable(table); });
    d->updating = false;
    d->focusRow(0, -1);
    d->lastEmitted = focusedRecord();
    emit focusedRecordChanged(d->lastEmitted);
    d->afterChange();
}

const pg::ColumnTable* DataGrid::table() const {
    return d->view.table();
}

void DataGrid::setRecordKey(const QStringList& keyFields, const QStringList& scopeFields) {
    d->place.setKey(keyFields, scopeFields);
    d->place.remember(d->view, focusedViewRow());
}

std::unique_ptr<GridView> DataGrid::prepareReload() const {
    return d->view.prepareReload();
}

void DataGrid::reload() {
    reloadWith(nullptr);
}

void DataGrid::reload(GridView& prepared) {
    reloadWith(&prepared);
}

void DataGrid::reloadWith(GridView* prepared) {
    // Where the rows stood in the viewport: the focused row keeps its distance from the top when it
    // was in sight, otherwise the top row stays.
    const int oldTop = d->table->rowAt(0);
    const int oldFocus = focusedViewRow();
    const bool focusInSight = oldFocus >= 0 && d->table->viewport()->rect().intersects(
                                                   d->table->visualRect(d->table->currentIndex()));
    const int scrolledAside = d->table->horizontalScrollBar()->value();
    const int column = d->table->currentIndex().column();

    if (d->currentPopup) // its lines are rows of the table as it was
        d->currentPopup->close();
    d->endSearch();
    d->updating = true;
    d->model->change([prepared](GridView& view) {
        if (!prepared || !view.adoptReload(*prepared))
            view.reload();
    });
    const PlaceKeeper::Found found = d->place.find(d->view);
    int target = -1;
    if (found.record >= 0)
        target = found.groupLevel >= 0
                     ? d->groupRowOf(d->view.viewIndexOfRecord(found.record), found.record, found.groupLevel)
                     : d->revealRecord(found.record);
    else if (d->view.size() > 0)
        target = std::min(found.viewRow, d->view.size() - 1);
    d->focusRow(target, column, false);
    if (d->table->isVisible() && target >= 0) {
        d->table->layoutNow();
        const int top = focusInSight ? target - (oldFocus - oldTop) : oldTop;
        if (top >= 0 && top < d->view.size())
            d->table->scrollTo(d->model->index(top, d->table->currentIndex().column()),
                               QAbstractItemView::PositionAtTop);
        d->table->scrollTo(d->table->currentIndex()); // the focused row in sight in any case
        d->table->horizontalScrollBar()->setValue(scrolledAside);
    }
    d->updating = false;
    d->lastEmitted = focusedRecord();
    emit focusedRecordChanged(d->lastEmitted);
    d->afterChange();
}

int DataGrid::focusedRecord() const {
    const int row = focusedViewRow();
    return row < 0 ? -1 : d->view.record(row);
}

bool DataGrid::setFocusedRecord(int record) {
    if (d->view.viewIndexOfRecord(record) < 0)
        return false;
    const int column = d->table->currentIndex().column();
    d->updating = true;
    const int row = d->revealRecord(record);
    d->updating = false;
    d->focusRow(row, column);
    d->afterChange();
    return true;
}

void DataGrid::setFilterText(int gridColumn, const QString& text) {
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
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return;
    d->changeView([&](GridView& view) { view.setValueChoice(gridColumn, std::move(choice)); });
    d->showFilter();
}

ValueListPopup* DataGrid::showValueList(int gridColumn) {
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return nullptr;
    QPoint at = mapToGlobal(QPoint(0, 0));
    if (QToolButton* button = d->header->valueListButton(gridColumn); button && button->isVisible())
        at = button->mapToGlobal(QPoint(0, button->height()));
    d->openValueList(gridColumn, at);
    return d->currentPopup;
}

void DataGrid::clearFilters() {
    d->changeView([](GridView& view) { view.clearFilters(); });
    d->showFilter();
}

void DataGrid::sortBy(int gridColumn, Qt::SortOrder order) {
    setSortKeys(gridColumn < 0 ? QList<SortKey>() : QList<SortKey>{{gridColumn, order}});
}

void DataGrid::setSortKeys(const QList<SortKey>& keys) {
    d->changeView([&](GridView& view) { view.setSortKeys(keys); });
    d->header->viewport()->update();
}

QList<SortKey> DataGrid::sortKeys() const {
    return d->view.sortKeys();
}

void DataGrid::setSortLocale(const QLocale& locale) {
    d->changeView([&](GridView& view) { view.setSortLocale(locale); });
}

void DataGrid::clearSort() {
    sortBy(-1, Qt::AscendingOrder);
}
int DataGrid::sortColumn() const {
    return d->view.sortColumn();
}
Qt::SortOrder DataGrid::sortOrder() const {
    return d->view.sortOrder();
}

void DataGrid::setGrouping(QList<int> gridColumns) {
    d->changeView([&](GridView& view) { view.setGrouping(gridColumns); });
    d->showGrouping();
}

QList<int> DataGrid::grouping() const {
    return d->view.grouping();
}

void DataGrid::moveColumn(int fromVisual, int toVisual) {
    d->header->moveSection(fromVisual, toVisual);
}

void DataGrid::expandAll() {
    d->changeView([](GridView& view) { view.expandAll(); });
}

void DataGrid::collapseAll() {
    d->changeView([](GridView& view) { view.collapseAll(); });
}

void DataGrid::firstRecord() {
    if (d->view.dataRowCount() > 0)
        setFocusedRecord(d->view.recordAtDataRow(0));
}

void DataGrid::priorRecord() {
    const int at = d->view.dataRowOf(focusedRecord());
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
    return tr("Record %1 of %2").arg(at + 1).arg(d->view.dataRowCount());
}

QList<DataGrid::ViewColumn> DataGrid::viewColumns() const {
    QList<int> columns, widths;
    shownColumns(columns, widths);
    QList<ViewColumn> out;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        out.append({c, d->view.caption(c), widths[i], d->view.columns()[c].format, d->view.columnData(c)});
    }
    return out;
}

void DataGrid::forEachViewRow(const std::function<void(const ViewRow&)>& visit) const {
    d->view.forEachRow(visit);
}

void DataGrid::setFooterSums(const QString& amountField, const QString& currencyField) {
    d->changeView([&](GridView& view) { view.setTotals(amountField, currencyField); });
    setFooterVisible(d->footerVisible);
}

bool DataGrid::hasFooter() const {
    return d->view.hasTotals();
}

void DataGrid::setFooterVisible(bool visible) {
    d->footerVisible = visible;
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
    d->focusRow(index, d->table->currentIndex().column());
}

void DataGrid::setGroupExpanded(int index, bool expanded) {
    d->changeView([&](GridView& view) { view.setExpanded(index, expanded); });
}

bool DataGrid::isGroupExpanded(int index) const {
    return d->view.isExpanded(index);
}

void DataGrid::focusFilterRow(int gridColumn) {
    if (gridColumn < 0 || gridColumn >= d->view.columnCount() || d->header->isSectionHidden(gridColumn))
        gridColumn = firstVisibleColumn(d->header);
    if (QLineEdit* editor = d->header->editor(gridColumn)) {
        d->table->scrollTo(d->model->index(std::max(0, d->table->currentIndex().row()), gridColumn));
        editor->setFocus(Qt::ShortcutFocusReason);
        editor->selectAll();
    }
}

QList<int> DataGrid::selectedViewRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : d->table->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() && focusedViewRow() >= 0)
        rows.push_back(focusedViewRow());
    return QList<int>(rows.begin(), rows.end());
}

QMimeData* DataGrid::selectionMimeData() const {
    QList<int> columns, widths;
    shownColumns(columns, widths);
    return rowsMimeData(d->view.snapshotOf(selectedViewRows(), columns, widths));
}

void DataGrid::shownColumns(QList<int>& gridColumns, QList<int>& widths) const {
    const QHeaderView* header = d->header;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        gridColumns.append(logical);
        widths.append(header->sectionSize(logical));
    }
}

ViewSnapshot DataGrid::snapshot() const {
    QList<int> columns, widths;
    shownColumns(columns, widths);
    ViewSnapshot s = d->view.snapshot(columns, widths);
    s.footerShown = hasFooter() && isFooterVisible();
    return s;
}

void DataGrid::copySelection() {
    QGuiApplication::clipboard()->setMimeData(selectionMimeData());
}

bool DataGrid::incrementalSearch(const QString& text) {
    if (text.isEmpty()) {
        d->endSearch();
        return true;
    }
    const QModelIndex current = d->table->currentIndex();
    const int column = current.isValid() ? current.column() : firstVisibleColumn(d->header);
    // From the focused row on: a longer text that the focused row still matches keeps it.
    const int from = current.isValid() ? d->view.dataRowOf(d->view.record(current.row())) : 0;
    const int found = d->view.findPrefix(column, text, std::max(from, 0), true, true);
    if (found < 0)
        return false;
    d->searchText = text;
    d->searchColumn = column;
    d->focusFoundRow(found, column);
    d->table->viewport()->update();
    return true;
}

bool DataGrid::findNextMatch(bool backwards) {
    if (d->searchColumn < 0)
        return false;
    const int at = d->view.dataRowOf(focusedRecord());
    const int found =
        d->view.findPrefix(d->searchColumn, d->searchText, backwards ? at - 1 : at + 1, !backwards, true);
    if (found >= 0 && found != at)
        d->focusFoundRow(found, d->searchColumn);
    return found >= 0;
}

void DataGrid::endIncrementalSearch() {
    d->endSearch();
}

QString DataGrid::incrementalSearchText() const {
    return d->searchText;
}

int DataGrid::incrementalSearchColumn() const {
    return d->searchColumn;
}

void DataGrid::setPreviewField(const QString& field) {
    d->previewField = field;
    d->applyPreview();
}

QString DataGrid::previewField() const {
    return d->previewField;
}

void DataGrid::setPreviewVisible(bool visible) {
    if (visible == d->previewVisible)
        return;
    d->previewVisible = visible;
    d->applyPreview();
    if (d->table->currentIndex().isValid() && d->table->isVisible())
        d->table->scrollTo(d->table->currentIndex());
}

bool DataGrid::isPreviewVisible() const {
    return d->previewVisible;
}

QString DataGrid::previewText(int viewIndex) const {
    const pg::Column* column = d->previewVisible ? d->previewColumn() : nullptr;
    if (!column || viewIndex < 0 || viewIndex >= d->view.size() || d->view.isGroup(viewIndex))
        return {};
    const auto record = static_cast<std::size_t>(d->view.record(viewIndex));
    if (!Private::hasPreview(*column, record))
        return {};
    return displayText(*column, record, DisplayFormat::Text, d->view.regionalSettings());
}

QTableView* DataGrid::tableView() const {
    return d->table;
}

void DataGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (d->table->currentIndex().isValid())
        d->table->scrollTo(d->table->currentIndex());
    d->rankAhead();
}

void DataGrid::stopBackgroundWork() {
    d->view.stopBackgroundRanks();
}

bool DataGrid::isBackgroundWorkPending() const {
    return d->view.backgroundRanksPending();
}

} // namespace brindlo::ui
