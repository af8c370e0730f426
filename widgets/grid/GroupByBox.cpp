/*
 * Shows the grouped columns as a staircase of header-like items, each one half an item's height
 * lower than the one before and placed to the right of its caption, with lines joining each item
 * to the next. A press and release on the same item emits clicked. Dragging an item carries its
 * column through columnMime, and a drop that lands nowhere emits draggedAway. A drop onto the box
 * emits dropped with the level levelAt finds for the drop point. setGrouping expects one caption
 * for each column.
 */
#include "widgets/grid/GroupByBox.h"

#include "widgets/grid/DataGridTexts.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

namespace brindlo::ui {

GroupByBox::GroupByBox(QWidget* parent, const GridLook& look) : QWidget(parent), m_look(look) {
    setObjectName(QStringLiteral("groupByBox"));
    setAcceptDrops(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 6, 4);
    // The stretch comes before the buttons, so both buttons sit at the right edge.
    layout->addStretch();
    for (bool expand : {true, false}) {
        auto* button = new QToolButton(this);
        button->setObjectName(expand ? QStringLiteral("expandAll") : QStringLiteral("collapseAll"));
        button->setText(expand ? DataGridTexts::tr("Expand all") : DataGridTexts::tr("Collapse all"));
        button->setAutoRaise(true);
        // Both buttons share the expandAll signal and differ only in the captured flag: Expand all
        // sends true and Collapse all sends false.
        connect(button, &QToolButton::clicked, this, [this, expand] { emit expandAll(expand); });
        layout->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    // An empty grouping hides both buttons and leaves the box showing its prompt.
    setGrouping({}, {});
}

void GroupByBox::setGrouping(const QList<int>& columns, const QStringList& captions) {
    m_columns = columns;
    m_captions = captions;
    for (QToolButton* b : m_buttons)
        b->setVisible(!columns.isEmpty());
    // The height from sizeHint grows with the number of columns, so the layout must be asked to
    // size the box again.
    updateGeometry();
    update();
}

QSize GroupByBox::sizeHint() const {
    const int item = itemHeight();
    // For example, an item height of 24 with three columns gives 10 + 24 + 2 * 12 = 58; with no
    // columns the max keeps it at 10 + 24, enough for the prompt.
    return QSize(200, 10 + item + std::max<qsizetype>(0, m_columns.size() - 1) * (item / 2));
}

void GroupByBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_look.groupByBox);
    p.setFont(m_look.headerFont);
    if (m_columns.isEmpty()) {
        p.setPen(m_look.groupByBoxText);
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   DataGridTexts::tr("Drag a column header here to group by that column"));
        return;
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        const QRect r = itemRect(i);
        if (i > 0) {
            const QRect before = itemRect(i - 1);
            p.setPen(m_look.groupByBoxText);
            // Each connector drops from 8 px inside the earlier item's left edge, then runs right
            // to this item's left edge at its vertical middle.
            p.drawLine(before.left() + 8, before.bottom(), before.left() + 8, r.center().y());
            p.drawLine(before.left() + 8, r.center().y(), r.left(), r.center().y());
        }
        p.fillRect(r, m_look.header);
        p.setPen(m_look.header.darker(140));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(m_look.headerText);
        p.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, m_captions.value(i));
    }
    if (m_dropLevel >= 0) {
        // A level inside the list marks a spot just left of that item; the level one past the end
        // marks a spot just right of the last item.
        const int x = m_dropLevel < m_columns.size() ? itemRect(m_dropLevel).left() - 3
                                                     : itemRect(m_dropLevel - 1).right() + 3;
        p.fillRect(QRect(x - 1, 2, 3, height() - 4), m_look.headerText);
    }
}

void GroupByBox::mousePressEvent(QMouseEvent* event) {
    // A press that misses every item leaves -1, so the following moves and the release do nothing.
    m_pressed = itemAt(event->position().toPoint());
    m_pressPos = event->position().toPoint();
}

void GroupByBox::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed < 0 ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int column = m_columns[m_pressed];
    const QRect r = itemRect(m_pressed);
    // Cleared before the drag starts, so the release that ends the drag cannot also emit clicked.
    m_pressed = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(columnMime(column));
    drag->setPixmap(grab(r));
    // Dropped nowhere (outside the grid): the column is ungrouped.
    if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction)
        emit draggedAway(column);
}

void GroupByBox::mouseReleaseEvent(QMouseEvent* event) {
    // Counts as a click only when the release lands on the item that was pressed.
    if (m_pressed >= 0 && m_pressed == itemAt(event->position().toPoint()))
        emit clicked(m_columns[m_pressed]);
    m_pressed = -1;
}

void GroupByBox::dragEnterEvent(QDragEnterEvent* event) {
    // Drags that don't carry a column are not accepted, so the box gets no move or drop events for
    // them.
    if (event->mimeData()->hasFormat(columnMimeType()))
        event->acceptProposedAction();
}

void GroupByBox::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
    m_dropLevel = levelAt(event->position().toPoint().x());
    update();
}

void GroupByBox::dragLeaveEvent(QDragLeaveEvent*) {
    m_dropLevel = -1;
    update();
}

void GroupByBox::dropEvent(QDropEvent* event) {
    m_dropLevel = -1;
    update();
    const int column = columnOfMime(event->mimeData());
    // Data without a usable column leaves the drop unaccepted.
    if (column < 0)
        return;
    event->acceptProposedAction();
    // The level is worked out again from the drop point, because m_dropLevel was cleared above.
    emit dropped(column, levelAt(event->position().toPoint().x()));
}

QRect GroupByBox::itemRect(int i) const {
    // Each earlier item adds its caption width plus 12 of padding and a 6 px gap. With caption
    // widths 40 and 60, item 1 starts at 8 + 58 = 66 and is 72 wide.
    int x = 8;
    for (int j = 0; j < i; ++j)
        x += QFontMetrics(m_look.headerFont).horizontalAdvance(m_captions.value(j)) + 12 + 6;
    const int w = QFontMetrics(m_look.headerFont).horizontalAdvance(m_captions.value(i)) + 12;
    return QRect(x, 5 + i * (itemHeight() / 2), w, itemHeight());
}

int GroupByBox::itemAt(const QPoint& pos) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

// Returns the first item whose middle lies right of x, or the count to append the column
// innermost. With middles at 30 and 102, x = 50 gives level 1.
int GroupByBox::levelAt(int x) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (x < itemRect(i).center().x())
            return i;
    return static_cast<int>(m_columns.size());
}
} // namespace brindlo::ui
