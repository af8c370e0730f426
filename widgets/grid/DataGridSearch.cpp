// Incremental search in the grid's rows: typed text, F3 and Shift+F3 (the keys: RowSearch).
#include "widgets/grid/DataGridPrivate.h"

namespace brindlo::ui {

bool DataGrid::incrementalSearch(const QString& text) {
    if (text.isEmpty()) {
        d->search.end();
        return true;
    }
    const QModelIndex current = d->table->currentIndex();
    const int column = current.isValid() ? current.column() : firstVisibleColumn(d->header);
    // From the focused row on: a longer text that the focused row still matches keeps it.
    const int from = current.isValid() ? d->view.dataRowOf(d->view.record(current.row())) : 0;
    const int found = d->view.findPrefix(column, text, std::max(from, 0), true, true);
    if (found < 0)
        return false;
    d->search.set(text, column);
    d->focusFoundRow(found, column);
    d->table->viewport()->update();
    return true;
}

bool DataGrid::findNextMatch(bool backwards) {
    if (!d->search.isRunning())
        return false;
    const int at = d->view.dataRowOf(focusedRecord());
    const int found = d->view.findPrefix(d->search.column(), d->search.text(), backwards ? at - 1 : at + 1,
                                         !backwards, true);
    if (found >= 0 && found != at)
        d->focusFoundRow(found, d->search.column());
    return found >= 0;
}

void DataGrid::endIncrementalSearch() {
    d->search.end();
}

QString DataGrid::incrementalSearchText() const {
    return d->search.text();
}

int DataGrid::incrementalSearchColumn() const {
    return d->search.column();
}

} // namespace brindlo::ui
