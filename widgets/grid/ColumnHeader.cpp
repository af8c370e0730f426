/*
 * A horizontal header with two bands per section. The caption band, painted by paintSection, holds
 * the sort arrow, the sort place and a value-list button; the filter band holds a borderless
 * QLineEdit per column. setColumnCount creates the editors and buttons, and placeEditors keeps
 * them lined up with the sections on every resize, move or geometry change. applyLook colours the
 * editors from GridLook and the per-column m_bad flags. Dragging upward out of the caption starts
 * a column drag, and eventFilter handles Escape, Down and Enter in the editors; results reach the
 * grid only through signals.
 */
#include "widgets/grid/ColumnHeader.h"

#include "widgets/grid/DataGridTexts.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace brindlo::ui {

ColumnHeader::ColumnHeader(QWidget* parent, const GridLook& look)
    : QHeaderView(Qt::Horizontal, parent), m_look(look) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumSectionSize(16);
    // Drops arrive at the viewport, where the drag handlers accept only column data from other
    // sources.
    viewport()->setAcceptDrops(true);
    connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
        // m_suppressClick swallows the click that the synthetic release in mouseMoveEvent would
        // otherwise produce.
        if (!m_suppressClick)
            emit clickedToSort(logical);
    });
    connect(this, &QHeaderView::sectionResized, this, [this] { placeEditors(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { placeEditors(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { placeEditors(); });
}

namespace {
constexpr int kListButtonWidth = 14;
}

void ColumnHeader::setColumnCount(int count) {
    // Old editors and buttons are deleted, not reused, so after setColumnCount every filter starts
    // empty and every button unchecked.
    qDeleteAll(m_editors);
    m_editors.clear();
    qDeleteAll(m_listButtons);
    m_listButtons.clear();
    // Per-column flags reset to 0: no filter is bad and none is a summary.
    m_bad.assign(static_cast<std::size_t>(count), 0);
    m_summary.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        auto* button = new QToolButton(viewport());
        // Object names carry the logical index: valueList0 and filter0 for the first column.
        button->setObjectName(QStringLiteral("valueList%1").arg(i));
        button->setArrowType(Qt::DownArrow);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(DataGridTexts::tr("The values of this column, to pick from"));
        connect(button, &QToolButton::clicked, this, [this, i, button] {
            // A click toggles a checkable button; this restores the filtered state, so the button
            // shows whether the column is filtered, not whether it was clicked.
            button->setChecked(button->property("filtered").toBool()); // pressed while filtered
            // The list is anchored at the button's lower-left corner, in screen coordinates.
            emit valueListRequested(i, button->mapToGlobal(QPoint(0, button->height())));
        });
        m_listButtons.append(button);

        auto* editor = new QLineEdit(viewport());
        editor->setObjectName(QStringLiteral("filter%1").arg(i));
        editor->setFrame(false);
        editor->setClearButtonEnabled(false);
        editor->setToolTip(filterHelp());
        // textEdited fires only on user edits, so setEditorText and setFilterState do not emit
        // typed.
        connect(editor, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { emit typed(i, text); });
        // Key and focus events of the editor go through eventFilter.
        editor->installEventFilter(this);
        m_editors.append(editor);
    }
    applyLook();
    placeEditors();
}

void ColumnHeader::setSortKeys(const QList<grid::SortKey>& keys) {
    // An unchanged list skips the repaint.
    if (keys == m_sortKeys)
        return;
    m_sortKeys = keys;
    viewport()->update();
}

void ColumnHeader::setEditorText(int logical, const QString& text) {
    // setText would move the cursor to the end, so an equal text is left alone.
    if (QLineEdit* e = editor(logical); e && e->text() != text)
        e->setText(text);
}

QString ColumnHeader::filterHelp() {
    return DataGridTexts::tr("Type here to show only the rows whose cell in this column:\n"
                             "abc  contains the text (letter case and diacritics aside)\n"
                             "=abc  is the text;  <>abc  is not the text;  abc*  begins with the text\n"
                             "numbers and dates:  =5  <>5  <5  <=5  >5  >=5  and  a..b  (from a to b)\n"
                             "=  alone: the empty cells;  <>  alone: the cells that are not empty");
}

void ColumnHeader::setFilterState(int logical, const QString& text, const QString& toolTip, bool bad,
                                  bool filtered, bool summary) {
    QLineEdit* e = editor(logical);
    // A null editor means there is nothing to update.
    if (!e)
        return;
    if (e->text() != text)
        e->setText(text);
    e->setToolTip(toolTip);
    const auto at = static_cast<std::size_t>(logical);
    m_summary[at] = summary;
    // applyLook runs only when the bad flag changes, since it restyles every editor.
    if (m_bad[at] != static_cast<std::uint8_t>(bad)) {
        m_bad[at] = bad;
        applyLook();
    }
    // QList::value gives null for an index with no button.
    if (QToolButton* button = m_listButtons.value(logical)) {
        button->setProperty("filtered", filtered);
        button->setChecked(filtered);
    }
}

void ColumnHeader::applyLook() {
    setFont(m_look.headerFont);
    for (qsizetype i = 0; i < m_editors.size(); ++i) {
        QLineEdit* e = m_editors[i];
        // Columns beyond m_bad count as not bad.
        const bool bad = static_cast<std::size_t>(i) < m_bad.size() && m_bad[static_cast<std::size_t>(i)];
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, bad ? m_look.badFilter : m_look.filterBox);
        pal.setColor(QPalette::Text, bad ? m_look.badFilterText : m_look.filterBoxText);
        e->setPalette(pal);
        e->setFont(m_look.contentFont);
    }
    // The header's height follows the fonts through sizeHint, so its geometry is redone before the
    // editors are placed.
    updateGeometry();
    placeEditors();
}

QSize ColumnHeader::sizeHint() const {
    // The height of both bands; the width is QHeaderView's.
    return QSize(QHeaderView::sizeHint().width(), captionHeight() + filterHeight());
}

void ColumnHeader::placeEditors() {
    for (int logical = 0; logical < m_editors.size(); ++logical) {
        QLineEdit* e = m_editors[logical];
        QToolButton* button = m_listButtons.value(logical);
        // Editors of hidden sections, or of sections beyond count(), are hidden.
        if (logical >= count() || isSectionHidden(logical)) {
            e->hide();
            if (button)
                button->hide();
            continue;
        }
        // One pixel in from the left and right and one above the bottom, so the painted grid lines
        // stay visible around the editor.
        e->setGeometry(sectionViewportPosition(logical) + 1, captionHeight(), sectionSize(logical) - 2,
                       filterHeight() - 1);
        e->show();
        if (button) {
            // At the right of the caption, where a narrow column leaves room for it.
            button->setGeometry(sectionViewportPosition(logical) + sectionSize(logical) - kListButtonWidth -
                                    2,
                                2, kListButtonWidth, captionHeight() - 4);
            // Shown only in sections at least 42 pixels wide (three button widths); paintSection
            // makes the same test to leave room for the button.
            button->setVisible(sectionSize(logical) >= 3 * kListButtonWidth);
        }
    }
}

void ColumnHeader::paintSection(QPainter* p, const QRect& rect, int logical) const {
    // The caption takes captionHeight at the top of the section; the filter band takes the rest.
    const QRect caption(rect.left(), rect.top(), rect.width(), captionHeight());
    p->fillRect(caption, m_look.header);
    // Lighter top and left edges and darker right and bottom edges give a raised look.
    p->setPen(m_look.header.lighter(140));
    p->drawLine(caption.topLeft(), caption.topRight());
    p->drawLine(caption.topLeft(), caption.bottomLeft());
    p->setPen(m_look.header.darker(140));
    p->drawLine(caption.topRight(), caption.bottomRight());
    p->drawLine(caption.bottomLeft(), caption.bottomRight());
    const QRect filter(rect.left(), caption.bottom() + 1, rect.width(), rect.height() - caption.height());
    p->fillRect(filter, m_look.filterBox);
    p->setPen(m_look.gridLine);
    p->drawLine(filter.topRight(), filter.bottomRight());
    p->drawLine(filter.bottomLeft(), filter.bottomRight());

    int textRight = caption.right() - 4;
    if (rect.width() >= 3 * kListButtonWidth)
        textRight -= kListButtonWidth + 2; // the value list button
    const QList<grid::SortKey>& keys = m_sortKeys;
    const auto key = std::find_if(keys.begin(), keys.end(),
                                  [logical](const grid::SortKey& k) { return k.gridColumn == logical; });
    if (key != keys.end()) {
        const QRectF arrow(textRight - 9, caption.center().y() - 4, 9, 8);
        paintArrow(p, arrow, key->order == Qt::AscendingOrder ? Qt::UpArrow : Qt::DownArrow,
                   m_look.headerText);
        // 9 pixels for the arrow plus a 5-pixel gap.
        textRight -= 14;
        if (keys.size() > 1) {
            // The column's place in the sort, small, before the arrow.
            QFont small = m_look.headerFont;
            // 80% of the header font size, but not below 6 points.
            small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
            p->setFont(small);
            p->setPen(m_look.headerText);
            // Places count from 1: the second sort key shows 2.
            const QString place = QString::number(key - keys.begin() + 1);
            const int width = p->fontMetrics().horizontalAdvance(place);
            p->drawText(QRect(textRight - width + 2, caption.top(), width, caption.height()), Qt::AlignCenter,
                        place);
            textRight -= width + 2;
        }
    }
    p->setFont(m_look.headerFont);
    p->setPen(m_look.headerText);
    // The caption is elided so that it ends before the markers, with 4 pixels of margin on the
    // left.
    const QRect textRect(caption.left() + 4, caption.top(), textRight - caption.left() - 4, caption.height());
    const QString text = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
}

void ColumnHeader::mousePressEvent(QMouseEvent* event) {
    m_pressed = -1;
    // Only presses in the caption band can start a drag; the filter band belongs to the editors.
    if (event->button() == Qt::LeftButton && event->position().y() < captionHeight()) {
        const int x = event->position().toPoint().x();
        const int logical = logicalIndexAt(x);
        // Not on a resize handle.
        if (logical >= 0) {
            const int left = sectionViewportPosition(logical);
            // Presses within 4 pixels of a section edge are left to resizing.
            if (x > left + 4 && x < left + sectionSize(logical) - 4) {
                m_pressed = logical;
                // These positions are kept for the synthetic release in mouseMoveEvent.
                m_pressPos = event->position().toPoint();
                m_pressGlobal = event->globalPosition().toPoint();
            }
        }
    }
    QHeaderView::mousePressEvent(event);
}

void ColumnHeader::mouseMoveEvent(QMouseEvent* event) {
    // A drag starts only when the mouse leaves the header upward by more than 4 pixels; other
    // moves stay the header's own section moving.
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton) && event->position().y() < -4) {
        const int column = m_pressed;
        m_pressed = -1;
        // End the header's own press where it began, without a click.
        QMouseEvent release(QEvent::MouseButtonRelease, m_pressPos, m_pressGlobal, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // The release would also report a click; the flag makes the sectionClicked handler skip
        // sorting.
        m_suppressClick = true;
        QHeaderView::mouseReleaseEvent(&release);
        m_suppressClick = false;
        auto* drag = new QDrag(this);
        drag->setMimeData(columnMime(column));
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), captionHeight());
        // The drag image is the section's caption band as currently drawn.
        drag->setPixmap(viewport()->grab(section));
        // exec blocks until the drop ends; the press state was cleared before the drag began.
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void ColumnHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Any release ends a pending drag.
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void ColumnHeader::dragEnterEvent(QDragEnterEvent* event) {
    // Drags from this header itself are refused; moving within it is left to QHeaderView's section
    // moving.
    if (event->mimeData()->hasFormat(columnMimeType()) && event->source() != this)
        event->acceptProposedAction();
}

