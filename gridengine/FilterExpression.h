#pragma once
// What a filter cell of the data grid asks for, read from the text the user typed there, as a
// spreadsheet reads the conditions of its filters. The column's kind decides how:
//   text (and booleans):  abc contains (letter case and diacritics aside), =abc equal, <>abc not equal,
//                         abc* begins with;
//   numbers and dates:    =v <>v <v <=v >v >=v, a..b from a to b (both ends included), a.. from a on,
//                         ..b up to b; the values written with the regional decimal and grouping
//                         symbols and the short date format (also yyyy-mm-dd), a date and time with or
//                         without seconds. A date stands for its whole day and a time without seconds
//                         for its whole minute: "=12.03.2026" is any time of that day, "<=07.03.2026"
//                         takes all of the 7th. Anything else is looked for in the cells' texts.
//   any column:           = alone: the empty cells; <> alone: the cells that are not empty.
// Plain C++ with Qt Core, tested without widgets.
#include "pg/Fields.h"
#include "platform/RegionalSettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace brindlo::grid {

// How a column's expressions are read.
enum class FilterKind { Text, Number, Date, DateTime };
FilterKind filterKindOf(pg::FieldKind kind);

struct FilterExpression {
    enum class Op {
        None, // nothing typed, or an expression that cannot be read (see error)
        Contains,
        Equal,
        NotEqual,
        BeginsWith,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Range, // numbers: low <= v <= high; dates: from <= v < to
        Empty,
        NotEmpty,
    };
    Op op = Op::None;
    QString text;                  // text: what the cells are compared with, as typed
    double low = 0, high = 0;      // numbers: the value (low), or the ends of a range
    std::int64_t from = 0, to = 0; // dates: the span the value stands for, [from, to): Julian days
                                   // for a date column, microseconds since 1970 for date and time
    QString error;                 // why the expression cannot be read; empty when it can

    bool isActive() const { return op != Op::None; }
    bool operator==(const FilterExpression&) const = default;
};

// Values picked from a column's value list: the rows whose value is one of `keys` or, with `allBut`,
// none of them. A key is GridView::valueKey's; the blank cells (null or empty) share the key "".
struct ValueChoice {
    bool allBut = false;
    std::unordered_set<std::string> keys;
    QStringList shown; // the texts of the first few values picked (or left out), for a tool tip
    bool operator==(const ValueChoice&) const = default;
};

// One line of a column's value list: a row that holds the value, and how many rows hold it.
struct ValueListEntry {
    std::uint32_t row;
    std::uint32_t count;
};

// Reads what was typed into a filter cell of a column of that kind.
FilterExpression parseFilterExpression(const QString& typed, FilterKind kind,
                                       const platform::RegionalSettings& settings);

// The pieces, for tests and for the value list: a number written with the regional symbols (grouping
// in threes only), a date in the short date format or yyyy-mm-dd, a date with a time (hh:mm or
// hh:mm:ss) as the span of microseconds since 1970 it stands for. False when the text is none.
bool parseRegionalNumber(const QString& text, const platform::RegionalSettings& settings, double& value);
bool parseRegionalDate(const QString& text, const platform::RegionalSettings& settings,
                       std::int64_t& julianDay);
bool parseRegionalDateTime(const QString& text, const platform::RegionalSettings& settings,
                           std::int64_t& from, std::int64_t& to);

} // namespace brindlo::grid
