#pragma once
// A data grid's layout as data (column order, widths, hidden columns, sort, grouping and whether the
// footer and the preview line show; not the filter), by field name so that it outlives a change of the
// grid's columns, and its form in a QSettings file. What a saved layout holds is read entry by entry: an
// entry holding a damaged value is left out on its own, without a word.
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QSettings;

namespace brindlo::grid {

struct GridLayout {
    static constexpr int kMinWidth = 16; // the widths a saved layout may hold
    static constexpr int kMaxWidth = 4000;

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

// The layout under `key` (a group of the settings, "Window/grid"); empty when there is none.
void writeGridLayout(QSettings& settings, const QString& key, const GridLayout& layout);
GridLayout readGridLayout(QSettings& settings, const QString& key);

} // namespace brindlo::grid
