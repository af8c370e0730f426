// The view: its columns, table and settings, the reload, the texts and ranks it keeps per column, and
// reading its rows; the filter, the value lists, the order and groups, the incremental search and the
// ranking thread have files of their own.
#include "gridengine/GridView.h"

#include "gridengine/CellKey.h"
#include "gridengine/CollationRanks.h"
#include "gridengine/DisplayText.h"
#include "gridengine/RankSort.h"
#include "gridengine/RankWorker.h"
#include "gridengine/TextFolding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace brindlo::grid {

using namespace detail;
using pg::FieldKind;

// The view starts without a table; useSortLocale, unlike setSortLocale, leaves the reload to the
// first setTable or setColumns.
GridView::GridView() : m_settings(platform::systemRegionalSettings()) {
    useSortLocale(QLocale());
}

GridView::~GridView() {
    // The background ranking is stopped before the members it works on are destroyed.
    stopBackgroundRanks();
}

std::size_t GridView::rowCountOfTable() const {
    return m_table ? m_table->rowCount() : 0;
}

void GridView::setColumns(const QList<GridColumn>& columns) {
    m_columns = columns;
    // One empty cache per grid column. The sort keys and the grouping name grid columns by index,
    // so they are dropped with the old columns, together with the groups toggled under them.
    m_cache.assign(static_cast<std::size_t>(columns.size()), ColumnCache());
    m_sortKeys.clear();
    m_grouping.clear();
    m_toggled.clear();
    reload();
}

void GridView::setTable(const pg::ColumnTable* table) {
    m_table = table;
    reload();
}

void GridView::setRegionalSettings(const platform::RegionalSettings& settings) {
    m_settings = settings;
    reload();
}

void GridView::useSortLocale(const QLocale& locale) {
    m_collator = QCollator(locale);
    // Letter case does not decide the order (nor the groups); rows that differ only in it keep the
    // order of the table.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With the C locale, text columns are ranked by the code points of their case-folded bytes
    // instead of through the collator (see ranks()).
    m_codePointOrder = locale.language() == QLocale::C;
    // The weights come from the collator, so they are dropped here and rebuilt by asciiWeights()
    // when next needed.
    m_asciiWeights.reset();
}

void GridView::setSortLocale(const QLocale& locale) {
    useSortLocale(locale);
    reload();
}

// Per grid column, the index of its field in the table; every entry is -1 when there is no table.
std::vector<int> GridView::fieldsInTable() const {
    std::vector<int> fieldOf;
    for (const GridColumn& c : m_columns)
        fieldOf.push_back(m_table ? m_table->columnIndex(c.field) : -1);
    return fieldOf;
}

void GridView::resolveColumns() {
    m_fieldOf = fieldsInTable();
}

void GridView::dropCaches() {
    stopBackgroundRanks();
    m_backgroundStarted = false;
    for (ColumnCache& c : m_cache) {
        c.foldedBuilt = false;
        c.folded = FoldedTexts();
        c.textsFold.reset();
        // Swapping with an empty vector frees the ranks' memory, which clear() would keep;
        // distinct = 0 then marks the ranks as not built for ranks().
        std::vector<std::uint32_t>().swap(c.rank);
        c.distinct = 0;
        c.chosenRank.clear();
    }
}

void GridView::reload() {
    resolveColumns();
    m_firstColumn = m_table && m_table->columnCount() > 0 ? &m_table->column(0) : nullptr;
    // The row count the caches are built for; adoptReload compares a prepared copy's count with
    // the table's.
    m_builtRows = rowCountOfTable();
    dropCaches();
    for (int c = 0; c < columnCount(); ++c)
        parseFilter(c); // the column's kind, or the regional settings, may be others now
    // The table is set before the filter and order are recomputed, so the totals do their
    // per-table work again for the new rows.
    m_totals.setTable(m_table);
    recomputeFilter();
    recomputeOrder();
    findToggledGroupsAgain(); // their keys are ranks, which a reload renumbers
    rebuildRows();
}

