#pragma once
// A data grid's layout (see GridLayout) taken from the grid and given back to it, and kept in a QSettings
// file across runs of the program. An entry naming a column the grid no longer has is left out.
#include "gridengine/GridLayout.h"

#include <QString>

namespace brindlo::ui {

class DataGrid;

// The layout of the grid now, and a layout applied to it (after its columns are set).
GridLayout layoutOf(const DataGrid& grid);
void applyLayout(DataGrid& grid, const GridLayout& layout);

// Restores the grid's layout from the settings file now, and saves it there when the grid's window
// closes and when the program ends.
void keepGridLayout(DataGrid& grid, const QString& settingsFile, const QString& key);

} // namespace brindlo::ui
