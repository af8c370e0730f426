#pragma once
// The grid's preview line: which field it shows, whether it is on, the text of a row's line, and the
// rows made taller for it (through the row indicator, one section per view row).
#include "pg/ColumnTable.h"

#include <QString>
#include <cstddef>
#include <vector>

class QHeaderView;

namespace brindlo::grid {
class GridView;
} // namespace brindlo::grid

namespace brindlo::ui {

class RowTable;
struct GridLook;

class PreviewRows {
public:
    PreviewRows(const grid::GridView& view, const GridLook& look, RowTable& rows, QHeaderView& indicator)
        : m_view(view), m_look(look), m_rows(rows), m_indicator(indicator) {}

    QString field;        // a field of the table; empty: none
    bool visible = false; // switched on by the user

    // The text of the preview line of a view row; empty for group rows, rows without one and while the
    // preview is off.
    QString text(int viewIndex) const;
    // The rows' heights after a change of the view or of the preview: the rows with a preview line
    // tall enough for it, the others back to the indicator's default height.
    void apply();

private:
    const pg::Column* column() const; // of the field, null when there is none
    static bool has(const pg::Column& column, std::size_t record);

    const grid::GridView& m_view;
    const GridLook& m_look;
    RowTable& m_rows;
    QHeaderView& m_indicator;
    std::vector<int> m_tallRows; // the view rows made taller, in order
};

} // namespace brindlo::ui
