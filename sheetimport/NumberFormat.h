#pragma once
// What a cell's number format makes of a number, as far as the cell text cares: a plain number, a
// date (with or without a time of day), or only a time of day.
#include <cstdint>
#include <string_view>

namespace brindlo::sheet {

enum class NumberFormatKind : uint8_t {
    Number,    // General, 0.00, @, currencies, percentages, ...
    DateTime,  // shows a date, possibly with a time of day
    TimeOfDay, // shows only hours, minutes, seconds or AM/PM (elapsed-time formats included)
};

// Classifies a format code such as "dd.mm.yyyy hh:mm" or "[h]:mm:ss". Only the first section (before
// the first ';') counts. Quoted text, characters escaped by '\', '_' or '*', colours, locales and
// conditions in brackets are not date parts; "m" is a minute right after an hour or right before a
// second, a month otherwise.
NumberFormatKind classifyFormatCode(std::string_view code);

// Classifies a cell's format: `code` when the workbook defines one for the id, else the id's built-in
// meaning. Built-in dates and times: 14-22 and 45-47; the East-Asian ids 27-36 and 50-58 are read as
// the formats Excel gives them in those locales (dates, or times for 32-35, 52, 53, 55 and 56).
NumberFormatKind classifyNumberFormat(uint32_t numFmtId, std::string_view code);

} // namespace brindlo::sheet
