#pragma once
// The colours and fonts of a data grid, one style per element of the grid, as the session's style
// repository defines them.
#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace brindlo::ui {

// One named style; an absent value leaves the grid's own.
struct TcxStyle {
    QString name;
    std::optional<QColor> color; // background
    std::optional<QColor> textColor;
    std::optional<QFont> font;
};

// The table-view style sheet of the data grids: one style per element of the grid.
struct TcxGridTableViewStyleSheet {
    QString caption;
    TcxStyle background, content, contentEven, contentOdd, filterBox, incSearch, footer, group, groupByBox,
        header, inactive, indicator, preview, selection;
};

} // namespace brindlo::ui