GridView::Settings GridView::settings() const {
    // The two empty members are the filter texts and the value choices, filled below from each
    // column's cache.
    Settings s{m_columns,
               m_collator.locale(),
               m_settings,
               {},
               {},
               m_sortKeys,
               m_grouping,
               m_expandedByDefault,
               m_toggled,
               m_totalsOn,
               m_totals.amountField(),
               m_totals.currencyField()};
    for (const ColumnCache& cache : m_cache) {
        s.filterTexts.append(cache.filterText);
        s.choices.push_back(cache.choice);
    }
    return s;
}

std::unique_ptr<GridView> GridView::prepareReload() const {
    auto copy = std::make_unique<GridView>();
    // The copy keeps the settings it was made from; adoptReload rejects it if this view's settings
    // differ by then.
    const Settings& s = copy->m_preparedFrom = settings();
    copy->m_columns = s.columns;
    copy->m_settings = s.regional;
    copy->useSortLocale(s.sortLocale); // a collator of its own: it may be used on another thread
    copy->m_cache.assign(m_cache.size(), ColumnCache());
    for (std::size_t c = 0; c < m_cache.size(); ++c) {
        copy->m_cache[c].filterText = s.filterTexts[static_cast<qsizetype>(c)]; // read by buildOver
        copy->m_cache[c].choice = s.choices[c];
    }
    copy->m_sortKeys = s.sortKeys;
    copy->m_grouping = s.grouping;
    copy->m_expandedByDefault = s.expandedByDefault;
    copy->m_toggled = s.toggled;
    copy->m_totalsOn = s.totalsOn;
    // The copy has no table until buildOver, so the totals get only their fields here.
    copy->m_totals.setFields(s.amountField, s.currencyField);
    return copy;
}

// Meant for the copy from prepareReload: the whole reload runs on it, away from the view that is
// shown.
void GridView::buildOver(const pg::ColumnTable* table) {
    m_table = table;
    reload();
}

bool GridView::adoptReload(GridView& prepared) {
    // The copy's texts and ranks point into the table's columns, which a table swapped into place
    // keeps where they are: the copy fits when its first column is the one this view now reads.
    const pg::Column* first = m_table && m_table->columnCount() > 0 ? &m_table->column(0) : nullptr;
    // A change to the settings, to the table's first column or row count, or to the number of
    // columns since the copy was prepared makes the copy stale; on false this view is left exactly
    // as it was.
    if (prepared.m_preparedFrom != settings() || prepared.m_firstColumn != first ||
        prepared.m_builtRows != rowCountOfTable() || prepared.m_cache.size() != m_cache.size())
        return false;
    std::vector<int> fieldOf = fieldsInTable();
    if (prepared.m_fieldOf != fieldOf)
        return false;
    // The ranks being built read the former rows, which are freed once the copy is taken.
    stopBackgroundRanks();
    m_backgroundStarted = false;
    m_fieldOf = std::move(fieldOf);
    m_firstColumn = first;
    m_builtRows = prepared.m_builtRows;
    // Swapped, not copied: the prepared view takes this view's former state and frees it when it
    // is destroyed.
    std::swap(m_cache, prepared.m_cache);
    std::swap(m_toggled, prepared.m_toggled);
    std::swap(m_pass, prepared.m_pass);
    std::swap(m_order, prepared.m_order);
    std::swap(m_scratch, prepared.m_scratch);
    std::swap(m_rows, prepared.m_rows);
    std::swap(m_dataRowOf, prepared.m_dataRowOf);
    std::swap(m_groups, prepared.m_groups);
    std::swap(m_view, prepared.m_view);
    std::swap(m_totals, prepared.m_totals);
    // The swapped totals keep their per-table work but still point at the copy's table, so only
    // the pointer is moved.
    m_totals.tableMoved(m_table);
    return true;
}

const pg::Column* GridView::columnData(int gridColumn) const {
    // gridColumn must be in range; nullptr for a column whose field the table lacks.
    const int field = m_fieldOf[static_cast<std::size_t>(gridColumn)];
    return field < 0 ? nullptr : &m_table->column(field);
}

QString GridView::caption(int gridColumn) const {
    const GridColumn& c = m_columns[gridColumn];
    return c.caption.isEmpty() ? c.field : c.caption;
}

