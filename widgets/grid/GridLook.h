#pragma once
// What the parts of the data grid share: the colours and fonts they paint with (taken from a grid style
// sheet), a few drawing helpers and the drag data of a column header.
#include "gridengine/GridStyleSheet.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QHeaderView;
class QMimeData;
class QModelIndex;
class QPainter;

namespace brindlo::ui {

// What the grid's item model answers besides the texts, for the parts that paint its rows.
enum GridRole { GroupRowRole = Qt::UserRole + 1, LevelRole, ExpandedRole };

// The colours and fonts the grid's parts paint with, taken from a style sheet.
struct GridLook {
    QColor background{Qt::white}, contentEven{Qt::white}, contentOdd{245, 245, 245}, contentText{Qt::black};
    QColor selection{49, 106, 197}, selectionText{Qt::white}, inactive{164, 196, 235},
        inactiveText{Qt::black};
    QColor group{241, 239, 226}, groupText{Qt::black}, groupByBox{128, 128, 128}, groupByBoxText{Qt::black};
    QColor header{236, 233, 216}, headerText{Qt::black}, indicator{236, 233, 216};
    QColor filterBox{255, 255, 225}, filterBoxText{Qt::black}, gridLine{192, 192, 192};
    QColor badFilter{254, 213, 71}, badFilterText{Qt::black}; // a filter cell that cannot be read
    QColor incSearch{254, 213, 71}, incSearchText{Qt::black}; // the matched part of an incremental search
    QColor preview{255, 255, 225}, previewText{0, 0, 128};    // the preview line under a row
    QFont previewFont;
    QFont contentFont, headerFont;
    QColor footer{236, 233, 216}, footerText{Qt::black};
    QFont footerFont;

    void apply(const grid::TcxGridTableViewStyleSheet& s, const QFont& widgetFont);
};

inline constexpr int kGroupIndent = 16; // per group level, in group rows and the group-by box
inline constexpr int kIndicatorWidth = 14;
inline constexpr int kPreviewIndent = 20; // the preview line's text from the rows' left edge

bool isGroupRow(const QModelIndex& index);
// The first visible column in visual order, -1 when none.
int firstVisibleColumn(const QHeaderView* header);
// The [+] / [-] box of a group row.
void paintExpandBox(QPainter* p, const QRect& box, bool expanded, const QColor& color);
// Where a group row's caption begins: at the rows' left edge, kept in sight when the rows are scrolled
// sideways.
int groupRowLeft(const QHeaderView* header);
QRect expandBoxRect(const QRect& rowRect, int rowLeft, int level);
// A small triangle pointing left, right, up or down.
void paintArrow(QPainter* p, const QRectF& r, Qt::ArrowType arrow, const QColor& color);

// A grid column dragged between the headers and the group-by box.
QString columnMimeType();
QMimeData* columnMime(int gridColumn);
int columnOfMime(const QMimeData* mime); // -1 when it holds no column

} // namespace brindlo::ui
