#pragma once
// The sorts of the view over ranks (a rank per row: the place of its value among the column's
// distinct values): a stable counting sort, and ranks given to rows sorted by value.
#include <cstdint>
#include <numeric>
#include <vector>

namespace brindlo::grid::detail {

// Stable counting sort of `order` by `rank` (ranks below `distinct`), descending when asked.
inline void countingSort(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& scratch,
                         const std::vector<std::uint32_t>& rank, std::uint32_t distinct, bool descending) {
    std::vector<std::uint32_t> start(static_cast<std::size_t>(distinct) + 1, 0);
    for (std::uint32_t row : order) {
        const std::uint32_t r = rank[row];
        ++start[(descending ? distinct - 1 - r : r) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    scratch.resize(order.size());
    for (std::uint32_t row : order) {
        const std::uint32_t r = rank[row];
        scratch[start[descending ? distinct - 1 - r : r]++] = row;
    }
    order.swap(scratch);
}

// Ranks from a permutation sorted by key: equal neighbours share a rank.
template <typename Equal>
std::uint32_t assignRanks(const std::vector<std::uint32_t>& sorted, std::vector<std::uint32_t>& rank,
                          Equal equal) {
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && !equal(sorted[i - 1], sorted[i]))
            ++r;
        rank[sorted[i]] = r;
    }
    return sorted.empty() ? 0 : r + 1;
}

} // namespace brindlo::grid::detail