const FoldedTexts& GridView::folded(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (cache.foldedBuilt)
        return cache.folded;
    const std::size_t n = rowCountOfTable();
    FoldedTexts& f = cache.folded;
    const pg::Column* column = columnData(gridColumn);
    const DisplayFormat format = m_columns[gridColumn].format;
    if (!column) {
        // Without data every row's text is empty: all ends 0.
        f.ownEnds.assign(n, 0u);
        f.useOwn();
    } else if (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid) {
        foldTextColumn(*column, true, f);
    } else {
        // Neighbouring rows often hold the same value (a date, a currency): its text is worked out once.
        TextFolder folder(true);
        std::string text;
        std::size_t previous = SIZE_MAX;
        f.ownEnds.resize(n);
        for (std::size_t row = 0; row < n; ++row) {
            const std::uint32_t begin = static_cast<std::uint32_t>(f.ownBytes.size());
            // Two nulls count as the same whatever their stored values are. NaN never equals NaN,
            // so each NaN row works out its text again.
            const bool same =
                previous != SIZE_MAX && column->isNull(row) == column->isNull(previous) &&
                (column->kind() == FieldKind::Double ? column->number(row) == column->number(previous)
                                                     : column->integer(row) == column->integer(previous));
            if (same) {
                // The previous row's folded text spans [ownEnds[previous - 1], begin), or starts
                // at 0 for row 0. For example, rows 5 and 6 holding the same date give row 6 a
                // copy of row 5's bytes.
                const std::uint32_t prevBegin = previous == 0 ? 0 : f.ownEnds[previous - 1];
                f.ownBytes.append(f.ownBytes, prevBegin, begin - prevBegin);
            } else {
                text.clear();
                appendDisplayText(text, *column, row, format, m_settings);
                folder.append(f.ownBytes, text);
            }
            f.ownEnds[row] = static_cast<std::uint32_t>(f.ownBytes.size());
            previous = row;
        }
        f.useOwn();
    }
    cache.foldedBuilt = true;
    return f;
}

const AsciiWeights& GridView::asciiWeights() {
    if (!m_asciiWeights)
        m_asciiWeights = asciiWeightsOf(m_collator);
    return *m_asciiWeights;
}

const std::vector<std::uint32_t>& GridView::ranks(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    const std::size_t n = rowCountOfTable();
    // Ranks already built for this row count are reused; distinct > 0 tells built ranks apart from
    // dropped ones, except for an empty table.
    if (cache.rank.size() == n && (n == 0 || cache.distinct > 0))
        return cache.rank;
    // Ranks the ranking thread has finished for this column are taken instead of built here.
    if (m_rankWorker && takeBackgroundRanks(gridColumn))
        return cache.rank;
    cache.rank.assign(n, 0);
    const pg::Column* column = columnData(gridColumn);
    if (!column) {
        // A field the table lacks: every row has rank 0, which is one distinct value.
        cache.distinct = 1;
        return cache.rank;
    }
    // Nulls first, then the values in order.
    std::vector<std::uint32_t> sorted;
    sorted.reserve(n);
    std::uint32_t nulls = 0;
    for (std::uint32_t row = 0; row < n; ++row)
        if (column->isNull(row))
            sorted.push_back(row), ++nulls;
    for (std::uint32_t row = 0; row < n; ++row)
        if (!column->isNull(row))
            sorted.push_back(row);
    // sorted holds the null rows first, so values marks where the non-null rows begin.
    const auto values = sorted.begin() + nulls;
    auto isNull = [column](std::uint32_t row) { return column->isNull(row); };

    switch (column->kind()) {
    case FieldKind::Text:
        if (!m_codePointOrder) {
            cache.distinct = collatedRanks(*column, n, {m_collator, asciiWeights()}, cache.rank);
            break;
        }
        [[fallthrough]];
    case FieldKind::Uuid: {
        // By the code points of the case-folded texts; an ASCII column shares the filter's texts.
        FoldedTexts own;
        const FoldedTexts* f = &own;
        // An ASCII column's case-folded texts are the same as the filter's, so that cache is
        // reused; other columns are folded apart for the ordering.
        if (isAscii(column->textBytes()))
            f = &folded(gridColumn);
        else
            foldTextColumn(*column, false, own);
        sortByBytes(values, sorted.end(), *f);
        // Sorted neighbours are the same value when both are null or their folded texts are equal;
        // distinct is the count assignRanks returns.
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || f->at(a) == f->at(b));
        });
        break;
    }
    case FieldKind::Double: {
        // The numbers in their order, -Infinity first and Infinity last; NaN after all of them, every
        // NaN the same value (PostgreSQL's order). -0 is 0.
        const auto nans = std::partition(
            values, sorted.end(), [column](std::uint32_t row) { return !std::isnan(column->number(row)); });
        std::sort(values, nans, [column](std::uint32_t a, std::uint32_t b) {
            return column->number(a) < column->number(b);
        });
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || sameNumber(column->number(a), column->number(b)));
        });
        break;
    }
    default: {
        // A timestamp shown as a date sorts and groups by its day.
        const bool byDay = column->kind() == FieldKind::Timestamp &&
                           m_columns[gridColumn].format == DisplayFormat::ShortDate;
        constexpr std::int64_t microsPerDay = 86'400'000'000LL;
        auto key = [column, byDay](std::uint32_t row) {
            const std::int64_t v = column->integer(row);
            // Rounds toward minus infinity: v = -1 gives (-1 - 86400000000 + 1) / 86400000000 =
            // -1, the day before day 0, where plain division would give day 0.
            return byDay ? (v >= 0 ? v / microsPerDay : (v - microsPerDay + 1) / microsPerDay) : v;
        };
        std::sort(values, sorted.end(), [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || key(a) == key(b));
        });
        break;
    }
    }
    // Kept at least 1, so the cache test at the top finds these ranks built on the next call.
    if (cache.distinct == 0)
        cache.distinct = 1;
    return cache.rank;
}

