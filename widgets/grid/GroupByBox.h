#pragma once
// The box above the data grid's headers: the grouped columns, outermost first; headers are dropped here
// to group and dragged away to ungroup; buttons expand or collapse every group.
#include "widgets/grid/GridLook.h"

#include <QList>
#include <QWidget>
#include <functional>

class QToolButton;

namespace brindlo::ui {

class GroupByBox : public QWidget {
public:
    std::function<void(int column, int level)> dropped; // group by a column at that level
    std::function<void(int column)> draggedAway;        // ungroup a column
    std::function<void(int column)> clicked;            // a click on a grouped column (sorting)
    std::function<QString(int column)> captionOf;
    std::function<void(bool expand)> expandAll;

    GroupByBox(QWidget* parent, const GridLook& look);

    void setGrouping(const QList<int>& columns);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent* event) override;

private:
    int itemHeight() const { return QFontMetrics(m_look.headerFont).height() + 8; }
    QRect itemRect(int i) const;
    int itemAt(const QPoint& pos) const;
    int levelAt(int x) const;

    const GridLook& m_look;
    QList<int> m_columns;
    QList<QToolButton*> m_buttons;
    int m_pressed = -1;
    int m_dropLevel = -1;
    QPoint m_pressPos;
};

} // namespace brindlo::ui
