#pragma once
// What Ctrl+C puts on the clipboard: rows of a grid's view, their columns as shown, under a line of
// captions, with the texts the cells show; as tab-separated text (a tab or line break inside a value
// becomes a space, so that each row is one line and each column one cell) and as an HTML table, which
// spreadsheets paste as cells. A group row gives its caption in the first cell.
#include "gridengine/ViewSnapshot.h"

class QMimeData;

namespace brindlo::ui {

// The snapshot's rows and columns. The caller owns the result.
QMimeData* rowsMimeData(const grid::ViewSnapshot& rows);

} // namespace brindlo::ui