ViewRow GridView::row(int viewIndex) const {
    // An entry of 0 or more indexes m_rows (a data row); a negative entry e is the group -1 - e,
    // so -1 is group 0 and -3 is group 2.
    const std::int32_t entry = m_view[static_cast<std::size_t>(viewIndex)];
    if (entry >= 0)
        return {static_cast<int>(m_grouping.size()), false,
                static_cast<int>(m_rows[static_cast<std::size_t>(entry)]), -1, 0};
    const Group& g = m_groups[static_cast<std::size_t>(-1 - entry)];
    // A group row's record is the table row of its first data row.
    return {g.level, true, static_cast<int>(m_rows[static_cast<std::size_t>(g.first)]), m_grouping[g.level],
            g.count};
}

int GridView::record(int viewIndex) const {
    return row(viewIndex).record;
}

QString GridView::groupCaption(int viewIndex) const {
    return groupCaption(row(viewIndex));
}

QString GridView::groupCaption(const ViewRow& r) const {
    if (r.groupColumn < 0 || r.groupColumn >= columnCount())
        return {};
    const pg::Column* column = columnData(r.groupColumn);
    // A record beyond the column's size leaves the value blank.
    const QString value = column && static_cast<std::size_t>(r.record) < column->size()
                              ? displayText(*column, static_cast<std::size_t>(r.record),
                                            m_columns[r.groupColumn].format, m_settings)
                              : QString();
    // One pass over the pattern: a value that holds "%3" stays as it is.
    return QStringLiteral("%1 : %2 (%3)").arg(caption(r.groupColumn), value, QString::number(r.count));
}

QString GridView::cellText(int viewIndex, int gridColumn) const {
    if (isGroup(viewIndex)) {
        // When totals are on with an amount field, a group row that has sums shows them after its
        // caption, following an em dash; by currency only when there is a currency field.
        if (m_totalsOn && m_totals.hasSums())
            if (const RowTotals sums = groupTotals(viewIndex); !sums.sums.empty())
                return groupCaption(viewIndex) + QStringLiteral(" \u2014 ") +
                       sumsText(sums, !m_totals.currencyField().isEmpty(), m_settings);
        return groupCaption(viewIndex);
    }
    const pg::Column* column = columnData(gridColumn);
    const int rec = record(viewIndex);
    if (!column || static_cast<std::size_t>(rec) >= column->size())
        return {};
    return displayText(*column, static_cast<std::size_t>(rec), m_columns[gridColumn].format, m_settings);
}

