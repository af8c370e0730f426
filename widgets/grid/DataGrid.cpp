#include "widgets/grid/DataGrid.h"

#include "widgets/grid/GridModel.h"
#include "widgets/grid/GridView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace brindlo::ui {

namespace {

const QString kColumnMime = QStringLiteral("application/x-brindlo-grid-column");
constexpr int kGroupIndent = 16; // per group level, in group rows and the group-by box
constexpr int kIndicatorWidth = 14;

QColor colorOf(const TcxStyle& style, const QColor& fallback) {
    return style.color.value_or(fallback);
}
QColor textOf(const TcxStyle& style, const QColor& fallback) {
    return style.textColor.value_or(fallback);
}

// The colours and fonts the grid's parts paint with, taken from a style sheet.
struct Look {
    QColor background{Qt::white}, contentEven{Qt::white}, contentOdd{245, 245, 245}, contentText{Qt::black};
    QColor selection{49, 106, 197}, selectionText{Qt::white}, inactive{164, 196, 235},
        inactiveText{Qt::black};
    QColor group{241, 239, 226}, groupText{Qt::black}, groupByBox{128, 128, 128}, groupByBoxText{Qt::black};
    QColor header{236, 233, 216}, headerText{Qt::black}, indicator{236, 233, 216};
    QColor filterBox{255, 255, 225}, filterBoxText{Qt::black}, gridLine{192, 192, 192};
    QFont contentFont, headerFont;

    void apply(const TcxGridTableViewStyleSheet& s, const QFont& widgetFont) {
        Look plain;
        background = colorOf(s.background, plain.background);
        const QColor content = colorOf(s.content, plain.contentEven);
        contentEven = colorOf(s.contentEven, content);
        contentOdd = colorOf(s.contentOdd, s.content.color ? content : plain.contentOdd);
        contentText = textOf(s.contentEven, textOf(s.content, plain.contentText));
        selection = colorOf(s.selection, plain.selection);
        selectionText = textOf(s.selection, plain.selectionText);
        inactive = colorOf(s.inactive, plain.inactive);
        inactiveText = textOf(s.inactive, contentText);
        group = colorOf(s.group, plain.group);
        groupText = textOf(s.group, contentText);
        groupByBox = colorOf(s.groupByBox, plain.groupByBox);
        groupByBoxText = textOf(s.groupByBox, plain.groupByBoxText);
        header = colorOf(s.header, plain.header);
        headerText = textOf(s.header, plain.headerText);
        indicator = colorOf(s.indicator, header);
        filterBox = colorOf(s.filterBox, plain.filterBox);
        filterBoxText = textOf(s.filterBox, plain.filterBoxText);
        contentFont = s.content.font.value_or(widgetFont);
        headerFont = s.header.font.value_or(contentFont);
    }
};

bool isGroupRow(const QModelIndex& index) {
    return index.data(GridModel::GroupRowRole).toBool();
}

// The first visible column in visual order, -1 when none.
int firstVisibleColumn(const QHeaderView* header) {
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

// The [+] / [-] box of a group row.
void paintExpandBox(QPainter* p, const QRect& box, bool expanded, const QColor& color) {
    p->setPen(color);
    p->setBrush(Qt::white);
    p->drawRect(box.adjusted(0, 0, -1, -1));
    const QPoint c = box.center();
    p->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    if (!expanded)
        p->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
}

// Where a group row's caption begins: at the rows' left edge, kept in sight when the rows are scrolled
// sideways.
int groupRowLeft(const QHeaderView* header) {
    const int first = firstVisibleColumn(header);
    return first < 0 ? 0 : std::max(0, header->sectionViewportPosition(first));
}

QRect expandBoxRect(const QRect& rowRect, int rowLeft, int level) {
    const int size = 9;
    return QRect(rowLeft + level * kGroupIndent + 3, rowRect.center().y() - size / 2, size, size);
}

// A small triangle pointing left, right, up or down.
void paintArrow(QPainter* p, const QRectF& r, Qt::ArrowType arrow, const QColor& color) {
    QPainterPath path;
    const QPointF c = r.center();
    const qreal h = std::min(r.width(), r.height()) / 2;
    switch (arrow) {
    case Qt::LeftArrow:
        path.moveTo(c.x() + h / 2, c.y() - h), path.lineTo(c.x() - h / 2, c.y()),
            path.lineTo(c.x() + h / 2, c.y() + h);
        break;
    case Qt::RightArrow:
        path.moveTo(c.x() - h / 2, c.y() - h), path.lineTo(c.x() + h / 2, c.y()),
            path.lineTo(c.x() - h / 2, c.y() + h);
        break;
    case Qt::UpArrow:
        path.moveTo(c.x() - h, c.y() + h / 2), path.lineTo(c.x(), c.y() - h / 2),
            path.lineTo(c.x() + h, c.y() + h / 2);
        break;
    default:
        path.moveTo(c.x() - h, c.y() - h / 2), path.lineTo(c.x(), c.y() + h / 2),
            path.lineTo(c.x() + h, c.y() - h / 2);
        break;
    }
    path.closeSubpath();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, color);
    p->restore();
}

// The icon of a navigator button: an arrow, with a bar for first and last.
QIcon navigatorIcon(Qt::ArrowType arrow, bool bar) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintArrow(&p, QRectF(bar ? (arrow == Qt::LeftArrow ? 5 : 3) : 4, 3, 8, 10), arrow, QColor(40, 40, 40));
    if (bar)
        p.fillRect(arrow == Qt::LeftArrow ? QRectF(3, 3, 2, 10) : QRectF(11, 3, 2, 10), QColor(40, 40, 40));
    return QIcon(pixmap);
}

