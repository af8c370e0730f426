/*
 * Estimates a grid column's best width. The caption is measured in the header font and chosen
 * display texts in the content font; the widest wins, plus padding, capped at 1000 pixels.
 */
#include "widgets/grid/ColumnFit.h"

#include "gridengine/DisplayText.h"
#include "gridengine/GridView.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace brindlo::ui {

int fitColumnWidth(const grid::GridView& view, int c, const QFont& headerFont, const QFont& contentFont) {
    const QFontMetrics headerMetrics(headerFont), contentMetrics(contentFont);
    // For a caption 30 pixels wide: 30 + 8 padding + 24 for the sort marker gives 62 to start
    // from.
    int width = headerMetrics.horizontalAdvance(view.caption(c)) + 8 + 24; // room for the sort marker
    const pg::Column* column = view.columnData(c);
    if (!column)
        return width;
    const grid::DisplayFormat format = view.columns()[c].format;
    std::vector<std::size_t> rows;
    if (column->kind() == pg::FieldKind::Text || column->kind() == pg::FieldKind::Uuid) {
        constexpr std::size_t longest = 16;
        std::vector<std::pair<std::size_t, std::size_t>> bySize; // (bytes, record)
        for (int i = 0; i < view.dataRowCount(); ++i) {
            const auto record = static_cast<std::size_t>(view.recordAtDataRow(i));
            // A null ranks as length 0; the byte length is the ranking measure, not the drawn
            // width.
            bySize.emplace_back(column->isNull(record) ? 0 : column->text(record).size(), record);
        }
        const auto end = bySize.begin() + static_cast<std::ptrdiff_t>(std::min(longest, bySize.size()));
        // Only the 16 longest are moved to the front, in descending byte length; the rest stay
        // unsorted. With 5 rows, all 5 are measured.
        std::partial_sort(bySize.begin(), end, bySize.end(), std::greater<>());
        for (auto it = bySize.begin(); it != end; ++it)
            rows.push_back(it->second);
    } else {
        // Columns that are not text: at most the first 10000 rows of the view.
        for (int i = 0; i < view.dataRowCount() && i < 10000; ++i)
            rows.push_back(static_cast<std::size_t>(view.recordAtDataRow(i)));
    }
    for (std::size_t record : rows)
        width = std::max(width, contentMetrics.horizontalAdvance(
                                    grid::displayText(*column, record, format, view.regionalSettings())) +
                                    10);
    return std::min(width, 1000);
}

} // namespace brindlo::ui
