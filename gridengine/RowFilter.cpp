// The view's filter: each column's condition (a typed expression or a value list choice), and the
// rows that pass them all.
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

// The column's kind chooses how the typed text is parsed; a grid column beyond m_fieldOf is parsed
// as text. Only the four text operations keep a folded pattern in cache.filter, which
// conditionActive and rowTest read. Any other operation leaves it empty.
void GridView::parseFilter(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    const pg::Column* column =
        static_cast<std::size_t>(gridColumn) < m_fieldOf.size() ? columnData(gridColumn) : nullptr;
    const FilterKind kind = column ? filterKindOf(column->kind()) : FilterKind::Text;
    cache.expression = parseFilterExpression(cache.filterText, kind, m_settings);
    using Op = FilterExpression::Op;
    const Op op = cache.expression.op;
    const bool onText = op == Op::Contains || op == Op::Equal || op == Op::NotEqual || op == Op::BeginsWith;
    cache.filter = onText ? foldedText(cache.expression.text) : std::string();
}

// A value choice counts even if it lets every value through. Equal, NotEqual and the comparisons
// count whatever their text.
bool GridView::conditionActive(int gridColumn) const {
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (cache.choice)
        return true;
    using Op = FilterExpression::Op;
    switch (cache.expression.op) {
    case Op::None:
        return false;
    case Op::Contains:
    case Op::BeginsWith:
        return !cache.filter.empty(); // an empty text is in every cell
    default:
        return true;
    }
}

// The previous state is copied before the choice is cleared and the text parsed, as the checks
// after compare against it. Nothing is recomputed when the parse and folded text are unchanged, or
// when no condition was active before or after.
void GridView::setFilterText(int gridColumn, const QString& text) {
    ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    const FilterExpression previous = cache.expression;
    const std::string previousText = cache.filter;
    const bool hadChoice = cache.choice.has_value();
    const bool wasActive = conditionActive(gridColumn);
    cache.filterText = text;
    cache.choice.reset();
    cache.chosenRank.clear();
    parseFilter(gridColumn);
    if (!hadChoice && cache.expression == previous && cache.filter == previousText)
        return;
    if (!hadChoice && !wasActive && !conditionActive(gridColumn)) // nothing was filtered, nothing is
        return;
    // A text that contains the previous one can only let fewer rows through.
    using Op = FilterExpression::Op;
    // Example: "ab" then "abc", both Contains: every row holding "abc" holds "ab". So only the
    // rows of m_rows are tested again and the failing ones cleared in m_pass, instead of testing
    // every condition over the whole table.
    if (wasActive && !hadChoice && previous.op == Op::Contains && cache.expression.op == Op::Contains &&
        cache.filter.find(previousText) != std::string::npos)
        narrowFilter(gridColumn);
    else
        recomputeFilter();
    rebuildRows();
}

QString GridView::filterText(int gridColumn) const {
    return m_cache.at(static_cast<std::size_t>(gridColumn)).filterText;
}

const FilterExpression& GridView::filterExpression(int gridColumn) const {
    return m_cache.at(static_cast<std::size_t>(gridColumn)).expression;
}

// A value choice and a typed text exclude each other: setting either clears the other. Calling
// with no choice when none is set does nothing. chosenRank is cleared so chosenRanks rebuilds it
// for the new choice.
void GridView::setValueChoice(int gridColumn, std::optional<ValueChoice> choice) {
    ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    if (!choice && !cache.choice)
        return;
    cache.filterText.clear();
    cache.expression = FilterExpression();
    cache.filter.clear();
    cache.choice = std::move(choice);
    cache.chosenRank.clear();
    recomputeFilter();
    rebuildRows();
}

const ValueChoice* GridView::valueChoice(int gridColumn) const {
    const ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    return cache.choice ? &*cache.choice : nullptr;
}

bool GridView::isFiltered(int gridColumn) const {
    return gridColumn >= 0 && gridColumn < columnCount() && conditionActive(gridColumn);
}

bool GridView::hasFilter() const {
    for (int c = 0; c < columnCount(); ++c)
        if (conditionActive(c))
            return true;
    return false;
}

