/*
 * Paints and drives the grid's rows: CellDelegate draws data cells, group rows and a preview band,
 * IndicatorHeader marks the current row, and RowTable turns keys, clicks, scrolling, focus and
 * tool-tip events into its signals or moves of the current cell. The painting and the tool tip
 * split a tall row at the vertical header's default section size, with the cells above and the
 * preview line below. Keys reach the table's own handling first, then the RowSearch, and last
 * QTableView.
 */
#include "widgets/grid/RowTable.h"

#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/GridModel.h"
#include "widgets/grid/RowSearch.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

namespace brindlo::ui {

void CellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QRect rect = option.rect;
    // A row with a preview line: the cells in the row's usual height, the line in the rest.
    const QString preview = previewText(index);
    QRect band;
    if (!preview.isEmpty()) {
        // The cells keep the default height and the band takes the rest: a row 40 high with a
        // default of 22 gives cells 22 high and a band 18 high just below them.
        rect.setHeight(std::min(rect.height(), m_table->verticalHeader()->defaultSectionSize()));
        band = option.rect;
        band.setTop(rect.bottom() + 1);
    }
    // The focused row and the other selected rows alike; the row indicator tells the focused one.
    const bool focused =
        index.row() == m_table->currentIndex().row() || (option.state & QStyle::State_Selected);
    // An editor or other widget inside the table that holds the focus still counts as active.
    const bool active = m_table->hasFocus() || m_table->isAncestorOf(QApplication::focusWidget());
    p->save();
    p->setFont(m_look.contentFont);
    if (isGroupRow(index)) {
        const QColor background = focused ? (active ? m_look.selection : m_look.inactive) : m_look.group;
        const QColor text =
            focused ? (active ? m_look.selectionText : m_look.inactiveText) : m_look.groupText;
        p->fillRect(rect, background);
        // The caption's rectangle runs to the viewport's width, past this cell; the clip keeps the
        // drawing inside the cell.
        p->setClipRect(rect);
        const QHeaderView* header = m_table->horizontalHeader();
        const int rowLeft = groupRowLeft(header);
        const int level = index.data(LevelRole).toInt();
        const QRect box = expandBoxRect(rect, rowLeft, level);
        paintExpandBox(p, box, index.data(ExpandedRole).toBool(), m_look.gridLine.darker(150));
        p->setPen(text);
        QFont bold = m_look.contentFont;
        bold.setBold(true);
        p->setFont(bold);
        const QRect textRect(box.right() + 6, rect.top(), m_table->viewport()->width(), rect.height());
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        p->setPen(m_look.gridLine);
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
    } else {
        const QColor background = focused ? (active ? m_look.selection : m_look.inactive)
                                          : (index.row() % 2 == 0 ? m_look.contentEven : m_look.contentOdd);
        const QColor text =
            focused ? (active ? m_look.selectionText : m_look.inactiveText) : m_look.contentText;
        p->fillRect(rect, background);
        p->setPen(text);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        // Three pixels on each side; viewportEvent's tool tip uses the same six to decide when a
        // text is cut off.
        const QRect textRect = rect.adjusted(3, 0, -3, 0);
        const QString full = index.data(Qt::DisplayRole).toString();
        const QString shown = p->fontMetrics().elidedText(full, Qt::ElideRight, textRect.width());
        p->drawText(textRect, int(align), shown);
        // The match is measured on the full text, then cut below to what is shown.
        if (const int matched = m_search ? m_search->matchedLength(index, full) : 0; matched > 0) {
            // The matched part of the text in the search style (of a cut-off text, not its ellipsis).
            const qsizetype room = shown.size() < full.size() ? shown.size() - 1 : shown.size();
            const QString part = shown.left(std::min<qsizetype>(matched, room));
            const QFontMetrics metrics = p->fontMetrics();
            // Right-aligned text starts at the right edge less the shown text's width; any other
            // alignment starts at the text room's left edge.
            const int left = (align & Qt::AlignRight)
                                 ? textRect.right() + 1 - metrics.horizontalAdvance(shown)
                                 : textRect.left();
            const QRect mark = QRect(left, textRect.top(), metrics.horizontalAdvance(part), textRect.height())
                                   .intersected(textRect);
            p->fillRect(mark.adjusted(0, 1, 0, -1), m_look.incSearch);
            p->setPen(m_look.incSearchText);
            // The matched part is drawn again over its mark in the search colour, from the same
            // start, so it covers the same glyphs.
            p->drawText(QRect(left, textRect.top(), textRect.width(), textRect.height()),
                        int(Qt::AlignLeft | Qt::AlignVCenter), part);
        }
        p->setPen(m_look.gridLine);
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    p->restore();
    // Painted after restore, so the cell's font, pen and clip do not carry into the band.
    if (!band.isEmpty())
        paintPreview(p, band, preview, focused, active);
}

QString CellDelegate::previewText(const QModelIndex& index) const {
    return m_preview ? m_preview(index.row()) : QString();
}

void CellDelegate::paintPreview(QPainter* p, const QRect& band, const QString& text, bool focused,
                                bool active) const {
    // One band across the row: each cell paints its part of it, the text running from the rows' left
    // edge (kept in sight when the rows are scrolled sideways) to the right of the viewport.
    p->save();
    p->fillRect(band, focused ? (active ? m_look.selection : m_look.inactive) : m_look.preview);
    p->setClipRect(band);
    p->setFont(m_look.previewFont);
    p->setPen(focused ? (active ? m_look.selectionText : m_look.inactiveText) : m_look.previewText);
    // The start depends on the header, not on the cell, so every cell of the row draws the same
    // line at the same place and keeps its own slice.
    const int left = groupRowLeft(m_table->horizontalHeader()) + kPreviewIndent;
    const QRect textRect(left, band.top(), std::max(0, m_table->viewport()->width() - left - 3),
                         band.height());
    QString line = text;
    // Line breaks and tabs become spaces so the text fits one line; the tool tip shows it whole.
    line.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    p->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter),
                p->fontMetrics().elidedText(line, Qt::ElideRight, textRect.width()));
    p->setPen(m_look.gridLine);
    p->drawLine(band.bottomLeft(), band.bottomRight());
    p->restore();
}
IndicatorHeader::IndicatorHeader(QTableView* table, const GridLook& look)
    : QHeaderView(Qt::Vertical, table), m_table(table), m_look(look) {
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
}

