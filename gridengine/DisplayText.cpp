/*
 * Builds the text a grid cell shows. appendDisplayText chooses a helper by the column's kind and
 * the DisplayFormat, and each helper appends to the caller's string using the regional decimal
 * symbol, thousands separator and date and time formats. Date columns hold Julian day numbers.
 * Timestamp columns hold microseconds since 1970, which are split into a Julian day and
 * milliseconds. Amounts are first written as fixed-point text and then shaped by
 * appendAmountDecimal, which is also exported for text that is already decimal. displayText wraps
 * the result in a QString.
 */
#include "gridengine/DisplayText.h"

#include <QDate>
#include <QTime>
#include <charconv>
#include <cstdio>

namespace brindlo::grid {

namespace {

using pg::FieldKind;

// 86,400 seconds × 1,000,000.
constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
// This is the Julian day number of 1970-01-01.
constexpr std::int64_t kUnixEpochJulianDay = 2'440'588;

// Splits wall-clock microseconds since 1970 into a Julian day and the milliseconds of that day.
void splitTimestamp(std::int64_t micros, std::int64_t& julianDay, int& msecs) {
    // Integer division rounds toward zero, so a negative remainder moves back one day. For
    // example, micros = -1 gives rest 86,399,999,999, day -1, Julian day 2,440,587 and msecs
    // 86,399,999, which is 23:59:59.999 of the day before.
    std::int64_t day = micros / kMicrosPerDay;
    std::int64_t rest = micros % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --day;
    }
    julianDay = kUnixEpochJulianDay + day;
    msecs = static_cast<int>(rest / 1000);
}

void appendDigits(std::string& out, long long value, int width) {
    char buffer[24];
    // %0*lld pads with zeros to at least width digits. A longer value is not cut, and 24 bytes
    // hold any long long.
    const int n = std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    out.append(buffer, static_cast<std::size_t>(n));
}

// yyyy-mm-dd hh:nn:ss
void appendIsoDateTime(std::string& out, std::int64_t julianDay, int msecs) {
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
    appendDigits(out, y, 4);
    out += '-';
    appendDigits(out, m, 2);
    out += '-';
    appendDigits(out, d, 2);
    out += ' ';
    // Milliseconds are dropped. For example, msecs 45,296,789 gives 45,296 s, which is 12:34:56.
    const int seconds = msecs / 1000;
    appendDigits(out, seconds / 3600, 2);
    out += ':';
    appendDigits(out, seconds / 60 % 60, 2);
    out += ':';
    appendDigits(out, seconds % 60, 2);
}

void appendShortDate(std::string& out, std::int64_t julianDay, const platform::RegionalSettings& settings) {
    out += QDate::fromJulianDay(julianDay)
               .toString(QString::fromStdString(settings.shortDateFormat))
               .toStdString();
}

void appendLongTime(std::string& out, int msecs, const platform::RegionalSettings& settings) {
    out += QTime::fromMSecsSinceStartOfDay(msecs)
               .toString(QString::fromStdString(settings.longTimeFormat))
               .toStdString();
}

// The shortest text of the value with at most 15 significant digits, the regional decimal symbol and no
// grouping.
void appendNumber(std::string& out, double value, const platform::RegionalSettings& settings) {
    if (const char* word = nonFiniteText(value)) {
        out += word;
        return;
    }
    char buffer[64];
    // General format with 15 significant digits drops trailing zeros. For example, 0.1 + 0.2 gives
    // "0.3" and 1e20 gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    for (const char* p = buffer; p != result.ptr; ++p) {
        // Only the '.' is replaced, so the characters of an exponent are copied as they are.
        if (*p == '.')
            out += settings.decimalSymbol;
        else
            out += *p;
    }
}

// The integer digits grouped by threes with the regional separator.
void appendGrouped(std::string& out, std::string_view digits, const platform::RegionalSettings& settings) {
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three. For example, "1234567" with ',' gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += settings.thousandsSeparator;
        out += digits[i];
    }
}

