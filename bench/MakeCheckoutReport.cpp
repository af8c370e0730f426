// Writes a realistic Checkout transaction report for the benchmarks: header in row 1 (a column A
// value, then "Action Type" .. "Nr bilet" in B..L) and N transaction rows with amounts, date-times
// formatted as such, Romanian texts with diacritics and ticket numbers stored as text. The parts are
// laid out as a spreadsheet program writes them (shared strings, styles with custom formats).
// Usage: brindlo-make-checkout-report [--bad-last-amount] ROWS FILE [FIRST_DAY]
//   FIRST_DAY (yyyy-mm-dd, default 2024-01-01) is the request date of the first row; the later rows
//   follow at random intervals of up to ten minutes. --bad-last-amount writes the last row's amount as
//   the text "1.234,50" (digit grouping, which the import refuses): a big report bad at its very end.
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A xorshift64 generator with shifts 13, 7 and 17. Its state must not be zero, or it stays zero
// forever. The fixed seed in main makes each run with the same arguments write the same report.
struct Random {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Maps a draw to 0..n-1 by remainder; n must be above zero.
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
};

// Holds the shared-strings part. A cell stores the index of its text in m_items, so entries are
// only appended, never reordered.
class SharedStrings {
public:
    // Appends without a lookup, for values expected to be distinct (payment ids, reservations,
    // tickets). An equal text still gets a second entry.
    uint32_t unique(std::string text) {
        m_items.push_back(std::move(text));
        return uint32_t(m_items.size() - 1);
    }
    // emplace offers the next free index. If the text is already known, the stored index is
    // returned and nothing is appended, so "EUR" keeps the index it got on its first use.
    uint32_t repeated(const std::string& text) {
        auto [it, added] = m_index.emplace(text, uint32_t(m_items.size()));
        if (added)
            m_items.push_back(text);
        return it->second;
    }
    // Writes count as given and uniqueCount as the number of entries. Only & and < are escaped,
    // which is all that text content between tags needs.
    std::string xml(size_t count) const {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                          std::to_string(count) + "\" uniqueCount=\"" + std::to_string(m_items.size()) +
                          "\">";
        out.reserve(m_items.size() * 40);
        for (const std::string& s : m_items) {
            out += "<si><t>";
            for (char c : s) {
                if (c == '&')
                    out += "&amp;";
                else if (c == '<')
                    out += "&lt;";
                else
                    out.push_back(c);
            }
            out += "</t></si>";
        }
        return out + "</sst>";
    }

private:
    // Position in this vector is the index a cell refers to.
    std::vector<std::string> m_items;
    // Covers only texts added through repeated(). Texts from unique() are not found here.
    std::unordered_map<std::string, uint32_t> m_index;
};

// The buffer source is created with freep 0, so libzip neither frees nor copies content and reads
// it only in zip_close. Each part's string must therefore live until the archive is closed.
void addPart(zip_t* archive, const char* name, std::string& content) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        std::fprintf(stderr, "cannot add %s: %s\n", name, zip_strerror(archive));
        std::exit(1);
    }
    // Deflate at level 6 for every part.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
}

} // namespace

// The spreadsheet serial day (days since 30 December 1899) of a civil date.
long serialDay(int year, int month, int day) {
    // Days from 1 March of year 0 (proleptic Gregorian), the usual civil-from-days arithmetic reversed.
    year -= month <= 2;
    // Floor division by 400, so negative years land in the era before zero.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    // Counts days from 1 March, which puts the leap day last. For 1 January 2024 the year has
    // already become 2023, month 1 maps to 10, and (153*10 + 2)/5 = 306.
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // For 2024-01-01: era 5, yearOfEra 23, so dayOfEra = 8395 + 5 - 0 + 306 = 8706.
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count of 1 January 1970 from the 1 March epoch. For 2024-01-01: 5*146097 +
    // 8706 - 719468 = 19723.
    const long daysSince1970 = era * 146097 + dayOfEra - 719468;
    // 25569 is the spreadsheet serial of 1 January 1970, so 19723 becomes 45292.
    return daysSince1970 + 25569;
}

