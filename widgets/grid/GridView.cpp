#include "widgets/grid/GridView.h"

#include "widgets/grid/CellKey.h"
#include "widgets/grid/DisplayText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace brindlo::ui {

namespace {

using pg::FieldKind;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;

// Of the bytes of a word below 0x80, those strictly between m and n (0 <= m < n <= 128) get their
// high bit set; the other bits are clear.
constexpr std::uint64_t bytesBetween(std::uint64_t x, std::uint64_t m, std::uint64_t n) {
    return ((kOnes * (127 + n) - (x & kOnes * 127)) & ~x & ((x & kOnes * 127) + kOnes * (127 - m))) &
           kHighBits;
}

// Whether a text holds any byte beyond ASCII and, if not, any capital letter; eight bytes at a time.
void scanCase(std::string_view text, bool& ascii, bool& capital) {
    std::uint64_t high = 0, caps = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
        caps |= bytesBetween(word, 'A' - 1, 'Z' + 1);
    }
    for (; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        high |= b;
        caps |= (b >= 'A' && b <= 'Z') ? kHighBits : 0;
    }
    ascii = (high & kHighBits) == 0;
    capital = caps != 0;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Case-folds UTF-8 text character by character (Unicode simple case folding); bytes that are not
// well-formed UTF-8 are kept as they are.
void appendFolded(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out.append(text);
    std::size_t i = at;
    while (i < out.size() && (out[i] & 0x80) == 0) {
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] + ('a' - 'A'));
        ++i;
    }
    if (i == out.size())
        return;
    // Beyond ASCII: decode, fold and encode the rest.
    std::string_view rest = text.substr(i - at);
    out.resize(i);
    for (std::size_t k = 0; k < rest.size();) {
        const auto b = static_cast<unsigned char>(rest[k]);
        if (b < 0x80) {
            out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b + ('a' - 'A')) : static_cast<char>(b);
            ++k;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        char32_t cp = length == 4 ? b & 0x07 : length == 3 ? b & 0x0F : b & 0x1F;
        bool valid = length > 0 && k + static_cast<std::size_t>(length) <= rest.size();
        for (int j = 1; valid && j < length; ++j) {
            const auto c = static_cast<unsigned char>(rest[k + static_cast<std::size_t>(j)]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            out += static_cast<char>(b);
            ++k;
            continue;
        }
        appendUtf8(out, QChar::toCaseFolded(cp));
        k += static_cast<std::size_t>(length);
    }
}