QMimeData* columnMime(int gridColumn) {
    auto* mime = new QMimeData;
    mime->setData(kColumnMime, QByteArray::number(gridColumn));
    return mime;
}

int columnOfMime(const QMimeData* mime) {
    bool ok = false;
    const int column = mime->data(kColumnMime).toInt(&ok);
    return ok ? column : -1;
}

// ---- the parts of the grid

// The cells: data rows in the content colours with grid lines, group rows as one band across the row.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QTableView* table, const Look& look)
        : QStyledItemDelegate(table), m_table(table), m_look(look) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect rect = option.rect;
        const bool focused = index.row() == m_table->currentIndex().row();
        const bool active = m_table->hasFocus() || m_table->isAncestorOf(QApplication::focusWidget());
        p->save();
        p->setFont(m_look.contentFont);
        if (isGroupRow(index)) {
            const QColor background = focused ? (active ? m_look.selection : m_look.inactive) : m_look.group;
            const QColor text =
                focused ? (active ? m_look.selectionText : m_look.inactiveText) : m_look.groupText;
            p->fillRect(rect, background);
            p->setClipRect(rect);
            const QHeaderView* header = m_table->horizontalHeader();
            const int rowLeft = groupRowLeft(header);
            const int level = index.data(GridModel::LevelRole).toInt();
            const QRect box = expandBoxRect(rect, rowLeft, level);
            paintExpandBox(p, box, index.data(GridModel::ExpandedRole).toBool(), m_look.gridLine.darker(150));
            p->setPen(text);
            QFont bold = m_look.contentFont;
            bold.setBold(true);
            p->setFont(bold);
            const QRect textRect(box.right() + 6, rect.top(), m_table->viewport()->width(), rect.height());
            p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
            p->setPen(m_look.gridLine);
            p->drawLine(rect.bottomLeft(), rect.bottomRight());
        } else {
            const QColor background = focused
                                          ? (active ? m_look.selection : m_look.inactive)
                                          : (index.row() % 2 == 0 ? m_look.contentEven : m_look.contentOdd);
            const QColor text =
                focused ? (active ? m_look.selectionText : m_look.inactiveText) : m_look.contentText;
            p->fillRect(rect, background);
            p->setPen(text);
            const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            const QRect textRect = rect.adjusted(3, 0, -3, 0);
            const QString shown = p->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                              Qt::ElideRight, textRect.width());
            p->drawText(textRect, int(align), shown);
            p->setPen(m_look.gridLine);
            p->drawLine(rect.topRight(), rect.bottomRight());
            p->drawLine(rect.bottomLeft(), rect.bottomRight());
        }
        p->restore();
    }

private:
    QTableView* m_table;
    const Look& m_look;
};

// The row indicator: a band left of the rows that marks the focused row.
class IndicatorHeader : public QHeaderView {
public:
    IndicatorHeader(QTableView* table, const Look& look)
        : QHeaderView(Qt::Vertical, table), m_table(table), m_look(look) {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
    }
    QSize sizeHint() const override { return QSize(kIndicatorWidth, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        p->fillRect(rect, m_look.indicator);
        p->setPen(m_look.indicator.darker(130));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (logical == m_table->currentIndex().row())
            paintArrow(p, QRectF(rect).adjusted(3, 3, -3, -3), Qt::RightArrow, Qt::black);
    }

private:
    QTableView* m_table;
    const Look& m_look;
};

// The column headers with the filter row under them. A header dragged up out of the header row is
// offered to the group-by box; a column dropped here from the group-by box is ungrouped.
class ColumnHeader : public QHeaderView {
public:
    std::function<void(int)> clicked;               // a header click (sorting)
    std::function<void(int, const QString&)> typed; // text typed into a filter cell
    std::function<void(int, int)> droppedBack;      // a grouped column dropped at a visual index
    std::function<int()> sortColumn;
    std::function<Qt::SortOrder()> sortOrder;

