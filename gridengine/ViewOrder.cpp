// The view's order and groups: the sort keys and the grouping as counting sorts over ranks, the groups
// and which of them are open.
#include "gridengine/GridView.h"

#include "gridengine/CellKey.h"
#include "gridengine/CollationRanks.h"
#include "gridengine/DisplayText.h"
#include "gridengine/RankSort.h"
#include "gridengine/TextFolding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace brindlo::grid {

using namespace detail;
using pg::FieldKind;

// Drops keys whose column is out of range, as well as later keys repeating a column. For example,
// {2 asc, 5 desc, 2 desc, 9} with 6 columns becomes {2 asc, 5 desc}.
void GridView::setSortKeys(const QList<SortKey>& keys) {
    QList<SortKey> valid;
    for (const SortKey& key : keys)
        if (key.gridColumn >= 0 && key.gridColumn < columnCount() &&
            std::none_of(valid.begin(), valid.end(),
                         [&key](const SortKey& k) { return k.gridColumn == key.gridColumn; }))
            valid.append(key);
    m_sortKeys = valid;
    recomputeOrder();
    m_sameRowsPass = true;
    rebuildRows();
}

// A negative column clears the sort.
void GridView::setSort(int gridColumn, Qt::SortOrder order) {
    setSortKeys(gridColumn < 0 ? QList<SortKey>() : QList<SortKey>{{gridColumn, order}});
}

void GridView::setGrouping(const QList<int>& gridColumns) {
    QList<int> levels;
    for (int c : gridColumns)
        if (c >= 0 && c < columnCount() && !levels.contains(c))
            levels.append(c);
    // An unchanged grouping returns early, so the open and closed groups are kept.
    if (levels == m_grouping)
        return;
    m_grouping = levels;
    // Group keys are ranks per level, so they are meaningless under new levels. Every group
    // therefore starts collapsed.
    m_toggled.clear();
    m_expandedByDefault = false;
    recomputeOrder();
    m_sameRowsPass = true;
    rebuildRows();
}

// Builds m_order as a permutation of all table rows. The grouping passes run last, so they are the
// most significant. For example, with grouping [A] and sort [B], B is sorted first and then A;
// rows with equal A keep their B order.
void GridView::recomputeOrder() {
    const std::size_t n = rowCountOfTable();
    m_order.resize(n);
    std::iota(m_order.begin(), m_order.end(), 0u);
    // Least significant key first: each stable pass keeps the order of the passes before it.
    auto pass = [this](int column, bool descending) {
        const std::vector<std::uint32_t>& rank = ranks(column);
        countingSort(m_order, m_scratch, rank, m_cache[static_cast<std::size_t>(column)].distinct,
                     descending);
    };
    for (auto it = m_sortKeys.crbegin(); it != m_sortKeys.crend(); ++it)
        pass(it->gridColumn, it->order == Qt::DescendingOrder);
    // The groups follow the direction of their column's sort, ascending when it is not sorted.
    for (auto it = m_grouping.crbegin(); it != m_grouping.crend(); ++it)
        pass(*it, std::any_of(m_sortKeys.begin(), m_sortKeys.end(), [column = *it](const SortKey& k) {
            return k.gridColumn == column && k.order == Qt::DescendingOrder;
        }));
}

// m_rows holds the passing rows in order, and m_dataRowOf maps a record to its position there, or
// -1. Groups must be rebuilt before the view, because rebuildView reads m_groups.
void GridView::rebuildRows() {
    const std::size_t n = rowCountOfTable();
    m_rows.clear();
    m_rows.reserve(n);
    for (std::uint32_t row : m_order)
        if (m_pass[row])
            m_rows.push_back(row);
    m_dataRowOf.assign(n, -1);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_dataRowOf[m_rows[i]] = static_cast<std::int32_t>(i);
    rebuildGroups();
    updateTotals();
    rebuildView();
}

// Rows with equal grouping ranks lie next to each other because of recomputeOrder. `open[level]`
// is the index of the group currently open at each level. A change at level L closes the groups at
// L and every deeper level and opens new ones. Example with rows (A1,B1), (A1,B2), (A2,B2): row 0
// opens A1 and B1; row 1 closes B1 (count 1) and opens B2; row 2 closes A1 (2) and B2 (1) and
// opens A2 and B2, which get 1 each at the end.
void GridView::rebuildGroups() {
    m_groups.clear();
    const int levels = static_cast<int>(m_grouping.size());
    if (levels == 0 || m_rows.empty())
        return;
    std::vector<const std::vector<std::uint32_t>*> rank;
    for (int c : m_grouping)
        rank.push_back(&ranks(c));
    std::vector<std::size_t> open(static_cast<std::size_t>(levels));
    const int count = static_cast<int>(m_rows.size());
    for (int i = 0; i < count; ++i) {
        const std::uint32_t row = m_rows[static_cast<std::size_t>(i)];
        int from = 0;
        if (i > 0) {
            const std::uint32_t previous = m_rows[static_cast<std::size_t>(i) - 1];
            while (from < levels && (*rank[static_cast<std::size_t>(from)])[row] ==
                                        (*rank[static_cast<std::size_t>(from)])[previous])
                ++from;
            // The row matches the previous one at every level, so it belongs to the same innermost
            // group.
            if (from == levels)
                continue;
        }
        for (int level = from; level < levels; ++level) {
            if (i > 0)
                m_groups[open[static_cast<std::size_t>(level)]].count =
                    i - m_groups[open[static_cast<std::size_t>(level)]].first;
            open[static_cast<std::size_t>(level)] = m_groups.size();
            m_groups.push_back({level, i, 0});
        }
    }
    for (std::size_t g : open)
        m_groups[g].count = count - m_groups[g].first;
}

