// Incremental search: the first data row whose cell begins with the typed text.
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

int GridView::findPrefix(int gridColumn, const QString& prefix, int fromDataRow, bool forward, bool wrap) {
    const int n = dataRowCount();
    const std::string pattern = foldedText(prefix);
    const pg::Column* column =
        gridColumn >= 0 && gridColumn < columnCount() ? columnData(gridColumn) : nullptr;
    // A prefix that folds to nothing, for example only combining marks, would match every row, so
    // it finds none.
    if (n == 0 || pattern.empty() || !column)
        return -1;
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    // Text and UUID cells are folded straight from the column's bytes. The other kinds are first
    // formatted into their display text, as the grid shows them.
    const bool isText = column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid;
    const DisplayFormat format = m_columns[gridColumn].format;
    constexpr int kChunk = 4096;
    std::vector<std::uint32_t> batch;
    batch.reserve(kChunk);
    TextFolder folder(true);
    FoldedTexts chunk;
    std::string shown;
    std::vector<std::uint32_t> shownEnds;
    // The `count` data rows first, first + step, ... in batches; the first that matches, or -1.
    auto scan = [&](int first, int step, int count) {
        for (int done = 0; done < count; done += kChunk) {
            const int size = std::min(kChunk, count - done);
            batch.clear();
            for (int k = 0; k < size; ++k)
                batch.push_back(m_rows[static_cast<std::size_t>(first + step * (done + k))]);
            // The filter's cache holds the whole column folded and indexed by record, so no
            // folding is needed here.
            if (cache.foldedBuilt) { // the filter's folded texts, already there
                for (int k = 0; k < size; ++k)
                    if (cache.folded.at(batch[static_cast<std::size_t>(k)]).starts_with(pattern))
                        return first + step * (done + k);
                continue;
            }
            if (isText) {
                folder.foldRows(column->textBytes(), column->textEnds().data(), batch.data(), batch.size(),
                                chunk.ownBytes, chunk.ownEnds);
            } else {
                shown.clear();
                shownEnds.clear();
                for (const std::uint32_t record : batch) {
                    appendDisplayText(shown, *column, record, format, m_settings);
                    shownEnds.push_back(static_cast<std::uint32_t>(shown.size()));
                }
                folder.foldColumn(shown, shownEnds.data(), 0, batch.size(), chunk.ownBytes, chunk.ownEnds);
            }
            // After useOwn, chunk reads the buffers just filled, so index k is the batch position
            // and not the record.
            chunk.useOwn();
            for (int k = 0; k < size; ++k)
                if (chunk.at(static_cast<std::size_t>(k)).starts_with(pattern))
                    return first + step * (done + k);
        }
        return -1;
    };
    if (forward) {
        // A forward search from row 7 of 10 scans rows 7 to 9, then with wrap rows 0 to 6. A start
        // past the end clamps to n, which leaves only the wrap scan.
        const int from = std::clamp(fromDataRow, 0, n);
        const int found = scan(from, 1, n - from);
        return found >= 0 || !wrap ? found : scan(0, 1, from);
    }
    // A backward search from row 3 of 10 scans rows 3 to 0, then with wrap 6 rows from 9 down to
    // 4. A start of -1 scans all rows from the end.
    const int from = std::clamp(fromDataRow, -1, n - 1);
    const int found = scan(from, -1, from + 1);
    return found >= 0 || !wrap ? found : scan(n - 1, -1, n - 1 - from);
}

int matchedPrefixLength(const QString& shown, const QString& prefix) {
    const std::string pattern = foldedText(prefix);
    if (pattern.empty())
        return 0;
    // Each step grows the start of `shown` by one character and refolds it, until its folded form
    // is at least as long as the pattern.
    for (qsizetype length = 1; length <= shown.size(); ++length) {
        // A high surrogate is not cut from its low one, except as the last unit.
        if (shown[length - 1].isHighSurrogate() && length < shown.size())
            continue;
        const std::string folded = foldedText(shown.left(length));
        // Too short to decide yet: one character may fold to several bytes.
        if (folded.size() < pattern.size())
            continue;
        // The folded start may run past the pattern, but it must begin with it.
        if (!std::string_view(folded).starts_with(pattern))
            return 0;
        while (length < shown.size() && foldedText(shown.mid(length, 1)).empty())
            ++length; // the marks of the last letter matched
        return static_cast<int>(length);
    }
    // `shown` folds to fewer bytes than the pattern.
    return 0;
}

} // namespace brindlo::grid
