// A column's value list: its distinct values among the rows that pass the other columns' conditions.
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

// The key is built with this column's format and the view's settings. Because caseFolder is
// thread_local, each thread reuses its own folder and calls on different threads do not share one.
std::string GridView::valueKey(int gridColumn, std::uint32_t record) const {
    thread_local TextFolder caseFolder(false); // it remembers the letters it folded: kept for the next
    std::string key;
    valueKeyInto(columnData(gridColumn), record, m_columns[gridColumn].format, m_settings, caseFolder, key);
    return key;
}

// With no choice cached for the column, every record counts as chosen. Otherwise chosenRanks holds
// one flag per rank, which is looked up through the record's rank.
bool GridView::isChosen(int gridColumn, std::uint32_t record) {
    if (!m_cache.at(static_cast<std::size_t>(gridColumn)).choice)
        return true;
    return chosenRanks(gridColumn)[ranks(gridColumn)[record]] != 0;
}

// Returns one entry per distinct value that has at least one passing row, each with its first row
// and its passing count. Blanks are merged into a single entry placed first. If this column has an
// active condition, the pass flags are recomputed into `own` rather than taken from m_pass.
std::vector<ValueListEntry> GridView::valueList(int gridColumn) {
    const std::vector<std::uint32_t>& rank = ranks(gridColumn);
    const std::uint32_t distinct = m_cache[static_cast<std::size_t>(gridColumn)].distinct;
    std::vector<std::uint8_t> own;
    const std::vector<std::uint8_t>* pass = &m_pass;
    if (conditionActive(gridColumn)) {
        computePass(own, gridColumn);
        pass = &own;
    }
    // Per rank: its first row and how many rows that pass hold it.
    constexpr std::uint32_t none = UINT32_MAX;
    // Both vectors are indexed by rank, so every rank must be below `distinct`.
    std::vector<std::uint32_t> first(distinct, none), count(distinct, 0);
    const std::size_t n = rank.size();
    const std::uint8_t* passes = pass->data();
    for (std::uint32_t row = 0; row < n; ++row) {
        const std::uint32_t r = rank[row];
        if (first[r] == none)
            first[r] = row;
        // `first` is set even for a row that fails, but a rank whose count stays 0 is skipped
        // below.
        count[r] += passes[row];
    }
    const pg::Column* column = columnData(gridColumn);
    // A missing column counts as text, so no display-text merging is done for it.
    const bool text = !column || column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid;
    std::vector<ValueListEntry> entries;
    ValueListEntry blank{none, 0};
    std::string previousText, text1;
    for (std::uint32_t r = 0; r < distinct; ++r) {
        if (first[r] == none || count[r] == 0)
            continue;
        if (isBlankCell(column, first[r])) {
            if (blank.row == none)
                blank.row = first[r];
            blank.count += count[r];
            continue;
        }
        if (!text) {
            // Values that differ beyond what is shown (seconds of a timestamp) are one entry.
            text1.clear();
            appendDisplayText(text1, *column, first[r], m_columns[gridColumn].format, m_settings);
            // Only neighbouring ranks are merged. For example, 10:15:03 and 10:15:47 under a
            // minutes format both show 10:15, so they become one entry whose count is their sum
            // and whose row is the earlier one's.
            if (!entries.empty() && text1 == previousText) {
                entries.back().count += count[r];
                continue;
            }
            previousText.swap(text1);
        }
        entries.push_back({first[r], count[r]});
    }
    if (blank.row != none)
        entries.insert(entries.begin(), blank);
    return entries;
}

// Returns indexes into `entries` whose value contains the folded search text. A blank entry
// matches only an empty search. Text and UUID columns are searched in their stored text, and other
// kinds in their display text.
std::vector<std::uint32_t> GridView::matchingValues(int gridColumn,
                                                    const std::vector<ValueListEntry>& entries,
                                                    const QString& search) const {
    std::vector<std::uint32_t> found;
    const std::string pattern = foldedText(search);
    const pg::Column* column = columnData(gridColumn);
    const bool text = column && (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid);
    TextFolder folder(true);
    std::string shown;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t row = entries[i].row;
        if (!column || isBlankCell(column, row)) {
            if (pattern.empty())
                found.push_back(i);
            continue;
        }
        std::string_view value;
        if (text) {
            value = column->text(row);
        } else {
            shown.clear();
            appendDisplayText(shown, *column, row, m_columns[gridColumn].format, m_settings);
            value = shown;
        }
        if (folder.fold(value).find(pattern) != std::string_view::npos)
            found.push_back(i);
    }
    return found;
}

} // namespace brindlo::grid