void ColumnHeader::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(columnMimeType()) && event->source() != this)
        event->acceptProposedAction();
}

void ColumnHeader::dropEvent(QDropEvent* event) {
    const int column = columnOfMime(event->mimeData());
    if (column < 0)
        return;
    // visualIndexAt returns -1 past the last section, so such a drop goes to the end.
    const int at = visualIndexAt(event->position().toPoint().x());
    event->acceptProposedAction();
    emit droppedBack(column, at < 0 ? count() - 1 : at);
}
void ColumnHeader::contextMenuEvent(QContextMenuEvent* event) {
    // logicalIndexAt returns -1 over empty header space; the signal still fires, carrying -1.
    emit menuRequested(logicalIndexAt(event->pos()), event->globalPos());
    event->accept();
}

// Escape clears a filter cell; Down and Enter go back to the rows.
bool ColumnHeader::eventFilter(QObject* watched, QEvent* event) {
    // indexOf gives -1 for an object that is not an editor, so its events fall through to
    // QHeaderView.
    const int column = static_cast<int>(m_editors.indexOf(static_cast<QLineEdit*>(watched)));
    // A value list's summary is replaced whole by what is typed.
    if (column >= 0 && event->type() == QEvent::FocusIn && m_summary[static_cast<std::size_t>(column)])
        QTimer::singleShot(0, m_editors[column], [e = m_editors[column]] { e->selectAll(); });
    if (column >= 0 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape in an empty editor is not consumed and passes on to other handlers.
        if (key->key() == Qt::Key_Escape && !m_editors[column]->text().isEmpty()) {
            m_editors[column]->clear();
            emit typed(column, QString());
            return true;
        }
        // Down, Return and Enter are consumed, so the editor never handles them.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit leftFilterRow();
            return true;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}

} // namespace brindlo::ui