// Case-folds UTF-8 text where it stands; false (the text partly folded) when a character's folded
// form has another length.
bool foldInPlace(std::string& text) {
    struct Remembered {
        std::uint32_t key = 0, folded = 0;
        std::size_t length = 0;
    };
    std::array<Remembered, 64> remembered{};
    std::string folded;
    for (std::size_t k = 0; k < text.size();) {
        if (k + 8 <= text.size()) {
            // Eight ASCII bytes at once: the capitals get the 0x20 bit of their small letters.
            std::uint64_t word;
            std::memcpy(&word, text.data() + k, 8);
            if ((word & kHighBits) == 0) {
                word |= bytesBetween(word, 'A' - 1, 'Z' + 1) >> 2;
                std::memcpy(text.data() + k, &word, 8);
                k += 8;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(text[k]);
        if (b < 0x80) {
            if (b >= 'A' && b <= 'Z')
                text[k] = static_cast<char>(b + ('a' - 'A'));
            ++k;
            continue;
        }
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - k);
        // The same few letters come again and again: their folded bytes are remembered.
        std::uint32_t key = 0;
        std::memcpy(&key, text.data() + k, length);
        Remembered& slot = remembered[(key * 2654435761u) >> 26];
        if (slot.key != key || slot.length != length) {
            folded.clear();
            appendFolded(folded, std::string_view(text).substr(k, length));
            if (folded.size() != length)
                return false;
            slot.key = key;
            slot.length = length;
            std::memcpy(&slot.folded, folded.data(), length);
        }
        std::memcpy(text.data() + k, &slot.folded, length);
        k += length;
    }
    return true;
}

std::string foldedText(const QString& text) {
    std::string out;
    const QByteArray utf8 = text.toUtf8();
    appendFolded(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return out;
}

// The first eight bytes of a text as a number that orders as the bytes do.
std::uint64_t prefixKey(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
    return key;
}

// Stable counting sort of `order` by `rank` (ranks below `distinct`), descending when asked.
void countingSort(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& scratch,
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

} // namespace

GridView::GridView() : m_settings(platform::systemRegionalSettings()) {}
GridView::~GridView() = default;

std::size_t GridView::rowCountOfTable() const {
    return m_table ? m_table->rowCount() : 0;
}

void GridView::setColumns(const QList<GridColumn>& columns) {
    m_columns = columns;
    m_cache.assign(static_cast<std::size_t>(columns.size()), ColumnCache());
    m_sortColumn = -1;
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

void GridView::resolveColumns() {
    m_fieldOf.clear();
    for (const GridColumn& c : m_columns)
        m_fieldOf.push_back(m_table ? m_table->columnIndex(c.field) : -1);
}

void GridView::dropCaches() {
    for (ColumnCache& c : m_cache) {
        c.foldedBuilt = false;
        c.folded = FoldedTexts();
        std::vector<std::uint32_t>().swap(c.rank);
        c.distinct = 0;
    }
}

void GridView::reload() {
    resolveColumns();
    dropCaches();
    recomputeFilter();
    recomputeOrder();
    findToggledGroupsAgain(); // their keys are ranks, which a reload renumbers
    rebuildRows();
}

const pg::Column* GridView::columnData(int gridColumn) const {
    const int field = m_fieldOf[static_cast<std::size_t>(gridColumn)];
    return field < 0 ? nullptr : &m_table->column(field);
}

QString GridView::caption(int gridColumn) const {
    const GridColumn& c = m_columns[gridColumn];
    return c.caption.isEmpty() ? c.field : c.caption;
}

const GridView::FoldedTexts& GridView::folded(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (cache.foldedBuilt)
        return cache.folded;
    const std::size_t n = rowCountOfTable();
    FoldedTexts& f = cache.folded;
    const pg::Column* column = columnData(gridColumn);
    const DisplayFormat format = m_columns[gridColumn].format;
    if (!column) {
        f.ownEnds.assign(n, 0u);
        f.useOwn();
    } else if (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid) {
        const std::string_view all = column->textBytes();
        bool ascii = true, capital = false;
        scanCase(all, ascii, capital);
        if (ascii && !capital) {
            // Folding changes nothing: the column's own bytes serve.
            f.bytes = all;
            f.ends = column->textEnds().data();
        } else {
            // Folding nearly always keeps a character's length: fold the whole column in place and
            // go row by row only when a character changes length.
            f.ownBytes.assign(all);
            if (foldInPlace(f.ownBytes)) {
                f.ownEnds = column->textEnds();
            } else {
                f.ownBytes.clear();
                f.ownEnds.resize(n);
                for (std::size_t row = 0; row < n; ++row) {
                    appendFolded(f.ownBytes, column->text(row));
                    f.ownEnds[row] = static_cast<std::uint32_t>(f.ownBytes.size());
                }
            }
            f.useOwn();
        }
    } else {
        // Neighbouring rows often hold the same value (a date, a currency): its text is worked out once.
        std::string text;
        std::size_t previous = SIZE_MAX;
        f.ownEnds.resize(n);
        for (std::size_t row = 0; row < n; ++row) {
            const std::uint32_t begin = static_cast<std::uint32_t>(f.ownBytes.size());
            const bool same =
                previous != SIZE_MAX && column->isNull(row) == column->isNull(previous) &&
                (column->kind() == FieldKind::Double ? column->number(row) == column->number(previous)
                                                     : column->integer(row) == column->integer(previous));
            if (same) {
                const std::uint32_t prevBegin = previous == 0 ? 0 : f.ownEnds[previous - 1];
                f.ownBytes.append(f.ownBytes, prevBegin, begin - prevBegin);
            } else {
                text.clear();
                appendDisplayText(text, *column, row, format, m_settings);
                appendFolded(f.ownBytes, text);
            }
            f.ownEnds[row] = static_cast<std::uint32_t>(f.ownBytes.size());
            previous = row;
        }
        f.useOwn();
    }
    cache.foldedBuilt = true;
    return f;
}

const std::vector<std::uint32_t>& GridView::ranks(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    const std::size_t n = rowCountOfTable();
    if (cache.rank.size() == n && (n == 0 || cache.distinct > 0))
        return cache.rank;
    cache.rank.assign(n, 0);
    const pg::Column* column = columnData(gridColumn);
    if (!column) {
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
    const auto values = sorted.begin() + nulls;
    auto isNull = [column](std::uint32_t row) { return column->isNull(row); };

    switch (column->kind()) {
    case FieldKind::Text:
    case FieldKind::Uuid: {
        // Case-insensitive: by the folded text, first on an eight-byte prefix, then whole where the
        // prefixes tie.
        const FoldedTexts& f = folded(gridColumn);
        // The key starts after what every value has in common ("pay_" of every payment id).
        std::size_t common = values == sorted.end() ? 0 : f.at(*values).size();
        const std::string_view firstValue = values == sorted.end() ? std::string_view() : f.at(*values);
        for (auto it = values; it != sorted.end() && common > 0; ++it) {
            const std::string_view v = f.at(*it);
            std::size_t k = 0;
            while (k < common && k < v.size() && v[k] == firstValue[k])
                ++k;
            common = k;
        }
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
        keyed.reserve(n - nulls);
        for (auto it = values; it != sorted.end(); ++it)
            keyed.emplace_back(prefixKey(f.at(*it).substr(common)), *it);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size();) {
            std::size_t j = i + 1;
            while (j < keyed.size() && keyed[j].first == keyed[i].first)
                ++j;
            if (j - i > 1 && f.at(keyed[i].second).size() >= common + 8)
                std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i),
                          keyed.begin() + static_cast<std::ptrdiff_t>(j),
                          [&f](const auto& a, const auto& b) { return f.at(a.second) < f.at(b.second); });
            i = j;
        }
        for (std::size_t i = 0; i < keyed.size(); ++i)
            values[static_cast<std::ptrdiff_t>(i)] = keyed[i].second;
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || f.at(a) == f.at(b));
        });
        break;
    }
    case FieldKind::Double:
        std::sort(values, sorted.end(), [column](std::uint32_t a, std::uint32_t b) {
            return column->number(a) < column->number(b);
        });
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || column->number(a) == column->number(b));
        });
        break;
    default: {
        // A timestamp shown as a date sorts and groups by its day.
        const bool byDay = column->kind() == FieldKind::Timestamp &&
                           m_columns[gridColumn].format == DisplayFormat::ShortDate;
        constexpr std::int64_t microsPerDay = 86'400'000'000LL;
        auto key = [column, byDay](std::uint32_t row) {
            const std::int64_t v = column->integer(row);
            return byDay ? (v >= 0 ? v / microsPerDay : (v - microsPerDay + 1) / microsPerDay) : v;
        };
        std::sort(values, sorted.end(), [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || key(a) == key(b));
        });
        break;
    }
    }
    if (cache.distinct == 0)
        cache.distinct = 1;
    return cache.rank;
}