int main(int argc, char** argv) {
    // The flag is only recognised as the first argument. Shifting argv keeps ROWS, FILE and
    // FIRST_DAY at positions 1 to 3 either way.
    const bool badLastAmount = argc > 1 && std::string(argv[1]) == "--bad-last-amount";
    if (badLastAmount) {
        --argc;
        ++argv;
    }
    // sscanf checks only that three numbers were read, not that they form a real date.
    int year = 2024, month = 1, day = 1;
    if ((argc != 3 && argc != 4) ||
        (argc == 4 && std::sscanf(argv[3], "%d-%d-%d", &year, &month, &day) != 3)) {
        std::fprintf(stderr, "usage: %s [--bad-last-amount] ROWS FILE [FIRST_DAY yyyy-mm-dd]\n", argv[0]);
        return 2;
    }
    const long rows = std::atol(argv[1]);
    Random random{0x9E3779B97F4A7C15ull};
    SharedStrings strings;
    // One letter per column. cellRef writes a single letter, so only columns A to L can be
    // addressed.
    const char* columns = "ABCDEFGHIJKL";
    const char* headers[] = {"Entity",
                             "Action Type",
                             "Payment ID",
                             "Holding Currency",
                             "Breakdown Type",
                             "Holding Currency Amount",
                             "UDF 2",
                             "UDF 3",
                             "Requested On UTC",
                             "Processed On UTC",
                             "Compania Aeriana",
                             "Nr bilet"};
    const char* actions[] = {"Capture", "Refund", "Authorization", "Chargeback"};
    const char* currencies[] = {"RON", "EUR", "USD"};
    const char* breakdowns[] = {"Gross", "Processing Fee", "Interchange Fee", "Scheme Fee", "Net"};
    const char* airlines[] = {"TAROM",     "Wizz Air",         "Blue Air", "Ryanair",
                              "Lufthansa", "Turkish Airlines", "Aegean"};
    const char* firstNames[] = {"Ștefan", "Ioana",  "Mihai", "Ană",     "Bogdan",
                                "Irina",  "Răzvan", "Țica",  "Cătălin", "Ilinca"};
    const char* lastNames[] = {"Țăranu",     "Popescu",  "Ionescu",    "Mureșan",
                               "Dumitrașcu", "Stănescu", "Bîrlădeanu", "Vâlcea"};
    const char* cities[] = {"București", "Iași",        "Brașov",         "Timișoara",
                            "Constanța", "Târgu Mureș", "Sfântu Gheorghe"};

    std::string sheet;
    // About 460 bytes per row, so the worksheet text grows without repeated reallocation.
    sheet.reserve(size_t(rows) * 460 + 4096);
    sheet += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<dimension ref=\"A1:L" +
             std::to_string(rows + 1) +
             "\"/>"
             "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
             "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";
    // Counts every cell the helpers write, text and number alike. It becomes the count attribute
    // of the shared strings part.
    size_t cellCount = 0;
    // Opens a cell element with its reference, e.g. column 2, row 17 gives <c r="C17". The callers
    // close it.
    auto cellRef = [&](int col, long row) {
        sheet += "<c r=\"";
        sheet.push_back(columns[col]);
        sheet += std::to_string(row);
        sheet += '"';
    };
    // A text cell: t="s" marks the value as an index into the shared strings.
    auto text = [&](int col, long row, uint32_t index) {
        cellRef(col, row);
        sheet += " t=\"s\"><v>" + std::to_string(index) + "</v></c>";
        ++cellCount;
    };
    // Style 0 is left out as the default. Style 1 is the #,##0.00 amount format and style 2 the
    // date-time format, matching the cellXfs order in the styles part.
    auto number = [&](int col, long row, int style, const char* value) {
        cellRef(col, row);
        if (style)
            sheet += " s=\"" + std::to_string(style) + "\"";
        sheet += "><v>";
        sheet += value;
        sheet += "</v></c>";
        ++cellCount;
    };

    sheet += "<row r=\"1\" spans=\"1:12\">";
    for (int c = 0; c < 12; ++c)
        text(c, 1, strings.repeated(headers[c]));
    sheet += "</row>";

    char buffer[64];
    double requested = double(serialDay(year, month, day)); // 45292: 1 January 2024
    for (long r = 2; r <= rows + 1; ++r) {
        sheet += "<row r=\"" + std::to_string(r) + "\" spans=\"1:12\">";
        text(0, r, strings.repeated("Brindlo Travel SRL"));
        text(1, r, strings.repeated(actions[random.below(4)]));
        std::string id = "pay_";
        for (int k = 0; k < 26; ++k)
            id.push_back("abcdefghijklmnopqrstuvwxyz234567"[random.below(32)]);
        text(2, r, strings.unique(id));
        text(3, r, strings.repeated(currencies[random.below(3)]));
        // Breakdowns 1 to 3 (the three fee types) get negative amounts below.
        uint32_t breakdown = random.below(5);
        text(4, r, strings.repeated(breakdowns[breakdown]));
        // 1 to 500000 cents, i.e. 0.01 to 5000.00.
        long cents = long(random.below(500000)) + 1;
        if (breakdown >= 1 && breakdown <= 3)
            cents = -(cents % 2000) - 1;
        // Integer division keeps the sign in the whole part: -1234 gives "-12.34". For -99..-1
        // that part is 0 and the sign would be lost, hence the rewrite below: -5 becomes "-0.05".
        std::snprintf(buffer, sizeof buffer, "%ld.%02ld", cents / 100, std::labs(cents % 100));
        if (cents < 0 && cents > -100)
            std::snprintf(buffer, sizeof buffer, "-0.%02ld", -cents);
        // The last row's amount becomes text with digit grouping, stored as a shared string
        // instead of a number.
        if (badLastAmount && r == rows + 1)
            text(5, r, strings.repeated("1.234,50"));
        else
            number(5, r, 1, buffer);
        text(6, r,
             strings.unique("Rezervare RO-" + std::to_string(100000 + random.below(900000)) + "/" +
                            cities[random.below(7)]));
        // Ten first names and eight last names make at most 80 passenger texts, so they go through
        // repeated().
        text(7, r,
             strings.repeated(std::string("Pasager: ") + firstNames[random.below(10)] + " " +
                              lastNames[random.below(8)]));
        // Draws 1..60000, and x/86400000*10 days equals x*10 ms, so each step is 10 ms to 10
        // minutes. For example, 30000 gives 5 minutes.
        requested += (random.below(60000) + 1) / 86400000.0 * 10;
        // Ten significant digits of a serial near 45292 leave five decimals of a day, about 0.86 s
        // resolution.
        std::snprintf(buffer, sizeof buffer, "%.10g", requested);
        number(8, r, 2, buffer);
        // Processed On falls 0 to 3599 seconds after Requested On. Both use style 2.
        std::snprintf(buffer, sizeof buffer, "%.10g", requested + random.below(3600) / 86400.0);
        number(9, r, 2, buffer);
        text(10, r, strings.repeated(airlines[random.below(7)]));
        // The prefix 281..980 plus ten random digits give a 13-digit number. It is stored as a
        // shared string so readers see text rather than a number.
        std::string ticket = std::to_string(281 + random.below(700));
        for (int k = 0; k < 10; ++k)
            ticket.push_back(char('0' + random.below(10)));
        text(11, r, strings.unique(ticket));
        sheet += "</row>";
    }
    sheet +=
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>";
    // Built only after the worksheet, since it needs every string and the final cellCount.
    std::string shared = strings.xml(cellCount);

    // Declares the content type of each part added below. The parts named here must match the
    // names passed to addPart.
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "</Types>";
    std::string rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    // The sheet's r:id rId1 refers to the worksheet relationship in workbookRels.
    std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews>"
        "<sheets><sheet name=\"Transactions\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    std::string workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    // Custom number formats start at id 164. cellXfs index 1 uses 164 (amounts) and index 2 uses
    // 165 (date-times), which are the s values the number cells carry.
    std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"yyyy\\-mm\\-dd\\ hh:mm:ss\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
        "applyNumberFormat=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles></styleSheet>";

    int error = 0;
    // Removes any old file before creating the archive anew.
    std::remove(argv[2]);
    zip_t* archive = zip_open(argv[2], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    addPart(archive, "[Content_Types].xml", types);
    addPart(archive, "_rels/.rels", rootRels);
    addPart(archive, "xl/workbook.xml", workbook);
    addPart(archive, "xl/_rels/workbook.xml.rels", workbookRels);
    addPart(archive, "xl/styles.xml", styles);
    addPart(archive, "xl/sharedStrings.xml", shared);
    addPart(archive, "xl/worksheets/sheet1.xml", sheet);
    // The part buffers are read and compressed only here, which is why all the strings are still
    // in scope.
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], zip_strerror(archive));
        return 1;
    }
    // Sizes are of the uncompressed worksheet and shared-strings texts.
    std::fprintf(stderr, "%s: %ld rows, worksheet %.1f MB, shared strings %.1f MB (unzipped)\n", argv[2],
                 rows, sheet.size() / 1e6, shared.size() / 1e6);
    return 0;
}
