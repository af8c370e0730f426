/*
 * Sums an amount column per currency, for the rows in view and for each group. prepare, run by
 * compute after setFields or setTable, reads the table once. It records which rows hold an amount,
 * whether all finite doubles are whole numbers of one unit 10^-scale (so they can be added exactly
 * as integers), and a bucket per currency text, sorted, with the blank currency last. When
 * everything fits, each row is also packed into one 64-bit word so blocks of rows add without
 * branches. compute then fills the view's totals and, per group, a run of entries that group()
 * turns into RowTotals.
 */
#include "gridengine/GridTotals.h"

#include "gridengine/DisplayText.h"
#include "gridengine/GridTypes.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace brindlo::grid {

namespace {

// The finest unit tried for doubles is 10^-9; amounts that need more decimals are summed as
// doubles.
constexpr int kMaxScale = 9;
constexpr double kPowersOfTen[kMaxScale + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double kExactDoubles = 9007199254740992.0; // 2^53: whole numbers up to here are doubles
constexpr int kShownDigits = 15;                     // what a spreadsheet shows of a number
constexpr int kMaxDecimals = 11;                     // of the amount format

// Whether `value` is the double nearest to a whole number of units 10^-scale.
bool wholeAt(double value, int scale) {
    const double units = value * kPowersOfTen[scale];
    // Written as a negated less-than so that NaN fails too.
    if (!(std::fabs(units) < kExactDoubles))
        return false;
    return std::round(units) / kPowersOfTen[scale] == value;
}

// A double as a plain decimal rounded to 15 significant digits, with at most 11 decimals.
std::string shownDecimal(double value) {
    char buffer[400];
    auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, kShownDigits - 1);
    double rounded = value;
    std::from_chars(buffer, r.ptr, rounded);
    r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
    // A tiny value can need many decimals in fixed form; those are cut to 11, the most
    // appendAmountDecimal takes.
    if (const std::size_t point = text.find('.');
        point != std::string_view::npos && text.size() - point - 1 > kMaxDecimals) {
        r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, kMaxDecimals);
        text = std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer));
    }
    return std::string(text);
}

// Counts digits from the first non-zero one on, trailing zeros included: "-0.0012300" has 5.
int significantDigits(std::string_view decimal) {
    int digits = 0;
    bool leading = true;
    for (char c : decimal) {
        if (c < '0' || c > '9')
            continue;
        leading = leading && c == '0';
        digits += leading ? 0 : 1;
    }
    return digits;
}

} // namespace

// Bit flags, so the kinds met in a sum can be or-ed together; 0 for a finite value.
std::uint8_t CurrencySum::nonFiniteOf(double value) {
    if (std::isnan(value))
        return NaN;
    if (std::isinf(value))
        return value > 0 ? PlusInfinity : MinusInfinity;
    return 0;
}

namespace {
// What a sum that met these kinds of amounts is: NaN, or one of the infinities.
double nonFiniteSum(std::uint8_t kinds) {
    // A NaN, or both infinities (as Infinity + -Infinity is NaN), make the sum NaN; otherwise the
    // sum is the one infinity met.
    if ((kinds & CurrencySum::NaN) || (kinds & (CurrencySum::PlusInfinity | CurrencySum::MinusInfinity)) ==
                                          (CurrencySum::PlusInfinity | CurrencySum::MinusInfinity))
        return std::numeric_limits<double>::quiet_NaN();
    return kinds & CurrencySum::PlusInfinity ? std::numeric_limits<double>::infinity()
                                             : -std::numeric_limits<double>::infinity();
}
} // namespace

double WideSum::toDouble() const {
    // The upper word counts units of 2^64, and the lower word adds to it.
    return std::ldexp(static_cast<double>(high), 64) + static_cast<double>(low);
}

