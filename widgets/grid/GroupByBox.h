#pragma once
// The box above the data grid's headers: the grouped columns, outermost first; headers are dropped here
// to group and dragged away to ungroup; buttons expand or collapse every group.
#include "widgets/grid/GridLook.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace brindlo::ui {

class GroupByBox : public QWidget {
    Q_OBJECT
public:
    GroupByBox(QWidget* parent, const GridLook& look);

    // The grouped columns, outermost first, with the captions they show.
    void setGrouping(const QList<int>& columns, const QStringList& captions);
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

signals:
    void dropped(int column, int level); // group by a column at that level
    void draggedAway(int column);        // ungroup a column
    void clicked(int column);            // a click on a grouped column (sorting)
    void expandAll(bool expand);         // expand (true) or collapse every group

private:
    int itemHeight() const { return QFontMetrics(m_look.headerFont).height() + 8; }
    QRect itemRect(int i) const;
    int itemAt(const QPoint& pos) const;
    int levelAt(int x) const;

    const GridLook& m_look;
    QList<int> m_columns;
    QStringList m_captions; // of m_columns
    QList<QToolButton*> m_buttons;
    int m_pressed = -1;
    int m_dropLevel = -1;
    QPoint m_pressPos;
};

} // namespace brindlo::ui
