/*
 * Writes spreadsheet serial numbers as date and time text. splitSerial rounds a serial and splits
 * it into calendar parts through civilFromDays. A DateTimePattern compiles its pattern once into a
 * list of tokens, with all literal text pooled in one string, and also sums the most bytes those
 * tokens can write. append() then walks the tokens for each value. DateTimeTextFormatter holds one
 * pattern for the short date and one for the long time, and checks a value's range before
 * splitting it.
 */
#include "sheetimport/DateTimeText.h"

#include "platform/RegionalSettings.h"

#include <algorithm>
#include <cmath>

namespace brindlo::sheet {

namespace {

constexpr int64_t kNanoDay = 1000000000; // a billionth of a day is the rounding step
constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Integer division rounds toward zero, so a negative count is shifted first; era then comes
    // out as the floor of a 400-year block.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // The computed year begins in March, so January and February belong to the next calendar year.
    year = int(y + (month <= 2));
}

constexpr int64_t kSerialEpochFromUnix = -25569; // 1899-12-30 in days since 1970-01-01

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

void appendInt(std::string& out, int value, int minDigits) {
    char buffer[12];
    int n = 0;
    // Digits are gathered last first, padded with zeros to minDigits, then written in reverse:
    // appendInt(out, 7, 2) gives "07".
    unsigned v = unsigned(value < 0 ? -value : value);
    do {
        buffer[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < minDigits)
        buffer[n++] = '0';
    if (value < 0)
        out += '-';
    while (n)
        out += buffer[--n];
}

} // namespace

bool splitSerial(double serial, DateTimeParts& parts) {
    // This bound keeps the nanosecond count below well inside int64_t; 4e6 days already lies
    // beyond year 9999.
    if (!std::isfinite(serial) || std::fabs(serial) > 4.0e6)
        return false;
    // Only the magnitude is split, and just the day count is negated afterwards, so the fraction
    // is the time of day for either sign.
    const int64_t nanos = std::llround(std::fabs(serial) * double(kNanoDay));
    int64_t days = nanos / kNanoDay;
    // Worked example: serial 1.5 gives nanos 1500000000, so days is 1. ms is (500000000 × 86400000
    // + 500000000) / 1000000000 = 43200000, which is 12:00:00.000.
    int64_t ms = ((nanos % kNanoDay) * kMsPerDay + kNanoDay / 2) / kNanoDay;
    if (ms == kMsPerDay) { // rounds up to the next midnight
        ms = 0;
        ++days;
    }
    if (serial < 0)
        days = -days;
    const int64_t unixDays = days + kSerialEpochFromUnix;
    civilFromDays(unixDays, parts.year, parts.month, parts.day);
    if (parts.year < 1 || parts.year > 9999)
        return false;
    // unixDays % 7 can be negative in C++, so 7 is added before the Thursday offset; unixDays 0
    // gives 4, with 0 meaning Sunday.
    parts.dayOfWeek = int(((unixDays % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    parts.millisecond = int(ms % 1000);
    parts.second = int(ms / 1000 % 60);
    parts.minute = int(ms / 60000 % 60);
    parts.hour = int(ms / 3600000);
    return true;
}

DateTimePattern::DateTimePattern(std::string_view pattern) {
    const auto isAmPm = [](char c) { return c == 'a' || c == 'A'; };
    // Qt writes h and hh as 12-hour values when the pattern shows AM/PM anywhere.
    for (size_t i = 0; i < pattern.size(); ++i) {
        // This first pass only looks for AM/PM letters outside quotes, so the h in "h:mm AP" is
        // written as a 12-hour value even though it comes before AP. An unclosed quote ends the
        // scan.
        if (pattern[i] == '\'') {
            const size_t close = pattern.find('\'', i + 1);
            i = close == std::string_view::npos ? pattern.size() : close;
        } else if (isAmPm(pattern[i])) {
            m_twelveHour = true;
        }
    }

    // Each step takes either a quoted literal, or a run of one letter of which the field uses at
    // most its longest form. The rest of the run is read again, so "ddddd" gives a long day name
    // and then a one-digit day.
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') { // '' outside quotes: a quote
                addLiteral("'");
                i += 2;
                continue;
            }
            ++i;
            std::string text;
            // An unclosed quote makes the rest of the pattern literal text.
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += pattern[i++];
            }
            addLiteral(text);
            continue;
        }
        size_t repeat = 1;
        while (i + repeat < pattern.size() && pattern[i + repeat] == c)
            ++repeat;
        Field field = Field::Literal;
        size_t used = repeat;
        // width is the most bytes the field can write, and is summed into m_maxLength; 9 fits the
        // longest day and month names in the tables.
        size_t width = 0;
        switch (c) {
        case 'd':
            used = std::min<size_t>(repeat, 4);
            field = used == 1   ? Field::Day
                    : used == 2 ? Field::Day2
                    : used == 3 ? Field::DayShortName
                                : Field::DayLongName;
            width = used <= 2 ? 2 : used == 3 ? 3 : 9;
            break;
        case 'M':
            used = std::min<size_t>(repeat, 4);
            field = used == 1   ? Field::Month
                    : used == 2 ? Field::Month2
                    : used == 3 ? Field::MonthShortName
                                : Field::MonthLongName;
            width = used <= 2 ? 2 : used == 3 ? 3 : 9;
            break;
        case 'y':
            // "yyy" uses two letters as a two-digit year and leaves the third to become literal
            // text.
            if (repeat >= 4) {
                used = 4;
                field = Field::Year4;
                width = 4;
            } else if (repeat >= 2) {
                used = 2;
                field = Field::Year2;
                width = 2;
            } else {
                used = 1; // a single y is text
            }
            break;
        case 'h':
            used = std::min<size_t>(repeat, 2);
            field = used == 1 ? Field::Hour : Field::Hour2;
            width = 2;
            break;
        case 'H':
            used = std::min<size_t>(repeat, 2);
            field = used == 1 ? Field::Hour24 : Field::Hour24_2;
            width = 2;
            break;
        case 'm':
            used = std::min<size_t>(repeat, 2);
            field = used == 1 ? Field::Minute : Field::Minute2;
            width = 2;
            break;
        case 's':
            used = std::min<size_t>(repeat, 2);
            field = used == 1 ? Field::Second : Field::Second2;
            width = 2;
            break;
        case 'z':
            // "zz" writes the same trimmed fraction as "z".
            used = repeat >= 3 ? 3 : repeat;
            field = used == 3 ? Field::Millisecond3 : Field::Millisecond;
            width = 3;
            break;
        case 'a':
        case 'A':
            // "AP" or "ap" uses both letters; a lone A or a also writes the marker.
            used = i + 1 < pattern.size() && (pattern[i + 1] == 'p' || pattern[i + 1] == 'P') ? 2 : 1;
            field = c == 'A' ? Field::AmPmUpper : Field::AmPmLower;
            width = 2;
            break;
        case 't':
            i += repeat; // time zone: not shown
            continue;
        default:
            // Any other character is a one-byte literal; runs such as "--" are merged by
            // addLiteral.
            used = 1;
            break;
        }
        if (field == Field::Literal) {
            addLiteral(pattern.substr(i, used));
        } else {
            m_tokens.push_back({field, 0, 0});
            m_maxLength += width;
        }
        i += used;
    }
}

