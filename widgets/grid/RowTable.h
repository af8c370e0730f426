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

class RowSearch;

// The cells: data rows in the content colours with grid lines, group rows as one band across the row.
// The incremental search marks the part of a cell it matched (null: none), and rows with a preview line
// show it: `preview` gives a view row's line, empty when it has none (unset: no row has one).
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QTableView* table, const GridLook& look, const RowSearch* search,
                 std::function<QString(int viewRow)> preview)
        : QStyledItemDelegate(table), m_table(table), m_look(look), m_search(search),
          m_preview(std::move(preview)) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text of a row's preview line, empty when the row shows none.
    QString previewText(const QModelIndex& index) const;
    QFont previewFont() const { return m_look.previewFont; }

private:
    void paintPreview(QPainter* p, const QRect& band, const QString& text, bool focused, bool active) const;

    QTableView* m_table;
    const GridLook& m_look;
    const RowSearch* m_search;
    std::function<QString(int viewRow)> m_preview;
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
    Q_OBJECT
public:
    explicit RowTable(QWidget* parent) : QTableView(parent) {}
    // The incremental search, which takes the keys it knows before the table does (null: none).
    void setSearch(RowSearch* search) { m_search = search; }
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

signals:
    void expandRequested(int row, bool expanded); // a group row's box, a double click, + or -
    void copyRequested();                         // Ctrl+C
    void upFromTop(int column);                   // Up on the first row: to the filter row
    void focusLost();                             // the rows lost the keyboard focus

private:
    void moveToNextCell(const QModelIndex& current);

    RowSearch* m_search = nullptr;
};

} // namespace brindlo::ui