void GridView::clearFilters() {
    if (std::all_of(m_cache.begin(), m_cache.end(),
                    [](const ColumnCache& c) { return c.filterText.isEmpty() && !c.choice; }))
        return;
    for (ColumnCache& c : m_cache) {
        c.filter.clear();
        c.filterText.clear();
        c.expression = FilterExpression();
        c.choice.reset();
        c.chosenRank.clear();
    }
    // Every column is cleared before the pass is computed, so recomputeFilter finds no active
    // condition and passes every row.
    recomputeFilter();
    rebuildRows();
}

// Tests rows of one column against a folded text: on the column's folded texts when the view holds
// them, else on a text column's own texts, each folded as it is tested into a small buffer used again.
// A filter on a text column thus never needs memory for the whole column folded.
class GridView::RowTest {
public:
    enum class Mode { Contains, Equal, BeginsWith };
    RowTest(const FoldedTexts& folded, std::string_view pattern, Mode mode = Mode::Contains)
        : m_folded(&folded), m_pattern(pattern), m_mode(mode) {}
    RowTest(const pg::Column& column, std::string_view pattern, Mode mode = Mode::Contains)
        : m_bytes(column.textBytes()), m_ends(column.textEnds().data()), m_pattern(pattern), m_mode(mode),
          m_folder(true) {}

    // On a column's own texts, a row's bytes run from the previous row's end (0 for row 0) to its
    // own; e.g. with ends {3, 7}, row 1 is bytes [3, 7). They are folded into m_folder's buffer,
    // which the next call overwrites.
    bool operator()(std::uint32_t row) {
        std::string_view text;
        if (m_folded) {
            text = m_folded->at(row);
        } else {
            const std::uint32_t begin = row == 0 ? 0 : m_ends[row - 1];
            text = m_folder.fold(m_bytes, begin, m_ends[row]);
        }
        switch (m_mode) {
        case Mode::Equal:
            return text == m_pattern;
        case Mode::BeginsWith:
            return text.starts_with(m_pattern);
        case Mode::Contains:
            break;
        }
        return text.find(m_pattern) != std::string_view::npos;
    }

    // Clears in `pass` the rows of `rows` that fail; on a text column's own texts a few thousand rows
    // at a time, searched in one pass.
    void clearFailing(const std::vector<std::uint32_t>& rows, std::uint8_t* pass) {
        // Folded texts already at hand, and Equal or BeginsWith, are tested row by row; only
        // Contains on a column's own texts takes the chunked path.
        if (m_folded || m_mode != Mode::Contains) {
            for (std::uint32_t row : rows)
                if (!(*this)(row))
                    pass[row] = 0;
            return;
        }
        constexpr std::size_t kChunk = 4096;
        FoldedTexts chunk;
        std::vector<std::uint8_t> hit;
        for (std::size_t first = 0; first < rows.size(); first += kChunk) {
            const std::size_t count = std::min(rows.size() - first, kChunk);
            // The chunk's texts are in the order of rows[first, first + count), so hit[i] belongs
            // to rows[first + i].
            m_folder.foldRows(m_bytes, m_ends, rows.data() + first, count, chunk.ownBytes, chunk.ownEnds);
            chunk.useOwn();
            hit.assign(count, 0);
            markMatches(chunk, m_pattern, hit.data());
            for (std::size_t i = 0; i < count; ++i)
                if (!hit[i])
                    pass[rows[first + i]] = 0;
        }
    }

    // Marks in `pass` every row of the column that contains the text; on a text column's own texts a
    // few thousand rows at a time.
    void markAll(std::size_t rows, std::uint8_t* pass) {
        // Only sets marks and never clears one, so the caller starts `pass` at zero.
        if (m_folded) {
            markMatches(*m_folded, m_pattern, pass);
            return;
        }
        constexpr std::size_t kChunk = 4096;
        FoldedTexts chunk;
        for (std::size_t first = 0; first < rows; first += kChunk) {
            const std::size_t last = std::min(rows, first + kChunk);
            m_folder.foldColumn(m_bytes, m_ends, first, last, chunk.ownBytes, chunk.ownEnds);
            chunk.useOwn();
            // Chunk row 0 is column row `first`, so the marks are written from pass + first.
            markMatches(chunk, m_pattern, pass + first);
        }
    }

private:
    // Null when the test folds the column's own texts, read through m_bytes and m_ends. The folder
    // drops diacritics, as foldedText does for the pattern.
    const FoldedTexts* m_folded = nullptr;
    std::string_view m_bytes;
    const std::uint32_t* m_ends = nullptr;
    std::string_view m_pattern;
    Mode m_mode = Mode::Contains;
    TextFolder m_folder{true};
};

