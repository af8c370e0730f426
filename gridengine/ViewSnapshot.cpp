/*
 * Builds and reads ViewSnapshot. GridView fills one with snapshotBase, which copies the chosen
 * columns, the regional settings and the totals, and then adds rows and groups: snapshot takes the
 * whole grouped order, and snapshotOf takes only the view indexes asked for. Rows use the view's
 * own encoding: a value of 0 or more is a record, and a negative value v is the group at index -1
 * - v of the snapshot's own groups. forEachRow later decodes that encoding for a reader, and
 * columnOf finds a column by its field name.
 */
#include "gridengine/ViewSnapshot.h"

#include "gridengine/GridView.h"

namespace brindlo::grid {

// Data rows sit one level below the innermost group, so their level is `levels`; they have no
// group column (-1) and a count of 0.
void ViewSnapshot::forEachRow(
    const std::function<void(const ViewRow& row, const Group* group)>& visit) const {
    for (const std::int32_t entry : rows) {
        if (entry >= 0) {
            visit({levels, false, entry, -1, 0}, nullptr);
        } else {
            const Group& g = groups[static_cast<std::size_t>(-1 - entry)];
            visit({g.level, true, g.record, g.groupColumn, g.count}, &g);
        }
    }
}

// An empty field never matches, even if a column's field is empty; otherwise the first column
// whose field matches regardless of case wins.
int ViewSnapshot::columnOf(const QString& field) const {
    if (field.isEmpty())
        return -1;
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

ViewSnapshot GridView::snapshotBase(const QList<int>& gridColumns, const QList<int>& widths) const {
    ViewSnapshot s;
    for (qsizetype i = 0; i < gridColumns.size(); ++i) {
        const int c = gridColumns[i];
        // widths.value(i, ...) falls back to the column's own width when fewer widths than columns
        // are given.
        s.columns.append({c, m_columns[c].field, caption(c), widths.value(i, m_columns[c].width),
                          m_columns[c].format, columnData(c)});
    }
    s.settings = m_settings;
    s.levels = static_cast<int>(m_grouping.size());
    s.hasSums = m_totalsOn && m_totals.hasSums();
    if (m_totalsOn) {
        s.amountField = m_totals.amountField();
        s.currencyField = m_totals.currencyField();
        s.totals = m_totals.view();
    }
    return s;
}

// The group's first position in m_rows is turned into a record number, because the snapshot stores
// records and not view positions.
ViewSnapshot::Group GridView::snapshotGroup(std::size_t index) const {
    const Group& g = m_groups[index];
    ViewSnapshot::Group out{g.level,
                            m_grouping[g.level],
                            static_cast<int>(m_rows[static_cast<std::size_t>(g.first)]),
                            g.count,
                            {},
                            {}};
    out.caption = groupCaption(ViewRow{out.level, true, out.record, out.groupColumn, out.count});
    if (m_totalsOn && m_totals.hasSums())
        out.totals = m_totals.group(index);
    return out;
}

// Ignores which groups are collapsed: every group is written, followed by the rows of each
// innermost group.
ViewSnapshot GridView::snapshot(const QList<int>& gridColumns, const QList<int>& widths) const {
    ViewSnapshot s = snapshotBase(gridColumns, widths);
    if (m_grouping.isEmpty()) {
        s.rows.assign(m_rows.begin(), m_rows.end());
        return s;
    }
    s.rows.reserve(m_rows.size() + m_groups.size());
    s.groups.reserve(m_groups.size());
    const int innermost = static_cast<int>(m_grouping.size()) - 1;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const Group& g = m_groups[i];
        // One group is pushed per iteration, so here s.groups.size() equals i.
        s.rows.push_back(-1 - static_cast<std::int32_t>(s.groups.size()));
        s.groups.push_back(snapshotGroup(i));
        if (g.level == innermost)
            s.rows.insert(s.rows.end(), m_rows.begin() + g.first, m_rows.begin() + g.first + g.count);
    }
    return s;
}

// Follows the caller's view indexes in the order given. m_view data entries are positions in
// m_rows and are mapped to records here. Groups are numbered in the order they are met, so -1 -
// entry points into s.groups and not into m_groups.
ViewSnapshot GridView::snapshotOf(const QList<int>& viewIndexes, const QList<int>& gridColumns,
                                  const QList<int>& widths) const {
    ViewSnapshot s = snapshotBase(gridColumns, widths);
    s.rows.reserve(static_cast<std::size_t>(viewIndexes.size()));
    for (const int index : viewIndexes) {
        const std::int32_t entry = m_view[static_cast<std::size_t>(index)];
        if (entry >= 0) {
            s.rows.push_back(static_cast<std::int32_t>(m_rows[static_cast<std::size_t>(entry)]));
        } else {
            s.rows.push_back(-1 - static_cast<std::int32_t>(s.groups.size()));
            s.groups.push_back(snapshotGroup(static_cast<std::size_t>(-1 - entry)));
        }
    }
    return s;
}

} // namespace brindlo::grid