// ---- filter

void GridView::setFilterText(int gridColumn, const QString& text) {
    ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    const std::string previous = cache.filter;
    cache.filterText = text;
    cache.filter = foldedText(text);
    if (cache.filter == previous)
        return;
    // A text that contains the previous one can only let fewer rows through.
    if (!previous.empty() && cache.filter.find(previous) != std::string::npos)
        narrowFilter(gridColumn);
    else
        recomputeFilter();
    rebuildRows();
}

QString GridView::filterText(int gridColumn) const {
    return m_cache.at(static_cast<std::size_t>(gridColumn)).filterText;
}

bool GridView::hasFilter() const {
    return std::any_of(m_cache.begin(), m_cache.end(),
                       [](const ColumnCache& c) { return !c.filter.empty(); });
}

void GridView::clearFilters() {
    if (!hasFilter())
        return;
    for (ColumnCache& c : m_cache) {
        c.filter.clear();
        c.filterText.clear();
    }
    recomputeFilter();
    rebuildRows();
}

void GridView::narrowFilter(int gridColumn) {
    const FoldedTexts& f = folded(gridColumn);
    const std::string& pattern = m_cache[static_cast<std::size_t>(gridColumn)].filter;
    for (std::uint32_t row : m_rows)
        if (f.at(row).find(pattern) == std::string_view::npos)
            m_pass[row] = 0;
}

void GridView::recomputeFilter() {
    const std::size_t n = rowCountOfTable();
    std::vector<int> active;
    for (int c = 0; c < columnCount(); ++c)
        if (!m_cache[static_cast<std::size_t>(c)].filter.empty())
            active.push_back(c);
    if (active.empty()) {
        m_pass.assign(n, 1);
        return;
    }
    // The first condition in one pass over the column's texts: every match marks its row, unless it
    // runs into the next row. The others then re-test only the rows that passed.
    m_pass.assign(n, 0);
    const FoldedTexts& f = folded(active.front());
    const std::string& pattern = m_cache[static_cast<std::size_t>(active.front())].filter;
    const std::string_view all = f.bytes;
    std::size_t row = 0;
    for (std::size_t at = all.find(pattern); at != std::string_view::npos; at = all.find(pattern, at)) {
        while (f.ends[row] <= at)
            ++row;
        if (at + pattern.size() <= f.ends[row]) {
            m_pass[row] = 1;
            at = f.ends[row];
        } else {
            ++at;
        }
    }
    for (std::size_t i = 1; i < active.size(); ++i) {
        const FoldedTexts& other = folded(active[i]);
        const std::string& text = m_cache[static_cast<std::size_t>(active[i])].filter;
        for (std::size_t r = 0; r < n; ++r)
            if (m_pass[r] && other.at(r).find(text) == std::string_view::npos)
                m_pass[r] = 0;
    }
}

