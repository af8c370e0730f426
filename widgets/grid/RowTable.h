#pragma once
// The rows of the data grid: the table of rows (Enter moves to the next cell; group rows expand and
// collapse by their box, a double click or the + and - keys), the painting of its cells and the row
// indicator left of the rows.
#include "widgets/grid/GridLook.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace brindlo::ui {

// The cells: data rows in the content colours with grid lines, group rows as one band across the row.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QTableView* table, const GridLook& look)
        : QStyledItemDelegate(table), m_table(table), m_look(look) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many characters at the start of a cell's shown text an incremental search matched (0: none).
    std::function<int(const QModelIndex& index, const QString& shown)> searchMatch;
    // The text of a row's preview line, empty when the row shows none.
    std::function<QString(const QModelIndex& index)> previewText;
    QFont previewFont() const { return m_look.previewFont; }

private:
    void paintPreview(QPainter* p, const QRect& band, const QString& text, bool focused, bool active) const;

    QTableView* m_table;
    const GridLook& m_look;
};

// The row indicator: a band left of the rows that marks the focused row.
class IndicatorHeader : public QHeaderView {
public:
    IndicatorHeader(QTableView* table, const GridLook& look);
    QSize sizeHint() const override { return QSize(kIndicatorWidth, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override;

private:
    QTableView* m_table;
    const GridLook& m_look;
};

class RowTable : public QTableView {
public:
    std::function<void(int row, bool expanded)> expand;
    std::function<void()> focusChanged;
    std::function<void()> copy;                // Ctrl+C
    std::function<void(int column)> upFromTop; // Up on the first row: to the filter row
    std::function<bool(QKeyEvent* event)> searchKey; // a key of the incremental search: true when taken
    std::function<void()> focusLost;                 // the rows lost the keyboard focus

    explicit RowTable(QWidget* parent) : QTableView(parent) {}
    // Lays the rows out now rather than later, so that the scroll bars know the new rows.
    void layoutNow() {
        executeDelayedItemsLayout();
        updateGeometries();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override; // a cut-off cell's whole text as its tool tip

private:
    void moveToNextCell(const QModelIndex& current);
};

} // namespace brindlo::ui
