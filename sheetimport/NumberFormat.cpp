/*
 * Sorts a spreadsheet number-format code, or a format id that has no code, into plain number, date
 * (possibly with time) or time of day. classifyFormatCode scans the first section once, one
 * character at a time. It skips quoted text, escaped characters and bracketed parts, and sets
 * flags for date and time letters. An 'm' is ambiguous, so the scan keeps the last date/time
 * letter and a pending 'm' that later tokens settle as month or minute. classifyNumberFormat uses
 * the scanner when a code is given and fixed id lists otherwise.
 */
#include "sheetimport/NumberFormat.h"

#include "sheetimport/Ascii.h"

#include <algorithm>
#include <iterator>

namespace brindlo::sheet {

namespace {

// `word` must already be lower case, since only the text side is lowered. Callers pass `at` below
// text.size(), so the subtraction cannot wrap.
bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (asciiLower(text[at + i]) != word[i])
            return false;
    return true;
}

// A bracket like [h], [hh], [mm], [ss]: an elapsed-time field.
bool isElapsedTimeBracket(std::string_view inner) {
    if (inner.empty())
        return false;
    // Every character must repeat the first letter. "[hh]" and "[ss]" qualify; "[Red]" and
    // "[$-409]" do not, so colours and locales never count as time.
    const char first = asciiLower(inner[0]);
    if (first != 'h' && first != 'm' && first != 's')
        return false;
    for (char c : inner)
        if (asciiLower(c) != first)
            return false;
    return true;
}

} // namespace

NumberFormatKind classifyFormatCode(std::string_view code) {
    bool hasDate = false;
    bool hasTime = false;
    // For the minute rule: the last date/time letter seen, and a month-or-minute 'm' waiting for a
    // following 's' to decide.
    char previous = 0;
    bool pendingM = false;
    // A pending 'm' that no 's' followed becomes a month once another date/time token or the end
    // of the code arrives.
    auto settlePendingAsMonth = [&] {
        if (pendingM)
            hasDate = true;
        pendingM = false;
    };

    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        switch (c) {
        case ';':
            // Setting i to the size and letting the loop's ++i run ends the scan, so later
            // sections such as negatives or text are ignored.
            i = code.size(); // only the first section
            continue;
        case '"': {
            const size_t close = code.find('"', i + 1);
            // An unclosed quote makes the rest of the code literal.
            i = close == std::string_view::npos ? code.size() : close;
            continue;
        }
        case '\\':
        case '_':
        case '*':
            // Skips the following character. At the code's end this pushes i past the size, which
            // still ends the loop.
            ++i; // the next character is literal (or a width / fill character)
            continue;
        case '[': {
            const size_t close = code.find(']', i + 1);
            const std::string_view inner =
                code.substr(i + 1, (close == std::string_view::npos ? code.size() : close) - i - 1);
            if (isElapsedTimeBracket(inner)) {
                hasTime = true;
                pendingM = false;
                // Recording the bracket letter lets "[h]:mm" read its "mm" as minutes, giving
                // TimeOfDay.
                previous = asciiLower(inner[0]);
            }
            i = close == std::string_view::npos ? code.size() : close;
            continue;
        }
        default:
            break;
        }

        // "General" is skipped whole so its 'e' is not taken as the era year; the 6 here plus the
        // loop's ++i covers all 7 letters.
        if (startsWithNoCase(code, i, "general")) {
            i += 6;
            continue;
        }
        // "am/pm" is tested before "a/p", and both are consumed whole so their 'm' and 'p' are not
        // read as date letters.
        if (startsWithNoCase(code, i, "am/pm")) {
            settlePendingAsMonth();
            hasTime = true;
            i += 4;
            continue;
        }
        if (startsWithNoCase(code, i, "a/p")) {
            settlePendingAsMonth();
            hasTime = true;
            i += 2;
            continue;
        }

        const char l = asciiLower(c);
        switch (l) {
        case 'y':
        case 'd':
            settlePendingAsMonth();
            hasDate = true;
            previous = l;
            break;
        case 'e':
            // Scientific notation (E+ / E-) is not a date; an 'e' on its own is the era year.
            if (i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
                // Skips the sign too, so "0.00E+00" stays a Number.
                ++i;
                break;
            }
            settlePendingAsMonth();
            hasDate = true;
            previous = l;
            break;
        case 'h':
            settlePendingAsMonth();
            hasTime = true;
            previous = l;
            break;
        case 's':
            if (pendingM) { // m right before s: minutes
                pendingM = false;
                hasTime = true;
            }
            hasTime = true;
            previous = l;
            break;
        case 'm':
            // A run such as "mmm" or "mmmm" is one token.
            while (i + 1 < code.size() && asciiLower(code[i + 1]) == 'm')
                ++i;
            // "hh:mm" gives minutes at once. "mm:ss" leaves the 'm' pending until 's' makes it a
            // minute. In "dd.mm.yyyy" the 'y' settles the pending 'm' as a month.
            if (previous == 'h') {
                hasTime = true;
            } else {
                settlePendingAsMonth();
                pendingM = true;
            }
            previous = 'm';
            break;
        default:
            break;
        }
    }
    // A code ending in a pending 'm', such as "mm" alone, counts as a month and so gives DateTime.
    settlePendingAsMonth();
    if (hasDate)
        return NumberFormatKind::DateTime;
    return hasTime ? NumberFormatKind::TimeOfDay : NumberFormatKind::Number;
}

NumberFormatKind classifyNumberFormat(uint32_t numFmtId, std::string_view code) {
    // A code defined by the workbook takes precedence over the built-in meaning of its id.
    if (!code.empty())
        return classifyFormatCode(code);
    // Built-in dates (14-17, 22) and times (18-21, 45-47), and the East-Asian ids as those locales show them.
    constexpr uint32_t dateIds[] = {14, 15, 16, 17, 22, 27, 28, 29, 30, 31, 36, 50, 51, 54, 57, 58};
    constexpr uint32_t timeIds[] = {18, 19, 20, 21, 45, 46, 47, 32, 33, 34, 35, 52, 53, 55, 56};
    if (std::find(std::begin(dateIds), std::end(dateIds), numFmtId) != std::end(dateIds))
        return NumberFormatKind::DateTime;
    if (std::find(std::begin(timeIds), std::end(timeIds), numFmtId) != std::end(timeIds))
        return NumberFormatKind::TimeOfDay;
    return NumberFormatKind::Number;
}

} // namespace brindlo::sheet
