// The header check and the JSON row array, on workbooks built in memory.
#include "sheetimport/JsonRows.h"
#include "HandBuiltWorkbook.h"
#include "airline/AirlineInvoiceColumns.h"
#include "checkout/CheckoutReportColumns.h"
#include "sheetimport/SheetImport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <optional>

using namespace brindlo::sheet;
using brindlo::checkout::checkoutReportColumns;
using brindlo::platform::RegionalSettings;

namespace {

// Decimal comma and day-first dates: the expected JSON shows 1.5 as "1,5" and serial 45000 as
// "15.03.2023".
const RegionalSettings kRomanian{",", "dd.MM.yyyy", "HH:mm:ss"};

// Each entry gives the column letter, the lower-cased header it is compared with, the JSON key,
// and the message raised when the header differs; columns A and D are never checked.
constexpr SheetColumn kTwoColumns[] = {
    {'B', "first name", "first_name", " Coloana B din fisier trebuie sa se numeasca \"First Name\""},
    {'C', "amount", "amount", " Coloana C din fisier trebuie sa se numeasca \"Amount\""},
};

SpreadsheetContent contentOf(std::shared_ptr<Workbook> workbook) {
    SpreadsheetContent content;
    content.setWorkbook(std::move(workbook));
    return content;
}

// The message sheetRowsToJson raises, or nullopt when it succeeds.
std::optional<std::string> headerFailure(const SpreadsheetContent& content,
                                         std::span<const SheetColumn> table) {
    // Only HeaderMismatch becomes a message; any other exception leaves the test.
    try {
        sheetRowsToJson(content, table, kRomanian);
        return std::nullopt;
    } catch (const HeaderMismatch& e) {
        return std::string(e.what());
    }
}

TEST(ColumnTables, FollowTheMessageAndKeyRules) {
    // Checks the shape every table keeps: letters run consecutively from the first one, the key is
    // the compared text with blanks turned to underscores, and the message is the fixed prefix,
    // the header and a closing quote, with the header equal to the compared text once lower-cased.
    for (auto table : {checkoutReportColumns(), brindlo::airline::airlineInvoiceColumns()}) {
        char expectedLetter = table.front().Letter;
        for (const SheetColumn& c : table) {
            EXPECT_EQ(c.Letter, expectedLetter++);
            std::string key(c.ComparedText);
            std::replace(key.begin(), key.end(), ' ', '_');
            EXPECT_EQ(c.JsonKey, key);
            const std::string prefix =
                std::string(" Coloana ") + c.Letter + " din fisier trebuie sa se numeasca \"";
            ASSERT_EQ(c.Message.substr(0, prefix.size()), prefix);
            // Drops the prefix and the final quote: for ...numeasca "Amount" this leaves Amount.
            std::string header(c.Message.substr(prefix.size(), c.Message.size() - prefix.size() - 1));
            for (char& ch : header)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(header, c.ComparedText);
        }
    }
    EXPECT_EQ(checkoutReportColumns().size(), 11u);
    EXPECT_EQ(checkoutReportColumns().front().Letter, 'B');
    EXPECT_EQ(brindlo::airline::airlineInvoiceColumns().size(), 13u);
}

TEST(HeaderCheck, ComparesLowerCasedAsciiExactly) {
    const auto first = std::string(kTwoColumns[0].Message);
    const auto second = std::string(kTwoColumns[1].Message);
    const struct {
        const char* b1;
        const char* c1;
        std::optional<std::string> failure;
    } cases[] = {
        {"First Name", "Amount", std::nullopt},
        {"FIRST NAME", "AMOUNT", std::nullopt},
        {"first name", "amount", std::nullopt},
        {"First Name ", "Amount", first}, // trailing blank
        {"First  Name", "Amount", first}, // two blanks
        {"First Name", "Amoun", second},
        {"First Name", "\xC3\x82mount", second}, // a capital beyond ASCII stays as it is
        {"Name", "Total", first},                // two wrong headers: the first one counts
        {nullptr, "Amount", first},              // no cell in a checked column
        {"First Name", nullptr, second},
    };
    // Columns are checked in table order and the first failure is reported, so two wrong headers
    // give B's message; a missing cell fails like a wrong header; blanks are not trimmed, and only
    // ASCII letters are lower-cased.
    for (const auto& c : cases) {
        test::HandBuiltWorkbook b;
        // A1 and D1 lie outside the table, so their texts never affect the result.
        b.text("A1", "anything at all").text("D1", "not checked");
        if (c.b1)
            b.text("B1", c.b1);
        if (c.c1)
            b.text("C1", c.c1);
        EXPECT_EQ(headerFailure(contentOf(b.build()), kTwoColumns), c.failure)
            << (c.b1 ? c.b1 : "(none)") << " | " << (c.c1 ? c.c1 : "(none)");
    }
}

TEST(HeaderCheck, FormulaHeaderMissingRowOneAndEmptyControl) {
    test::HandBuiltWorkbook withFormula;
    // The check reads the cell's cached text "first name", not the formula behind it.
    withFormula.text("B1", "first name").formula("B1", "=LOWER(\"FIRST NAME\")").text("C1", "Amount");
    EXPECT_EQ(headerFailure(contentOf(withFormula.build()), kTwoColumns), std::nullopt);

    test::HandBuiltWorkbook noRowOne;
    noRowOne.text("B2", "First Name").text("C2", "Amount");
    // Headers on row 2 count for nothing: with no row 1, the table's first column fails.
    EXPECT_EQ(headerFailure(contentOf(noRowOne.build()), kTwoColumns), std::string(kTwoColumns[0].Message));

    // Empty content fails on the checkout table's first column, whose header is "Action Type".
    EXPECT_EQ(headerFailure(SpreadsheetContent(), checkoutReportColumns()),
              " Coloana B din fisier trebuie sa se numeasca \"Action Type\"");
}

TEST(JsonRows, EveryRowOfTheRangeWithEveryKey) {
    test::HandBuiltWorkbook b;
    // Built-in format 14; the expected output shows it renders 45000 as a day-first date.
    const uint32_t date = b.format(14);
    b.text("B1", "First Name").text("C1", "Amount");
    b.text("A2", "ignored").text("B2", "Ana").number("C2", 1.5).text("D2", "ignored");
    // row 3 is not listed at all; row 4 holds cells outside the table only
    b.text("A4", "ignored");
    b.text("B5", "Ion").number("C5", 45000, date);
    b.listedRow(6).styleOnly("B7", date); // listed for formatting only
    // Rows 2 through 7 each give an object. Unlisted row 3, row 4 with only column A, listed row 6
    // and style-only row 7 all have both keys empty. Texts in columns A and D never appear.
    const std::string json = sheetRowsToJson(contentOf(b.build()), kTwoColumns, kRomanian);
    EXPECT_EQ(json, "[{\"first_name\":\"Ana\",\"amount\":\"1,5\"},"
                    "{\"first_name\":\"\",\"amount\":\"\"},"
                    "{\"first_name\":\"\",\"amount\":\"\"},"
                    "{\"first_name\":\"Ion\",\"amount\":\"15.03.2023\"},"
                    "{\"first_name\":\"\",\"amount\":\"\"},"
                    "{\"first_name\":\"\",\"amount\":\"\"}]");
}

TEST(JsonRows, HeaderOnlySheetGivesAnEmptyArray) {
    test::HandBuiltWorkbook b;
    b.text("B1", "First Name").text("C1", "Amount");
    // With only the header row, the array holds no objects.
    EXPECT_EQ(sheetRowsToJson(contentOf(b.build()), kTwoColumns, kRomanian), "[]");
}

TEST(JsonRows, ActiveSheetIsRead) {
    test::HandBuiltWorkbook b;
    b.text("B1", "wrong");
    auto workbook = b.build();
    // Copies sheet 0, whose only cell is B1, and renames that cell in the copy. With sheet 1
    // active, B passes and the absent C fails; sheet 0 could not give this result, since its B1
    // would fail first.
    Sheet second = workbook->sheets[0];
    second.cells[0].text = workbook->addString("First Name");
    workbook->sheets.push_back(second);
    workbook->activeSheet = 1;
    EXPECT_EQ(headerFailure(contentOf(workbook), kTwoColumns), std::string(kTwoColumns[1].Message));
}

TEST(JsonString, EscapesOnlyQuotesBackslashesAndControls) {
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"a/b", "\"a/b\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001F\x7f\""},
        {"\xC8\x99i \xC8\x9B \xC4\x83\xC3\xAE\xC3\xA2 \xC8\x98",
         "\"\xC8\x99i \xC8\x9B \xC4\x83\xC3\xAE\xC3\xA2 \xC8\x98\""},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"bad \xFF\xC3 bytes", "\"bad \xFF\xC3 bytes\""}, // passed on as they are
    };
    for (const auto& c : cases) {
        // appendJsonString appends, so the leading x must survive in front of the quoted text.
        std::string out = "x";
        appendJsonString(out, c.text);
        EXPECT_EQ(out, std::string("x") + c.json);
    }
}