// The key is the ranks of the group's first row for levels 0 through group.level, so nested groups
// under different parents get different keys.
std::vector<std::uint32_t> GridView::groupKey(const Group& group) const {
    std::vector<std::uint32_t> key;
    const std::uint32_t row = m_rows[static_cast<std::size_t>(group.first)];
    for (int level = 0; level <= group.level; ++level)
        key.push_back(m_cache[static_cast<std::size_t>(m_grouping[level])].rank[row]);
    return key;
}

std::vector<std::string> GridView::groupValues(const Group& group) const {
    std::vector<std::string> values;
    const std::uint32_t row = m_rows[static_cast<std::size_t>(group.first)];
    for (int level = 0; level <= group.level; ++level)
        values.push_back(cellKey(columnData(m_grouping[level]), row));
    return values;
}

// Ranks can change when the table changes, so each toggled group's key is recomputed from its
// stored cell keys. For each level, the table is scanned until every wanted value has been seen,
// and the rank of the first matching row is taken. A group with any value not found is dropped.
void GridView::findToggledGroupsAgain() {
    if (m_toggled.empty())
        return;
    // Per level, the values asked for and the new rank of each (none until a row holding it is seen).
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::map<std::string, std::uint32_t, std::less<>>> rankOf(m_grouping.size());
    for (const auto& [key, values] : m_toggled)
        for (std::size_t level = 0; level < values.size() && level < rankOf.size(); ++level)
            rankOf[level].emplace(values[level], none);
    const std::size_t n = rowCountOfTable();
    std::string cell;
    for (std::size_t level = 0; level < rankOf.size(); ++level) {
        const int gridColumn = m_grouping[static_cast<qsizetype>(level)];
        const pg::Column* column = columnData(gridColumn);
        const std::vector<std::uint32_t>& rank = ranks(gridColumn);
        std::size_t missing = rankOf[level].size();
        for (std::size_t row = 0; row < n && missing > 0; ++row) {
            cellKeyInto(column, row, cell);
            const auto it = rankOf[level].find(cell);
            if (it != rankOf[level].end() && it->second == none) {
                it->second = rank[row];
                --missing;
            }
        }
    }
    auto previous = std::move(m_toggled);
    m_toggled.clear();
    for (auto& [oldKey, values] : previous) {
        std::vector<std::uint32_t> key;
        for (std::size_t level = 0; level < values.size() && level < rankOf.size(); ++level) {
            // find always succeeds here, because every value at a level below rankOf.size() was
            // emplaced above.
            const std::uint32_t r = rankOf[level].find(values[level])->second;
            if (r == none)
                break;
            key.push_back(r);
        }
        // The key ends up shorter when a value is gone or when the grouping now has fewer levels
        // than stored.
        if (key.size() == values.size()) // a group whose values are all still there
            m_toggled.emplace(std::move(key), std::move(values));
    }
}

// m_toggled holds the exceptions to the default, so membership flips the default.
bool GridView::expandedByState(const Group& group) const {
    if (m_toggled.empty())
        return m_expandedByDefault;
    return m_expandedByDefault != (m_toggled.count(groupKey(group)) > 0);
}

// A negative entry encodes the group -1 - v, and other entries are positions in m_rows. A
// collapsed group hides every later group whose first row lies inside it, which are its nested
// groups. Data rows are listed only under expanded innermost groups.
void GridView::rebuildView() {
    m_view.clear();
    const int levels = static_cast<int>(m_grouping.size());
    if (levels == 0) {
        m_view.resize(m_rows.size());
        std::iota(m_view.begin(), m_view.end(), 0);
        return;
    }
    int skipUntil = -1; // rows before this index lie inside a collapsed group
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        if (group.first < skipUntil)
            continue;
        m_view.push_back(-1 - static_cast<std::int32_t>(g));
        if (!expandedByState(group))
            skipUntil = group.first + group.count;
        else if (group.level == levels - 1)
            for (int i = group.first; i < group.first + group.count; ++i)
                m_view.push_back(i);
    }
}

void GridView::expandAll() {
    m_expandedByDefault = true;
    m_toggled.clear();
    rebuildView();
}

void GridView::collapseAll() {
    m_expandedByDefault = false;
    m_toggled.clear();
    rebuildView();
}

// Anything other than a group index is ignored. Returning to the default removes the exception;
// otherwise the group is stored with its values so that findToggledGroupsAgain can find it after a
// reload.
void GridView::setExpanded(int viewIndex, bool expanded) {
    if (viewIndex < 0 || viewIndex >= size() || !isGroup(viewIndex))
        return;
    const Group& group = m_groups[static_cast<std::size_t>(-1 - m_view[static_cast<std::size_t>(viewIndex)])];
    if (expandedByState(group) == expanded)
        return;
    const auto key = groupKey(group);
    if (expanded == m_expandedByDefault)
        m_toggled.erase(key);
    else
        m_toggled.emplace(key, groupValues(group));
    rebuildView();
}

// Data rows and indexes out of range report false.
bool GridView::isExpanded(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= size() || !isGroup(viewIndex))
        return false;
    return expandedByState(
        m_groups[static_cast<std::size_t>(-1 - m_view[static_cast<std::size_t>(viewIndex)])]);
}

} // namespace brindlo::grid