// "#,###0.00#########": thousands grouping, at least 2 and at most 11 decimals.
void appendAmount(std::string& out, double value, const platform::RegionalSettings& settings) {
    if (const char* word = nonFiniteText(value)) {
        out += word;
        return;
    }
    char buffer[400];
    // This always writes 11 decimals, for example 1234.5 gives "1234.50000000000".
    // appendAmountDecimal trims them afterwards.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 11);
    if (result.ec != std::errc()) { // beyond any amount: the plain number
        appendNumber(out, value, settings);
        return;
    }
    appendAmountDecimal(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)),
                        settings);
}

void appendInteger(std::string& out, std::int64_t value) {
    char buffer[24];
    // Any int64 fits in 24 bytes.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

void appendGroupedDigits(std::string& out, std::string_view digits,
                         const platform::RegionalSettings& settings) {
    appendGrouped(out, digits, settings);
}

void appendAmountDecimal(std::string& out, std::string_view text,
                         const platform::RegionalSettings& settings) {
    // The sign is taken off first, so that grouping sees only digits.
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Trailing zeros are trimmed, but at least two decimals stay. For example, "1234.50000000000"
    // gives decimals "50", shown as "1,234.50".
    while (decimals.size() > 2 && decimals.back() == '0')
        decimals.remove_suffix(1);
    // A value that rounds to zero shows no sign.
    if (negative && whole.find_first_not_of('0') == std::string_view::npos &&
        decimals.find_first_not_of('0') == std::string_view::npos)
        negative = false;
    if (negative)
        out += '-';
    appendGrouped(out, whole, settings);
    // The decimal symbol is always written, and missing decimals are padded with zeros, so "12"
    // becomes "12.00".
    out += settings.decimalSymbol;
    out.append(decimals);
    for (std::size_t i = decimals.size(); i < 2; ++i)
        out += '0';
}

void appendDisplayText(std::string& out, const pg::Column& column, std::size_t row, DisplayFormat format,
                       const platform::RegionalSettings& settings) {
    // A null cell appends nothing.
    if (column.isNull(row))
        return;
    switch (column.kind()) {
    case FieldKind::Text:
    case FieldKind::Uuid:
        out.append(column.text(row));
        return;
    case FieldKind::Double:
        if (format == DisplayFormat::Amount)
            appendAmount(out, column.number(row), settings);
        else
            appendNumber(out, column.number(row), settings);
        return;
    case FieldKind::Integer:
        if (format == DisplayFormat::Amount)
            appendAmount(out, static_cast<double>(column.integer(row)), settings);
        else
            appendInteger(out, column.integer(row));
        return;
    case FieldKind::Boolean:
        // GridTexts::tr translates the word each time it is called.
        out += (column.integer(row) != 0 ? GridTexts::tr("True", "a boolean cell")
                                         : GridTexts::tr("False", "a boolean cell"))
                   .toStdString();
        return;
    case FieldKind::Date:
        // A date has no time of day, so the DateTime format shows it at 00:00:00.
        if (format == DisplayFormat::DateTime)
            appendIsoDateTime(out, column.integer(row), 0);
        else
            appendShortDate(out, column.integer(row), settings);
        return;
    case FieldKind::Timestamp: {
        std::int64_t day = 0;
        int msecs = 0;
        splitTimestamp(column.integer(row), day, msecs);
        // ShortDate shows the date alone and DateTime shows the ISO form. Any other format shows
        // the short date, a space and the long time.
        if (format == DisplayFormat::ShortDate) {
            appendShortDate(out, day, settings);
        } else if (format == DisplayFormat::DateTime) {
            appendIsoDateTime(out, day, msecs);
        } else {
            appendShortDate(out, day, settings);
            out += ' ';
            appendLongTime(out, msecs, settings);
        }
        return;
    }
    }
}

QString displayText(const pg::Column& column, std::size_t row, DisplayFormat format,
                    const platform::RegionalSettings& settings) {
    if (column.isNull(row))
        return {};
    // Text kinds come straight from qtext and skip the round trip through UTF-8.
    if (column.kind() == FieldKind::Text || column.kind() == FieldKind::Uuid)
        return column.qtext(row);
    std::string text;
    appendDisplayText(text, column, row, format, settings);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The format is ignored: only Double and Integer columns count as numeric, so Boolean, Date and
// Timestamp columns do not.
bool isNumeric(const pg::Column& column, DisplayFormat) {
    return column.kind() == FieldKind::Double || column.kind() == FieldKind::Integer;
}

} // namespace brindlo::grid