int GridView::dataRowOf(int record) const {
    // -1 for a record outside the table.
    if (record < 0 || static_cast<std::size_t>(record) >= m_dataRowOf.size())
        return -1;
    return m_dataRowOf[static_cast<std::size_t>(record)];
}

int GridView::viewIndexOfRecord(int record) const {
    const int dataRow = dataRowOf(record);
    if (dataRow < 0)
        return -1;
    // The view's entries stand in the order of their first data row: the last entry that starts at or
    // before the record's row is the row itself or the collapsed group that hides it.
    auto start = [this](std::int32_t entry) {
        return entry >= 0 ? entry : m_groups[static_cast<std::size_t>(-1 - entry)].first;
    };
    const auto it =
        std::upper_bound(m_view.begin(), m_view.end(), dataRow,
                         [&start](int value, std::int32_t entry) { return value < start(entry); });
    // Example: view [group at 0, row 0, row 1, collapsed group at 2, group at 5] and data row 3.
    // upper_bound stops at the group at 5, and one back is the collapsed group at 2.
    return static_cast<int>(it - m_view.begin()) - 1;
}

void GridView::forEachRow(const std::function<void(const ViewRow&)>& visit) const {
    const int levels = static_cast<int>(m_grouping.size());
    auto visitData = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            visit({levels, false, static_cast<int>(m_rows[static_cast<std::size_t>(i)]), -1, 0});
    };
    if (levels == 0) {
        visitData(0, dataRowCount());
        return;
    }
    // Visits every group and every data row of the innermost groups, whatever is collapsed. This
    // gives the fully expanded view, because the groups stand outer before inner in the order of
    // their first row.
    for (const Group& g : m_groups) {
        visit({g.level, true, static_cast<int>(m_rows[static_cast<std::size_t>(g.first)]),
               m_grouping[g.level], g.count});
        if (g.level == levels - 1)
            visitData(g.first, g.first + g.count);
    }
}

void GridView::setTotals(const QString& amountField, const QString& currencyField) {
    m_totalsOn = true;
    m_totals.setFields(amountField, currencyField);
    // The table is set again after the fields so the per-table work is redone for the new amount
    // and currency columns.
    m_totals.setTable(m_table);
    updateTotals();
}

void GridView::updateTotals() {
    // The hint is cleared even when totals are off, so it holds for one update only.
    const bool sameRows = std::exchange(m_sameRowsPass, false);
    if (!m_totalsOn)
        return;
    std::vector<GridTotals::Range> ranges;
    ranges.reserve(m_groups.size());
    for (const Group& g : m_groups)
        ranges.push_back({g.first, g.count});
    // Each view group becomes a range of m_rows, so group(i) of the totals is the i-th entry of
    // m_groups.
    m_totals.compute(m_pass, m_rows, ranges, !sameRows);
}

RowTotals GridView::groupTotals(const ViewRow& groupRow) const {
    if (!groupRow.isGroup)
        return {};
    // The groups stand in the order of their first row, the outer before the inner.
    const int first = dataRowOf(groupRow.record);
    // Binary search on (first data row, level), the order of m_groups; a record that is not in the
    // view, or a level without a group there, gives empty totals.
    const auto it = std::lower_bound(
        m_groups.begin(), m_groups.end(), std::pair(first, groupRow.level),
        [](const Group& g, const std::pair<int, int>& at) { return std::pair(g.first, g.level) < at; });
    if (it == m_groups.end() || it->first != first || it->level != groupRow.level)
        return {};
    return m_totals.group(static_cast<std::size_t>(it - m_groups.begin()));
}

RowTotals GridView::groupTotals(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= size() || !isGroup(viewIndex))
        return {};
    // Only the view index needs no search: its negative entry decodes straight to the group's
    // index.
    return m_totals.group(static_cast<std::size_t>(-1 - m_view[static_cast<std::size_t>(viewIndex)]));
}

} // namespace brindlo::grid
