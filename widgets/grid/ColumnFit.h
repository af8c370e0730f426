#pragma once
// The best fit of a grid column: the width that shows its caption and its longest texts whole.
class QFont;

namespace brindlo::grid {
class GridView;
} // namespace brindlo::grid

namespace brindlo::ui {

// Text columns are measured on their longest values (by bytes, over every row of the view); other
// columns, whose texts differ little in width, on the first rows of the view. Room is left for the
// sort marker; at most 1000 pixels.
int fitColumnWidth(const grid::GridView& view, int gridColumn, const QFont& headerFont,
                   const QFont& contentFont);

} // namespace brindlo::ui