    ColumnHeader(QWidget* parent, const Look& look) : QHeaderView(Qt::Horizontal, parent), m_look(look) {
        setSectionsMovable(true);
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setMinimumSectionSize(16);
        viewport()->setAcceptDrops(true);
        connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
            if (!m_suppressClick && clicked)
                clicked(logical);
        });
        connect(this, &QHeaderView::sectionResized, this, [this] { placeEditors(); });
        connect(this, &QHeaderView::sectionMoved, this, [this] { placeEditors(); });
        connect(this, &QHeaderView::geometriesChanged, this, [this] { placeEditors(); });
    }

    void setColumnCount(int count) {
        qDeleteAll(m_editors);
        m_editors.clear();
        for (int i = 0; i < count; ++i) {
            auto* editor = new QLineEdit(viewport());
            editor->setObjectName(QStringLiteral("filter%1").arg(i));
            editor->setFrame(false);
            editor->setClearButtonEnabled(false);
            connect(editor, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (typed)
                    typed(i, text);
            });
            m_editors.append(editor);
        }
        applyLook();
        placeEditors();
    }
    QLineEdit* editor(int logical) const { return m_editors.value(logical); }
    void setEditorText(int logical, const QString& text) {
        if (QLineEdit* e = editor(logical); e && e->text() != text)
            e->setText(text);
    }
    void applyLook() {
        setFont(m_look.headerFont);
        for (QLineEdit* e : m_editors) {
            QPalette pal = e->palette();
            pal.setColor(QPalette::Base, m_look.filterBox);
            pal.setColor(QPalette::Text, m_look.filterBoxText);
            e->setPalette(pal);
            e->setFont(m_look.contentFont);
        }
        updateGeometry();
        placeEditors();
    }
    int captionHeight() const { return QFontMetrics(m_look.headerFont).height() + 8; }
    int filterHeight() const { return QFontMetrics(m_look.contentFont).height() + 6; }
    QSize sizeHint() const override {
        return QSize(QHeaderView::sizeHint().width(), captionHeight() + filterHeight());
    }

    void placeEditors() {
        for (int logical = 0; logical < m_editors.size(); ++logical) {
            QLineEdit* e = m_editors[logical];
            if (logical >= count() || isSectionHidden(logical)) {
                e->hide();
                continue;
            }
            e->setGeometry(sectionViewportPosition(logical) + 1, captionHeight(), sectionSize(logical) - 2,
                           filterHeight() - 1);
            e->show();
        }
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        const QRect caption(rect.left(), rect.top(), rect.width(), captionHeight());
        p->fillRect(caption, m_look.header);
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
        if (sortColumn && sortColumn() == logical) {
            const QRectF arrow(caption.right() - 14, caption.center().y() - 4, 9, 8);
            paintArrow(p, arrow, sortOrder() == Qt::AscendingOrder ? Qt::UpArrow : Qt::DownArrow,
                       m_look.headerText);
            textRight -= 14;
        }
        p->setFont(m_look.headerFont);
        p->setPen(m_look.headerText);
        const QRect textRect(caption.left() + 4, caption.top(), textRight - caption.left() - 4,
                             caption.height());
        const QString text = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    }

    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = -1;
        if (event->button() == Qt::LeftButton && event->position().y() < captionHeight()) {
            const int x = event->position().toPoint().x();
            const int logical = logicalIndexAt(x);
            // Not on a resize handle.
            if (logical >= 0) {
                const int left = sectionViewportPosition(logical);
                if (x > left + 4 && x < left + sectionSize(logical) - 4) {
                    m_pressed = logical;
                    m_pressPos = event->position().toPoint();
                    m_pressGlobal = event->globalPosition().toPoint();
                }
            }
        }
        QHeaderView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton) && event->position().y() < -4) {
            const int column = m_pressed;
            m_pressed = -1;
            // End the header's own press where it began, without a click.
            QMouseEvent release(QEvent::MouseButtonRelease, m_pressPos, m_pressGlobal, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            m_suppressClick = true;
            QHeaderView::mouseReleaseEvent(&release);
            m_suppressClick = false;
            auto* drag = new QDrag(this);
            drag->setMimeData(columnMime(column));
            const QRect section(sectionViewportPosition(column), 0, sectionSize(column), captionHeight());
            drag->setPixmap(viewport()->grab(section));
            drag->exec(Qt::MoveAction);
            return;
        }
        QHeaderView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        m_pressed = -1;
        QHeaderView::mouseReleaseEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(kColumnMime) && event->source() != this)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasFormat(kColumnMime) && event->source() != this)
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const int column = columnOfMime(event->mimeData());
        if (column < 0 || !droppedBack)
            return;
        const int at = visualIndexAt(event->position().toPoint().x());
        event->acceptProposedAction();
        droppedBack(column, at < 0 ? count() - 1 : at);
    }

