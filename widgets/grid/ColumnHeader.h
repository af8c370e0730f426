#pragma once
// The column headers of the data grid with the filter row under them: a header click sorts, text typed
// into a filter cell filters. A header dragged up out of the header row is offered to the group-by box;
// a column dropped here from the group-by box is ungrouped.
#include "gridengine/GridTypes.h"
#include "widgets/grid/GridLook.h"

#include <QHeaderView>
#include <QList>
#include <cstdint>
#include <vector>

class QLineEdit;
class QToolButton;

namespace brindlo::ui {

class ColumnHeader : public QHeaderView {
    Q_OBJECT
public:
    ColumnHeader(QWidget* parent, const GridLook& look);

    // The grid's sort: each sorted column shows its direction, and its place when there are several.
    void setSortKeys(const QList<grid::SortKey>& keys);

    void setColumnCount(int count);
    QLineEdit* editor(int logical) const { return m_editors.value(logical); }
    void setEditorText(int logical, const QString& text);
    // What a filter cell shows: its text, its tool tip, whether it cannot be read (marked), whether
    // the column is filtered (its value list button pressed) and whether the text is a value list's
    // summary (typing replaces it whole).
    void setFilterState(int logical, const QString& text, const QString& toolTip, bool bad, bool filtered,
                        bool summary);
    QToolButton* valueListButton(int logical) const { return m_listButtons.value(logical); }
    void applyLook();
    int captionHeight() const { return QFontMetrics(m_look.headerFont).height() + 8; }
    int filterHeight() const { return QFontMetrics(m_look.contentFont).height() + 6; }
    QSize sizeHint() const override;
    static QString filterHelp(); // the filter cells' tool tip

    void placeEditors();

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // the filter cells' keys

signals:
    void clickedToSort(int column);              // a header click (sorting; the keyboard modifiers say how)
    void typed(int column, const QString& text); // text typed into a filter cell
    void droppedBack(int column, int visual);    // a grouped column dropped at a visual index
    void menuRequested(int column, const QPoint& at); // the context menu of a header (-1: none)
    void leftFilterRow();                             // Down or Enter in a filter cell
    // The value list button of a header: the column, and where the list opens (global, under the
    // button).
    void valueListRequested(int column, const QPoint& at);

private:
    const GridLook& m_look;
    QList<grid::SortKey> m_sortKeys;
    QList<QLineEdit*> m_editors;
    QList<QToolButton*> m_listButtons;
    std::vector<std::uint8_t> m_bad, m_summary; // per filter cell
    int m_pressed = -1;
    QPoint m_pressPos, m_pressGlobal;
    bool m_suppressClick = false;
};

} // namespace brindlo::ui