void DateTimePattern::addLiteral(std::string_view text) {
    if (text.empty())
        return;
    // Text that follows a literal extends that token instead of adding a new one, so each stretch
    // of text is copied with one append.
    if (!m_tokens.empty() && m_tokens.back().field == Field::Literal &&
        m_tokens.back().offset + m_tokens.back().length == m_literals.size()) {
        m_tokens.back().length += uint32_t(text.size());
    } else {
        m_tokens.push_back({Field::Literal, uint32_t(m_literals.size()), uint32_t(text.size())});
    }
    m_literals += text;
    m_maxLength += text.size();
}

void DateTimePattern::append(std::string& out, const DateTimeParts& p) const {
    // 0 and 12 become 12, and 13 becomes 1; this is used only when the pattern shows AM/PM.
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    for (const Token& t : m_tokens) {
        switch (t.field) {
        case Field::Literal:
            out.append(m_literals, t.offset, t.length);
            break;
        case Field::Day:
            appendInt(out, p.day, 1);
            break;
        case Field::Day2:
            appendInt(out, p.day, 2);
            break;
        case Field::DayShortName:
            out.append(kDayNames[p.dayOfWeek], 3);
            break;
        case Field::DayLongName:
            out += kDayNames[p.dayOfWeek];
            break;
        case Field::Month:
            appendInt(out, p.month, 1);
            break;
        case Field::Month2:
            appendInt(out, p.month, 2);
            break;
        case Field::MonthShortName:
            // civilFromDays gives month 1..12, hence the -1.
            out.append(kMonthNames[p.month - 1], 3);
            break;
        case Field::MonthLongName:
            out += kMonthNames[p.month - 1];
            break;
        case Field::Year2:
            appendInt(out, p.year % 100, 2);
            break;
        case Field::Year4:
            appendInt(out, p.year, 4);
            break;
        case Field::Hour:
            appendInt(out, m_twelveHour ? hour12 : p.hour, 1);
            break;
        case Field::Hour2:
            appendInt(out, m_twelveHour ? hour12 : p.hour, 2);
            break;
        case Field::Hour24:
            appendInt(out, p.hour, 1);
            break;
        case Field::Hour24_2:
            appendInt(out, p.hour, 2);
            break;
        case Field::Minute:
            appendInt(out, p.minute, 1);
            break;
        case Field::Minute2:
            appendInt(out, p.minute, 2);
            break;
        case Field::Second:
            appendInt(out, p.second, 1);
            break;
        case Field::Second2:
            appendInt(out, p.second, 2);
            break;
        case Field::Millisecond3:
            appendInt(out, p.millisecond, 3);
            break;
        case Field::Millisecond: {
            // Qt: the fraction of the second without trailing zeros ("5" for 500 ms, "0" for none).
            int ms = p.millisecond;
            if (ms == 0) {
                out += '0';
                break;
            }
            // Trailing zeros are dropped and the width shrinks with them: 250 ms becomes 25 with 2
            // digits, "25", while 5 ms keeps 3 digits, "005".
            int digits = 3;
            while (ms % 10 == 0) {
                ms /= 10;
                --digits;
            }
            appendInt(out, ms, digits);
            break;
        }
        case Field::AmPmUpper:
            out += p.hour < 12 ? "AM" : "PM";
            break;
        case Field::AmPmLower:
            out += p.hour < 12 ? "am" : "pm";
            break;
        }
    }
}

