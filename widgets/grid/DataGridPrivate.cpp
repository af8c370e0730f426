// The grid's children made and its parts put together, and what follows each change of its view.
#include "widgets/grid/DataGridPrivate.h"

#include "widgets/grid/FilterWording.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <algorithm>

namespace brindlo::ui {

// Members are built in declaration order, so view and look exist before the children that take
// them, table before header and focus, and model before focus; reordering the struct's fields
// would hand out unbuilt references. The search's callbacks call back into the grid's public
// search functions.
DataGrid::Private::Private(DataGrid* grid)
    : q(grid), groupBox(new GroupByBox(grid, look)), table(new RowTable(grid)),
      model(new GridModel(view, grid)), header(new ColumnHeader(table, look)),
      indicator(new IndicatorHeader(table, look)), footer(new GridFooter(grid)),
      filterBox(new FilterBox(grid)), navigator(new Navigator(grid)), focus(view, *model, *table),
      search(
          *table, [grid](const QString& text) { return grid->incrementalSearch(text); },
          [grid](bool backwards) { grid->findNextMatch(backwards); }),
      preview(view, look, *table, *indicator) {}

void DataGrid::Private::afterChange() {
    place.remember(view, q->focusedViewRow());
    // focusedRecordChanged fires only when the record differs from the last one announced, so
    // repeated calls with the same focus emit it once.
    const int record = q->focusedRecord();
    if (record != focus.announced) {
        focus.announced = record;
        emit q->focusedRecordChanged(record);
    }
    navigator->setRecordInfo(q->recordInfo());
    // The footer's text is only worked out while the footer would be shown.
    if (footer->isVisibleTo(q))
        footer->setText(q->footerText());
    header->setSortKeys(view.sortKeys());
    table->verticalHeader()->viewport()->update();
    table->viewport()->update();
    rankAhead();
}

void DataGrid::Private::rankAhead() {
    // Nothing is ranked while the grid is not visible; afterChange calls this again on later
    // changes.
    if (!q->isVisible())
        return;
    view.startBackgroundRanks([this] {
        // On the worker: the ranks are taken on the grid's thread (not at all once it is gone).
        QMetaObject::invokeMethod(
            q, [this] { view.adoptBackgroundRanks(); }, Qt::QueuedConnection);
    });
}

void DataGrid::Private::focusFoundRow(int dataRow, int column) {
    // The moving flag is raised only for the focus move itself and lowered before afterChange
    // runs.
    search.moving = true;
    focus.focusRecord(view.recordAtDataRow(dataRow), column);
    search.moving = false;
    afterChange();
}

// A section is hidden when its column is grouped or hidden by the user: grouping [2] with
// hidden[0] set hides sections 0 and 2. The editors are placed again after sections change, and
// the box gets captions in level order.
void DataGrid::Private::showGrouping() {
    const QList<int> levels = view.grouping();
    for (int c = 0; c < view.columnCount(); ++c)
        header->setSectionHidden(c, levels.contains(c) || hidden[static_cast<std::size_t>(c)]);
    header->placeEditors();
    QStringList captions;
    for (const int c : levels)
        captions.append(view.caption(c));
    groupBox->setGrouping(levels, captions);
}

// One filter cell per column; the box gets the list of conditions and hides itself when it is
// empty.
void DataGrid::Private::showFilter() {
    for (int c = 0; c < view.columnCount(); ++c) {
        const FilterCellState cell = filterCellState(view, c);
        header->setFilterState(c, cell.text, cell.toolTip, cell.bad, cell.filtered, cell.summary);
    }
    filterBox->setConditions(filterConditions(view));
}

void DataGrid::Private::applyLook() {
    // The look is applied first, since every later step reads its colours and fonts.
    look.apply(sheet, q->font());
    QPalette pal = table->palette();
    pal.setColor(QPalette::Base, look.background);
    pal.setColor(QPalette::Window, look.background);
    pal.setColor(QPalette::Button, look.indicator); // the corner above the row indicator
    table->setPalette(pal);
    table->setFont(look.contentFont);
    // The content font's height plus 5 pixels, e.g. 16 gives 21, is both the default and the
    // minimum row height, so rows cannot be shrunk below it.
    const int rowHeight = QFontMetrics(look.contentFont).height() + 5;
    indicator->setDefaultSectionSize(rowHeight);
    indicator->setMinimumSectionSize(rowHeight);
    preview.apply();
    header->applyLook();
    filterBox->applyLook(look);
    footer->applyLook(look);
    navigator->applyLook(look);
    groupBox->update();
    table->viewport()->update();
}

void DataGrid::Private::openValueList(int column, const QPoint& at) {
    auto* popup = new ValueListPopup(q, view, column);
    QObject::connect(popup, &ValueListPopup::chosen, q,
                     [this, column](const std::optional<grid::ValueChoice>& choice) {
                         q->setValueChoice(column, choice);
                     });
    popup->move(at);
    popup->show();
    // currentPopup is a QPointer, so it becomes null once the popup is destroyed.
    currentPopup = popup;
}

// A plain click sorts by the column alone (the other way when it is sorted already), Shift+click adds
// it to the sort (or turns it where it stands), Ctrl+click takes it out of the sort.
void DataGrid::Private::sortByClick(int column) {
    q->setSortKeys(grid::sortKeysAfterClick(view.sortKeys(), column, QApplication::keyboardModifiers()));
}

// Removing the column first shifts later levels down, so the target is lowered to match: [3, 5, 7]
// with 3 dropped at level 2 becomes [5, 7], level 1, giving [5, 3, 7]. The clamp lets a level past
// the end append.
void DataGrid::Private::groupAt(int column, int level) {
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

void DataGrid::Private::ungroupTo(int column, int visual) {
    QList<int> levels = view.grouping();
    // The header section is moved only when the column was dropped on it (visual >= 0), after the
    // grouping is set.
    levels.removeAll(column);
    q->setGrouping(levels);
    if (visual >= 0)
        header->moveSection(header->visualIndex(column), visual);
}

} // namespace brindlo::ui
