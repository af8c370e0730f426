#pragma once
// The grid's view as it stood at one moment, taken on the view's own thread, for work that reads it
// elsewhere or later (the export's worker, the clipboard): the columns in their order with their
// captions, widths and formats, the rows and groups as shown, each group's caption and totals, and the
// totals of the view. It holds no pointer into the view, only into the table, which must neither be
// written nor freed while the snapshot is read; a change of the view's sort, filter, grouping or
// columns afterwards leaves it as it was.
#include "gridengine/GridTotals.h"
#include "gridengine/GridTypes.h"
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace brindlo::grid {

struct ViewSnapshot {
    struct Column {
        int gridColumn;
        QString field;
        QString caption;
        int width;
        DisplayFormat format;
        const pg::Column* data; // nullptr: the table has no such field (blank cells)
    };
    struct Group {
        int level; // 0 = outermost
        int groupColumn;
        int record;       // its first record
        int count;        // its data rows (that pass the filter)
        QString caption;  // "caption : value (count)"
        RowTotals totals; // with the view's sums only
    };

    QList<Column> columns; // those to write, in their order
    platform::RegionalSettings settings;
    int levels = 0; // grouping levels: the level of the data rows
    // The rows in order: >= 0 a data row's record, < 0 the group -1 - value of `groups`.
    std::vector<std::int32_t> rows;
    std::vector<Group> groups;
    // The footer: shown or not, and what it sums.
    bool footerShown = false;
    bool hasSums = false;
    QString amountField, currencyField;
    RowTotals totals; // of the view's data rows

    std::size_t size() const { return rows.size(); }
    // Each row in order; `group` is the group row's, nullptr for a data row.
    void forEachRow(const std::function<void(const ViewRow& row, const Group* group)>& visit) const;
    // The place among `columns` of the column showing a field (case aside); -1 when none does.
    int columnOf(const QString& field) const;
};

} // namespace brindlo::grid
