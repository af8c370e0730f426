#pragma once
// What the data grid's files share: the grid's parts and state (DataGrid::Private), and the check that
// its mutating functions run on the GUI thread. Not for use outside widgets/grid.
#include "widgets/grid/DataGrid.h"

#include "gridengine/GridView.h"
#include "gridengine/PlaceKeeper.h"
#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/FilterBox.h"
#include "widgets/grid/GridFooter.h"
#include "widgets/grid/GridLook.h"
#include "widgets/grid/GridModel.h"
#include "widgets/grid/GroupByBox.h"
#include "widgets/grid/Navigator.h"
#include "widgets/grid/RowTable.h"
#include "widgets/grid/ValueListPopup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <climits>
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

} // namespace brindlo::ui