DateTimeTextFormatter::DateTimeTextFormatter(const platform::RegionalSettings& settings)
    : m_date(settings.shortDateFormat), m_time(settings.longTimeFormat) {}

bool DateTimeTextFormatter::appendDateTime(std::string& out, double value, bool date1904) const {
    if (!std::isfinite(value))
        return false;
    // Adding kDate1904OffsetDays moves a 1904-based value onto the 1900 day count. The negative
    // check uses the raw value, and the upper limit uses the shifted one.
    const double serial = date1904 ? value + kDate1904OffsetDays : value;
    if (!(value >= 0 && serial <= kLastSerialMillisecond))
        return false;
    DateTimeParts parts;
    if (!splitSerial(serial, parts))
        return false;
    m_date.append(out, parts);
    // Midnight is judged after rounding. So 45000.9999999999 rounds to day 45001 with 0 ms, and
    // only that day's date is written.
    if (!parts.isMidnight()) {
        out += ' ';
        m_time.append(out, parts);
    }
    return true;
}

bool DateTimeTextFormatter::appendTimeOfDay(std::string& out, double value) const {
    if (!std::isfinite(value))
        return false;
    double t = std::fabs(value);
    // Past the last serial date only the fraction is kept, so splitSerial does not reject a large
    // value whose time of day is still wanted.
    if (t > kLastSerialMillisecond)
        t -= std::floor(t);
    DateTimeParts parts;
    if (!splitSerial(t, parts))
        return false;
    m_time.append(out, parts);
    return true;
}

} // namespace brindlo::sheet