void IndicatorHeader::paintSection(QPainter* p, const QRect& rect, int logical) const {
    p->fillRect(rect, m_look.indicator);
    p->setPen(m_look.indicator.darker(130));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (logical == m_table->currentIndex().row()) {
        QRect top = rect; // beside the row's cells, above its preview line
        // A row 40 high with a default of 22 keeps the arrow in its top 22 pixels, beside the
        // cells.
        top.setHeight(std::min(rect.height(), defaultSectionSize()));
        paintArrow(p, QRectF(top).adjusted(3, 3, -3, -3), Qt::RightArrow, Qt::black);
    }
}
void RowTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Copy goes out as copyRequested and never reaches QTableView.
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        return;
    }
    // No current index counts as the top row; its column is then -1.
    if (event->key() == Qt::Key_Up && event->modifiers() == Qt::NoModifier &&
        (!current.isValid() || current.row() == 0)) {
        emit upFromTop(current.column());
        return;
    }
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        moveToNextCell(current);
        return;
    }
    if (current.isValid() && isGroupRow(current)) {
        const bool expanded = current.data(ExpandedRole).toBool();
        // Right expands only a collapsed group row and Left collapses only an expanded one;
        // otherwise the arrows go on.
        if (event->key() == Qt::Key_Plus || (event->key() == Qt::Key_Right && !expanded)) {
            emit expandRequested(current.row(), true);
            return;
        }
        if (event->key() == Qt::Key_Minus || (event->key() == Qt::Key_Left && expanded)) {
            emit expandRequested(current.row(), false);
            return;
        }
    }
    // The search sees keys only after the table's own, so Enter and the group keys never extend a
    // search.
    if (m_search && m_search->key(event))
        return;
    QTableView::keyPressEvent(event);
}

void RowTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isGroupRow(index) && event->button() == Qt::LeftButton) {
        const int rowLeft = groupRowLeft(horizontalHeader());
        const QRect box = expandBoxRect(visualRect(index), rowLeft, index.data(LevelRole).toInt());
        // The box is hit with three pixels to spare on every side.
        if (box.adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) {
            // The group row becomes current before expandRequested, and the click never reaches
            // QTableView, so no other row is selected.
            setCurrentIndex(index);
            emit expandRequested(index.row(), !index.data(ExpandedRole).toBool());
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void RowTable::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isGroupRow(index)) {
        emit expandRequested(index.row(), !index.data(ExpandedRole).toBool());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void RowTable::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0) {
        // The horizontal header must be a ColumnHeader; its editors are placed again to follow the
        // sideways scroll.
        static_cast<ColumnHeader*>(horizontalHeader())->placeEditors();
        viewport()->update(); // group captions stay in sight: the rows are painted again, not moved
    }
}

void RowTable::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void RowTable::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // Focus moving to a popup or to another window does not count as lost.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit focusLost();
    viewport()->update();
}

bool RowTable::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const auto* cells = static_cast<const CellDelegate*>(itemDelegate());
    const QString preview = index.isValid() ? cells->previewText(index) : QString();
    const QRect row = index.isValid() ? visualRect(index) : QRect();
    // A point below the row's default height lies on the preview band.
    if (!preview.isEmpty() && help->pos().y() >= row.top() + verticalHeader()->defaultSectionSize()) {
        // On a preview line: its whole text when the line cuts it off or it runs over several lines.
        const QRect band(0, row.top() + verticalHeader()->defaultSectionSize(), viewport()->width(),
                         row.bottom() - row.top() - verticalHeader()->defaultSectionSize() + 1);
        // The width test uses paintPreview's room: the viewport width less the rows' left edge,
        // the indent and three pixels.
        if (preview.contains(u'\n') ||
            QFontMetrics(cells->previewFont()).horizontalAdvance(preview) >
                viewport()->width() - groupRowLeft(horizontalHeader()) - kPreviewIndent - 3) {
            // The tip is tied to the band's rectangle and hides once the pointer leaves it.
            QToolTip::showText(help->globalPos(), preview, viewport(), band);
            return true;
        }
    } else if (index.isValid() && !isGroupRow(index)) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = visualRect(index);
        // The painted text's room: the cell less its margins (see CellDelegate).
        if (QFontMetrics(font()).horizontalAdvance(text) > cell.width() - 6) {
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void RowTable::moveToNextCell(const QModelIndex& current) {
    const QHeaderView* header = horizontalHeader();
    for (int visual = header->visualIndex(current.column()) + 1; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            setCurrentIndex(model()->index(current.row(), logical));
            return;
        }
    }
    // After the last visible column, Enter goes to the next row's first visible column; on the
    // last row nothing moves.
    const int first = firstVisibleColumn(header);
    if (current.row() + 1 < model()->rowCount() && first >= 0)
        setCurrentIndex(model()->index(current.row() + 1, first));
}
} // namespace brindlo::ui