private:
    const Look& m_look;
    QList<QLineEdit*> m_editors;
    int m_pressed = -1;
    QPoint m_pressPos, m_pressGlobal;
    bool m_suppressClick = false;
};

// The table of rows: Enter moves to the next cell; group rows expand and collapse by their box, a
// double click or the + and - keys.
class RowTable : public QTableView {
public:
    std::function<void(int row, bool expanded)> expand;
    std::function<void()> focusChanged;

    explicit RowTable(QWidget* parent) : QTableView(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex current = currentIndex();
        if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            moveToNextCell(current);
            return;
        }
        if (current.isValid() && isGroupRow(current) && expand) {
            const bool expanded = current.data(GridModel::ExpandedRole).toBool();
            if (event->key() == Qt::Key_Plus || (event->key() == Qt::Key_Right && !expanded)) {
                expand(current.row(), true);
                return;
            }
            if (event->key() == Qt::Key_Minus || (event->key() == Qt::Key_Left && expanded)) {
                expand(current.row(), false);
                return;
            }
        }
        QTableView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && isGroupRow(index) && expand && event->button() == Qt::LeftButton) {
            const int rowLeft = groupRowLeft(horizontalHeader());
            const QRect box =
                expandBoxRect(visualRect(index), rowLeft, index.data(GridModel::LevelRole).toInt());
            if (box.adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) {
                setCurrentIndex(index);
                expand(index.row(), !index.data(GridModel::ExpandedRole).toBool());
                return;
            }
        }
        QTableView::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && isGroupRow(index) && expand) {
            expand(index.row(), !index.data(GridModel::ExpandedRole).toBool());
            return;
        }
        QTableView::mouseDoubleClickEvent(event);
    }
    void scrollContentsBy(int dx, int dy) override {
        QTableView::scrollContentsBy(dx, dy);
        if (dx != 0) {
            static_cast<ColumnHeader*>(horizontalHeader())->placeEditors();
            viewport()->update(); // group captions stay in sight: the rows are painted again, not moved
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        QTableView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QTableView::focusOutEvent(event);
        viewport()->update();
    }

private:
    void moveToNextCell(const QModelIndex& current) {
        const QHeaderView* header = horizontalHeader();
        for (int visual = header->visualIndex(current.column()) + 1; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical)) {
                setCurrentIndex(model()->index(current.row(), logical));
                return;
            }
        }
        const int first = firstVisibleColumn(header);
        if (current.row() + 1 < model()->rowCount() && first >= 0)
            setCurrentIndex(model()->index(current.row() + 1, first));
    }
};

// The box above the headers: the grouped columns, outermost first; headers are dropped here to group
// and dragged away to ungroup.
class GroupByBox : public QWidget {
public:
    std::function<void(int column, int level)> dropped; // group by a column at that level
    std::function<void(int column)> draggedAway;        // ungroup a column
    std::function<void(int column)> clicked;            // a click on a grouped column (sorting)
    std::function<QString(int column)> captionOf;
    std::function<void(bool expand)> expandAll;

    GroupByBox(QWidget* parent, const Look& look) : QWidget(parent), m_look(look) {
        setObjectName(QStringLiteral("groupByBox"));
        setAcceptDrops(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 4, 6, 4);
        layout->addStretch();
        for (bool expand : {true, false}) {
            auto* button = new QToolButton(this);
            button->setObjectName(expand ? QStringLiteral("expandAll") : QStringLiteral("collapseAll"));
            button->setText(expand ? QStringLiteral("Expand all") : QStringLiteral("Collapse all"));
            button->setAutoRaise(true);
            connect(button, &QToolButton::clicked, this, [this, expand] {
                if (expandAll)
                    expandAll(expand);
            });
            layout->addWidget(button, 0, Qt::AlignVCenter);
            m_buttons.append(button);
        }
        setGrouping({});
    }

