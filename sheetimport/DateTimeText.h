#pragma once
// Dates and times of cell values as text: spreadsheet serial numbers split into calendar parts, and
// the user's short date and long time formats (Qt pattern letters) compiled once and applied fast.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlo::platform {
struct RegionalSettings;
}

namespace brindlo::sheet {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int dayOfWeek = 6; // 0 = Sunday
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool isMidnight() const { return hour == 0 && minute == 0 && second == 0 && millisecond == 0; }
};

// Serial day numbers count from 30 December 1899 (0); the fraction is the time of day.
inline constexpr double kLastSerialDay = 2958465; // 31 December 9999
inline constexpr double kLastSerialMillisecond = kLastSerialDay + 86399999.0 / 86400000.0;
inline constexpr int kDate1904OffsetDays = 1462;

// Splits a serial (days, the fraction the time of day) into date and time. The value is first rounded
// to a billionth of a day, then the time of day to the nearest millisecond, so that floating-point
// noise around a whole second stays on that second. A negative value counts back from 30 December
// 1899 with its fraction as the time of day. Returns false for values outside years 1..9999.
bool splitSerial(double serial, DateTimeParts& parts);

// A Qt-style date/time pattern: d dd ddd dddd, M MM MMM MMMM, yy yyyy, h hh H HH, m mm, s ss, z zzz,
// AP A ap a, text in single quotes ('' is a quote). Day and month names are English; AM/PM too.
// Every other character is copied. Time-zone letters (t) write nothing.
class DateTimePattern {
public:
    explicit DateTimePattern(std::string_view pattern);
    void append(std::string& out, const DateTimeParts& parts) const;
    size_t maxLength() const { return m_maxLength; }

private:
    enum class Field : uint8_t {
        Literal,
        Day,
        Day2,
        DayShortName,
        DayLongName,
        Month,
        Month2,
        MonthShortName,
        MonthLongName,
        Year2,
        Year4,
        Hour,
        Hour2,
        Hour24,
        Hour24_2,
        Minute,
        Minute2,
        Second,
        Second2,
        Millisecond,
        Millisecond3,
        AmPmUpper,
        AmPmLower,
    };
    struct Token {
        Field field;
        uint32_t offset = 0; // literal text in m_literals
        uint32_t length = 0;
    };
    void addLiteral(std::string_view text);

    std::vector<Token> m_tokens;
    std::string m_literals;
    bool m_twelveHour = false;
    size_t m_maxLength = 0;
};

// The date-time text and the time-of-day text of cell values under given regional settings.
class DateTimeTextFormatter {
public:
    explicit DateTimeTextFormatter(const platform::RegionalSettings& settings);

    // The short date and, unless the time is exactly midnight, one blank and the long time. False (and
    // nothing written) when the value is negative, or when the date it stands for (after the 1904
    // offset) lies after the last millisecond of 31 December 9999.
    bool appendDateTime(std::string& out, double value, bool date1904) const;
    // The time of day of the value in the long time format. False for values that are not finite.
    bool appendTimeOfDay(std::string& out, double value) const;

    size_t maxLength() const { return m_date.maxLength() + 1 + m_time.maxLength(); }

private:
    DateTimePattern m_date;
    DateTimePattern m_time;
};

} // namespace brindlo::sheet
