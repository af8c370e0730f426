#include "widgets/DataGrid.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace brindlo;
using pg::FieldKind;
using ui::DisplayFormat;

namespace {

// A one-row column of the given kind holding `fill`'s value.
template <typename Fill> pg::Column oneValue(FieldKind kind, Fill fill) {
    pg::Column column(QStringLiteral("c"), kind);
    fill(column);
    return column;
}

} // namespace

TEST(DisplayText, FormatsEachKindInTheUsersRegionalSettings) {
    const auto ro = platform::regionalSettingsForLocale("ro_RO");
    const auto us = platform::regionalSettingsForLocale("en_US");
    const std::int64_t stamp = pg::Column::microsecondsOf(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 250)));
    const std::int64_t day = QDate(2026, 3, 5).toJulianDay();
    auto number = [](double v) { return [v](pg::Column& c) { c.appendNumber(v); }; };
    auto integer = [](std::int64_t v) { return [v](pg::Column& c) { c.appendInteger(v); }; };
    auto text = [](const char* v) { return [v](pg::Column& c) { c.appendText(v); }; };
    auto null = [](pg::Column& c) { c.appendNull(); };
    struct Case {
        const char* name;
        pg::Column column;
        DisplayFormat format;
        const char* ro;
        const char* us;
    };
    const Case cases[] = {
        {"amount grouped", oneValue(FieldKind::Double, number(1234567.5)), DisplayFormat::Amount,
         "1.234.567,50", "1,234,567.50"},
        {"amount negative", oneValue(FieldKind::Double, number(-1234.125)), DisplayFormat::Amount,
         "-1.234,125", "-1,234.125"},
        {"amount small", oneValue(FieldKind::Double, number(0.5)), DisplayFormat::Amount, "0,50", "0.50"},
        {"amount 11 decimals at most", oneValue(FieldKind::Double, number(1.0 / 3)), DisplayFormat::Amount,
         "0,33333333333", "0.33333333333"},
        {"amount rounding to zero has no sign", oneValue(FieldKind::Double, number(-1e-13)),
         DisplayFormat::Amount, "0,00", "0.00"},
        {"amount zero", oneValue(FieldKind::Double, number(0)), DisplayFormat::Amount, "0,00", "0.00"},
        {"amount null", oneValue(FieldKind::Double, null), DisplayFormat::Amount, "", ""},
        {"double as text", oneValue(FieldKind::Double, number(1234.5)), DisplayFormat::Text, "1234,5",
         "1234.5"},
        {"double zero", oneValue(FieldKind::Double, number(0)), DisplayFormat::Text, "0", "0"},
        {"integer", oneValue(FieldKind::Integer, integer(-42)), DisplayFormat::Text, "-42", "-42"},
        {"boolean", oneValue(FieldKind::Boolean, integer(1)), DisplayFormat::Text, "True", "True"},
        {"timestamp", oneValue(FieldKind::Timestamp, integer(stamp)), DisplayFormat::DateTime,
         "2026-03-05 07:08:09", "2026-03-05 07:08:09"},
        {"timestamp short date", oneValue(FieldKind::Timestamp, integer(stamp)), DisplayFormat::ShortDate,
         "05.03.2026", "3/5/26"},
        {"date", oneValue(FieldKind::Date, integer(day)), DisplayFormat::ShortDate, "05.03.2026", "3/5/26"},
        {"date as date-time", oneValue(FieldKind::Date, integer(day)), DisplayFormat::DateTime,
         "2026-03-05 00:00:00", "2026-03-05 00:00:00"},
        {"text", oneValue(FieldKind::Text, text("Țară 1,5")), DisplayFormat::Text, "Țară 1,5", "Țară 1,5"},
        {"empty text", oneValue(FieldKind::Text, text("")), DisplayFormat::Text, "", ""},
        {"text ignores a number format", oneValue(FieldKind::Text, text("abc")), DisplayFormat::Amount, "abc",
         "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::displayText(c.column, 0, c.format, ro), QString::fromUtf8(c.ro)) << c.name;
        EXPECT_EQ(ui::displayText(c.column, 0, c.format, us), QString::fromUtf8(c.us)) << c.name;
    }
}