    void setGrouping(const QList<int>& columns) {
        m_columns = columns;
        for (QToolButton* b : m_buttons)
            b->setVisible(!columns.isEmpty());
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const int item = itemHeight();
        return QSize(200, 10 + item + std::max<qsizetype>(0, m_columns.size() - 1) * (item / 2));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_look.groupByBox);
        p.setFont(m_look.headerFont);
        if (m_columns.isEmpty()) {
            p.setPen(m_look.groupByBoxText);
            p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Drag a column header here to group by that column"));
            return;
        }
        for (int i = 0; i < m_columns.size(); ++i) {
            const QRect r = itemRect(i);
            if (i > 0) {
                const QRect before = itemRect(i - 1);
                p.setPen(m_look.groupByBoxText);
                p.drawLine(before.left() + 8, before.bottom(), before.left() + 8, r.center().y());
                p.drawLine(before.left() + 8, r.center().y(), r.left(), r.center().y());
            }
            p.fillRect(r, m_look.header);
            p.setPen(m_look.header.darker(140));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(m_look.headerText);
            p.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, captionOf(m_columns[i]));
        }
        if (m_dropLevel >= 0) {
            const int x = m_dropLevel < m_columns.size() ? itemRect(m_dropLevel).left() - 3
                                                         : itemRect(m_dropLevel - 1).right() + 3;
            p.fillRect(QRect(x - 1, 2, 3, height() - 4), m_look.headerText);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = itemAt(event->position().toPoint());
        m_pressPos = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_pressed < 0 ||
            (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        const int column = m_columns[m_pressed];
        const QRect r = itemRect(m_pressed);
        m_pressed = -1;
        auto* drag = new QDrag(this);
        drag->setMimeData(columnMime(column));
        drag->setPixmap(grab(r));
        // Dropped nowhere (outside the grid): the column is ungrouped.
        if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction && draggedAway)
            draggedAway(column);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_pressed >= 0 && m_pressed == itemAt(event->position().toPoint()) && clicked)
            clicked(m_columns[m_pressed]);
        m_pressed = -1;
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(kColumnMime))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        event->acceptProposedAction();
        m_dropLevel = levelAt(event->position().toPoint().x());
        update();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        m_dropLevel = -1;
        update();
    }
    void dropEvent(QDropEvent* event) override {
        m_dropLevel = -1;
        update();
        const int column = columnOfMime(event->mimeData());
        if (column < 0 || !dropped)
            return;
        event->acceptProposedAction();
        dropped(column, levelAt(event->position().toPoint().x()));
    }

private:
    int itemHeight() const { return QFontMetrics(m_look.headerFont).height() + 8; }
    QRect itemRect(int i) const {
        int x = 8;
        for (int j = 0; j < i; ++j)
            x += QFontMetrics(m_look.headerFont).horizontalAdvance(captionOf(m_columns[j])) + 12 + 6;
        const int w = QFontMetrics(m_look.headerFont).horizontalAdvance(captionOf(m_columns[i])) + 12;
        return QRect(x, 5 + i * (itemHeight() / 2), w, itemHeight());
    }
    int itemAt(const QPoint& pos) const {
        for (int i = 0; i < m_columns.size(); ++i)
            if (itemRect(i).contains(pos))
                return i;
        return -1;
    }
    int levelAt(int x) const {
        for (int i = 0; i < m_columns.size(); ++i)
            if (x < itemRect(i).center().x())
                return i;
        return static_cast<int>(m_columns.size());
    }

    const Look& m_look;
    QList<int> m_columns;
    QList<QToolButton*> m_buttons;
    int m_pressed = -1;
    int m_dropLevel = -1;
    QPoint m_pressPos;
};

} // namespace

struct DataGrid::Private {
    DataGrid* q;
    GridView view;
    Look look;
    TcxGridTableViewStyleSheet sheet;
    GridModel* model = nullptr;
    RowTable* table = nullptr;
    ColumnHeader* header = nullptr;
    IndicatorHeader* indicator = nullptr;
    GroupByBox* groupBox = nullptr;
    QWidget* filterBox = nullptr;
    QLabel* filterBoxText = nullptr;
    QWidget* navigator = nullptr;
    QLabel* recordInfo = nullptr;
    bool groupBoxVisible = true;
    bool updating = false;
    int lastEmitted = INT_MIN;

    explicit Private(DataGrid* grid) : q(grid) {}

    // Runs a change of the view and keeps the focus on the same row where it is still shown: the same
    // group row, or the same record (on its data row or on the collapsed group that holds it).
    template <typename Change> void changeView(Change&& change) {
        const int current = table->currentIndex().row();
        const int record = current >= 0 ? view.record(current) : -1;
        const int groupLevel = current >= 0 && view.isGroup(current) ? view.row(current).level : -1;
        const int column = table->currentIndex().column();
        updating = true;
        model->change(std::forward<Change>(change));
        int target = record >= 0 ? view.viewIndexOfRecord(record) : -1;
        if (groupLevel >= 0)
            for (int i = target; i >= 0 && view.record(i) == record; --i)
                if (view.isGroup(i) && view.row(i).level == groupLevel) {
                    target = i;
                    break;
                }
        if (target < 0 && view.size() > 0)
            target = 0;
        focusRow(target, column);
        updating = false;
        afterChange();
    }

