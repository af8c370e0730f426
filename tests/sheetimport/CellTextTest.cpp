// Number text, date-time text, number-format classification and the cell text of each kind of cell.
#include "sheetimport/CellText.h"
#include "HandBuiltWorkbook.h"
#include "sheetimport/DateTimeText.h"
#include "sheetimport/NumberFormat.h"
#include "sheetimport/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace brindlo::sheet;
using brindlo::platform::RegionalSettings;

namespace {

// The three values are the decimal point, the date pattern and the time pattern, as the expected
// texts below show.
const RegionalSettings kRomanian{",", "dd.MM.yyyy", "HH:mm:ss"};
const RegionalSettings kAmerican{".", "M/d/yyyy", "h:mm:ss AP"};

// Each value is checked with both decimal points, so the separator is the only difference between
// the two texts.
struct NumberCase {
    double value;
    const char* point;
    const char* comma;
};

TEST(NumberText, FifteenSignificantDigitsFixedOrScientific) {
    // Fixed notation holds for values from 1E-4 up to 999999999999999 after rounding to 15
    // significant digits, e.g. 0.0001 stays fixed but 0.00009 gives 9E-5. Rounding also hides
    // binary noise: 0.1 + 0.2 is 0.30000000000000004 yet prints as 0.3.
    const NumberCase cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {1.5, "1.5", "1,5"},
        {-1.5, "-1.5", "-1,5"},
        {7, "7", "7"},
        {100, "100", "100"},
        {0.1 + 0.2, "0.3", "0,3"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3, "0.666666666666667", "0,666666666666667"},
        {123456.789, "123456.789", "123456,789"},
        {12345678901234.5, "12345678901234.5", "12345678901234,5"},
        {999999999999999.0, "999999999999999", "999999999999999"},
        {999999999999999.5, "1E15", "1E15"}, // rounds to 16 digits before the point
        {1e15, "1E15", "1E15"},
        {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
        {1e20, "1E20", "1E20"},
        {-2.5e30, "-2.5E30", "-2,5E30"},
        {0.0001, "0.0001", "0,0001"},
        {0.000099999999999999999, "0.0001", "0,0001"}, // judged after rounding
        {0.00009, "9E-5", "9E-5"},
        {1e-5, "1E-5", "1E-5"},
        {-1.5e-7, "-1.5E-7", "-1,5E-7"},
        {0.000123456789012345678, "0.000123456789012346", "0,000123456789012346"},
        {DBL_MAX, "1.79769313486232E308", "1,79769313486232E308"},
        {5e-324, "4.94065645841247E-324", "4,94065645841247E-324"},
        {45000.5, "45000.5", "45000,5"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(numberText(c.value, "."), c.point) << c.value;
        EXPECT_EQ(numberText(c.value, ","), c.comma) << c.value;
    }
    // NaN and infinity give fixed words whatever the decimal point.
    EXPECT_EQ(numberText(NAN), "NAN");
    EXPECT_EQ(numberText(-INFINITY), "-INF");
}

struct DateCase {
    double value;
    bool date1904;
    // A null text marks a value that must be rejected and leave no expected output.
    const char* text; // nullptr: not a date
};

TEST(DateTimeText, DateAndTimeOfSerialValues) {
    const double second = 1.0 / 86400;
    // 47655 seconds is 13*3600 + 14*60 + 15, i.e. 13:14:15. The 1904 system starts 1462 days later
    // (45000 - 43538), which is why kLastSerialDay - 1000 falls past 31.12.9999 there. Values are
    // rounded to the millisecond before splitting, so 0.4 ms past midnight shows no time, while
    // the shown seconds drop any leftover milliseconds.
    const DateCase cases[] = {
        {0, false, "30.12.1899"},
        {1, false, "31.12.1899"},
        {45000, false, "15.03.2023"},
        {45000.5, false, "15.03.2023 12:00:00"},
        {45000 + 47655 * second, false, "15.03.2023 13:14:15"},
        {45000 + 47655 * second - 4e-11, false, "15.03.2023 13:14:15"}, // noise below the second
        {45000 + 47655 * second + 4e-11, false, "15.03.2023 13:14:15"}, // noise above the second
        {45000 + 47655.6 * second, false, "15.03.2023 13:14:15"},       // milliseconds never round up
        {45000 + 0.4 / 86400000, false, "15.03.2023"},                  // rounds to midnight
        {45000.99999999999, false, "16.03.2023"},                       // rounds to the next midnight
        {0, true, "01.01.1904"},
        {43538.25, true, "15.03.2023 06:00:00"},
        {kLastSerialDay, false, "31.12.9999"},
        {kLastSerialMillisecond, false, "31.12.9999 23:59:59"},
        {kLastSerialDay + 0.99999999, false, nullptr},
        {kLastSerialDay + 1, false, nullptr},
        {kLastSerialDay - 1000, true, nullptr},
        {-1, false, nullptr},
        {-1, true, nullptr},
        {-0.5, false, nullptr},
        {NAN, false, nullptr},
    };
    const DateTimeTextFormatter formatter(kRomanian);
    for (const DateCase& c : cases) {
        std::string out;
        // The return value says whether the serial was accepted as a date; out is checked only
        // when it was.
        const bool isDate = formatter.appendDateTime(out, c.value, c.date1904);
        EXPECT_EQ(isDate, c.text != nullptr) << c.value;
        if (c.text) {
            EXPECT_EQ(out, c.text) << c.value;
        }
    }
}

TEST(DateTimeText, PatternsWithNamesQuotesTwelveHoursAndMilliseconds) {
    DateTimeParts parts;
    // 18*3600 + 5*60 + 9.25 is 65109.25 seconds, so the milliseconds part is 250.
    ASSERT_TRUE(splitSerial(45000 + (18 * 3600 + 5 * 60 + 9.25) / 86400, parts)); // Wednesday
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"M/d/yy", "3/15/23"},
        {"dddd, d MMMM yyyy", "Wednesday, 15 March 2023"},
        {"ddd dd MMM", "Wed 15 Mar"},
        {"h:mm:ss AP", "6:05:09 PM"},
        {"hh:mm ap", "06:05 pm"},
        {"H:m:s", "18:5:9"},
        {"HH:mm:ss.zzz", "18:05:09.250"},
        {"ss.z", "09.25"},
        {"HH 'h' mm 'it''s' ''", "18 h 05 it's '"},
        {"yyyy-MM-ddTHH:mm", "2023-03-15T18:05"},
        {"HH:mm:ss t", "18:05:09 "},
    };
    for (const auto& c : cases) {
        std::string out;
        DateTimePattern(c.pattern).append(out, parts);
        EXPECT_EQ(out, c.text) << c.pattern;
        // The output must fit in the length the pattern reports in advance.
        EXPECT_LE(out.size(), DateTimePattern(c.pattern).maxLength()) << c.pattern;
    }
    std::string midnightHour;
    // Hour 0 on a twelve-hour clock shows as 12.
    DateTimePattern("h AP").append(midnightHour, DateTimeParts{});
    EXPECT_EQ(midnightHour, "12 AM");
}