GridView::RowTest GridView::rowTest(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    // The RowTest views cache.filter, so it is valid only until the filter text changes.
    const std::string& pattern = cache.filter;
    using Op = FilterExpression::Op;
    // NotEqual uses the Equal test; conditionTest negates it.
    const RowTest::Mode mode = cache.expression.op == Op::BeginsWith ? RowTest::Mode::BeginsWith
                               : cache.expression.op == Op::Equal || cache.expression.op == Op::NotEqual
                                   ? RowTest::Mode::Equal
                                   : RowTest::Mode::Contains;
    const pg::Column* column = columnData(gridColumn);
    // For a text or uuid column whose folded texts are not built, the case scan runs once and is
    // kept in textsFold. Texts with no byte beyond ASCII and no capital fold to themselves, so the
    // column's own bytes become its folded texts without a copy. Otherwise the test folds each row
    // as it goes rather than folding the whole column.
    if (!cache.foldedBuilt && column &&
        (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid)) {
        if (!cache.textsFold) {
            bool ascii = true, capital = false;
            scanCase(column->textBytes(), ascii, capital);
            cache.textsFold = !ascii || capital;
        }
        if (*cache.textsFold)
            return RowTest(*column, pattern, mode);
        cache.folded.bytes = column->textBytes(); // folding changes nothing: the texts as they are
        cache.folded.ends = column->textEnds().data();
        cache.foldedBuilt = true;
    }
    return RowTest(folded(gridColumn), pattern, mode);
}

void GridView::narrowFilter(int gridColumn) {
    rowTest(gridColumn).clearFailing(m_rows, m_pass.data());
}

// Built once per choice and kept until setFilterText, setValueChoice or clearFilters clears it. A
// rank is chosen when its key is in keys, or when it is not in them and allBut is set. E.g. with
// keys {"x"} and allBut set, the rank of "x" gets (true != true) = 0 and every other rank gets 1.
const std::vector<std::uint8_t>& GridView::chosenRanks(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (!cache.chosenRank.empty() || !cache.choice)
        return cache.chosenRank;
    const std::vector<std::uint32_t>& rank = ranks(gridColumn);
    // Every row of a rank holds the same value: the first row of each rank stands for it.
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> first(cache.distinct, none);
    for (std::uint32_t row = 0; row < rank.size(); ++row)
        if (first[rank[row]] == none)
            first[rank[row]] = row;
    cache.chosenRank.assign(cache.distinct, 0);
    const pg::Column* column = columnData(gridColumn);
    TextFolder caseFolder(false);
    std::string key;
    for (std::uint32_t r = 0; r < cache.distinct; ++r) {
        // A rank that no row holds stays unchosen.
        if (first[r] == none)
            continue;
        valueKeyInto(column, first[r], m_columns[gridColumn].format, m_settings, caseFolder, key);
        cache.chosenRank[r] = (cache.choice->keys.count(key) > 0) != cache.choice->allBut;
    }
    return cache.chosenRank;
}

