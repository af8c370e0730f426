#pragma once
// The data grid's words, shared by its engine and its widgets: how a column is shown, a sort key, a row
// of the view, and the translation context of the grid's texts.
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <Qt>

namespace brindlo::grid {

enum class DisplayFormat { Text, Amount, DateTime, ShortDate };
// Text: the value's text (numbers with the regional decimal symbol, no grouping; booleans True/False;
//       dates in the short date format; timestamps as short date and long time)
// Amount: "#,###0.00#########": regional thousands grouping, 2 to 11 decimals
// DateTime: yyyy-mm-dd hh:nn:ss (24-hour)    ShortDate: the user's short date format
// Nulls are blank in every format. A format that does not fit the column's kind shows the Text form.
// A number that is not one shows as PostgreSQL writes it: NaN, Infinity, -Infinity.

struct GridColumn {
    QString field;   // column of the table, by name (case-insensitive)
    QString caption; // empty: the field's name
    int width = 64;  // pixels
    DisplayFormat format = DisplayFormat::Text;
    bool operator==(const GridColumn&) const = default;
};

// One column of a sort: the grid column and its direction.
struct SortKey {
    int gridColumn = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const SortKey&) const = default;
};

// The sort after a click on a column's header with these keyboard modifiers: alone (the other way
// when it already is the only key), Shift adds it at the end (or turns its direction where it stands),
// Ctrl takes it out.
QList<SortKey> sortKeysAfterClick(QList<SortKey> keys, int gridColumn, Qt::KeyboardModifiers modifiers);

// One row of the view: a data row or a group row.
struct ViewRow {
    int level; // 0 = outermost
    bool isGroup;
    int record;      // data row: its table row; group row: the first record of the group
    int groupColumn; // group row: the grid column it groups by; -1 for data rows
    int count;       // group row: data rows in the group (that pass the filter)
};

// The column of `columns` showing `field` (compared without regard to case), or -1.
int columnOfField(const QList<GridColumn>& columns, const QString& field);

// The grid engine's texts (boolean cells, the footer, the filter expressions' errors) share one
// translation context, the engine's own.
class GridTexts {
    Q_DECLARE_TR_FUNCTIONS(brindlo::grid::GridTexts)
};

} // namespace brindlo::grid