TEST(NumberFormat, CustomCodesByTheirDateAndTimeParts) {
    using K = NumberFormatKind;
    const struct {
        const char* code;
        NumberFormatKind kind;
    } cases[] = {
        {"General", K::Number},
        {"0.00", K::Number},
        {"@", K::Number},
        {"#,##0.00 \"lei\"", K::Number},
        {"0.00E+00", K::Number},
        {"[Red]0.00", K::Number},
        {"[>=100]0;0.00", K::Number},
        {"#,##0_M", K::Number},
        {"#,##0*y", K::Number},
        {"\"day\" 0", K::Number},
        {"\\d0", K::Number},
        {"0;dd.mm.yyyy", K::Number}, // only the first section counts
        {"General;[Red]-General", K::Number},
        {"dd.mm.yyyy", K::DateTime},
        {"DD/MM/YYYY", K::DateTime},
        {"dd.mm.yyyy;@", K::DateTime},
        {"d/m/yy h:mm", K::DateTime},
        {"mmm-yy", K::DateTime},
        {"mm", K::DateTime}, // a month alone
        {"[$-418]dd mmmm yyyy", K::DateTime},
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", K::DateTime},
        {"yyyy-mm-dd\"T\"hh:mm:ss", K::DateTime},
        {"[$-404]e/m/d", K::DateTime},
        {"h:mm", K::TimeOfDay},
        {"hh:mm:ss AM/PM", K::TimeOfDay},
        {"h AM/PM", K::TimeOfDay},
        {"h a/p", K::TimeOfDay},
        {"mm:ss", K::TimeOfDay}, // m right before s is a minute
        {"mm:ss.0", K::TimeOfDay},
        {"[h]:mm:ss", K::TimeOfDay},
        {"[mm]:ss", K::TimeOfDay},
        {"[ss]", K::TimeOfDay},
        {"[h]", K::TimeOfDay},
        {"hh\"h\"mm", K::TimeOfDay},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyFormatCode(c.code), c.kind) << c.code;
}

