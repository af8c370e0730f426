#pragma once
// The translation context of the data grid widget and its parts: the texts they draw (the navigator,
// the filter row and box, the group-by box, the value lists) are translated as the grid's own.
#include <QCoreApplication>

namespace brindlo::ui {

struct DataGridTexts {
    Q_DECLARE_TR_FUNCTIONS(brindlo::ui::DataGrid)
};

} // namespace brindlo::ui
