#pragma once
// The colours and fonts of a data grid, one style per element of the grid, as the session's style
// repository defines them. Plain values: the session defines them without Qt's GUI module, the grid
// widget turns them into colours and fonts when it paints.
#include <QString>
#include <optional>

namespace brindlo::ui {

struct StyleColor {
    int red = 0, green = 0, blue = 0;
    friend bool operator==(const StyleColor&, const StyleColor&) = default;
};

struct StyleFont {
    QString family; // where it is missing, a sans serif stands in
    int pointSize = 0;
    bool bold = false;
    friend bool operator==(const StyleFont&, const StyleFont&) = default;
};

// One named style; an absent value leaves the grid's own.
struct TcxStyle {
    QString name;
    std::optional<StyleColor> color; // background
    std::optional<StyleColor> textColor;
    std::optional<StyleFont> font;
};

// The table-view style sheet of the data grids: one style per element of the grid.
struct TcxGridTableViewStyleSheet {
    QString caption;
    TcxStyle background, content, contentEven, contentOdd, filterBox, incSearch, footer, group, groupByBox,
        header, inactive, indicator, preview, selection;
};

} // namespace brindlo::ui
