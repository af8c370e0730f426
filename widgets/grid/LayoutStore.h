#pragma once
// A grid's layout (see GridLayout) kept in a QSettings file across runs of the program: restored when
// it is kept, and saved when the widget's window closes and when the program ends. An entry naming a
// column the grid no longer has is left out when the layout is applied (the grid's part).
#include "gridengine/GridLayout.h"

#include <QString>
#include <functional>

class QWidget;

namespace brindlo::ui {

// Applies the layout stored under `key` of `settingsFile` now (through `restore`), and stores the one
// `take` gives when `owner`'s window closes and when the program ends, for as long as `owner` lives.
void keepLayout(QWidget& owner, const QString& settingsFile, const QString& key,
                std::function<grid::GridLayout()> take,
                const std::function<void(const grid::GridLayout&)>& restore);

} // namespace brindlo::ui