// The test of a row against a column's condition.
std::function<bool(std::uint32_t)> GridView::conditionTest(int gridColumn) {
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (cache.choice) {
        const std::vector<std::uint8_t>& chosen = chosenRanks(gridColumn);
        const std::vector<std::uint32_t>& rank = ranks(gridColumn);
        return [&chosen, &rank](std::uint32_t row) { return chosen[rank[row]] != 0; };
    }
    using Op = FilterExpression::Op;
    const FilterExpression& e = cache.expression;
    const pg::Column* column = columnData(gridColumn);
    const bool onText = filterKindOf(column ? column->kind() : FieldKind::Text) == FilterKind::Text;
    switch (e.op) {
    case Op::None:
        return [](std::uint32_t) { return true; };
    case Op::Contains: // on the displayed texts, in any column
        return rowTest(gridColumn);
    case Op::Equal:
    case Op::BeginsWith:
        if (onText)
            return rowTest(gridColumn);
        break;
    case Op::NotEqual:
        if (onText)
            return [test = rowTest(gridColumn)](std::uint32_t row) mutable { return !test(row); };
        break;
    case Op::Empty:
        return [column](std::uint32_t row) { return isBlankCell(column, row); };
    case Op::NotEmpty:
        return [column](std::uint32_t row) { return !isBlankCell(column, row); };
    default:
        break;
    }
    // Without column data no row passes a comparison.
    if (!column)
        return [](std::uint32_t) { return false; };
    // A number or a date: blank cells are only "not equal" to a value.
    const bool blankPasses = e.op == Op::NotEqual;
    // Integers are compared as doubles against low and high; Range includes both ends.
    if (column->kind() == FieldKind::Double || column->kind() == FieldKind::Integer) {
        const bool isDouble = column->kind() == FieldKind::Double;
        auto compare = [op = e.op, low = e.low, high = e.high](double v) {
            switch (op) {
            case Op::Equal:
                return v == low;
            case Op::NotEqual:
                return v != low;
            case Op::Less:
                return v < low;
            case Op::LessEqual:
                return v <= low;
            case Op::Greater:
                return v > low;
            case Op::GreaterEqual:
                return v >= low;
            case Op::Range:
                return v >= low && v <= high;
            default:
                return false;
            }
        };
        return [column, isDouble, blankPasses, compare](std::uint32_t row) {
            if (column->isNull(row))
                return blankPasses;
            return compare(isDouble ? column->number(row) : static_cast<double>(column->integer(row)));
        };
    }
    // Dates and timestamps: the value's span [from, to).
    return [column, blankPasses, op = e.op, from = e.from, to = e.to](std::uint32_t row) {
        if (column->isNull(row))
            return blankPasses;
        const std::int64_t v = column->integer(row);
        switch (op) {
        case Op::Equal:
        case Op::Range:
            return v >= from && v < to;
        case Op::NotEqual:
            return v < from || v >= to;
        case Op::Less:
            return v < from;
        case Op::LessEqual:
            return v < to;
        case Op::Greater:
            return v >= to;
        case Op::GreaterEqual:
            return v >= from;
        default:
            return false;
        }
    };
}

// An `except` of -1 excludes no column, so m_pass reflects every active condition.
void GridView::recomputeFilter() {
    computePass(m_pass, -1);
}

// Fills `pass` with 1 for each table row that meets every active condition except that of column
// `except`. With no active condition, every row passes.
void GridView::computePass(std::vector<std::uint8_t>& pass, int except) {
    const std::size_t n = rowCountOfTable();
    std::vector<int> active;
    for (int c = 0; c < columnCount(); ++c)
        if (c != except && conditionActive(c))
            active.push_back(c);
    if (active.empty()) {
        pass.assign(n, 1);
        return;
    }
    // A first "contains" in one pass over the column's texts; the others re-test only the rows that
    // passed.
    std::size_t next = 0;
    const ColumnCache& first = m_cache[static_cast<std::size_t>(active.front())];
    // The scan applies only to the lowest-indexed active column, and only when it is a Contains
    // without a choice. A Contains on a later column is tested row by row.
    if (!first.choice && first.expression.op == FilterExpression::Op::Contains) {
        pass.assign(n, 0);
        rowTest(active.front()).markAll(n, pass.data());
        next = 1;
    } else {
        pass.assign(n, 1);
    }
    for (std::size_t i = next; i < active.size(); ++i) {
        const std::function<bool(std::uint32_t)> passes = conditionTest(active[i]);
        for (std::size_t r = 0; r < n; ++r)
            if (pass[r] && !passes(static_cast<std::uint32_t>(r)))
                pass[r] = 0;
    }
}

} // namespace brindlo::grid
