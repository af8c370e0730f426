#pragma once
// The totals of the data grid's view, without any widget: the number of data rows that pass the filter
// and, for an amount column, its sum per value of a currency column (never one sum across currencies),
// for the whole view and for each group row. Rows without a currency (null or blank) make a bucket of
// their own; a null amount adds nothing. An amount that is not a finite number (NaN, Infinity,
// -Infinity) makes its sum the same as PostgreSQL's sum() would: Infinity or -Infinity, or NaN when it
// meets a NaN or both infinities; the sum then says so ("NaN", "Infinity") rather than a figure.
//
// Money is added exactly. Once per table the amount column is checked: when every amount is a whole
// number of some smallest unit 10^-d (d at most 9), that is the double nearest to such a decimal, the
// sums add those whole numbers in 128 bits and are the exact decimal sums of what the cells show.
// Otherwise the doubles are added with Neumaier's compensated summation and the sum shows the 15
// significant digits a spreadsheet shows. Either way a million rows do not drift.
//
// The per-table work (the scale, the whole numbers, a small number per currency) is done once, on the
// first totals after the table is set; then the view's totals cost one pass over the rows in view, and
// a grouping's totals one pass over them per grouping level.
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace brindlo::grid {

// A signed 128-bit sum of 64-bit whole numbers, in two halves (portable: no compiler's own type).
struct WideSum {
    std::uint64_t low = 0;
    std::int64_t high = 0;

    void add(std::int64_t value) {
        const auto v = static_cast<std::uint64_t>(value);
        low += v;
        high += (value < 0 ? -1 : 0) + (low < v ? 1 : 0);
    }
    void add(const WideSum& other) {
        low += other.low;
        high += other.high + (low < other.low ? 1 : 0);
    }
    bool fitsInt64() const { return high == (static_cast<std::int64_t>(low) < 0 ? -1 : 0); }
    double toDouble() const; // the nearest double, about
};

// The sum of one currency's amounts.
struct CurrencySum {
    std::string currency; // UTF-8; empty for the rows without a currency
    int amounts = 0;      // the amounts added (rows with an amount)
    // Exact: `units` whole units of 10^-scale. Otherwise the compensated sum of the doubles.
    bool exact = true;
    int scale = 0;
    WideSum units;
    double sum = 0, compensation = 0;
    std::uint8_t nonFinite = 0; // the kinds of amounts that are not numbers met (NonFinite bits)

    enum NonFinite : std::uint8_t { NaN = 1, PlusInfinity = 2, MinusInfinity = 4 };
    static std::uint8_t nonFiniteOf(double value);
    bool isFinite() const { return nonFinite == 0; }

    // The sum as a plain decimal ("-1234.5"): exact, or the compensated sum at 15 significant digits
    // with at most 11 decimals; "NaN", "Infinity" or "-Infinity" when it is not a finite number.
    std::string decimal() const;
    // The sum as a typed cell holds it: the double nearest to decimal().
    double value() const;
    // The sum in the amount format "#,###0.00#########" of the settings (or the words above).
    QString text(const platform::RegionalSettings& settings) const;
};

// The count and the sums of a set of rows; the sums in the order of their currency's text (UTF-8 bytes),
// the rows without a currency last, only currencies with at least one amount.
struct RowTotals {
    int count = 0;
    std::vector<CurrencySum> sums;
};

// The sums as the footer and the group rows show them: "RON 12.345,67 · EUR 1.234,00", each currency
// before its sum (the rows without one as "(no currency)"; no currency at all when `byCurrency` is
// false), in the amount format of the settings.
QString sumsText(const RowTotals& totals, bool byCurrency, const platform::RegionalSettings& settings);
// The footer's text: the count of rows, with the digit grouping of the settings, then the sums.
QString footerText(const RowTotals& totals, bool withSums, bool byCurrency,
                   const platform::RegionalSettings& settings);

class GridTotals {
public:
    // The amount column and the currency column, by field name; an empty amount field: counts only.
    void setFields(const QString& amountField, const QString& currencyField);
    const QString& amountField() const { return m_amountField; }
    const QString& currencyField() const { return m_currencyField; }
    bool hasSums() const { return !m_amountField.isEmpty(); }

    // The table whose rows are added; its per-table work is dropped and done again when next needed.
    void setTable(const pg::ColumnTable* table);
    // The same rows now read through another table object (a table swapped into place): the work
    // done stays.
    void tableMoved(const pg::ColumnTable* table) { m_table = table; }

    // The totals of the rows that pass (pass[row] != 0) and of the groups, each a range [first, first +
    // count) of `rows` (the view's data rows in order), given in any order of levels.
    struct Range {
        int first;
        int count;
    };
    // `rowsChanged` false: the same rows pass as at the last compute() (only their order or grouping
    // changed), whose totals of the view stay.
    void compute(const std::vector<std::uint8_t>& pass, const std::vector<std::uint32_t>& rows,
                 const std::vector<Range>& groups, bool rowsChanged = true);

    const RowTotals& view() const { return m_view; }
    RowTotals group(std::size_t index) const; // index in the `groups` of the last compute()

private:
    struct Accumulator {
        WideSum units;
        double sum = 0, compensation = 0;
        std::uint32_t amounts = 0;
        std::uint8_t nonFinite = 0;
        void add(double value);
    };
    struct GroupEntry {
        std::uint32_t bucket;
        Accumulator total;
    };
    void prepare();
    CurrencySum sumOf(std::uint32_t bucket, const Accumulator& a) const;
    void addRow(std::uint32_t row, Accumulator& a) const;
    static constexpr std::size_t kBlockedBuckets = 64; // currencies up to which addPassingRows serves
    void addPassingRows(const std::vector<std::uint8_t>& pass, std::vector<Accumulator>& sums) const;

    QString m_amountField, m_currencyField;
    const pg::ColumnTable* m_table = nullptr;
    bool m_prepared = false;
    const pg::Column* m_amount = nullptr;
    bool m_exact = true;
    int m_scale = 0;
    // Per row, together so that a group's rows in any order cost one memory access each.
    struct RowAmount {
        std::int64_t units;   // exact: the amount in units (0 when none)
        std::uint32_t bucket; // its currency's bucket
        std::uint32_t has;    // 1 when it has an amount
    };
    std::vector<RowAmount> m_row;
    // Exact with at most kBlockedBuckets currencies: per row (units * 128) | (has << 6) | bucket, half
    // the memory a group's rows in their order (far apart in the table) are read from.
    std::vector<std::int64_t> m_packed;
    // Per row the kind of its amount when it is not a finite number (CurrencySum::NonFinite), 0 else;
    // empty when the column holds none.
    std::vector<std::uint8_t> m_nonFinite;
    bool m_blocked = false; // exact, whole numbers below 2^53, at most kBlockedBuckets currencies
    struct PackedSums {     // per currency; all zero between two groups
        std::int64_t partial[kBlockedBuckets] = {};
        std::uint32_t amounts[kBlockedBuckets] = {};
        WideSum wide[kBlockedBuckets];
    };
    void addGroupPacked(const std::vector<std::uint32_t>& rows, std::size_t first, std::size_t end,
                        PackedSums& sums);
    std::vector<std::string> m_names; // per bucket, in the order shown: the currency; the last: none

    RowTotals m_view;
    std::vector<std::uint32_t> m_groupBegin; // per group: its first entry in m_entries; one more at the end
    std::vector<GroupEntry> m_entries;
    std::vector<int> m_groupCount;
};

} // namespace brindlo::grid