TEST(NumberFormat, BuiltInIdsWhenTheWorkbookDefinesNoCode) {
    using K = NumberFormatKind;
    const struct {
        uint32_t id;
        const char* code;
        NumberFormatKind kind;
    } cases[] = {
        {0, "", K::Number},
        {1, "", K::Number},
        {49, "", K::Number},
        {14, "", K::DateTime},
        {17, "", K::DateTime},
        {22, "", K::DateTime},
        {18, "", K::TimeOfDay},
        {21, "", K::TimeOfDay},
        {45, "", K::TimeOfDay},
        {46, "", K::TimeOfDay},
        {47, "", K::TimeOfDay},
        {30, "", K::DateTime},
        {57, "", K::DateTime},
        {32, "", K::TimeOfDay},
        {56, "", K::TimeOfDay},
        {164, "", K::Number},
        {164, "dd/mm/yyyy", K::DateTime},
        {14, "0.00", K::Number},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyNumberFormat(c.id, c.code), c.kind) << c.id << " " << c.code;
}

TEST(CellText, EachKindOfCell) {
    test::HandBuiltWorkbook b;
    const uint32_t date = b.format(14);
    const uint32_t time = b.format(21);
    // Format 164 carries its own code; 14 and 21 rely on their built-in ids.
    const uint32_t twoDecimals = b.format(164, "0.00");
    b.text("A1", "007")
        .number("B1", 7, twoDecimals)
        .number("C1", 1.5)
        .boolean("D1", true)
        .boolean("E1", false)
        .error("F1", "#N/A")
        .number("G1", 45000.25, date)
        .number("H1", 45000.25, time)
        .number("I1", -1, date)
        .text("J1", "15.03.2023", date)
        .text("K1", "  two\nlines ")
        .styleOnly("L1", date)
        .number("M1", -1.25, time);
    // Each formula is stored on a cell that already holds its cached value of each type.
    b.number("A2", 45000.25, date).formula("A2", "=A1+1");
    b.text("B2", "abc").formula("B2", "=\"abc\"");
    b.boolean("C2", true).formula("C2", "=1=1");
    b.error("D2", "#DIV/0!").formula("D2", "=1/0");
    b.formula("E2", "=NOW()"); // no cached value
    const auto workbook = b.build();
    const Sheet& sheet = workbook->sheets[0];
    const CellTextWriter writer(*workbook, sheet, kRomanian);
    const struct {
        const char* ref;
        const char* text;
    } cases[] = {
        {"A1", "007"},
        {"B1", "7"},
        {"C1", "1,5"},
        {"D1", "TRUE"},
        {"E1", "FALSE"},
        {"F1", "#N/A"},
        {"G1", "15.03.2023 06:00:00"},
        {"H1", "06:00:00"},
        {"I1", "-1"},
        {"J1", "15.03.2023"},
        {"K1", "  two\nlines "},
        {"L1", ""},
        {"M1", "06:00:00"},
        {"Z1", ""},
        {"A2", "45000,25"},
        {"B2", "abc"},
        {"C2", "TRUE"},
        {"D2", "#DIV/0!"},
        {"E2", ""},
    };
    for (const auto& c : cases) {
        const auto [row, column] = test::HandBuiltWorkbook::parse(c.ref);
        EXPECT_EQ(writer.text(sheet.findCell(row, column), row), c.text) << c.ref;
    }
    // Row and column are zero-based, so 0, 6 is G1; American settings change both the date order
    // and the clock.
    EXPECT_EQ(cellText(*workbook, sheet, 0, 6, kAmerican), "3/15/2023 6:00:00 AM");
}

TEST(CellText, FormulaTextOnASheetThatShowsFormulas) {
    test::HandBuiltWorkbook b;
    b.number("A1", 2).formula("A1", "=1+1").text("B1", "plain");
    // With formulas shown, a formula cell gives its formula instead of the cached 2, while a plain
    // text cell is unchanged.
    const auto workbook = b.showFormulas().build();
    EXPECT_EQ(cellText(*workbook, workbook->sheets[0], 0, 0, kRomanian), "=1+1");
    EXPECT_EQ(cellText(*workbook, workbook->sheets[0], 0, 1, kRomanian), "plain");
}

} // namespace
