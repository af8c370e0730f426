/*
 * Turns key presses on the rows into steps of the incremental search. Grown or shortened text goes
 * to the grid's search callback, and F3 goes to its find-next callback. The cell painting asks
 * matchedLength how much of the focused cell matched, and the text and column change only through
 * set and end.
 */
#include "widgets/grid/RowSearch.h"

#include "gridengine/GridView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

namespace brindlo::ui {

void RowSearch::set(const QString& text, int column) {
    m_text = text;
    m_column = column;
}

void RowSearch::end() {
    if (m_column < 0)
        return;
    m_text.clear();
    m_column = -1;
    m_rows.viewport()->update();
}

bool RowSearch::key(QKeyEvent* event) {
    // The keypad flag is dropped so that keypad keys count as plain ones; Shift stays, because
    // Shift+F3 searches backwards.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool searching = m_column >= 0;
    if (event->key() == Qt::Key_F3 && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        m_findNext(modifiers == Qt::ShiftModifier);
        return true;
    }
    if (searching && event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        end();
        return true;
    }
    if (searching && event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        // The shortened text only goes to the callback; m_text itself changes when the grid calls
        // set.
        m_search(m_text.chopped(1));
        return true;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); }) ||
        (!searching && typed.trimmed().isEmpty())) // a space begins no search
        return false;
    // A text that is not found beeps, but the key is still taken.
    if (!m_search(m_text + typed))
        QApplication::beep();
    return true;
}

int RowSearch::matchedLength(const QModelIndex& index, const QString& shown) const {
    return m_column == index.column() && index.row() == m_rows.currentIndex().row()
               ? grid::matchedPrefixLength(shown, m_text)
               : 0;
}

} // namespace brindlo::ui
