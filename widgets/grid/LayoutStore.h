#pragma once
// A data grid's layout as the user left it (column order, widths, hidden columns, sort, grouping and
// whether the footer and the preview line show; not the filter), kept by field name in a QSettings file so
// that it outlives the program and a change of the grid's columns. What a saved layout holds is read entry by
// entry: an entry naming a column the grid no longer has, or holding a damaged value, is left out on its own,
// without a word.
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QSettings;

namespace brindlo::ui {

class DataGrid;

struct GridLayout {
    struct Column {
        QString field;
        int width = 0;
        bool hidden = false;
        bool operator==(const Column&) const = default;
    };
    struct Sort {
        QString field;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool operator==(const Sort&) const = default;
    };
    QList<Column> columns; // in visual order
    QList<Sort> sort;      // most significant first
    QStringList grouping;  // outermost first
    bool footer = true;    // the footer shown (where the grid has one)
    bool preview = false;  // the preview line shown
    bool operator==(const GridLayout&) const = default;
};

// The layout of the grid now, and a layout applied to it (after its columns are set).
GridLayout layoutOf(const DataGrid& grid);
void applyLayout(DataGrid& grid, const GridLayout& layout);

// The layout under `key` (a group of the settings, "Window/grid"); empty when there is none.
void writeGridLayout(QSettings& settings, const QString& key, const GridLayout& layout);
GridLayout readGridLayout(QSettings& settings, const QString& key);

// Restores the grid's layout from the settings file now, and saves it there when the grid's window
// closes and when the program ends.
void keepGridLayout(DataGrid& grid, const QString& settingsFile, const QString& key);

} // namespace brindlo::ui
