#pragma once
// The incremental search in the grid's rows as the keyboard drives it: the text typed so far and the
// column it is looked for in, the keys it takes (typed text, Backspace, Escape, F3 and Shift+F3) and
// how much of a cell it matched, for the painting of the rows. Finding the row and focusing it is the
// grid's (DataGrid::incrementalSearch, findNextMatch).
#include <QString>
#include <functional>

class QAbstractItemView;
class QKeyEvent;
class QModelIndex;

namespace brindlo::ui {

class RowSearch {
public:
    // `search` looks for a text from the focused row on and says whether it found it (the grid's
    // incremental search); `findNext` goes to the next match (true: backwards).
    RowSearch(QAbstractItemView& rows, std::function<bool(const QString&)> search,
              std::function<void(bool backwards)> findNext)
        : m_rows(rows), m_search(std::move(search)), m_findNext(std::move(findNext)) {}

    bool isRunning() const { return m_column >= 0; }
    QString text() const { return m_text; }
    int column() const { return m_column; } // -1 when none runs
    void set(const QString& text, int column);
    void end(); // the text goes and the rows are painted again

    // A key pressed on the rows; true when the search took it.
    bool key(QKeyEvent* event);
    // How many characters at the start of a cell's shown text the search matched: on the focused row,
    // in the searched column; 0 elsewhere.
    int matchedLength(const QModelIndex& index, const QString& shown) const;

    // The search moves the focus now: the change of the current row does not end it.
    bool moving = false;

private:
    QAbstractItemView& m_rows;
    std::function<bool(const QString&)> m_search;
    std::function<void(bool backwards)> m_findNext;
    QString m_text;
    int m_column = -1;
};

} // namespace brindlo::ui
