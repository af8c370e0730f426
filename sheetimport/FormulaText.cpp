/*
 * Moves the relative A1 references in a formula's text by a row and column offset. shiftFormula
 * scans left to right and copies quoted texts, bracketed parts, function and sheet names and
 * number literals unchanged. A name-like token that parseRefPart accepts, as a cell or as a lone
 * column or row next to a colon, is written again by appendShifted with its relative parts moved.
 */
#include "sheetimport/FormulaText.h"

#include "sheetimport/Workbook.h"

namespace brindlo::sheet {

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameChar(char c) {
    // Bytes from 0x80 up count as name characters, so a multibyte UTF-8 name stays one token.
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' ||
           (unsigned char)c >= 0x80;
}

// One part of an A1 reference: [$]letters[$]digits, letters or digits optional (not both).
struct RefPart {
    bool columnAbsolute = false, rowAbsolute = false;
    bool hasColumn = false, hasRow = false;
    int64_t column = 0; // 0-based
    int64_t row = 0;    // 0-based
};

bool parseRefPart(std::string_view token, RefPart& part) {
    size_t i = 0;
    if (i < token.size() && token[i] == '$') {
        part.columnAbsolute = true;
        ++i;
    }
    size_t letters = 0;
    int64_t column = 0;
    // Reading up to four letters lets a fourth letter be seen, so such a token is rejected below.
    while (i < token.size() && isLetter(token[i]) && letters < 4) {
        char c = token[i] >= 'a' ? char(token[i] - 'a' + 'A') : token[i];
        // Letters count in base 26 with A as 1: "AB" gives 1 × 26 + 2 = 28, which is column 27
        // when 0-based.
        column = column * 26 + (c - 'A' + 1);
        ++letters;
        ++i;
    }
    if (letters > 3)
        return false;
    if (letters) {
        part.hasColumn = true;
        part.column = column - 1;
        if (part.column >= int64_t(kMaxColumns))
            return false;
    }
    if (i < token.size() && token[i] == '$') {
        if (!letters) {
            // "$1" alone: the first $ belongs to the row.
            return false;
        }
        part.rowAbsolute = true;
        ++i;
    }
    size_t digits = 0;
    int64_t row = 0;
    while (i < token.size() && isDigit(token[i]) && digits < 8) {
        row = row * 10 + (token[i] - '0');
        ++digits;
        ++i;
    }
    if (i != token.size())
        return false;
    if (digits) {
        if (row < 1 || row > int64_t(kMaxRows))
            return false;
        part.hasRow = true;
        part.row = row - 1;
    }
    if (!letters && !digits)
        return false;
    // After this, a row-only part is absolute only through its leading $.
    if (!letters && part.columnAbsolute) { // "$5": an absolute row
        part.columnAbsolute = false;
        part.rowAbsolute = true;
    }
    return true;
}

// The part is taken by value, and false means a moved part left the sheet and nothing was written.
bool appendShifted(std::string& out, RefPart p, int64_t rows, int64_t columns) {
    if (p.hasColumn && !p.columnAbsolute)
        p.column += columns;
    if (p.hasRow && !p.rowAbsolute)
        p.row += rows;
    if ((p.hasColumn && (p.column < 0 || p.column >= int64_t(kMaxColumns))) ||
        (p.hasRow && (p.row < 0 || p.row >= int64_t(kMaxRows))))
        return false;
    if (p.hasColumn) {
        if (p.columnAbsolute)
            out.push_back('$');
        char letters[4];
        int n = 0;
        // Writes the 0-based column back as letters, last letter first. Column 27 gives c = 28, so
        // (28 - 1) % 26 = 1 writes B; then c = 1 writes A, giving "AB".
        for (int64_t c = p.column + 1; c > 0; c = (c - 1) / 26)
            letters[n++] = char('A' + (c - 1) % 26);
        while (n)
            out.push_back(letters[--n]);
    }
    if (p.hasRow) {
        if (p.rowAbsolute)
            out.push_back('$');
        out.append(std::to_string(p.row + 1));
    }
    return true;
}

} // namespace

std::string shiftFormula(std::string_view f, int64_t rows, int64_t columns) {
    std::string out;
    out.reserve(f.size() + 8);
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        if (c == '"' || c == '\'') { // text literal or quoted sheet name; a doubled quote stays inside
            size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == c) {
                    if (j + 1 < f.size() && f[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote copies the rest of the formula as it is.
            j = std::min(j + 1, f.size());
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '[') { // structured reference or external workbook index
            size_t depth = 0, j = i;
            // Nested brackets are counted, so [[#This Row],[Col]] is copied whole; an unbalanced
            // bracket copies to the end.
            for (; j < f.size(); ++j) {
                if (f[j] == '[')
                    ++depth;
                else if (f[j] == ']' && --depth == 0)
                    break;
            }
            j = std::min(j + 1, f.size());
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        if (isNameChar(c)) {
            size_t j = i;
            // A token that starts with a digit takes only digits, so in 1:3 both sides are read as
            // row parts.
            if (isDigit(c)) {
                while (j < f.size() && isDigit(f[j]))
                    ++j;
            } else {
                while (j < f.size() && isNameChar(f[j]))
                    ++j;
            }
            std::string_view token = f.substr(i, j - i);
            char next = j < f.size() ? f[j] : '\0';
            char prev = i > 0 ? f[i - 1] : '\0';
            RefPart part;
            // Only next to a colon may a reference be a lone column or row (A:C, 3:5); elsewhere
            // "ABC" stays a name and "12" a number.
            bool inRange = next == ':' || prev == ':';
            // A token before ( is a function name and one before ! is a sheet name, so neither is
            // moved.
            if (next != '(' && next != '!' && parseRefPart(token, part) &&
                ((part.hasColumn && part.hasRow) || inRange)) {
                if (!appendShifted(out, part, rows, columns))
                    out.append("#REF!");
                i = j;
                continue;
            }
            // Copying the exponent with its number keeps the E3 in 1E3 from being read as a cell
            // reference.
            if (isDigit(c)) { // a number literal, with its fraction and exponent
                while (j < f.size() && (isDigit(f[j]) || f[j] == '.'))
                    ++j;
                if (j < f.size() && (f[j] == 'E' || f[j] == 'e')) {
                    size_t k = j + 1;
                    if (k < f.size() && (f[k] == '+' || f[k] == '-'))
                        ++k;
                    if (k < f.size() && isDigit(f[k])) {
                        while (k < f.size() && isDigit(f[k]))
                            ++k;
                        j = k;
                    }
                }
            }
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

} // namespace brindlo::sheet
