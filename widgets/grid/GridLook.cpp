/*
 * Turns a grid style sheet into GridLook's colours and fonts, using a default GridLook or values
 * already resolved wherever the sheet is silent. It also holds the drawing and column-drag helpers
 * that the grid's parts share.
 */
#include "widgets/grid/GridLook.h"

#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace brindlo::ui {

namespace {

// A colour from the sheet is fully opaque.
QColor toColor(const std::optional<StyleColor>& color, const QColor& fallback) {
    return color ? QColor(color->red, color->green, color->blue) : fallback;
}
QColor colorOf(const TcxStyle& style, const QColor& fallback) {
    return toColor(style.color, fallback);
}
QColor textOf(const TcxStyle& style, const QColor& fallback) {
    return toColor(style.textColor, fallback);
}
QFont fontOf(const TcxStyle& style, const QFont& fallback) {
    if (!style.font)
        return fallback;
    QFont font(style.font->family);
    font.setPointSize(style.font->pointSize);
    font.setBold(style.font->bold);
    font.setStyleHint(QFont::SansSerif); // where the family is missing, a sans serif stands in
    return font;
}

} // namespace

void GridLook::apply(const TcxGridTableViewStyleSheet& s, const QFont& widgetFont) {
    // Every field is assigned in turn, so this default look supplies the fallbacks. The order
    // matters: later fields fall back on contentText, header and contentFont once they are set.
    GridLook plain;
    background = colorOf(s.background, plain.background);
    const QColor content = colorOf(s.content, plain.contentEven);
    contentEven = colorOf(s.contentEven, content);
    // If the sheet sets only content, e.g. (200, 200, 200), both even and odd rows take it and the
    // rows are not striped. Without content, odd rows keep the default grey (245).
    contentOdd = colorOf(s.contentOdd, s.content.color ? content : plain.contentOdd);
    // Text colour comes from contentEven first, then content.
    contentText = textOf(s.contentEven, textOf(s.content, plain.contentText));
    selection = colorOf(s.selection, plain.selection);
    selectionText = textOf(s.selection, plain.selectionText);
    inactive = colorOf(s.inactive, plain.inactive);
    // Inactive and group text fall back on the content text resolved just above.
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
    // A filter cell that cannot be read stands out as the incremental search's match does.
    badFilter = colorOf(s.incSearch, plain.badFilter);
    badFilterText = textOf(s.incSearch, plain.badFilterText);
    contentFont = fontOf(s.content, widgetFont);
    // The header, footer and preview fonts fall back on the content font, so they must follow it.
    headerFont = fontOf(s.header, contentFont);
    footer = colorOf(s.footer, plain.footer);
    footerText = textOf(s.footer, plain.footerText);
    footerFont = fontOf(s.footer, contentFont);
    incSearch = colorOf(s.incSearch, plain.incSearch);
    incSearchText = textOf(s.incSearch, plain.incSearchText);
    preview = colorOf(s.preview, plain.preview);
    previewText = textOf(s.preview, plain.previewText);
    previewFont = fontOf(s.preview, contentFont);
}

bool isGroupRow(const QModelIndex& index) {
    return index.data(GroupRowRole).toBool();
}

int firstVisibleColumn(const QHeaderView* header) {
    // The header is walked in visual order but the logical index is returned, since moved columns
    // differ in the two orders.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void paintExpandBox(QPainter* p, const QRect& box, bool expanded, const QColor& color) {
    p->setPen(color);
    p->setBrush(Qt::white);
    // A rectangle drawn with a pen reaches one pixel past the right and bottom edges. Shrinking it
    // keeps the outline inside the 9-pixel box.
    p->drawRect(box.adjusted(0, 0, -1, -1));
    const QPoint c = box.center();
    // The minus bar is 5 pixels wide; a collapsed group adds the vertical bar to make a plus.
    p->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    if (!expanded)
        p->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
}

int groupRowLeft(const QHeaderView* header) {
    const int first = firstVisibleColumn(header);
    // A column scrolled partly out of sight has a negative viewport position. Clamping it to 0
    // keeps the caption at the visible left edge.
    return first < 0 ? 0 : std::max(0, header->sectionViewportPosition(first));
}

QRect expandBoxRect(const QRect& rowRect, int rowLeft, int level) {
    const int size = 9;
    // Example: at level 1 with rowLeft 0, the box starts at x = 0 + 16 + 3 = 19. Its top is 4
    // pixels above the row's centre.
    return QRect(rowLeft + level * kGroupIndent + 3, rowRect.center().y() - size / 2, size, size);
}

void paintArrow(QPainter* p, const QRectF& r, Qt::ArrowType arrow, const QColor& color) {
    QPainterPath path;
    const QPointF c = r.center();
    // Example: in a 10 by 8 rectangle h is 4, so a left arrow runs from (cx+2, cy-4) to (cx-2, cy)
    // to (cx+2, cy+4).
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
    // Any other arrow type, DownArrow included, points down.
    default:
        path.moveTo(c.x() - h, c.y() - h / 2), path.lineTo(c.x(), c.y() + h / 2),
            path.lineTo(c.x() + h, c.y() - h / 2);
        break;
    }
    path.closeSubpath();
    // Saving and restoring keeps the antialiasing hint from reaching later painting by the caller.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, color);
    p->restore();
}

QString columnMimeType() {
    return QStringLiteral("application/x-brindlo-grid-column");
}

QMimeData* columnMime(int gridColumn) {
    auto* mime = new QMimeData;
    mime->setData(columnMimeType(), QByteArray::number(gridColumn));
    return mime;
}

int columnOfMime(const QMimeData* mime) {
    bool ok = false;
    // Data without this format gives an empty array, which does not parse, so the result is -1.
    const int column = mime->data(columnMimeType()).toInt(&ok);
    return ok ? column : -1;
}

} // namespace brindlo::ui