TEST(JsonRows, ParsesBackToTheCellTexts) {
    // Every ASCII character, Romanian letters and a four-byte character, in texts of every length.
    std::string all;
    for (int c = 0; c < 128; ++c)
        all += char(c);
    all += "\xC8\x98\xC8\x9A\xC4\x82\xC3\x8E\xC3\x82 \xF0\x9F\x98\x80";
    test::HandBuiltWorkbook b;
    b.text("B1", "First Name").text("C1", "Amount");
    std::vector<std::string> texts;
    // The 143-byte text yields suffixes of lengths 0, 7, 14 and so on up to 140, so the first
    // row's B text is empty.
    for (size_t n = 0; n <= all.size(); n += 7)
        texts.push_back(all.substr(all.size() - n));
    // Column C gets the list reversed, so each row pairs a short text with a long one.
    for (size_t i = 0; i < texts.size(); ++i)
        b.text("B" + std::to_string(i + 2), texts[i])
            .text("C" + std::to_string(i + 2), texts[texts.size() - 1 - i]);
    const std::string json = sheetRowsToJson(contentOf(b.build()), kTwoColumns, kRomanian);

    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    ASSERT_FALSE(document.HasParseError());
    ASSERT_TRUE(document.IsArray());
    ASSERT_EQ(document.Size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& row = document[rapidjson::SizeType(i)];
        ASSERT_EQ(row.MemberCount(), 2u);
        // The comparison uses the stored length, since the texts hold a NUL byte that a C string
        // would cut short.
        EXPECT_EQ(std::string(row["first_name"].GetString(), row["first_name"].GetStringLength()), texts[i]);
        EXPECT_EQ(std::string(row["amount"].GetString(), row["amount"].GetStringLength()),
                  texts[texts.size() - 1 - i]);
    }
}

TEST(JsonRows, PiecesJoinToTheWholeText) {
    // Enough rows for many pieces, a text longer than a piece, numbers and empty rows between.
    test::HandBuiltWorkbook b;
    b.text("B1", "First Name").text("C1", "Amount");
    // Even rows 2 to 5998 hold a quote, a tab and numbers such as 2.25; the odd rows between have
    // no cells and still give empty objects.
    for (int r = 2; r < 6000; r += 2)
        b.text("B" + std::to_string(r), "Ion \"Popescu\"\t" + std::to_string(r))
            .number("C" + std::to_string(r), r + 0.25);
    b.text("B6001", std::string(300000, 'x') + "\n");
    const SpreadsheetContent content = contentOf(b.build());

    const std::string whole = sheetRowsToJson(content, kTwoColumns, kRomanian);
    std::string joined;
    size_t pieces = 0;
    // The callback form hands the output over in pieces. Joined, they must equal the one-string
    // result, and a count above two shows the output really was split.
    sheetRowsToJson(content, kTwoColumns, kRomanian, [&](std::string_view piece) {
        joined.append(piece);
        ++pieces;
    });
    EXPECT_GT(pieces, 2u);
    EXPECT_EQ(joined, whole);
}

} // namespace