// An exact sum prints its integer units with the decimal point inserted scale digits from the
// right; any other sum prints through shownDecimal. Units -12345 at scale 2 give "-123.45"; units
// 5 at scale 2 are padded to "005" and give "0.05".
std::string CurrencySum::decimal() const {
    if (!isFinite())
        return nonFiniteText(nonFiniteSum(nonFinite));
    if (!exact)
        return shownDecimal(sum + compensation);
    if (!units.fitsInt64())
        return shownDecimal(units.toDouble() / kPowersOfTen[scale]);
    const auto whole = static_cast<std::int64_t>(units.low);
    // The magnitude is taken in unsigned arithmetic, so the smallest int64 is never negated as a
    // signed number.
    const std::uint64_t magnitude = whole < 0 ? 0 - units.low : units.low;
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        if (digits.size() <= static_cast<std::size_t>(scale))
            digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    }
    if (whole < 0)
        digits.insert(0, 1, '-');
    // Beyond the digits a spreadsheet shows, the sum shows as it would there.
    if (significantDigits(digits) > kShownDigits)
        return shownDecimal(value());
    return digits;
}

// Covers the same cases as decimal(), giving a double instead of text.
double CurrencySum::value() const {
    if (!isFinite())
        return nonFiniteSum(nonFinite);
    if (!exact)
        return sum + compensation;
    if (!units.fitsInt64())
        return units.toDouble() / kPowersOfTen[scale];
    // The exact decimal read back: the double nearest to it.
    const auto whole = static_cast<std::int64_t>(units.low);
    // Writing the units as "units e-scale" and parsing that gives the double nearest to the exact
    // decimal: 30 at scale 1 becomes "30e-1", which reads as 3.0.
    const std::string text = std::to_string(whole) + "e-" + std::to_string(scale);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// decimal() has at most 11 decimals, as appendAmountDecimal needs: scale is at most 9 and
// shownDecimal cuts at 11.
QString CurrencySum::text(const platform::RegionalSettings& settings) const {
    if (!isFinite())
        return QString::fromLatin1(nonFiniteText(value()));
    std::string out;
    appendAmountDecimal(out, decimal(), settings);
    return QString::fromStdString(out);
}

// Gives one part per entry of totals.sums, in that order, joined by a middle dot. With byCurrency
// each amount is prefixed by its currency text, or by "(no currency)" for the blank-currency
// bucket.
QString sumsText(const RowTotals& totals, bool byCurrency, const platform::RegionalSettings& settings) {
    QStringList parts;
    for (const CurrencySum& s : totals.sums) {
        const QString amount = s.text(settings);
        if (!byCurrency)
            parts << amount;
        else if (s.currency.empty())
            parts << GridTexts::tr("(no currency)", "the sum of the rows without a currency") + u' ' + amount;
        else
            parts << QString::fromStdString(s.currency) + u' ' + amount;
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

// With a blank grouping symbol, 1234 rows give "Records: 1 234", followed by four spaces and the
// sums. Without withSums, or when sums is empty, the text shows only the count.
QString footerText(const RowTotals& totals, bool withSums, bool byCurrency,
                   const platform::RegionalSettings& settings) {
    std::string count;
    appendGroupedDigits(count, std::to_string(totals.count), settings);
    QString text = GridTexts::tr("Records: %1", "the grid's footer: the rows in view")
                       .arg(QString::fromStdString(count));
    if (withSums && !totals.sums.empty())
        text += QStringLiteral("    ") + sumsText(totals, byCurrency, settings);
    return text;
}

// Adding 1.0 to a sum of 1e16 rounds back to 1e16, and compensation keeps the lost 1; value() and
// decimal() add compensation at the end.
void GridTotals::Accumulator::add(double value) {
    // Neumaier: the part of each addition that the rounding loses is kept apart and added at the end.
    const double t = sum + value;
    if (std::fabs(sum) >= std::fabs(value))
        compensation += (sum - t) + value;
    else
        compensation += (value - t) + sum;
    sum = t;
    ++amounts;
}

// Changing the fields or the table marks the preparation stale, so the next compute redoes it and
// the view's totals.
void GridTotals::setFields(const QString& amountField, const QString& currencyField) {
    m_amountField = amountField;
    m_currencyField = currencyField;
    m_prepared = false;
}

void GridTotals::setTable(const pg::ColumnTable* table) {
    m_table = table;
    m_prepared = false;
}

// Starts from nothing on each call; swapping with empty vectors also frees their memory. With no
// table, no amount field, or an amount column that is not Double or Integer, m_amount stays null
// and compute gives counts only.
void GridTotals::prepare() {
    m_prepared = true;
    m_amount = nullptr;
    m_exact = true;
    m_blocked = false;
    m_scale = 0;
    std::vector<RowAmount>().swap(m_row);
    std::vector<std::int64_t>().swap(m_packed);
    std::vector<std::uint8_t>().swap(m_nonFinite);
    m_names.clear();
    if (!m_table || m_amountField.isEmpty())
        return;
    const std::size_t n = m_table->rowCount();
    if (const int c = m_table->columnIndex(m_amountField); c >= 0) {
        const pg::Column& column = m_table->column(c);
        if (column.kind() == pg::FieldKind::Double || column.kind() == pg::FieldKind::Integer)
            m_amount = &column;
    }
    if (!m_amount)
        return;

    // The amounts: which rows have one, and the smallest unit they are all whole numbers of.
    const bool doubles = m_amount->kind() == pg::FieldKind::Double;
    m_row.assign(n, RowAmount{0, 0, 0});
    for (std::size_t r = 0; r < n; ++r) {
        // In a Double column, NaN and the infinities are not amounts: they are kept apart in
        // m_nonFinite, which is allocated only when the first one is met.
        m_row[r].has = !m_amount->isNull(r) && (!doubles || std::isfinite(m_amount->number(r)));
        if (doubles && !m_amount->isNull(r) && !m_row[r].has) {
            m_nonFinite.resize(n);
            m_nonFinite[r] = CurrencySum::nonFiniteOf(m_amount->number(r));
        }
    }
    if (doubles) {
        double largest = 0;
        // The scale only grows, since each finite value raises it until the value is a whole
        // number of units: 0.5 needs scale 1, then 0.25 raises it to 2. A value that needs more
        // than 9 decimals, such as 1/3, ends the search, and the sums fall back to doubles.
        for (std::size_t r = 0; r < n && m_exact; ++r) {
            if (!m_row[r].has)
                continue;
            const double value = m_amount->number(r);
            largest = std::max(largest, std::fabs(value));
            while (!wholeAt(value, m_scale))
                if (++m_scale > kMaxScale) {
                    m_exact = false;
                    break;
                }
        }
        // The rows before a finer unit was found must be whole numbers of it too.
        if (!(largest * kPowersOfTen[std::min(m_scale, kMaxScale)] < kExactDoubles))
            m_exact = false;
        if (!m_exact)
            m_scale = 0;
    }
    // Whole numbers below 2^53 may be added 512 at a time in 64 bits (those of the doubles are).
    bool small = true;
    // Rows without an amount get 0 units, so every row can be added without a check. 512 values
    // below 2^53 in magnitude sum to less than 2^62, which fits in int64.
    if (m_exact) {
        for (std::size_t r = 0; r < n; ++r)
            m_row[r].units =
                !m_row[r].has ? 0
                : doubles
                    ? static_cast<std::int64_t>(std::llround(m_amount->number(r) * kPowersOfTen[m_scale]))
                    : m_amount->integer(r);
        // An Integer column may hold values of 2^53 or more, and one such value turns off the
        // packed path.
        if (!doubles)
            for (std::size_t r = 0; r < n && small; ++r)
                small = m_row[r].units < (std::int64_t{1} << 53) && m_row[r].units > -(std::int64_t{1} << 53);
    }

    // The currencies: a bucket per text, numbered in the order of the texts; blank and null last.
    const int c = m_currencyField.isEmpty() ? -1 : m_table->columnIndex(m_currencyField);
    // Only a Text or Uuid column can be the currency; with any other field, or none, every row
    // keeps bucket 0, the blank currency appended below.
    const pg::Column* currency = c >= 0 && (m_table->column(c).kind() == pg::FieldKind::Text ||
                                            m_table->column(c).kind() == pg::FieldKind::Uuid)
                                     ? &m_table->column(c)
                                     : nullptr;
    constexpr std::uint32_t kNone = UINT32_MAX;
    if (currency) {
        // A column holds a few currencies: they are looked up among the first ones found before any
        // hashing.
        std::unordered_map<std::string_view, std::uint32_t> found;
        std::vector<std::string_view> first;
        constexpr std::size_t kFirst = 16;
        for (std::size_t r = 0; r < n; ++r) {
            const std::string_view text = currency->isNull(r) ? std::string_view() : currency->text(r);
            if (text.empty()) {
                m_row[r].bucket = kNone;
                continue;
            }
            // Within the first 16 distinct texts, the index in first equals the bucket number,
            // because each new text is pushed as it is numbered; texts met later go through the
            // hash map only.
            const auto at = std::find(first.begin(), first.end(), text);
            if (at != first.end()) {
                m_row[r].bucket = static_cast<std::uint32_t>(at - first.begin());
                continue;
            }
            const auto [it, added] = found.emplace(text, static_cast<std::uint32_t>(found.size()));
            if (added && first.size() < kFirst)
                first.push_back(text);
            m_row[r].bucket = it->second;
        }
        // Buckets were numbered in order of first appearance. They are renumbered by the byte
        // order of their texts, so sums list currencies in that order, and the blank bucket takes
        // the number after the last text.
        std::vector<std::string_view> texts(found.size());
        for (const auto& [text, bucket] : found)
            texts[bucket] = text;
        std::vector<std::uint32_t> byText(texts.size());
        std::iota(byText.begin(), byText.end(), 0u);
        std::sort(byText.begin(), byText.end(),
                  [&texts](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
        std::vector<std::uint32_t> renumbered(texts.size());
        for (std::size_t i = 0; i < byText.size(); ++i) {
            renumbered[byText[i]] = static_cast<std::uint32_t>(i);
            m_names.emplace_back(texts[byText[i]]);
        }
        const auto none = static_cast<std::uint32_t>(m_names.size());
        for (RowAmount& row : m_row)
            row.bucket = row.bucket == kNone ? none : renumbered[row.bucket];
    }
    m_names.emplace_back(); // the rows without a currency
    // The packed words have no room for the amounts that are not numbers: rows are added one by one.
    m_blocked = m_exact && small && m_names.size() <= kBlockedBuckets && m_nonFinite.empty();
    // Each packed word holds the units shifted up 7 bits, whether the row has an amount in bit 6,
    // and the bucket in bits 0 to 5. Units -3 with an amount in bucket 2 give -318: -318 >> 7 is
    // -3, bit 6 is 1, and -318 & 63 is 2.
    if (m_blocked) {
        m_packed.resize(n);
        for (std::size_t r = 0; r < n; ++r)
            m_packed[r] =
                m_row[r].units * 128 | static_cast<std::int64_t>(m_row[r].has) << 6 | m_row[r].bucket;
    }
}

// One group's rows [first, end) of `rows` into m_entries, from the packed words: each block of rows
// adds into 64-bit sums per currency, which then go into the 128-bit ones.
void GridTotals::addGroupPacked(const std::vector<std::uint32_t>& rows, std::size_t first, std::size_t end,
                                PackedSums& sums) {
    // The rows are rows[first, end) in view order, so each word is read by its table index.
    // Partial sums are folded into the wide ones after every 512 rows, which keeps them within
    // int64.
    constexpr std::size_t kBlock = 512;
    // Collects the buckets met anywhere in the group; the folds and the emitted entries walk only
    // those.
    std::uint64_t used = 0; // a bit per currency met
    const std::int64_t* packed = m_packed.data();
    for (std::size_t i = first; i < end;) {
        const std::size_t blockEnd = std::min(end, i + kBlock);
        for (; i < blockEnd; ++i) {
            const std::int64_t p = packed[rows[i]];
            const auto b = static_cast<unsigned>(p & 63);
            sums.partial[b] += p >> 7;
            sums.amounts[b] += static_cast<std::uint32_t>((p >> 6) & 1);
            used |= std::uint64_t{1} << b;
        }
        for (std::uint64_t bits = used; bits != 0; bits &= bits - 1) {
            const int b = std::countr_zero(bits);
            sums.wide[b].add(sums.partial[b]);
            sums.partial[b] = 0;
        }
    }
    // Lowest bit first, so a group's entries come in bucket order, the same currency order as the
    // view. The wide sums and counts are reset so the same PackedSums serves the next group.
    for (std::uint64_t bits = used; bits != 0; bits &= bits - 1) {
        const int b = std::countr_zero(bits);
        if (sums.amounts[b] > 0) {
            Accumulator total;
            total.units = sums.wide[b];
            total.amounts = sums.amounts[b];
            m_entries.push_back({static_cast<std::uint32_t>(b), total});
        }
        sums.wide[b] = WideSum();
        sums.amounts[b] = 0;
    }
}

// An exact sum adds integer units (0 for a row without an amount) into the wide sum; otherwise
// only rows with an amount go through the Neumaier addition. A NaN or infinity also counts as an
// amount, so a bucket holding only such values still shows a sum.
void GridTotals::addRow(std::uint32_t row, Accumulator& a) const {
    if (m_exact) {
        a.units.add(m_row[row].units);
        a.amounts += m_row[row].has;
    } else if (m_row[row].has) {
        a.add(m_amount->number(row));
    }
    if (!m_nonFinite.empty() && m_nonFinite[row] != 0) {
        a.nonFinite |= m_nonFinite[row];
        ++a.amounts;
    }
}

// exact and scale come from prepare, so all sums from one preparation share them.
CurrencySum GridTotals::sumOf(std::uint32_t bucket, const Accumulator& a) const {
    CurrencySum s;
    s.currency = m_names[bucket];
    s.amounts = static_cast<int>(a.amounts);
    s.exact = m_exact;
    s.scale = m_scale;
    s.units = a.units;
    s.sum = a.sum;
    s.compensation = a.compensation;
    s.nonFinite = a.nonFinite;
    return s;
}

// Every row of the table, without a branch per row: a row that does not pass adds nothing. Each block
// of rows adds into 64-bit sums (a block of whole numbers below 2^53 cannot overflow them), which then
// go into the 128-bit ones.
void GridTotals::addPassingRows(const std::vector<std::uint8_t>& pass, std::vector<Accumulator>& sums) const {
    // compute calls this only on the packed path, so there are at most kBlockedBuckets buckets and
    // all units are below 2^53 in magnitude. pass holds one byte per table row, and each byte must
    // be 0 or 1, since both the mask and has & pass rely on it.
    constexpr std::size_t kBlock = 512;
    const std::size_t n = pass.size();
    const std::uint8_t* in = pass.data();
    const RowAmount* rows = m_row.data();
    std::int64_t partial[kBlockedBuckets] = {};
    std::uint32_t amounts[kBlockedBuckets] = {};
    const std::size_t buckets = sums.size();
    for (std::size_t first = 0; first < n; first += kBlock) {
        const std::size_t end = std::min(n, first + kBlock);
        for (std::size_t r = first; r < end; ++r) {
            const auto keep = static_cast<std::int64_t>(0) - in[r]; // all ones when the row passes
            partial[rows[r].bucket] += rows[r].units & keep;
            amounts[rows[r].bucket] += rows[r].has & in[r];
        }
        // Each bucket's partial for the block goes into its 128-bit sum and is cleared for the
        // next 512 rows.
        for (std::size_t b = 0; b < buckets; ++b) {
            sums[b].units.add(partial[b]);
            partial[b] = 0;
        }
    }
    for (std::size_t b = 0; b < buckets; ++b)
        sums[b].amounts += amounts[b];
}

// rows lists the view's table rows in view order, pass has one 0-or-1 byte per table row, and each
// group is a run of rows given by first and count. The view's totals are rebuilt only when
// rowsChanged or after a new preparation; otherwise m_view keeps its previous sums. The group
// totals are rebuilt on every call.
void GridTotals::compute(const std::vector<std::uint8_t>& pass, const std::vector<std::uint32_t>& rows,
                         const std::vector<Range>& groups, bool rowsChanged) {
    const bool viewToo = rowsChanged || !m_prepared;
    if (!m_prepared)
        prepare();
    if (viewToo)
        m_view = RowTotals{static_cast<int>(rows.size()), {}};
    m_groupCount.resize(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        m_groupCount[g] = groups[g].count;
    m_groupBegin.assign(groups.size() + 1, 0);
    m_entries.clear();
    // Without an amount column the counts are all there is: the view's sums stay empty and every
    // group's entry range is empty.
    if (!m_amount)
        return;

    // The view: over its rows when they are few, else over the table in its own order (no jumps).
    std::vector<Accumulator> sums(m_names.size());
    if (viewToo) {
        const std::size_t n = pass.size();
        // With 100000 table rows, a view of 10000 rows (below 12500) is summed row by row through
        // rows; a larger view walks the table in order through pass.
        if (rows.size() < n / 8) {
            for (std::uint32_t row : rows)
                addRow(row, sums[m_row[row].bucket]);
        } else if (m_blocked) {
            addPassingRows(pass, sums);
        } else {
            for (std::size_t r = 0; r < n; ++r)
                if (pass[r])
                    addRow(static_cast<std::uint32_t>(r), sums[m_row[r].bucket]);
        }
        for (std::uint32_t b = 0; b < sums.size(); ++b)
            if (sums[b].amounts > 0)
                m_view.sums.push_back(sumOf(b, sums[b]));
        // The accumulators are cleared so the groups can reuse them.
        std::fill(sums.begin(), sums.end(), Accumulator());
    }

    // The groups: each over its own rows, the currencies it holds in their order.
    const auto packedSums = !m_packed.empty() && !groups.empty() ? std::make_unique<PackedSums>() : nullptr;
    // touched and seen let each group reset only the buckets it used, instead of all of them.
    std::vector<std::uint32_t> touched;
    std::vector<std::uint8_t> seen(sums.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        m_groupBegin[g] = static_cast<std::uint32_t>(m_entries.size());
        const auto first = static_cast<std::size_t>(groups[g].first);
        const auto end = first + static_cast<std::size_t>(groups[g].count);
        if (packedSums) {
            addGroupPacked(rows, first, end, *packedSums);
            continue;
        }
        for (std::size_t i = first; i < end; ++i) {
            const std::uint32_t row = rows[i];
            const std::uint32_t b = m_row[row].bucket;
            if (!seen[b]) {
                seen[b] = 1;
                touched.push_back(b);
            }
            addRow(row, sums[b]);
        }
        // Sorted so a group's currencies come in bucket order, as in the view.
        std::sort(touched.begin(), touched.end());
        for (std::uint32_t b : touched) {
            if (sums[b].amounts > 0)
                m_entries.push_back({b, sums[b]});
            sums[b] = Accumulator();
            seen[b] = 0;
        }
        touched.clear();
    }
    // With this closing mark, group g's entries are m_entries[m_groupBegin[g], m_groupBegin[g +
    // 1]).
    m_groupBegin[groups.size()] = static_cast<std::uint32_t>(m_entries.size());
}

// An index past the groups of the last compute gives a default RowTotals.
RowTotals GridTotals::group(std::size_t index) const {
    RowTotals totals;
    if (index >= m_groupCount.size())
        return totals;
    totals.count = m_groupCount[index];
    for (std::uint32_t e = m_groupBegin[index]; e < m_groupBegin[index + 1]; ++e)
        totals.sums.push_back(sumOf(m_entries[e].bucket, m_entries[e].total));
    return totals;
}

} // namespace brindlo::grid