// ---- order and groups

void GridView::setSort(int gridColumn, Qt::SortOrder order) {
    m_sortColumn = gridColumn < 0 || gridColumn >= columnCount() ? -1 : gridColumn;
    m_sortOrder = order;
    recomputeOrder();
    rebuildRows();
}

void GridView::setGrouping(const QList<int>& gridColumns) {
    QList<int> levels;
    for (int c : gridColumns)
        if (c >= 0 && c < columnCount() && !levels.contains(c))
            levels.append(c);
    if (levels == m_grouping)
        return;
    m_grouping = levels;
    m_toggled.clear();
    m_expandedByDefault = false;
    recomputeOrder();
    rebuildRows();
}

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
    if (m_sortColumn >= 0)
        pass(m_sortColumn, m_sortOrder == Qt::DescendingOrder);
    for (auto it = m_grouping.crbegin(); it != m_grouping.crend(); ++it)
        pass(*it, *it == m_sortColumn && m_sortOrder == Qt::DescendingOrder);
}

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
    rebuildView();
}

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
            const std::uint32_t r = rankOf[level].find(values[level])->second;
            if (r == none)
                break;
            key.push_back(r);
        }
        if (key.size() == values.size()) // a group whose values are all still there
            m_toggled.emplace(std::move(key), std::move(values));
    }
}

bool GridView::expandedByState(const Group& group) const {
    if (m_toggled.empty())
        return m_expandedByDefault;
    return m_expandedByDefault != (m_toggled.count(groupKey(group)) > 0);
}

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

bool GridView::isExpanded(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= size() || !isGroup(viewIndex))
        return false;
    return expandedByState(
        m_groups[static_cast<std::size_t>(-1 - m_view[static_cast<std::size_t>(viewIndex)])]);
}

// ---- reading the view

DataGrid::ViewRow GridView::row(int viewIndex) const {
    const std::int32_t entry = m_view[static_cast<std::size_t>(viewIndex)];
    if (entry >= 0)
        return {static_cast<int>(m_grouping.size()), false,
                static_cast<int>(m_rows[static_cast<std::size_t>(entry)]), -1, 0};
    const Group& g = m_groups[static_cast<std::size_t>(-1 - entry)];
    return {g.level, true, static_cast<int>(m_rows[static_cast<std::size_t>(g.first)]), m_grouping[g.level],
            g.count};
}

int GridView::record(int viewIndex) const {
    return row(viewIndex).record;
}

QString GridView::groupCaption(int viewIndex) const {
    return groupCaption(row(viewIndex));
}

QString GridView::groupCaption(const DataGrid::ViewRow& r) const {
    if (r.groupColumn < 0 || r.groupColumn >= columnCount())
        return {};
    const pg::Column* column = columnData(r.groupColumn);
    const QString value = column && static_cast<std::size_t>(r.record) < column->size()
                              ? displayText(*column, static_cast<std::size_t>(r.record),
                                            m_columns[r.groupColumn].format, m_settings)
                              : QString();
    // One pass over the pattern: a value that holds "%3" stays as it is.
    return QStringLiteral("%1 : %2 (%3)").arg(caption(r.groupColumn), value, QString::number(r.count));
}

QString GridView::cellText(int viewIndex, int gridColumn) const {
    if (isGroup(viewIndex))
        return groupCaption(viewIndex);
    const pg::Column* column = columnData(gridColumn);
    const int rec = record(viewIndex);
    if (!column || static_cast<std::size_t>(rec) >= column->size())
        return {};
    return displayText(*column, static_cast<std::size_t>(rec), m_columns[gridColumn].format, m_settings);
}

int GridView::dataRowOf(int record) const {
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
    return static_cast<int>(it - m_view.begin()) - 1;
}

void GridView::forEachRow(const std::function<void(const DataGrid::ViewRow&)>& visit) const {
    const int levels = static_cast<int>(m_grouping.size());
    auto visitData = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            visit({levels, false, static_cast<int>(m_rows[static_cast<std::size_t>(i)]), -1, 0});
    };
    if (levels == 0) {
        visitData(0, dataRowCount());
        return;
    }
    for (const Group& g : m_groups) {
        visit({g.level, true, static_cast<int>(m_rows[static_cast<std::size_t>(g.first)]),
               m_grouping[g.level], g.count});
        if (g.level == levels - 1)
            visitData(g.first, g.first + g.count);
    }
}

} // namespace brindlo::ui