    void focusRow(int row, int column) {
        if (row < 0 || row >= view.size())
            return;
        if (column < 0 || header->isSectionHidden(column))
            column = firstVisibleColumn(header);
        if (column < 0)
            column = 0;
        const QModelIndex index = model->index(row, column);
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        // A hidden grid has no height yet to scroll in: it shows the focused row when it is shown.
        if (table->isVisible())
            table->scrollTo(index);
    }

    void afterChange() {
        const int record = q->focusedRecord();
        if (record != lastEmitted) {
            lastEmitted = record;
            emit q->focusedRecordChanged(record);
        }
        recordInfo->setText(q->recordInfo());
        table->verticalHeader()->viewport()->update();
        table->viewport()->update();
    }

    void showGrouping() {
        const QList<int> levels = view.grouping();
        for (int c = 0; c < view.columnCount(); ++c)
            header->setSectionHidden(c, levels.contains(c));
        header->placeEditors();
        groupBox->setGrouping(levels);
    }

    void showFilter() {
        QStringList conditions;
        for (int c = 0; c < view.columnCount(); ++c) {
            const QString text = view.filterText(c);
            header->setEditorText(c, text);
            if (!text.isEmpty())
                conditions << QStringLiteral("%1 contains '%2'").arg(view.caption(c), text);
        }
        filterBoxText->setText(conditions.join(QStringLiteral(" and ")));
        filterBox->setVisible(!conditions.isEmpty());
    }

    void sortByClick(int column) {
        const bool ascending = !(view.sortColumn() == column && view.sortOrder() == Qt::AscendingOrder);
        if (QApplication::keyboardModifiers() & Qt::ControlModifier)
            q->clearSort();
        else
            q->sortBy(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }

    void groupAt(int column, int level) {
        QList<int> levels = view.grouping();
        const int was = static_cast<int>(levels.indexOf(column));
        if (was >= 0) {
            levels.removeAt(was);
            if (was < level)
                --level;
        }
        levels.insert(std::clamp<qsizetype>(level, 0, levels.size()), column);
        q->setGrouping(levels);
    }

    void ungroupTo(int column, int visual) {
        QList<int> levels = view.grouping();
        levels.removeAll(column);
        q->setGrouping(levels);
        if (visual >= 0)
            header->moveSection(header->visualIndex(column), visual);
    }

    void applyLook() {
        look.apply(sheet, q->font());
        QPalette pal = table->palette();
        pal.setColor(QPalette::Base, look.background);
        pal.setColor(QPalette::Window, look.background);
        pal.setColor(QPalette::Button, look.indicator); // the corner above the row indicator
        table->setPalette(pal);
        table->setFont(look.contentFont);
        const int rowHeight = QFontMetrics(look.contentFont).height() + 5;
        indicator->setDefaultSectionSize(rowHeight);
        indicator->setMinimumSectionSize(rowHeight);
        header->applyLook();
        for (QWidget* bar : {filterBox, navigator}) {
            QPalette p = bar->palette();
            p.setColor(QPalette::Window, bar == filterBox ? look.filterBox : look.background);
            p.setColor(QPalette::WindowText, bar == filterBox ? look.filterBoxText : look.contentText);
            bar->setPalette(p);
        }
        groupBox->update();
        table->viewport()->update();
    }
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    d->groupBox = new GroupByBox(this, d->look);
    d->groupBox->captionOf = [this](int column) { return d->view.caption(column); };
    d->groupBox->dropped = [this](int column, int level) { d->groupAt(column, level); };
    d->groupBox->draggedAway = [this](int column) { d->ungroupTo(column, -1); };
    d->groupBox->clicked = [this](int column) { d->sortByClick(column); };
    d->groupBox->expandAll = [this](bool expand) { expand ? expandAll() : collapseAll(); };
    layout->addWidget(d->groupBox);

    d->table = new RowTable(this);
    d->table->setObjectName(QStringLiteral("rows"));
    d->model = new GridModel(d->view, this);
    d->header = new ColumnHeader(d->table, d->look);
    d->header->setObjectName(QStringLiteral("headers"));
    d->indicator = new IndicatorHeader(d->table, d->look);
    d->table->setHorizontalHeader(d->header);
    d->table->setVerticalHeader(d->indicator);
    d->table->setModel(d->model);
    d->table->setItemDelegate(new CellDelegate(d->table, d->look));
    d->table->setShowGrid(false);
    d->table->setWordWrap(false);
    d->table->setCornerButtonEnabled(false);
    d->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->table->setSelectionMode(QAbstractItemView::SingleSelection);
    d->table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->table->expand = [this](int row, bool expanded) { setGroupExpanded(row, expanded); };
    layout->addWidget(d->table, 1);
    d->header->clicked = [this](int column) { d->sortByClick(column); };
    d->header->typed = [this](int column, const QString& text) { setFilterText(column, text); };
    d->header->droppedBack = [this](int column, int visual) { d->ungroupTo(column, visual); };
    d->header->sortColumn = [this] { return d->view.sortColumn(); };
    d->header->sortOrder = [this] { return d->view.sortOrder(); };
    connect(d->table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (current.row() != previous.row())
                    d->table->viewport()->update();
                if (!d->updating)
                    d->afterChange();
            });

