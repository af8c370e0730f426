/*
 * Reads an .xlsx package into a Workbook. Reader::read finds the main workbook part through the
 * package relationships, the content types or a fixed name. It then reads styles into cellFormats
 * and shared strings into the string pool before any worksheet, since cells refer to both by
 * index. Each worksheet is streamed token by token through XmlScanner, appending rows and cells in
 * file order and sorting them afterwards only if they arrived out of order. The file's bytes,
 * package parts, the string pool, rows, cells and formulas all draw on one MemoryBudget created
 * with the file's size already charged, so the whole reading stays within one limit.
 */
#include "sheetimport/XlsxReader.h"

#include "platform/MemoryAdvice.h"
#include "sheetimport/Ascii.h"
#include "sheetimport/FormulaText.h"
#include "sheetimport/PrefetchSource.h"
#include "sheetimport/ReadBudget.h"
#include "sheetimport/XlsxParts.h"
#include "sheetimport/XmlScanner.h"
#include "sheetimport/ZipPackage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace brindlo::sheet {

namespace {

using namespace xlsx;

// A value from the file as a message quotes it: at most a few characters.
std::string shortened(std::string_view value) {
    // Values up to 24 characters are quoted whole. Longer ones keep their first 20 characters and
    // an ellipsis.
    return value.size() <= 24 ? std::string(value) : std::string(value.substr(0, 20)) + "...";
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Reads "_xHHHH_" at `s[i]`; returns the code unit or -1.
int escapeAt(std::string_view s, size_t i) {
    // All seven characters must be in range. For example, "_x000D_" gives 13, while "_x00G1_"
    // gives -1.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return -1;
    int v = 0;
    for (size_t k = 2; k < 6; ++k) {
        int h = hexValue(s[i + k]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Resolves the _xHHHH_ escapes with which Excel stores characters XML cannot carry (and a literal
// "_x" sequence, as _x005F_ for its underscore). One pass, left to right. `text` is replaced.
void decodeEscapes(std::string& text, std::string& scratch) {
    // Text without "_x" cannot hold an escape and is left untouched, without copying.
    if (text.find("_x") == std::string::npos)
        return;
    scratch.clear();
    size_t i = 0;
    while (i < text.size()) {
        // A sequence that is not a valid escape is copied one character at a time, so "_x12_"
        // stays as written.
        int unit = text[i] == '_' ? escapeAt(text, i) : -1;
        if (unit < 0) {
            scratch.push_back(text[i++]);
            continue;
        }
        i += 7;
        uint32_t cp = uint32_t(unit);
        // A high surrogate combines with an immediately following low-surrogate escape:
        // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone half of a pair
        // becomes U+FFFD, so appendUtf8 never receives a surrogate.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            int low = escapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
                i += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(scratch, cp);
    }
    // After the swap, `scratch` holds the old buffer, which the next call reuses.
    text.swap(scratch);
}

// Days from 30 December 1899 to the civil date (proleptic Gregorian).
int64_t daysFrom1899(int64_t y, unsigned m, unsigned d) {
    // Howard Hinnant's days_from_civil, shifted from 1970-01-01.
    y -= m <= 2;
    // The year is counted from March so the leap day falls at its end. An era is a 400-year cycle
    // of 146097 days, rounded toward minus infinity for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the count to 1970-01-01, and 25569 is the distance from 30 December 1899 to
    // that day. So 1900-01-01 gives 2.
    return era * 146097 + int64_t(doe) - 719468 + 25569;
}

// An ISO 8601 date, date-time or time as a serial number; false when the text is none of them.
bool isoToSerial(std::string_view s, bool date1904, double& serial, bool& hasDate, bool& hasTime) {
    auto number = [&](size_t& i, size_t digits, int& out) {
        if (i + digits > s.size())
            return false;
        out = 0;
        for (size_t k = 0; k < digits; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
        }
        i += digits;
        return true;
    };
    size_t i = 0;
    double days = 0;
    hasDate = hasTime = false;
    // A date part is recognised only by a dash at index 4 in a text of at least 10 characters.
    // Otherwise the text may still be a time alone.
    if (s.size() >= 10 && s[4] == '-') {
        int y, mo, d;
        if (!number(i, 4, y) || s[i++] != '-' || !number(i, 2, mo) || s[i++] != '-' || !number(i, 2, d))
            return false;
        if (mo < 1 || mo > 12 || d < 1 || d > 31)
            return false;
        hasDate = true;
        if (date1904) {
            // 1462 is the count from 30 December 1899 to 1 January 1904, so 1904-01-01 gives 0 in
            // the 1904 system.
            days = double(daysFrom1899(y, unsigned(mo), unsigned(d)) - 1462);
        } else {
            days = double(daysFrom1899(y, unsigned(mo), unsigned(d)));
            // Example: 1900-01-01 counts 2 and becomes serial 1, and 1900-02-28 counts 60 and
            // becomes 59. From 1900-03-01 (61) on, the count already matches serials that include
            // 29 February 1900.
            if (days < 61) // before 1 March 1900 Excel's count lacks its phantom 29 February
                days -= 1;
        }
        // Either 'T' or a space may join the date to the time.
        if (i < s.size() && (s[i] == 'T' || s[i] == ' '))
            ++i;
    }
    double fraction = 0;
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        int h, mi, sec = 0;
        // Hours and minutes need exactly two digits each. Seconds are optional and may carry any
        // number of fraction digits after '.' or ','.
        if (!number(i, 2, h) || i >= s.size() || s[i++] != ':' || !number(i, 2, mi))
            return false;
        double secs = 0;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!number(i, 2, sec))
                return false;
            secs = sec;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                double scale = 0.1;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    secs += (s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
            }
        }
        // Hour 24 and second 60 pass this check: "24:00" gives a fraction of 1.0, a whole day.
        if (h > 24 || mi > 59 || sec > 60)
            return false;
        hasTime = true;
        // For example, 06:00:00 gives 21600 / 86400 = 0.25.
        fraction = (h * 3600.0 + mi * 60.0 + secs) / 86400.0;
    }
    // A zone designator is ignored: spreadsheet values have no time zone.
    if (i < s.size() && s[i] != 'Z' && s[i] != '+' && s[i] != '-')
        return false;
    if (!hasDate && !hasTime)
        return false;
    serial = days + fraction;
    return true;
}

bool parseNumber(std::string_view text, double& value) {
    std::string_view s = trimBlanks(text);
    if (s.empty())
        return false;
    // A leading '+' is dropped because from_chars does not accept one; "-3" still parses.
    if (s.front() == '+')
        s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole trimmed text must be consumed. Infinities and NaN, which from_chars accepts as
    // "inf" and "nan", are rejected.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

// Parses a cell reference such as "AB12": 0-based row and column. Returns false when malformed.
bool parseCellRef(std::string_view ref, uint32_t& row, uint32_t& column, std::string_view partName) {
    size_t i = 0;
    uint64_t col = 0;
    // Letters are read case-insensitively as bijective base 26: "AB" gives 1*26+2 = 28, which is
    // 0-based column 27.
    while (i < ref.size()) {
        char c = ref[i];
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + uint64_t(c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + uint64_t(c - 'a' + 1);
        else
            break;
        // Checked after every letter, so a long run of letters throws before `col` could overflow.
        if (col > kMaxColumns)
            throw ReadError("The workbook cannot be read: part " + std::string(partName) + " has a cell (" +
                            shortened(ref) + ") beyond the last column XFD.");
        ++i;
    }
    // A reference needs at least one letter followed by at least one digit, so "A" and "12" alone
    // are malformed.
    if (i == 0 || i == ref.size())
        return false;
    uint64_t r = 0;
    for (; i < ref.size(); ++i) {
        char c = ref[i];
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + uint64_t(c - '0');
        if (r > kMaxRows)
            throw ReadError("The workbook cannot be read: part " + std::string(partName) + " has a cell (" +
                            shortened(ref) + ") beyond the last row 1048576.");
    }
    // A1 notation has no row 0, so "A0" is malformed.
    if (r == 0)
        return false;
    row = uint32_t(r - 1);
    column = uint32_t(col - 1);
    return true;
}

// Collects the text of a string item (<si> or <is>): plain <t> and the <t> of rich-text runs, joined;
// phonetic runs (<rPh>) left out.
class RichTextCollector {
public:
    void reset() {
        m_text.clear();
        m_phoneticDepth = 0;
        m_inText = false;
    }
    // Handles a token inside the item; returns false for the item's own end tag handled by the caller.
    void onStart(const XmlScanner& s) {
        std::string_view n = s.name();
        // Depth counting skips nested phonetic runs whole, and a <t> inside one is never
        // collected. A self-closing <rPh/> opens nothing.
        if (n == "rPh") {
            if (!s.selfClosing())
                ++m_phoneticDepth;
        } else if (n == "t" && m_phoneticDepth == 0 && !s.selfClosing()) {
            m_inText = true;
        }
    }
    void onEnd(const XmlScanner& s) {
        std::string_view n = s.name();
        if (n == "rPh") {
            if (m_phoneticDepth)
                --m_phoneticDepth;
        } else if (n == "t") {
            m_inText = false;
        }
    }
    void onText(const XmlScanner& s) {
        if (m_inText)
            s.appendText(m_text);
    }
    std::string& text() { return m_text; }

private:
    std::string m_text;
    uint32_t m_phoneticDepth = 0;
    bool m_inText = false;
};

class Reader {
public:
    // Members are initialised in declaration order, so m_memory exists, with the file's bytes
    // charged, before the package and the workbook are told to charge it. All three then draw on
    // one limit.
    Reader(std::string_view bytes, const RowsRead& onRows, uint64_t memoryLimit)
        : m_memory(chargedWith(memoryLimit, bytes.size())), m_package(bytes), m_book(std::make_shared<Workbook>()),
          m_onRows(onRows) {
        m_package.chargeWholePartsTo(&m_memory);
        m_book->chargeStringsTo(&m_memory);
    }

    std::shared_ptr<Workbook> read();

private:
    // The budget with the file's bytes, the first thing held, already taken.
    static MemoryBudget chargedWith(uint64_t memoryLimit, uint64_t fileBytes) {
        MemoryBudget budget(memoryLimit);
        budget.charge(fileBytes, [&] { return "are " + megabytes(fileBytes); });
        return budget;
    }

    std::string findWorkbookPart();
    std::vector<Relationship> relationshipsOf(const std::string& part);
    void readStyles(const std::string& part);
    void readSharedStrings(const std::string& part);
    void readWorksheet(const std::string& part, Sheet& sheet);
    std::unique_ptr<ByteSource> openPart(uint64_t index, uint64_t plausibleSize);
    uint32_t errorCode(std::string_view code);
    uint32_t dateStyle(bool withTime);

    MemoryBudget m_memory;
    ZipPackage m_package;
    std::shared_ptr<Workbook> m_book;
    // Pool index of the first shared string. Shared string n of the part is pool string
    // m_sharedBase + n.
    uint32_t m_sharedBase = 0;
    // Number of shared strings read. Cell text indexes at or above it are refused as damaged.
    uint32_t m_sharedCount = 0;
    // Error codes already added to the pool, so a repeated code reuses one string.
    std::unordered_map<std::string, uint32_t> m_errorCodes;
    // Indexes into cellFormats of the formats added for date cells; 0 means not added yet. Entry 0
    // is the General format, so an added format never has that index.
    uint32_t m_dateStyle = 0, m_dateTimeStyle = 0;
    // A reusable buffer for decodeEscapes and for building formula text.
    std::string m_scratch;
    const RowsRead& m_onRows;
    // A running count across all sheets of the workbook, used to report progress.
    std::uint64_t m_rowsRead = 0;
};

// Three ways are tried in order: the package relationship of type officeDocument, the
// content-types override, then the conventional xl/workbook.xml. Each candidate must exist in the
// package. If none is found, the content is not taken for a workbook.
std::string Reader::findWorkbookPart() {
    if (auto rels = m_package.find("_rels/.rels")) {
        for (const Relationship& r : parseRelationships(m_package.read(*rels), m_package.nameOf(*rels), "")) {
            if (r.type == "officeDocument" && !r.target.empty() && m_package.find(r.target))
                return r.target;
        }
    }
    if (auto types = m_package.find("[Content_Types].xml")) {
        std::string part = workbookFromContentTypes(m_package.read(*types));
        if (!part.empty() && m_package.find(part))
            return part;
    }
    if (m_package.find("xl/workbook.xml"))
        return "xl/workbook.xml";
    throw UnsupportedFormat();
}

std::vector<Relationship> Reader::relationshipsOf(const std::string& part) {
    auto rels = m_package.find(relationshipsPartOf(part));
    if (!rels)
        return {};
    return parseRelationships(m_package.read(*rels), m_package.nameOf(*rels), part);
}

std::shared_ptr<Workbook> Reader::read() {
    std::string workbookPart = findWorkbookPart();
    // The dereference holds because findWorkbookPart returns only a part it found.
    WorkbookPart wb = parseWorkbook(m_package.read(*m_package.find(workbookPart)), workbookPart);
    m_book->date1904 = wb.date1904;
    std::vector<Relationship> rels = relationshipsOf(workbookPart);
    auto typeIs = [](const Relationship& r, std::string_view type) {
        return equalsAsciiNoCase(r.type, type);
    };
    // Styles and shared strings are read before any sheet, since cells refer to both by index.
    // Only the first relationship of each type is used.
    for (const Relationship& r : rels) {
        if (typeIs(r, "styles") && !r.target.empty()) {
            readStyles(r.target);
            break;
        }
    }
    for (const Relationship& r : rels) {
        if (typeIs(r, "sharedStrings") && !r.target.empty()) {
            readSharedStrings(r.target);
            break;
        }
    }
    m_book->sheets.reserve(wb.sheets.size());
    for (const SheetEntry& entry : wb.sheets) {
        // A sheet entry is added even for a chart or dialog sheet, so sheet positions match the
        // workbook's tabs and activeTab.
        Sheet& sheet = m_book->sheets.emplace_back();
        sheet.name = entry.name;
        auto rel = std::find_if(rels.begin(), rels.end(),
                                [&](const Relationship& r) { return r.id == entry.relationshipId; });
        if (rel == rels.end())
            throw ReadError("The workbook is damaged: sheet \"" + entry.name + "\" has no part.");
        if (!typeIs(*rel, "worksheet"))
            continue; // a chart or dialog sheet: no cells
        readWorksheet(rel->target, sheet);
    }
    // A workbook that lists no sheets still yields one empty sheet.
    if (m_book->sheets.empty())
        m_book->sheets.emplace_back().name = "Sheet1";
    // An activeTab beyond the sheets falls back to the first one.
    m_book->activeSheet = wb.activeTab < m_book->sheets.size() ? wb.activeTab : 0;
    // The budget is a member of this Reader and ends with it, while the workbook is handed out. So
    // the pool must stop referring to the budget.
    m_book->chargeStringsTo(nullptr);
    return m_book;
}

void Reader::readStyles(const std::string& part) {
    auto index = m_package.find(part);
    if (!index)
        return; // a dangling styles relationship: the workbook still reads, with General everywhere
    StylesPart styles = parseStyles(m_package.read(*index), part);
    // Without any cellXfs entry, the default single General format is kept.
    if (styles.xfNumFmtIds.empty())
        return;
    std::unordered_map<uint32_t, uint32_t> codes; // numFmtId -> string
    // For a duplicate numFmt id, the later code wins the map entry, though both codes are added to
    // the pool.
    for (const auto& [id, code] : styles.numFmts)
        codes[id] = m_book->addString(code);
    // cellFormats is replaced whole, so entry i is cellXfs entry i and a cell's s attribute
    // indexes it directly.
    m_book->cellFormats.clear();
    m_book->cellFormats.reserve(styles.xfNumFmtIds.size());
    for (uint32_t id : styles.xfNumFmtIds) {
        auto it = codes.find(id);
        // An id without a custom code gets string 0, the empty text, so the id's built-in meaning
        // applies.
        m_book->cellFormats.push_back({id, it == codes.end() ? 0u : it->second});
    }
}

void Reader::readSharedStrings(const std::string& part) {
    auto index = m_package.find(part);
    // Unlike a missing styles part, a missing shared strings part makes the workbook damaged.
    if (!index)
        throw ReadError("The workbook is damaged: its shared strings part " + part + " is missing.");
    const uint64_t plausible = m_package.plausibleSize(*index);
    auto source = openPart(*index, plausible);
    XmlScanner s(*source, part, plausible);
    RichTextCollector item;
    bool inItem = false;
    // Shared strings follow whatever the pool already holds, such as the empty string and custom
    // format codes.
    m_sharedBase = uint32_t(m_book->stringCount());
    uint32_t count = 0;
    // Reports the 1-based position of the item being read when its text grew too long.
    auto tooLong = [&] {
        throw WorkbookTooLarge("textul nr. " + groupedNumber(uint64_t(count) + 1) +
                               " al registrului (sharedStrings) are peste " + megabytes(kMaxTextBytes) +
                               " (o celula tine cel mult 32.767 caractere)");
    };
    // Every item passes through here: length check, index range check, escape decoding, then the
    // append. This is what keeps item n at pool index m_sharedBase + n.
    auto add = [&](std::string& text) {
        if (text.size() > kMaxTextBytes)
            tooLong();
        // Keeps pool indexes below the top of the uint32_t range.
        if (uint64_t(m_sharedBase) + count >= 0xFFFFFFF0u)
            throw ReadError("The workbook cannot be read: it holds too many texts.");
        decodeEscapes(text, m_scratch);
        m_book->addString(text);
        ++count;
    };
    for (XmlScanner::Token t; (t = s.next()) != XmlScanner::Token::End;) {
        switch (t) {
        case XmlScanner::Token::StartTag:
            if (s.name() == "sst") {
                // uniqueCount is a hint only, bounded by what the part can hold.
                std::string_view a;
                uint64_t unique = 0;
                if (s.attribute("uniqueCount", a))
                    std::from_chars(a.data(), a.data() + a.size(), unique);
                // uniqueCount is capped at one string per 8 bytes of the part, so an inflated
                // declared count cannot force a large reservation. The count is added to the
                // strings already held.
                m_book->reserveStrings(size_t(std::min<uint64_t>(unique, plausible / 8)) +
                                           m_book->stringCount(),
                                       size_t(plausible)); // the texts are never longer than their XML
            } else if (s.name() == "si") {
                item.reset();
                // A self-closing <si/> still takes a slot, as an empty string, so the indexes of
                // later items stay aligned.
                if (s.selfClosing()) {
                    add(item.text());
                } else if (std::string_view raw = s.buffered();
                           raw.size() > 3 && std::memcmp(raw.data(), "<t>", 3) == 0) {
                    // The common item, <t>text</t></si>, read straight from the buffer when it is all
                    // there and holds no reference or line end to decode.
                    size_t end = 3;
                    // The scan stops at any markup, entity reference or carriage return. The
                    // shortcut applies only if the stop is exactly "</t></si>".
                    while (end < raw.size() && raw[end] != '<' && raw[end] != '&' && raw[end] != '\r')
                        ++end;
                    if (end + 9 <= raw.size() && std::memcmp(raw.data() + end, "</t></si>", 9) == 0) {
                        item.text().assign(raw.data() + 3, end - 3);
                        s.consumeBuffered(end + 9, -1);
                        add(item.text());
                    } else {
                        // Otherwise the item is read token by token, and the <t> that was only
                        // peeked at reaches item.onStart next.
                        inItem = true;
                    }
                } else {
                    inItem = true;
                }
            } else if (inItem) {
                item.onStart(s);
            }
            break;
        case XmlScanner::Token::EndTag:
            if (s.name() == "si") {
                if (inItem)
                    add(item.text());
                inItem = false;
            } else if (inItem) {
                item.onEnd(s);
            }
            break;
        default:
            if (inItem) {
                item.onText(s);
                // Checked as text accumulates, so an oversized item fails before all of its text
                // is held.
                if (item.text().size() > kMaxTextBytes)
                    tooLong();
            }
            break;
        }
    }
    // Recorded only after the whole part is read. Worksheet cells are checked against it.
    m_sharedCount = count;
}

// Large parts are inflated on a second thread while the tokenizer reads them. While such a part is
// open the reader touches the package through nothing else.
std::unique_ptr<ByteSource> Reader::openPart(uint64_t index, uint64_t plausibleSize) {
    auto source = m_package.stream(index);
    // A part estimated below 8 MiB is inflated on the reading thread. Only larger ones get the
    // prefetching second thread.
    if (plausibleSize < (8u << 20))
        return source;
    return std::make_unique<PrefetchSource>(std::move(source));
}

uint32_t Reader::errorCode(std::string_view code) {
    auto it = m_errorCodes.find(std::string(code));
    if (it != m_errorCodes.end())
        return it->second;
    uint32_t index = m_book->addString(code);
    // The cache stops growing at 64 codes. A later, unseen code still gets its own string each
    // time but is not remembered.
    if (m_errorCodes.size() < 64)
        m_errorCodes.emplace(std::string(code), index);
    return index;
}

uint32_t Reader::dateStyle(bool withTime) {
    uint32_t& slot = withTime ? m_dateTimeStyle : m_dateStyle;
    if (!slot) {
        // Adds built-in format 22 (date and time) or 14 (date) at most once per workbook, on first
        // use.
        m_book->cellFormats.push_back({withTime ? 22u : 14u, 0});
        slot = uint32_t(m_book->cellFormats.size() - 1);
    }
    return slot;
}

// Streams one worksheet part into `sheet`. The token loop drives startRow, startCell and
// finishCell, with per-cell state held in the locals below. Each row records where its cells begin
// in sheet.cells and how many there are. If any row or cell arrived out of order, a final pass
// sorts the rows and cells and drops duplicates.
void Reader::readWorksheet(const std::string& part, Sheet& sheet) {
    auto index = m_package.find(part);
    if (!index)
        throw ReadError("The workbook is damaged: sheet \"" + sheet.name + "\" (part " + part +
                        ") is missing.");
    const uint64_t plausible = m_package.plausibleSize(*index);
    auto source = openPart(*index, plausible);
    XmlScanner s(*source, part, plausible);

    // Capture names the element whose text is being collected. Kind is the cell's t attribute,
    // Number when the attribute is absent or unknown.
    enum class Capture : uint8_t { None, Value, Formula, InlineString };
    enum class Kind : uint8_t { Number, Shared, Inline, FormulaString, Boolean, Error, Date };

    // The first cell of a shared-formula group: its text and position, from which the group's
    // other cells derive theirs by shifting.
    struct SharedMaster {
        std::string text;
        uint32_t row, column;
    };
    // Keyed by the si attribute of shared formulas, and kept for this sheet only.
    std::unordered_map<uint32_t, SharedMaster> sharedFormulas;

    bool inSheetData = false, inRow = false, rowImplicit = false, inCell = false, inSheetViews = false,
         sawSheetView = false;
    // Set when a row or cell index does not exceed the previous one. It triggers the sort at the
    // end.
    bool unordered = false;
    // Starts at -1 so that the first row or cell without a number takes index 0.
    int64_t lastRow = -1;
    int64_t lastColumn = -1;
    Capture capture = Capture::None;
    RichTextCollector inlineText;

    // The cell being read.
    uint32_t row = 0, column = 0, style = 0;
    Kind kind = Kind::Number;
    bool hasValue = false, hasInline = false, hasFormula = false, formulaShared = false,
         hasSharedIndex = false;
    uint32_t sharedIndex = 0;
    std::string value, formula;

    auto limitError = [&](const std::string& what) {
        throw ReadError("The workbook cannot be read: sheet \"" + sheet.name + "\" " + what + ".");
    };
    auto damaged = [&](const std::string& what) {
        throw ReadError("The workbook is damaged: sheet \"" + sheet.name + "\" " + what + ".");
    };
    // Describes how far the sheet got, for a budget that runs out while it grows.
    auto tooManyCells = [&] {
        return "foaia \"" + sheet.name + "\" are prea multe celule (" + groupedNumber(sheet.cells.size()) +
               " celule in " + groupedNumber(sheet.rows.size()) + " randuri citite)";
    };
    auto tooLong = [&](const std::string& text) {
        if (text.size() > kMaxTextBytes)
            throw WorkbookTooLarge("celula " + cellReference(row, column) + " a foii \"" + sheet.name +
                                   "\" are un text de peste " + megabytes(kMaxTextBytes) +
                                   " (o celula tine cel mult 32.767 caractere)");
    };

    // Large cell and row arrays are asked to live on huge pages: far fewer page faults while filling.
    size_t advisedCells = 0, advisedRows = 0;
    // Advises again only when a vector's capacity changed, that is, after it moved to a new block.
    auto adviseCapacity = [&]() {
        if (sheet.cells.capacity() != advisedCells) {
            advisedCells = sheet.cells.capacity();
            platform::adviseHugePages(sheet.cells.data(), advisedCells * sizeof(Cell));
        }
        if (sheet.rows.capacity() != advisedRows) {
            advisedRows = sheet.rows.capacity();
            platform::adviseHugePages(sheet.rows.data(), advisedRows * sizeof(Row));
        }
    };

    auto startRow = [&]() {
        std::string_view r;
        uint32_t index;
        if (s.attribute("r", r)) {
            r = trimBlanks(r);
            uint64_t n = 0;
            auto [end, ec] = std::from_chars(r.data(), r.data() + r.size(), n);
            // Row numbers start at 1, so 0 is refused along with malformed numbers.
            if (ec != std::errc() || end != r.data() + r.size() || n == 0)
                damaged("has a row with an invalid number (" + shortened(r) + ")");
            if (n > kMaxRows)
                limitError("has rows beyond row 1048576");
            index = uint32_t(n - 1);
            rowImplicit = false;
        } else {
            // A row without r follows the previous one: after row 5 (index 4) comes index 5.
            if (lastRow + 1 >= int64_t(kMaxRows))
                limitError("has rows beyond row 1048576");
            index = uint32_t(lastRow + 1);
            rowImplicit = true;
        }
        // A row at or before the previous one, a duplicate included, marks the sheet for sorting.
        if (int64_t(index) <= lastRow)
            unordered = true;
        lastRow = index;
        lastColumn = -1;
        // A row's firstCell is 32-bit, so the cell count is kept below that range.
        if (sheet.cells.size() >= 0xFFFFFFF0u)
            limitError("has too many cells");
        // Room for one more row is asked of the budget before push_back, in the same way as for
        // cells.
        m_memory.roomForOne(sheet.rows, tooManyCells);
        sheet.rows.push_back({index, uint32_t(sheet.cells.size()), 0});
        adviseCapacity();
        // The mask applies to the workbook-wide count, so progress is reported on every 4096th row
        // read.
        if (m_onRows && (++m_rowsRead & 0xFFF) == 0)
            m_onRows(m_rowsRead);
    };

    auto startCell = [&]() {
        if (!inRow)
            damaged("has a cell outside a row");
        // Style and kind fall back to 0 and Number when the cell omits them. An unparsable s also
        // gives style 0.
        style = 0;
        kind = Kind::Number;
        std::string_view reference;
        bool hasReference = false;
        s.forEachAttribute([&](std::string_view name, std::string_view a) {
            if (name == "r") {
                reference = a;
                hasReference = true;
            } else if (name == "s") {
                a = trimBlanks(a);
                auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), style);
                if (ec != std::errc() || end != a.data() + a.size())
                    style = 0;
            } else if (name == "t") {
                if (a == "s")
                    kind = Kind::Shared;
                else if (a == "inlineStr")
                    kind = Kind::Inline;
                else if (a == "str")
                    kind = Kind::FormulaString;
                else if (a == "b")
                    kind = Kind::Boolean;
                else if (a == "e")
                    kind = Kind::Error;
                else if (a == "d")
                    kind = Kind::Date;
            }
            return true;
        });
        // The cell belongs to the current row unless its reference says otherwise.
        row = sheet.rows.back().index;
        if (hasReference) {
            uint32_t refRow, refColumn;
            if (!parseCellRef(trimBlanks(reference), refRow, refColumn, part))
                damaged("has an invalid cell reference (" + shortened(reference) + ")");
            column = refColumn;
            // Only the first cell of a row without r may renumber it. For example, a row that
            // followed row 3 would be index 3, but if its first cell is "C9" the row becomes index
            // 8.
            if (rowImplicit && sheet.rows.back().cellCount == 0 && refRow != row) {
                // A row without a number takes the one its cells name.
                row = refRow;
                sheet.rows.back().index = row;
                if (sheet.rows.size() > 1 && sheet.rows[sheet.rows.size() - 2].index >= row)
                    unordered = true;
                lastRow = row;
            }
        } else {
            // A cell without r follows the previous cell of its row, starting at column A.
            if (lastColumn + 1 >= int64_t(kMaxColumns))
                limitError("has cells beyond column XFD");
            column = uint32_t(lastColumn + 1);
        }
        if (int64_t(column) <= lastColumn)
            unordered = true;
        lastColumn = column;
        hasValue = hasInline = hasFormula = formulaShared = hasSharedIndex = false;
        value.clear();
        formula.clear();
    };

    auto finishCell = [&]() {
        // Checked again here because the shortcut path fills `value` without passing through the
        // text handler.
        tooLong(value);
        tooLong(formula);
        Cell cell;
        cell.column = uint16_t(column);
        cell.style = style;
        switch (kind) {
        case Kind::Number:
            // An absent or blank <v> leaves the cell Empty, but it is still stored, for its style.
            if (hasValue && !trimBlanks(value).empty()) {
                if (!parseNumber(value, cell.number))
                    damaged("has a cell " + cellReference(row, column) + " whose number is not valid");
                cell.type = CellType::Number;
            }
            break;
        case Kind::Shared:
            if (hasValue && !trimBlanks(value).empty()) {
                std::string_view v = trimBlanks(value);
                uint64_t n = 0;
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                if (ec != std::errc() || end != v.data() + v.size())
                    damaged("has a cell " + cellReference(row, column) + " with an invalid text index");
                // Only strings of this workbook's shared part are valid targets. With base 5,
                // index 2 becomes pool string 7.
                if (n >= m_sharedCount)
                    damaged("has a cell " + cellReference(row, column) + " that refers to text " +
                            std::to_string(n) + ", which the workbook does not hold");
                cell.type = CellType::String;
                cell.text = m_sharedBase + uint32_t(n);
            }
            break;
        case Kind::Inline:
            if (hasInline) {
                std::string& text = inlineText.text();
                decodeEscapes(text, m_scratch);
                cell.type = CellType::String;
                // Empty text uses pool string 0 instead of adding a new string.
                cell.text = text.empty() ? 0 : m_book->addString(text);
            } else if (hasValue) {
                decodeEscapes(value, m_scratch);
                cell.type = CellType::String;
                cell.text = value.empty() ? 0 : m_book->addString(value);
            }
            break;
        case Kind::FormulaString:
            if (hasValue) {
                decodeEscapes(value, m_scratch);
                cell.type = CellType::String;
                cell.text = value.empty() ? 0 : m_book->addString(value);
            }
            break;
        case Kind::Boolean:
            if (hasValue && !trimBlanks(value).empty()) {
                std::string_view v = trimBlanks(value);
                cell.type = CellType::Boolean;
                // Any other value counts as false.
                cell.boolean = v == "1" || v == "true" || v == "TRUE";
            }
            break;
        case Kind::Error:
            if (hasValue && !trimBlanks(value).empty()) {
                cell.type = CellType::Error;
                cell.text = errorCode(trimBlanks(value));
            }
            break;
        case Kind::Date:
            if (hasValue && !trimBlanks(value).empty()) {
                double serial;
                bool hasDate, hasTime;
                if (isoToSerial(trimBlanks(value), m_book->date1904, serial, hasDate, hasTime)) {
                    cell.type = CellType::Number;
                    cell.number = serial;
                    // A date cell whose style carries no format gets a date or date-time format so
                    // it reads as a date. A time without a date gets the date-time format.
                    if (m_book->numFmtIdOf(cell) == 0 && m_book->formatCodeOf(cell).empty())
                        cell.style = hasDate ? dateStyle(hasTime) : dateStyle(true);
                } else {
                    // Text that is not ISO 8601 is kept as a string rather than refused.
                    cell.type = CellType::String;
                    cell.text = m_book->addString(value);
                }
            }
            break;
        }
        if (hasFormula) {
            std::string text;
            if (!formula.empty()) {
                text = formula;
                // The first cell that carries text for a shared index becomes the group's master.
                // A later cell with its own text keeps that text without replacing the master.
                if (formulaShared && hasSharedIndex && !sharedFormulas.count(sharedIndex)) {
                    m_memory.charge(formula.size() + 64, tooManyCells);
                    sharedFormulas.emplace(sharedIndex, SharedMaster{formula, row, column});
                }
            } else if (formulaShared && hasSharedIndex) {
                auto it = sharedFormulas.find(sharedIndex);
                // If the group's master was never seen, the cell gets no formula text.
                if (it != sharedFormulas.end())
                    text = shiftFormula(it->second.text, int64_t(row) - it->second.row,
                                        int64_t(column) - it->second.column);
            }
            if (!text.empty()) {
                m_scratch.assign("=");
                m_scratch.append(text);
                tooLong(m_scratch); // a shared formula moved may have grown
                m_memory.charge(64, tooManyCells); // the map's node
                cell.flags |= HasFormula;
                // A later cell at the same position overwrites this entry. The sort below removes
                // entries left by cells that lost to a duplicate.
                sheet.formulas[Sheet::formulaKey(row, column)] = m_book->addString(m_scratch);
            }
        }
        m_memory.roomForOne(sheet.cells, tooManyCells);
        sheet.cells.push_back(cell);
        ++sheet.rows.back().cellCount;
    };

    // The declared extent is only a hint: it sizes the first allocation, within what the part's data
    // can hold.
    auto hintSize = [&]() {
        std::string_view a;
        // Only a <dimension> met before any cell gives a hint.
        if (!s.attribute("ref", a) || !sheet.cells.empty())
            return;
        size_t colon = a.find(':');
        uint32_t r1, c1, r2, c2;
        bool valid = false;
        // parseCellRef throws for references beyond the sheet's limits; here that only means no
        // hint.
        try {
            valid = colon != std::string_view::npos && parseCellRef(a.substr(0, colon), r1, c1, part) &&
                    parseCellRef(a.substr(colon + 1), r2, c2, part) && r2 >= r1 && c2 >= c1;
        } catch (const ReadError&) {
            // a dimension beyond the sheet's limits: no hint
        }
        if (!valid)
            return;
        // Row and cell counts are capped at one row per 16 bytes and one cell per 24 bytes of the
        // part. So an extent such as A1:XFD1048576 on a small part reserves little.
        uint64_t rowCount = std::min<uint64_t>(r2 - r1 + 1, plausible / 16);
        uint64_t cellCount = std::min<uint64_t>(rowCount * (c2 - c1 + 1), plausible / 24);
        m_memory.reserveHint(sheet.rows, rowCount);
        m_memory.reserveHint(sheet.cells, cellCount);
        adviseCapacity();
    };
    auto readSheetView = [&]() {
        sawSheetView = true;
        std::string_view a;
        if (s.attribute("showFormulas", a))
            sheet.showFormulas = a == "1" || a == "true";
    };

    for (XmlScanner::Token t; (t = s.next()) != XmlScanner::Token::End;) {
        switch (t) {
        case XmlScanner::Token::StartTag: {
            std::string_view n = s.name();
            // Inside a cell, child tags are routed by capture. An inline string hands all its
            // inner tags to the collector.
            if (inCell) {
                if (capture == Capture::InlineString) {
                    inlineText.onStart(s);
                } else if (n == "v") {
                    if (!hasInline) { // a stray <v> beside <is> is ignored
                        hasValue = true;
                        value.clear();
                        capture = s.selfClosing() ? Capture::None : Capture::Value;
                    }
                } else if (n == "f") {
                    // A repeated <f> in the same cell replaces the text captured so far.
                    hasFormula = true;
                    formula.clear();
                    std::string_view a;
                    formulaShared = s.attribute("t", a) && a == "shared";
                    if (s.attribute("si", a)) {
                        a = trimBlanks(a);
                        auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), sharedIndex);
                        hasSharedIndex = ec == std::errc() && end == a.data() + a.size();
                    }
                    capture = s.selfClosing() ? Capture::None : Capture::Formula;
                } else if (n == "is") {
                    hasInline = true;
                    hasValue = false;
                    value.clear();
                    inlineText.reset();
                    capture = s.selfClosing() ? Capture::None : Capture::InlineString;
                }
            } else if (!inSheetData) {
                // Before sheetData, only sheetData, dimension, sheetViews and the first sheetView
                // within it matter. A self-closing <sheetData/> leaves the sheet empty.
                if (n == "sheetData")
                    inSheetData = !s.selfClosing();
                else if (n == "dimension")
                    hintSize();
                else if (n == "sheetViews")
                    inSheetViews = !s.selfClosing();
                else if (n == "sheetView" && inSheetViews && !sawSheetView)
                    readSheetView();
            } else if (n == "c") {
                // A self-closing cell is finished at once. Otherwise either the shortcut below or
                // the token loop completes it.
                startCell();
                if (s.selfClosing()) {
                    finishCell();
                } else if (std::string_view raw = s.buffered();
                           raw.size() > 3 && std::memcmp(raw.data(), "<v>", 3) == 0) {
                    // The common cell, <v>value</v></c>, read straight from the buffer when it is all
                    // there and holds nothing to decode.
                    size_t end = 3;
                    // Same scan as for shared strings: it stops at markup, an entity reference or
                    // a carriage return.
                    while (end < raw.size() && raw[end] != '<' && raw[end] != '&' && raw[end] != '\r')
                        ++end;
                    if (end + 8 <= raw.size() && std::memcmp(raw.data() + end, "</v></c>", 8) == 0) {
                        value.assign(raw.data() + 3, end - 3);
                        hasValue = true;
                        s.consumeBuffered(end + 8, -1);
                        finishCell();
                    } else {
                        inCell = true;
                    }
                } else {
                    inCell = true;
                }
            } else if (n == "row") {
                startRow();
                // A self-closing <row/> is kept as a row without cells. inRow stays false, so a
                // <c> after it counts as a cell outside a row.
                inRow = !s.selfClosing();
            }
            break;
        }
        case XmlScanner::Token::EndTag: {
            std::string_view n = s.name();
            if (n == "c") {
                if (inCell) {
                    inCell = false;
                    capture = Capture::None;
                    // Only a cell opened through the token path is finished here. Self-closing and
                    // shortcut cells were finished already and never set inCell.
                    finishCell();
                }
            } else if (capture == Capture::InlineString) {
                if (n == "is")
                    capture = Capture::None;
                else
                    inlineText.onEnd(s);
            } else if (n == "v" || n == "f") {
                capture = Capture::None;
            } else if (n == "row") {
                inRow = false;
            } else if (n == "sheetViews") {
                inSheetViews = false;
            } else if (n == "sheetData") {
                // Leaving sheetData also closes a row left open.
                inSheetData = inRow = false;
            }
            break;
        }
        case XmlScanner::Token::Text:
        case XmlScanner::Token::CData:
            // Text and CDATA go to whichever element is being captured. Text anywhere else is
            // ignored.
            if (capture == Capture::Value) {
                s.appendText(value);
                tooLong(value);
            } else if (capture == Capture::Formula) {
                s.appendText(formula);
                tooLong(formula);
            } else if (capture == Capture::InlineString) {
                inlineText.onText(s);
                tooLong(inlineText.text());
            }
            break;
        case XmlScanner::Token::End:
            break;
        }
    }

    if (unordered) {
        // Rows or cells out of order: sort them, a later duplicate replacing an earlier one. The sorted
        // copy is held beside the original until it replaces it.
        const uint64_t copy = sheet.rows.size() * (sizeof(Row) + sizeof(uint32_t)) + sheet.cells.size() * sizeof(Cell);
        m_memory.charge(copy, tooManyCells);
        std::vector<uint32_t> order(sheet.rows.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // stable_sort keeps file order among rows with the same index. Their cells are gathered in
        // file order, so a later duplicate cell comes after an earlier one.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return sheet.rows[a].index < sheet.rows[b].index; });
        std::vector<Row> rows;
        std::vector<Cell> cells;
        cells.reserve(sheet.cells.size());
        for (size_t k = 0; k < order.size();) {
            uint32_t rowIndex = sheet.rows[order[k]].index;
            std::vector<Cell> rowCells;
            // Gathers the cells of every listed row with this index into one row.
            for (; k < order.size() && sheet.rows[order[k]].index == rowIndex; ++k) {
                const Row& r = sheet.rows[order[k]];
                rowCells.insert(rowCells.end(), sheet.cells.begin() + r.firstCell,
                                sheet.cells.begin() + r.firstCell + r.cellCount);
            }
            std::stable_sort(rowCells.begin(), rowCells.end(),
                             [](const Cell& a, const Cell& b) { return a.column < b.column; });
            Row merged{rowIndex, uint32_t(cells.size()), 0};
            for (size_t i = 0; i < rowCells.size(); ++i) {
                // Of cells in the same column, only the last in file order is kept. For example,
                // two cells at C4, a number and then a string, leave the string.
                if (i + 1 < rowCells.size() && rowCells[i + 1].column == rowCells[i].column)
                    continue; // the later one wins
                const Cell& c = rowCells[i];
                // A kept cell without a formula erases any formula an overwritten duplicate left
                // under the same key.
                if (!(c.flags & HasFormula))
                    sheet.formulas.erase(Sheet::formulaKey(rowIndex, c.column));
                cells.push_back(c);
                ++merged.cellCount;
            }
            rows.push_back(merged);
        }
        sheet.rows.swap(rows);
        sheet.cells.swap(cells);
        // The originals now sit in the locals and are freed on return, and the copy's charge is
        // given back.
        m_memory.release(copy);
    }
}

} // namespace

std::shared_ptr<Workbook> readXlsx(std::string_view bytes, const RowsRead& onRows, uint64_t memoryLimit) {
    // The Reader is a temporary. The workbook it returns is the only thing that outlives it.
    return Reader(bytes, onRows, memoryLimit).read();
}

std::shared_ptr<Workbook> readXlsx(std::string_view bytes, const RowsRead& onRows) {
    // Uses the limit that readMemoryLimit gives for this machine.
    return readXlsx(bytes, onRows, readMemoryLimit());
}

} // namespace brindlo::sheet
