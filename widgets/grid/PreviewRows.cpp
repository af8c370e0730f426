#include "widgets/grid/PreviewRows.h"

#include "gridengine/DisplayText.h"
#include "gridengine/GridView.h"
#include "widgets/grid/GridLook.h"
#include "widgets/grid/RowTable.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>

namespace brindlo::ui {

const pg::Column* PreviewRows::column() const {
    const pg::ColumnTable* t = m_view.table();
    const int index = t && !field.isEmpty() ? t->columnIndex(field) : -1;
    return index < 0 ? nullptr : &t->column(index);
}

bool PreviewRows::has(const pg::Column& column, std::size_t record) {
    if (record >= column.size() || column.isNull(record))
        return false;
    return (column.kind() != pg::FieldKind::Text && column.kind() != pg::FieldKind::Uuid) ||
           !column.text(record).empty();
}

QString PreviewRows::text(int viewIndex) const {
    const pg::Column* c = visible ? column() : nullptr;
    if (!c || viewIndex < 0 || viewIndex >= m_view.size() || m_view.isGroup(viewIndex))
        return {};
    const auto record = static_cast<std::size_t>(m_view.record(viewIndex));
    if (!has(*c, record))
        return {};
    return grid::displayText(*c, record, grid::DisplayFormat::Text, m_view.regionalSettings());
}

// The rows with a preview line are made taller through the row header, one by one (the others keep the
// header's default height). The header keeps its sections' sizes across a reset of the model, so the
// rows made taller before and no longer in need are set back; after a sort or a reload that leaves
// most rows as they were, few rows change.
void PreviewRows::apply() {
    QHeaderView* rows = &m_indicator;
    const pg::Column* c = visible ? column() : nullptr;
    if (m_tallRows.empty() && !c)
        return;
    const int normal = rows->defaultSectionSize();
    const int tall = normal + QFontMetrics(m_look.previewFont).height() + 4;
    const int count = std::min(m_view.size(), rows->count());
    std::vector<int> now;                          // the rows to be tall, in order
    const bool flat = m_view.grouping().isEmpty(); // then the view rows are the data rows
    for (int row = 0; c && row < count; ++row) {
        if (!flat && m_view.isGroup(row))
            continue;
        const int record = flat ? m_view.recordAtDataRow(row) : m_view.record(row);
        if (has(*c, static_cast<std::size_t>(record)))
            now.push_back(row);
    }
    // Without updates or signals each resize is a small step; the table lays its rows out once, below.
    rows->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(rows);
        std::size_t j = 0;
        for (const int row : m_tallRows) {
            if (row >= count)
                break;
            while (j < now.size() && now[j] < row)
                ++j;
            if (j == now.size() || now[j] != row)
                rows->resizeSection(row, normal);
        }
        for (const int row : now)
            if (rows->sectionSize(row) != tall)
                rows->resizeSection(row, tall);
    }
    m_tallRows.swap(now);
    rows->setUpdatesEnabled(true);
    m_rows.layoutNow();
    m_rows.viewport()->update();
}

} // namespace brindlo::ui