    // The filter box: the conditions of the filter row, and a button that clears them all.
    d->filterBox = new QWidget(this);
    d->filterBox->setObjectName(QStringLiteral("filterBox"));
    d->filterBox->setAutoFillBackground(true);
    auto* filterLayout = new QHBoxLayout(d->filterBox);
    filterLayout->setContentsMargins(4, 1, 4, 1);
    auto* clear = new QToolButton(d->filterBox);
    clear->setObjectName(QStringLiteral("clearFilters"));
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(QStringLiteral("Clear the filter"));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, &DataGrid::clearFilters);
    d->filterBoxText = new QLabel(d->filterBox);
    filterLayout->addWidget(clear);
    filterLayout->addWidget(d->filterBoxText, 1);
    d->filterBox->hide();
    layout->addWidget(d->filterBox);

    // The navigator: first, previous, next and last, and the record information.
    d->navigator = new QWidget(this);
    d->navigator->setObjectName(QStringLiteral("navigator"));
    d->navigator->setAutoFillBackground(true);
    auto* navLayout = new QHBoxLayout(d->navigator);
    navLayout->setContentsMargins(2, 1, 2, 1);
    navLayout->setSpacing(1);
    struct Button {
        const char* name;
        const char* tip;
        Qt::ArrowType arrow;
        bool bar;
        void (DataGrid::*slot)();
    };
    const Button buttons[] = {{"first", "First", Qt::LeftArrow, true, &DataGrid::firstRecord},
                              {"prior", "Prior", Qt::LeftArrow, false, &DataGrid::priorRecord},
                              {"next", "Next", Qt::RightArrow, false, &DataGrid::nextRecord},
                              {"last", "Last", Qt::RightArrow, true, &DataGrid::lastRecord}};
    for (const Button& b : buttons) {
        auto* button = new QToolButton(d->navigator);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setIcon(navigatorIcon(b.arrow, b.bar));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, b.slot);
        navLayout->addWidget(button);
    }
    d->recordInfo = new QLabel(d->navigator);
    d->recordInfo->setObjectName(QStringLiteral("recordInfo"));
    navLayout->addSpacing(6);
    navLayout->addWidget(d->recordInfo);
    navLayout->addStretch();
    layout->addWidget(d->navigator);

    d->applyLook();
    d->afterChange();
}

DataGrid::~DataGrid() {
    // The table and its headers paint from d and call back into it: they go while d is still there.
    delete d->table;
}

void DataGrid::setColumns(QList<GridColumn> columns) {
    d->updating = true;
    d->model->change([&](GridView& view) { view.setColumns(columns); });
    d->updating = false;
    d->header->setColumnCount(static_cast<int>(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        d->header->setSectionHidden(i, false);
        d->header->resizeSection(i, columns[i].width);
    }
    d->showGrouping();
    d->showFilter();
    d->focusRow(0, -1);
    d->afterChange();
}

QList<GridColumn> DataGrid::columns() const {
    return d->view.columns();
}

void DataGrid::setGroupByBoxVisible(bool visible) {
    d->groupBoxVisible = visible;
    d->groupBox->setVisible(visible);
}

bool DataGrid::isGroupByBoxVisible() const {
    return d->groupBoxVisible;
}

void DataGrid::setRegionalSettings(const platform::RegionalSettings& settings) {
    d->changeView([&](GridView& view) { view.setRegionalSettings(settings); });
}

void DataGrid::setGridStyleSheet(const TcxGridTableViewStyleSheet& sheet) {
    d->sheet = sheet;
    d->applyLook();
}

void DataGrid::setTable(const pg::ColumnTable* table) {
    d->updating = true;
    d->model->change([&](GridView& view) { view.setTable(table); });
    d->updating = false;
    d->focusRow(0, -1);
    d->lastEmitted = focusedRecord();
    emit focusedRecordChanged(d->lastEmitted);
    d->afterChange();
}

const pg::ColumnTable* DataGrid::table() const {
    return d->view.table();
}

void DataGrid::reload() {
    setTable(d->view.table());
}

int DataGrid::focusedRecord() const {
    const int row = focusedViewRow();
    return row < 0 ? -1 : d->view.record(row);
}

bool DataGrid::setFocusedRecord(int record) {
    int row = d->view.viewIndexOfRecord(record);
    if (row < 0)
        return false;
    if (d->view.isGroup(row)) {
        // Open the groups that hide it.
        d->updating = true;
        d->model->change([&](GridView& view) {
            for (int r = row; r >= 0 && view.isGroup(r); r = view.viewIndexOfRecord(record))
                view.setExpanded(r, true);
        });
        d->updating = false;
        row = d->view.viewIndexOfRecord(record);
    }
    d->focusRow(row, d->table->currentIndex().column());
    d->afterChange();
    return true;
}

void DataGrid::setFilterText(int gridColumn, const QString& text) {
    if (gridColumn < 0 || gridColumn >= d->view.columnCount())
        return;
    d->changeView([&](GridView& view) { view.setFilterText(gridColumn, text); });
    d->showFilter();
}

QString DataGrid::filterText(int gridColumn) const {
    return gridColumn < 0 || gridColumn >= d->view.columnCount() ? QString() : d->view.filterText(gridColumn);
}

void DataGrid::clearFilters() {
    d->changeView([](GridView& view) { view.clearFilters(); });
    d->showFilter();
}

void DataGrid::sortBy(int gridColumn, Qt::SortOrder order) {
    d->changeView([&](GridView& view) { view.setSort(gridColumn, order); });
    d->header->viewport()->update();
}

void DataGrid::clearSort() {
    sortBy(-1, Qt::AscendingOrder);
}
int DataGrid::sortColumn() const {
    return d->view.sortColumn();
}
Qt::SortOrder DataGrid::sortOrder() const {
    return d->view.sortOrder();
}

void DataGrid::setGrouping(QList<int> gridColumns) {
    d->changeView([&](GridView& view) { view.setGrouping(gridColumns); });
    d->showGrouping();
}

QList<int> DataGrid::grouping() const {
    return d->view.grouping();
}

void DataGrid::moveColumn(int fromVisual, int toVisual) {
    d->header->moveSection(fromVisual, toVisual);
}

void DataGrid::expandAll() {
    d->changeView([](GridView& view) { view.expandAll(); });
}

void DataGrid::collapseAll() {
    d->changeView([](GridView& view) { view.collapseAll(); });
}

void DataGrid::firstRecord() {
    if (d->view.dataRowCount() > 0)
        setFocusedRecord(d->view.recordAtDataRow(0));
}

void DataGrid::priorRecord() {
    const int at = d->view.dataRowOf(focusedRecord());
    if (at > 0)
        setFocusedRecord(d->view.recordAtDataRow(at - 1));
}

void DataGrid::nextRecord() {
    const int at = d->view.dataRowOf(focusedRecord());
    if (at >= 0 && at + 1 < d->view.dataRowCount())
        setFocusedRecord(d->view.recordAtDataRow(at + 1));
}

void DataGrid::lastRecord() {
    if (d->view.dataRowCount() > 0)
        setFocusedRecord(d->view.recordAtDataRow(d->view.dataRowCount() - 1));
}

QString DataGrid::recordInfo() const {
    const int at = d->view.dataRowOf(focusedRecord());
    return QStringLiteral("Record %1 of %2").arg(at + 1).arg(d->view.dataRowCount());
}

QList<DataGrid::ViewColumn> DataGrid::viewColumns() const {
    QList<ViewColumn> out;
    const QHeaderView* header = d->header;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        out.append({logical, d->view.caption(logical), header->sectionSize(logical),
                    d->view.columns()[logical].format, d->view.columnData(logical)});
    }
    return out;
}

void DataGrid::forEachViewRow(const std::function<void(const ViewRow&)>& visit) const {
    d->view.forEachRow(visit);
}

QString DataGrid::groupCaption(const ViewRow& row) const {
    return d->view.groupCaption(row);
}

int DataGrid::viewRowCount() const {
    return d->view.size();
}

DataGrid::ViewRow DataGrid::viewRow(int index) const {
    return d->view.row(index);
}

int DataGrid::focusedViewRow() const {
    const QModelIndex current = d->table->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataGrid::setFocusedViewRow(int index) {
    d->focusRow(index, d->table->currentIndex().column());
}

void DataGrid::setGroupExpanded(int index, bool expanded) {
    d->changeView([&](GridView& view) { view.setExpanded(index, expanded); });
}

bool DataGrid::isGroupExpanded(int index) const {
    return d->view.isExpanded(index);
}

QTableView* DataGrid::tableView() const {
    return d->table;
}

void DataGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (d->table->currentIndex().isValid())
        d->table->scrollTo(d->table->currentIndex());
}

} // namespace brindlo::ui
