// The .xlsx reader: what it makes of workbooks from real producers (the sample corpus), of workbooks
// written here by libxlsxwriter, and of hand-made packages with the quirks real files show.
#include "sheetimport/XlsxReader.h"
#include "sheetimport/WorkbookFile.h"
#include "sheetimport/XmlScanner.h"
#include "tests/sheetimport/support/ZipParts.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <variant>

using namespace brindlo::sheet;
using namespace brindlo::sheet::test;
namespace fs = std::filesystem;

namespace {

// The root of the sample workbooks, set at build time through BRINDLO_XLSX_CORPUS; every corpus
// case names its file relative to it.
const fs::path kCorpus = BRINDLO_XLSX_CORPUS;

// A zero-based row and column, as findCell and findRow take them.
struct Ref {
    uint32_t row, column;
};

// Parses an A1 reference made of uppercase letters followed by digits. The letters count in base
// 26 with A=1 through Z=26, and the digits give the row; both results are then made zero-based.
// For "XFD1048576", X=24, F=6 and D=4 give 24*676+6*26+4 = 16384, so the result is column 16383
// and row 1048575.
Ref ref(std::string_view a1) {
    Ref r{0, 0};
    size_t i = 0;
    uint32_t col = 0;
    while (i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z')
        col = col * 26 + uint32_t(a1[i++] - 'A' + 1);
    r.column = col - 1;
    r.row = uint32_t(std::stoul(std::string(a1.substr(i)))) - 1;
    return r;
}

// What a test expects of one cell, written compactly: "text:abc", "number:1.5", "bool:1", "error:#N/A",
// "empty", "none" (the sheet holds no cell there); "=formula" checked separately.
std::string describe(const Workbook& book, const Sheet& sheet, std::string_view a1) {
    Ref r = ref(a1);
    const Cell* c = sheet.findCell(r.row, r.column);
    // "none" means the sheet keeps no cell record there. It differs from "empty", which is a
    // stored cell without a value, such as a cell that has only a style.
    if (!c)
        return "none";
    std::string out;
    switch (c->type) {
    case CellType::Empty:
        out = "empty";
        break;
    case CellType::Number: {
        char buffer[64];
        // %.15g keeps at most 15 significant digits and drops trailing zeros. Expectations are
        // therefore written as "number:-1234.5" or "number:1.5e-05", and long fractions appear
        // rounded, as in 10.6320601851852.
        std::snprintf(buffer, sizeof buffer, "number:%.15g", c->number);
        out = buffer;
        break;
    }
    // String and error cells both hold a handle into the workbook's string pool, resolved through
    // book.string.
    case CellType::String:
        out = "text:" + std::string(book.string(c->text));
        break;
    case CellType::Boolean:
        out = c->boolean ? "bool:1" : "bool:0";
        break;
    case CellType::Error:
        out = "error:" + std::string(book.string(c->text));
        break;
    }
    // The formula text is looked up in the sheet's formulas map by formulaKey and appended after
    // one space. Judging by the expectations, the stored text already begins with "=". A cell
    // flagged HasFormula that has no map entry reads "<missing formula>", so the mismatch shows up
    // in the compared string.
    if (c->flags & HasFormula) {
        auto it = sheet.formulas.find(Sheet::formulaKey(r.row, r.column));
        out += " " + (it == sheet.formulas.end() ? std::string("<missing formula>")
                                                 : std::string(book.string(it->second)));
    }
    return out;
}

// Reads the whole file as bytes. If the file cannot be opened, the stream yields nothing and the
// result is an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds an in-memory package with a single sheet named "Data". rows and before go to worksheet(),
// sst becomes the shared strings part, and workbookInner goes inside the workbook element.
std::string sheetFile(std::string rows, std::string sst = {}, std::string before = {},
                      std::string workbookInner = {}) {
    MiniWorkbook wb;
    wb.sheets.push_back({"Data", worksheet(rows, before)});
    wb.sharedStrings = std::move(sst);
    wb.workbookInner = std::move(workbookInner);
    return makeWorkbook(wb);
}

// ---------------------------------------------------------------------------------------------------
// Sample workbooks from real producers.

struct CorpusCase {
    const char* file;
    const char* cell; // on the active sheet
    // Written in describe's notation, with any formula after a space.
    const char* expected;
};

// gtest prints a parameter with this overload, so logs show the file and cell rather than the
// struct's raw bytes.
void PrintTo(const CorpusCase& c, std::ostream* os) {
    *os << c.file << " " << c.cell;
}

class CorpusTest : public ::testing::TestWithParam<CorpusCase> {};

// Each case opens its file afresh and looks only at the sheet the workbook marks as active.
TEST_P(CorpusTest, ReadsCell) {
    const CorpusCase& c = GetParam();
    fs::path path = kCorpus / c.file;
    // loadWorkbookFile reads from disk and picks the reader by content.
    auto book = loadWorkbookFile(path.string());
    EXPECT_EQ(describe(*book, book->active(), c.cell), c.expected) << c.file << " " << c.cell;
}

// Date cells read back as plain serial numbers, and whether they are dates is judged separately
// from the format code and date1904. The other samples cover phonetic runs left out of the text,
// rich runs joined in order, _x000D_ escapes in shared and inline strings, CDATA, empty shared
// strings, empty s attributes, odd namespace prefixes, error values with their formulas, shared
// formulas, and cells that carry a style but no value.
INSTANTIATE_TEST_SUITE_P(
    Samples, CorpusTest,
    ::testing::Values(CorpusCase{"calamine/date.xlsx", "A1", "number:44197"},
                      CorpusCase{"calamine/date.xlsx", "A3", "number:10.6320601851852"},
                      CorpusCase{"calamine/date_1904.xlsx", "A1", "number:42735"},
                      CorpusCase{"calamine/rph.xlsx", "A1", "text:課きく　毛こ"},
                      CorpusCase{"calamine/richtext-after-plain.xlsx", "A2", "text:tvalrval1rval2"},
                      CorpusCase{"calamine/richtext-namespaced.xlsx", "A1",
                                 "text:inline string\nLine 2\nLine 3"},
                      CorpusCase{"calamine/has_x000D_.xlsx", "A1", "text:ABC\r\nDEF"},
                      CorpusCase{"calamine/has_x000D_inline.xlsx", "A1", "text:ABC\r\nDEF"},
                      CorpusCase{"calamine/inlineStr_cdata.xlsx", "A1", "text:Hello CDATA"},
                      CorpusCase{"calamine/inlineStr_with_value.xlsx", "B1", "text:Hierarchy"},
                      CorpusCase{"calamine/inlineStr_with_value.xlsx", "C1", "empty"},
                      CorpusCase{"calamine/empty_shared_string.xlsx", "A2", "text:"},
                      CorpusCase{"calamine/empty_s_attribute.xlsx", "B2", "number:1"},
                      CorpusCase{"calamine/nonstandard-xml-ns-prefix.xlsx", "B3", "number:4"},
                      CorpusCase{"calamine/encoded_entities.xlsx", "A1", "text:&"},
                      CorpusCase{"calamine/errors.xlsx", "A1", "error:#DIV/0! =5/0"},
                      CorpusCase{"calamine/errors.xlsx", "A7", "error:#N/A =VLOOKUP(B1,B1,B1,3)"},
                      CorpusCase{"calamine/shared_formula_simple.xlsx", "B3", "number:6 =A3*2"},
                      CorpusCase{"calamine/table_with_absolute_paths.xlsx", "B5", "text:East"},
                      CorpusCase{"calamine/minimal_package.xlsx", "A1", "text:ARREST BOOKINGS for 01/30/17"},
                      CorpusCase{"readxl/no-styles-or-sharedStrings-parts.xlsx", "A1", "text:Language"},
                      CorpusCase{"readxl/iris-google-doc.xlsx", "E2", "text:setosa"},
                      CorpusCase{"readxl/style-only-cells.xlsx", "D1", "empty"},
                      CorpusCase{"readxl/style-only-cells.xlsx", "E2", "number:1"}));

// Checks workbook-wide results rather than single cells: the 1904 flag, a quoted format code, row
// numbering without r attributes, a cell-less row record, and refusal of a non-zip file.
TEST(XlsxReaderSamples, FlagsAndStructure) {
    // date1904 written as "true" by LibreOffice and "1" by Excel; an extension's workbookPr ignored.
    EXPECT_TRUE(loadWorkbookFile((kCorpus / "calamine/date_1904.xlsx").string())->date1904);
    // types.xlsx must also read as a 1904 workbook.
    EXPECT_TRUE(loadWorkbookFile((kCorpus / "readxl/types.xlsx").string())->date1904);
    EXPECT_FALSE(loadWorkbookFile((kCorpus / "calamine/date.xlsx").string())->date1904);

    auto quoted = loadWorkbookFile((kCorpus / "calamine/date_quoted_format.xlsx").string());
    // The format code comes back as written, keeping its locale prefix and its quoted literal
    // text.
    EXPECT_EQ(quoted->formatCodeOf(*quoted->active().findCell(2, 0)), "[$-409]mmmm\" \"d\", \"yyyy");

    // Rows and cells without r: next row, next column.
    auto noRefs = loadWorkbookFile((kCorpus / "calamine/issue_261.xlsx").string());
    // When a row has no r attribute it takes the index after the previous row, so the indices must
    // rise strictly.
    const Sheet& s = noRefs->active();
    ASSERT_FALSE(s.rows.empty());
    for (size_t i = 1; i < s.rows.size(); ++i)
        EXPECT_LT(s.rows[i - 1].index, s.rows[i].index);

    auto errors = loadWorkbookFile((kCorpus / "calamine/errors.xlsx").string());
    ASSERT_EQ(errors->sheets.size(), 3u);
    EXPECT_EQ(errors->sheets[0].name, "Feuil1");
    // findRow takes zero-based indices, so 19 is the sheet's row 20. A row that appears with
    // attributes but no cells still gets a row record, and its cellCount is 0.
    ASSERT_NE(errors->sheets[0].findRow(19), nullptr); // listed for its settings only
    EXPECT_EQ(errors->sheets[0].findRow(19)->cellCount, 0u);

    // A password-protected workbook is an OLE compound file, not a zip.
    EXPECT_THROW(loadWorkbookFile((kCorpus / "calamine/pass_protected.xlsx").string()), UnsupportedFormat);
}

// ---------------------------------------------------------------------------------------------------
// Workbooks written by libxlsxwriter.

TEST(XlsxReaderWritten, OrdinaryWorkbook) {
    fs::path path = fs::temp_directory_path() / "brindlo-reader-written.xlsx";
    {
        // The inner block only scopes the writer calls; workbook_close writes the file before the
        // reader opens it.
        lxw_workbook* wb = workbook_new(path.string().c_str());
        lxw_worksheet* first = workbook_add_worksheet(wb, "Întâi");
        lxw_worksheet* second = workbook_add_worksheet(wb, "Tranzacții");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "dd.mm.yyyy hh:mm");
        worksheet_write_string(first, 0, 0, "first sheet", nullptr);
        worksheet_write_string(second, 0, 1, "Action Type", nullptr);
        // Text with Romanian letters checks that UTF-8 survives the shared strings round trip.
        worksheet_write_string(second, 1, 1, "Plată în avans ș ț ă î â", nullptr);
        worksheet_write_number(second, 1, 2, -1234.5, nullptr);
        // 15 March 2024 is serial 45366 in the 1900 system, and 13:30 is 13.5/24 = 0.5625 of a
        // day, giving the 45366.5625 expected in D2.
        lxw_datetime when = {2024, 3, 15, 13, 30, 0};
        worksheet_write_datetime(second, 1, 3, &when, date);
        worksheet_write_boolean(second, 1, 4, 1, nullptr);
        // The cached result -2469 is C2 times 2 (-1234.5*2). The reader must keep both the value
        // and the formula text.
        worksheet_write_formula_num(second, 1, 5, "=C2*2", nullptr, -2469);
        worksheet_write_formula_str(second, 1, 6, "=B1&\"!\"", nullptr, "Action Type!");
        // Written as a string, "0042" must stay text and keep its leading zeros.
        worksheet_write_string(second, 1, 7, "0042", nullptr);
        // A blank cell written with a format has a style and no value.
        worksheet_write_blank(second, 3, 2, date);
        // The height is set on zero-based row 5, which is the sheet's row 6. That is why
        // findRow(5) exists and rowExtent counts up to 6.
        worksheet_set_row(second, 5, 30, nullptr);
        // Makes the second sheet the active one, so activeSheet is 1 and active() returns the
        // sheet named "Tranzacții".
        worksheet_activate(second);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    auto book = loadWorkbookFile(path.string());
    // The file is removed right after loading, before any assertion below can stop the test.
    fs::remove(path);
    ASSERT_EQ(book->sheets.size(), 2u);
    EXPECT_EQ(book->activeSheet, 1u);
    EXPECT_EQ(book->sheets[1].name, "Tranzacții");
    const Sheet& s = book->active();
    EXPECT_EQ(describe(*book, s, "B2"), "text:Plată în avans ș ț ă î â");
    EXPECT_EQ(describe(*book, s, "C2"), "number:-1234.5");
    EXPECT_EQ(describe(*book, s, "D2"), "number:45366.5625");
    EXPECT_EQ(book->formatCodeOf(*s.findCell(1, 3)), "dd.mm.yyyy hh:mm");
    EXPECT_EQ(describe(*book, s, "E2"), "bool:1");
    EXPECT_EQ(describe(*book, s, "F2"), "number:-2469 =C2*2");
    EXPECT_EQ(describe(*book, s, "G2"), "text:Action Type! =B1&\"!\"");
    EXPECT_EQ(describe(*book, s, "H2"), "text:0042");
    EXPECT_EQ(describe(*book, s, "C4"), "empty"); // a cell with a style and no value
    ASSERT_NE(s.findRow(5), nullptr);             // a row listed for its height only
    EXPECT_EQ(s.rowExtent(), 6u);
    // showFormulas stays false unless the sheet view sets it.
    EXPECT_FALSE(s.showFormulas);
}

// ---------------------------------------------------------------------------------------------------
// Hand-made packages.

struct CellCase {
    const char* name;
    // The sheetData content, passed to sheetFile.
    std::string rows;
    std::string sst; // whole part, or empty
    const char* cell;
    const char* expected;
};

// Logs name a case by its name instead of printing its XML.
void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class HandMadeCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(HandMadeCellTest, ReadsCell) {
    const CellCase& c = GetParam();
    // Each case builds its package in memory and reads it with readXlsx, without touching the
    // disk.
    auto book = readXlsx(sheetFile(c.rows, c.sst));
    EXPECT_EQ(describe(*book, book->active(), c.cell), c.expected);
}

// Items 0 to 5 are plain text, an empty item, rich runs, a phonetic run, _xHHHH_ escapes and XML
// entities. The empty item 1 must still occupy its index, or every later lookup would shift by
// one.
const std::string kStrings = sharedStrings({
    "<si><t>plain</t></si>",
    "<si/>",
    "<si><t>a</t><r><rPr><b/></rPr><t xml:space=\"preserve\"> b </t></r><r><t>c</t></r></si>",
    "<si><r><t>漢字</t></r><rPh sb=\"0\" eb=\"2\"><r><t>かんじ</t></r></rPh><phoneticPr fontId=\"1\"/></si>",
    "<si><t>line_x000D_&#10;end _x005F_x000D_ _xD83D__xDE00_ _x00e9_ _xZZZZ_</t></si>",
    "<si><t>&lt;&amp;&gt;&quot;&apos;&#x219B;&#259;</t></si>",
});

// In these cases, _x000D_ becomes CR and &#10; becomes LF, _x005F_ keeps the following escape as
// literal text, two escaped UTF-16 halves join into one character, and an escape with non-hex
// digits stays as written. An empty v reads as empty, and a formula without a cached value reads
// empty with its formula. ISO dates become serials: 2024-03-15T12:00Z gives 45366.5, and
// 1900-02-28 gives 59, counting 1900-01-01 as day 1. A row without r follows the previous row, a
// later duplicate cell replaces the earlier one, and XFD1048576 is the last cell accepted.
INSTANTIATE_TEST_SUITE_P(
    Cells, HandMadeCellTest,
    ::testing::Values(
        CellCase{"SharedPlain", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", kStrings, "A1",
                 "text:plain"},
        CellCase{"SharedEmptyItemKeepsIndex",
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c></row>",
                 kStrings, "B1", "text:a b c"},
        CellCase{"SharedPhoneticLeftOut", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>", kStrings,
                 "A1", "text:漢字"},
        CellCase{"SharedEscapes", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>4</v></c></row>", kStrings, "A1",
                 "text:line\r\nend _x000D_ 😀 é _xZZZZ_"},
        CellCase{"SharedEntities", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", kStrings, "A1",
                 "text:<&>\"'↛ă"},
        CellCase{"SharedEmptyValueIsEmpty", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v/></c></row>", kStrings, "A1",
                 "empty"},
        CellCase{"InlineRichWithCdata",
                 "<row r=\"1\"><c r=\"A1\" "
                 "t=\"inlineStr\"><is><t>x</t><r><t><![CDATA[<y>]]></t></r></is><v>9</v></c></row>",
                 "", "A1", "text:x<y>"},
        CellCase{"InlineBlanksKept",
                 "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  two  "
                 "</t></is></c></row>",
                 "", "A1", "text:  two  "},
        CellCase{"FormulaString", "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>B1&amp;\"x\"</f><v>yx</v></c></row>",
                 "", "A1", "text:yx =B1&\"x\""},
        CellCase{"FormulaWithoutCachedValue", "<row r=\"1\"><c r=\"A1\"><f>1+1</f></c></row>", "", "A1",
                 "empty =1+1"},
        CellCase{"Boolean", "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>0</v></c></row>", "", "A1", "bool:0"},
        CellCase{"Error", "<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#REF!</v></c></row>", "", "A1", "error:#REF!"},
        CellCase{"NumberExponent", "<row r=\"1\"><c r=\"A1\"><v>1.5E-5</v></c></row>", "", "A1",
                 "number:1.5e-05"},
        CellCase{"IsoDate", "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-15T12:00:00Z</v></c></row>", "",
                 "A1", "number:45366.5"},
        CellCase{"IsoDateBefore1900Leap", "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>1900-02-28</v></c></row>", "",
                 "A1", "number:59"},
        CellCase{"StyleOnly", "<row r=\"1\"><c r=\"A1\" s=\"0\"/></row>", "", "A1", "empty"},
        CellCase{"Prefixed",
                 "<x:row r=\"1\" xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:c "
                 "r=\"C1\" "
                 "t=\"inlineStr\"><x:is><x:t>pre</x:t></x:is></x:c></x:row>",
                 "", "C1", "text:pre"},
        CellCase{"NoReferences",
                 "<row><c><v>1</v></c><c><v>2</v></c></row><row><c/><c t=\"b\"><v>1</v></c></row>", "", "B2",
                 "bool:1"},
        CellCase{"RowWithoutNumberTakesCells",
                 "<row><c r=\"A5\"><v>5</v></c></row><row><c><v>6</v></c></row>", "", "A6", "number:6"},
        CellCase{"LaterDuplicateWins",
                 "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"A2\"><v>2</v></c></row><row r=\"1\"/>"
                 "<row r=\"2\"><c r=\"B2\"><v>3</v></c></row>",
                 "", "B2", "number:3"},
        CellCase{"LastColumn", "<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>", "", "XFD1048576",
                 "number:7"}),
    [](const auto& info) { return std::string(info.param.name); });

// Followers with the same si take the master's text shifted by their offset from the master.
// Relative parts move, parts after $ stay fixed, quoted "A1" is not a reference, a sheet-qualified
// reference moves, and LOG10 stays a function name. C2 is one column right of B2, so A2 becomes
// B2. C4 is also two rows down, so A2 becomes B4 and Sheet2!A1 becomes B3. For si 1, A6 is one row
// below A5, so B1:B2 becomes B2:B3, 3:3 becomes 4:4, and the whole column A:A is unchanged.
TEST(XlsxReaderHandMade, SharedFormulasFollowTheirCell) {
    std::string rows =
        "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B2:C4\" "
        "si=\"0\">A2*$A$1+SUM(A$1:A2)&amp;\"A1\"+Sheet2!A1+LOG10(A2)</f><v>1</v></c>"
        "<c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>3</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><f t=\"shared\" ref=\"A5:A6\" si=\"1\">B1:B2+A:A+3:3</f><v>0</v></c></row>"
        "<row r=\"6\"><c r=\"A6\"><f t=\"shared\" si=\"1\"/><v>0</v></c></row>";
    auto book = readXlsx(sheetFile(rows));
    const Sheet& s = book->active();
    EXPECT_EQ(describe(*book, s, "C2"), "number:2 =B2*$A$1+SUM(B$1:B2)&\"A1\"+Sheet2!B1+LOG10(B2)");
    EXPECT_EQ(describe(*book, s, "C4"), "number:3 =B4*$A$1+SUM(B$1:B4)&\"A1\"+Sheet2!B3+LOG10(B4)");
    EXPECT_EQ(describe(*book, s, "A6"), "number:0 =B2:B3+A:A+4:4");

    // Moved above the first row, a reference becomes #REF!.
    auto up = readXlsx(
        sheetFile("<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">B1</f><v>0</v></c></row>"
                  "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"));
    EXPECT_EQ(describe(*up, up->active(), "A1"), "number:0 =#REF!");
}

TEST(XlsxReaderHandMade, WorkbookSettings) {
    MiniWorkbook wb;
    wb.sheets.push_back({"Unu", worksheet("")});
    wb.sheets.push_back(
        {"Doi", worksheet("<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c></row>",
                          "<sheetViews><sheetView showFormulas=\"1\" workbookViewId=\"0\"/></sheetViews>")});
    // Both the 1904 flag and the active tab come from the workbook element's inner XML.
    wb.workbookInner = "<workbookPr date1904=\"1\"/><bookViews><workbookView activeTab=\"1\"/></bookViews>";
    // The entries of cellXfs are the cell formats, indexed by a cell's s value; the cellStyleXfs
    // entry is not among them, which is why there are 3 entries and not 4. numFmtId 164 is defined
    // in numFmts, so its code is stored with &quot; decoded. 14 is a built-in id with no numFmt
    // entry, so its formatCode handle stays 0.
    wb.styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy&quot;x&quot;\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"3\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"><alignment/></xf><xf "
        "numFmtId=\"14\"/></cellXfs>"
        "</styleSheet>";
    // makeWorkbook also writes the styles part when wb.styles is set.
    auto book = readXlsx(makeWorkbook(wb));
    EXPECT_TRUE(book->date1904);
    EXPECT_EQ(book->activeSheet, 1u);
    EXPECT_TRUE(book->sheets[1].showFormulas);
    EXPECT_FALSE(book->sheets[0].showFormulas);
    ASSERT_EQ(book->cellFormats.size(), 3u);
    EXPECT_EQ(book->cellFormats[1].numFmtId, 164u);
    EXPECT_EQ(book->string(book->cellFormats[1].formatCode), "dd/mm/yyyy\"x\"");
    EXPECT_EQ(book->cellFormats[2].numFmtId, 14u);
    EXPECT_EQ(book->cellFormats[2].formatCode, 0u);

    // An active tab past the last sheet falls back to the first.
    wb.workbookInner = "<bookViews><workbookView activeTab=\"7\"/></bookViews>";
    EXPECT_EQ(readXlsx(makeWorkbook(wb))->activeSheet, 0u);

    // A workbook without sheets gives one empty sheet.
    MiniWorkbook none;
    // A MiniWorkbook left with its defaults lists no sheets at all.
    auto empty = readXlsx(makeWorkbook(none));
    ASSERT_EQ(empty->sheets.size(), 1u);
    EXPECT_TRUE(empty->sheets[0].rows.empty());
}

// Cells with t="d" get a built-in date format: 14 for a date alone and 22 for a date with a time.
// Without one, they would look like plain numbers once converted to serials.
TEST(XlsxReaderHandMade, IsoDateGetsADateFormat) {
    auto book = readXlsx(sheetFile("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-15</v></c><c r=\"B1\" "
                                   "t=\"d\"><v>2024-03-15T06:00:00</v></c></row>"));
    const Sheet& s = book->active();
    EXPECT_EQ(book->numFmtIdOf(*s.findCell(0, 0)), 14u);
    EXPECT_EQ(book->numFmtIdOf(*s.findCell(0, 1)), 22u);
}

// Packages laid out differently from the usual: the reader follows the relationships.
TEST(XlsxReaderHandMade, PackageLayouts) {
    // Relationship types are given under both the transitional and the strict namespace, and the
    // reader must accept either.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string strictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    auto relationships = [](const std::string& items) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
               items + "</Relationships>";
    };
    auto relationship = [](const std::string& id, const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
    };
    // The worksheet and the shared strings are both in the strict main namespace.
    const std::string sheetXml =
        "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheetData><row r=\"1\"><c "
        "r=\"A1\" "
        "t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
    const std::string sst =
        "<sst xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><si><t>found</t></si></sst>";

    // Strict namespaces, a workbook outside xl/, absolute and backslashed targets, names differing in case.
    std::vector<ZipPart> parts = {
        {"_rels/.rels", relationships(relationship("rId1", strictRel + "/officeDocument", "/Book/Main.xml"))},
        {"Book/Main.xml",
         "<w:workbook xmlns:w=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" xmlns:r=\"" + strictRel +
             "\"><w:sheets><w:sheet name=\"S\" sheetId=\"1\" r:id=\"a\"/></w:sheets></w:workbook>"},
        {"Book/_rels/Main.xml.rels",
         relationships(relationship("a", strictRel + "/worksheet", "sheets\\One.xml") +
                       relationship("b", strictRel + "/sharedStrings", "/BOOK/strings.XML") +
                       relationship("c", rel + "/hyperlink", "http://example.com\" TargetMode=\"External"))},
        {"book/sheets/one.xml", sheetXml},
        {"Book/Strings.xml", sst},
    };
    // The package relationship points at the absolute /Book/Main.xml. The sheet target
    // sheets\One.xml uses a backslash and resolves against Book/, yet is stored as
    // book/sheets/one.xml. The strings target /BOOK/strings.XML is stored as Book/Strings.xml. All
    // of this only works if part names are matched without regard to case. The external hyperlink
    // relationship is not followed.
    auto book = readXlsx(makeZip(parts));
    EXPECT_EQ(describe(*book, book->active(), "A1"), "text:found");

    // No package relationships: the content types name the workbook.
    std::vector<ZipPart> typed = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
         "PartName=\"/wb/book.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></"
         "Types>"},
        {"wb/book.xml",
         "<workbook xmlns:r=\"" + rel + "\"><sheets><sheet name=\"S\" r:id=\"x\"/></sheets></workbook>"},
        {"wb/_rels/book.xml.rels", relationships(relationship("x", rel + "/worksheet", "../ws/s%201.xml"))},
        {"ws/s 1.xml", worksheet("<row r=\"3\"/>")},
    };
    // With no _rels/.rels, the Override names /wb/book.xml as the workbook. The target
    // ../ws/s%201.xml climbs out of wb/, and %20 must decode to a space to find "ws/s 1.xml". A
    // rowExtent of 3 shows that this sheet, with its lone empty row 3, was the one read.
    auto typedBook = readXlsx(makeZip(typed));
    EXPECT_EQ(typedBook->active().rowExtent(), 3u);
}

struct FailureCase {
    const char* name;
    std::function<std::string()> bytes; // made when the case runs
    bool unsupported;                   // UnsupportedFormat rather than ReadError
    // Text the ReadError message must contain; it is not checked for UnsupportedFormat.
    const char* messagePart;
};

// Test logs name a case by its name, not by its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsxReaderFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The exception type must match the case: UnsupportedFormat must carry its fixed message, and
// ReadError must contain messagePart. Any other exception fails the test through gtest's own
// handling.
TEST_P(XlsxReaderFailureTest, FailsClearly) {
    const FailureCase& c = GetParam();
    try {
        readXlsx(c.bytes());
        FAIL() << "read without an error";
    } catch (const UnsupportedFormat& e) {
        EXPECT_TRUE(c.unsupported) << e.what();
        EXPECT_STREQ(e.what(), "Unsupported document format");
    } catch (const ReadError& e) {
        EXPECT_FALSE(c.unsupported) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

// The workbook part is stored uncompressed, so its 300 'a' bytes appear as they are in the zip.
// Changing the first of them keeps every size the same and leaves only the CRC to disagree.
std::string withCorruptedData() {
    std::string zip =
        makeZip({{"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                                 "Target=\"xl/workbook.xml\"/></Relationships>"},
                 {"xl/workbook.xml", "<workbook>" + std::string(300, 'a') + "</workbook>", true}});
    size_t at = zip.find("aaaa");
    zip[at] = 'b'; // stored data changed under its CRC
    return zip;
}

// Each of the given number of sheets refers to the same worksheet part. With 4 sheets and 2 MiB of
// blanks, reading asks for about 8 MiB of XML out of a zip that is far smaller. The reader is
// expected to refuse this with "far more data".
std::string withSharedPart(int sheets, size_t blanks) {
    // Several sheets pointing at one highly compressible part: more data than the file could hold.
    MiniWorkbook wb;
    std::string big = worksheet(std::string(blanks, ' '));
    std::vector<ZipPart> parts = {
        {"_rels/.rels",
         "<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/worksheets/big.xml", big},
    };
    // The relationship types here are the short forms x/officeDocument and x/worksheet with no
    // namespace, and the reader still follows them to the sheets.
    std::string book = "<workbook xmlns:r=\"r\"><sheets>";
    std::string rels = "<Relationships>";
    for (int i = 0; i < sheets; ++i) {
        book += "<sheet name=\"S" + std::to_string(i) + "\" r:id=\"s" + std::to_string(i) + "\"/>";
        rels += "<Relationship Id=\"s" + std::to_string(i) +
                "\" Type=\"x/worksheet\" Target=\"worksheets/big.xml\"/>";
    }
    parts.push_back({"xl/workbook.xml", book + "</sheets></workbook>"});
    parts.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    return makeZip(parts);
}

// Inputs with no recognisable workbook are unsupported: an empty input, plain text, the
// OleCompoundFile bytes, and a zip without a workbook. Once a workbook is found, damage becomes a
// ReadError that names the problem. The damage covered here is a zip cut to 200 bytes, row
// 1048577, column XFE, an implicit row after row 1048576, a number with letters after it, a
// DOCTYPE, an undeclared entity, a CRC mismatch and oversized inflated data.
INSTANTIATE_TEST_SUITE_P(
    Failures, XlsxReaderFailureTest,
    ::testing::Values(
        FailureCase{"Empty", [] { return std::string(""); }, true, ""},
        FailureCase{"Text", [] { return std::string("Action Type,Payment ID\n"); }, true, ""},
        FailureCase{"OleCompoundFile",
                    [] {
                        return std::string(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                           std::string(600, '\0'));
                    },
                    true, ""},
        FailureCase{"ZipWithoutWorkbook",
                    [] {
                        // A valid zip whose only part is not a workbook and which has no
                        // relationships.
                        return std::string(makeZip({{"readme.txt", "hello"}}));
                    },
                    true, ""},
        FailureCase{"TruncatedZip", [] { return std::string(sheetFile("").substr(0, 200)); }, false,
                    "cut off"},
        FailureCase{"RowBeyondLimit", [] { return std::string(sheetFile("<row r=\"1048577\"/>")); }, false,
                    "1048576"},
        FailureCase{"CellBeyondLastColumn",
                    [] { return std::string(sheetFile("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")); },
                    false, "XFD"},
        FailureCase{"ImplicitRowsBeyondLimit",
                    [] { return std::string(sheetFile("<row r=\"1048576\"/><row/>")); }, false, "1048576"},
        FailureCase{"SharedIndexOutOfRange",
                    [] {
                        // The shared strings part has a single item, so index 1 is out of range,
                        // and the message must name the cell B3.
                        return std::string(sheetFile("<row r=\"3\"><c r=\"B3\" t=\"s\"><v>1</v></c></row>",
                                                     sharedStrings({"<si><t>x</t></si>"})));
                    },
                    false, "B3"},
        FailureCase{"BadNumber",
                    [] { return std::string(sheetFile("<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>")); },
                    false, "A1"},
        FailureCase{
            "DoctypeInWorkbook",
            [] {
                return std::string(makeZip(
                    {{"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                                     "Target=\"w.xml\"/></Relationships>"},
                     {"w.xml", "<!DOCTYPE workbook [<!ENTITY a \"aaaa\">]><workbook>&a;</workbook>"}}));
            },
            false, "document type"},
        FailureCase{
            "EntitiesInWorksheet",
            [] {
                // The same refusal of a DOCTYPE applies to worksheet parts, not only to the
                // workbook part.
                return std::string(makeZip(
                    {{"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                                     "Target=\"w.xml\"/></Relationships>"},
                     {"w.xml",
                      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"s\"/></sheets></workbook>"},
                     {"_rels/w.xml.rels", "<Relationships><Relationship Id=\"s\" Type=\"x/worksheet\" "
                                          "Target=\"s.xml\"/></Relationships>"},
                     {"s.xml", "<!DOCTYPE x [<!ENTITY a \"b\">]><worksheet><sheetData/></worksheet>"}}));
            },
            false, "document type"},
        FailureCase{"UnknownEntity",
                    [] {
                        // &nbsp; is not one of XML's predefined entities, and with no DTD allowed
                        // nothing can declare it.
                        return std::string(sheetFile(
                            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>"));
                    },
                    false, "entity"},
        FailureCase{"CorruptedData", [] { return std::string(withCorruptedData()); }, false, "integrity"},
        FailureCase{"MoreDataThanTheFileCanHold", [] { return std::string(withSharedPart(4, 2u << 20)); },
                    false, "far more data"}),
    [](const auto& info) { return std::string(info.param.name); });

// XML that ends inside a text or inside an attribute value must raise ReadError, not return a
// partly read sheet.
TEST(XlsxReaderHandMade, TruncatedWorksheetXml) {
    MiniWorkbook wb;
    wb.sheets.push_back(
        {"S", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>unfinished"});
    EXPECT_THROW(readXlsx(makeWorkbook(wb)), ReadError);
    wb.sheets[0].xml = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"str";
    EXPECT_THROW(readXlsx(makeWorkbook(wb)), ReadError);
}

// Large parts: tokens straddle the tokenizer's buffer, long texts come in pieces, and parts of many
// megabytes are inflated ahead on a second thread (whose errors still reach the caller).
TEST(XlsxReaderHandMade, LargePartsReadWhole) {
    // The long text is at least 300000 bytes of a two-byte UTF-8 letter, an entity, CR LF and
    // CDATA, followed by runs of 'a' whose length varies from 0 to 36. Because of this, the markup
    // falls at shifting offsets relative to any buffer boundary.
    std::string longText;
    for (int i = 0; longText.size() < 300000; ++i)
        longText += "ș&amp;\r\n<![CDATA[x]]>" + std::string(size_t(i % 37), 'a');
    // There are 20000 rows, each with an escaped inline string, a number n.5 and a CDATA string of
    // r%97 'z' characters.
    std::string rows;
    const int kRows = 20000;
    for (int r = 1; r <= kRows; ++r) {
        std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>row &lt;" + n +
                "&gt;</t></is></c><c r=\"B" + n + "\"><v>" + n + ".5</v></c><c r=\"C" + n +
                "\" t=\"inlineStr\"><is><t><![CDATA[" + std::string(size_t(r % 97), 'z') +
                "]]></t></is></c></row>";
        // The long cell goes in row 20001 but is written after row 10000, so the XML does not list
        // rows in order.
        if (r == kRows / 2)
            rows += "<row r=\"" + std::to_string(kRows + 1) + "\"><c r=\"A" + std::to_string(kRows + 1) +
                    "\" t=\"inlineStr\"><is><t>" + longText + "</t></is></c></row>";
    }
    // The same sheet is read once compressed and once stored.
    for (bool stored : {false, true}) {
        MiniWorkbook wb;
        wb.stored = stored; // stored: over 8 MB of data
        std::string xml = worksheet(rows);
        // Runs of 1 MiB of blanks are inserted just before the closing tag until the part passes 9
        // MiB.
        if (stored)
            while (xml.size() < (9u << 20))
                xml.insert(xml.size() - std::string("</worksheet>").size(), std::string(1 << 20, ' '));
        wb.sheets.push_back({"S", xml});
        auto book = readXlsx(makeWorkbook(wb));
        const Sheet& s = book->active();
        // 20000 numbered rows plus the row holding the long text.
        ASSERT_EQ(s.rows.size(), size_t(kRows + 1));
        for (int r : {1, 2, 9999, 12345, kRows}) {
            std::string n = std::to_string(r);
            EXPECT_EQ(describe(*book, s, "A" + n), "text:row <" + n + ">");
            EXPECT_EQ(describe(*book, s, "B" + n), "number:" + n + ".5");
            // For r = 12345, 12345 % 97 = 26, so the cell must read 26 'z' characters.
            EXPECT_EQ(describe(*book, s, "C" + n),
                      r % 97 ? "text:" + std::string(size_t(r % 97), 'z') : "text:");
        }
        // Zero-based row 20000 and column 0 are cell A20001.
        const Cell* longCell = s.findCell(kRows, 0);
        ASSERT_NE(longCell, nullptr);
        std::string_view got = book->string(longCell->text);
        // Every "&amp;" is one "&", every CR LF one LF, every CDATA section its content.
        std::string want;
        // The expected text is built with the scanner's own line normalisation. The entity and the
        // CDATA markup are then replaced by hand.
        XmlScanner::appendNormalisedLines(longText, want);
        for (auto [from, to] : {std::pair{"&amp;", "&"}, std::pair{"<![CDATA[x]]>", "x"}})
            for (size_t at; (at = want.find(from)) != std::string::npos;)
                want.replace(at, std::string_view(from).size(), to);
        // The sizes are compared first, and the content through EXPECT_TRUE, so a failure reports
        // the two lengths instead of printing two strings of 300 KB.
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
    }
}

// The stored part is over 9 MiB, large enough to be read ahead on the second thread. A damaged
// byte found there must still come back to the caller of readXlsx as a ReadError that names the
// part.
TEST(XlsxReaderHandMade, LargePartDamageReachesTheCaller) {
    MiniWorkbook wb;
    wb.stored = true;
    std::string xml = worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(9u << 20, ' '));
    wb.sheets.push_back({"S", xml});
    std::string zip = makeWorkbook(wb);
    // The first run of 4096 blanks lies in the stored padding. 5000000 bytes further on is still
    // inside the 9 MiB of blanks, well away from the part's start and end.
    size_t at = zip.find(std::string(4096, ' ')) + 5000000;
    zip[at] = '!'; // the stored data no longer matches its CRC
    try {
        readXlsx(zip);
        FAIL() << "read without an error";
    } catch (const ReadError& e) {
        EXPECT_NE(std::string(e.what()).find("xl/worksheets/sheet1.xml"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------------------------------------------
// Files.

TEST(WorkbookFile, ReadsByContentWhateverTheExtension) {
    fs::path dir = fs::temp_directory_path() / "brindlo-reader-files";
    fs::create_directories(dir);
    std::string xlsx = sheetFile("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // The same valid bytes under .XLSX, .dat and no extension at all must each load with one cell,
    // because the reader goes by content.
    for (const char* name : {"a.XLSX", "b.dat", "c"}) {
        std::ofstream(dir / name, std::ios::binary) << xlsx;
        EXPECT_EQ(loadWorkbookFile((dir / name).string())->active().cells.size(), 1u) << name;
    }
    std::ofstream(dir / "junk.xlsx", std::ios::binary) << "not a workbook";
    // A .xlsx name on text that is not a workbook is refused as UnsupportedFormat.
    EXPECT_THROW(loadWorkbookFile((dir / "junk.xlsx").string()), UnsupportedFormat);

    try {
        // For a missing path, the ReadError must include the file name and the system's own error
        // text, which differs by platform.
        readWholeFile((dir / "missing.xlsx").string());
        FAIL();
    } catch (const ReadError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("missing.xlsx"), std::string::npos) << message;
#ifdef _WIN32 // the system's words: "The system cannot find the file specified" (Wine: "File not found")
        EXPECT_TRUE(message.find("cannot find the file") != std::string::npos ||
                    message.find("File not found") != std::string::npos)
            << message;
#else
        EXPECT_NE(message.find("No such file"), std::string::npos) << message;
#endif
    }
    fs::remove_all(dir);
}

// An Office package laid out as Office writes it: content types, package relationships and the main
// part, plus the worksheet of a workbook.
std::string officePackage(const std::string& mainPart, const std::string& contentType,
                          const std::string& mainXml, const std::vector<ZipPart>& more = {}) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<ZipPart> parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
         "Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/" +
             mainPart + "\" ContentType=\"" + contentType + "\"/></Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/officeDocument\" Target=\"" + mainPart + "\"/></Relationships>"},
        {mainPart, mainXml},
    };
    // Extra parts follow the content types, the package relationships and the main part.
    parts.insert(parts.end(), more.begin(), more.end());
    return makeZip(parts);
}

// A one-sheet workbook with 7 in A1, built around the given main content type.
std::string workbookPackage(const std::string& contentType) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return officePackage(
        "xl/workbook.xml", contentType,
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel +
            "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        {{"xl/_rels/workbook.xml.rels",
          "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"" +
              rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml", worksheet("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")}});
}

// Other Office documents renamed .xlsx are refused as a format no reader accepts; macro-enabled and
// template workbooks renamed .xlsx are workbooks and read.
TEST(WorkbookFile, OfficePackageKindsRenamedXlsx) {
    // The prefix shared by the standard main content types.
    const std::string ct = "application/vnd.openxmlformats-officedocument.";
    fs::path dir = fs::temp_directory_path() / "brindlo-reader-kinds";
    fs::create_directories(dir);
    struct Kind {
        const char* name;
        std::string bytes;
        bool isWorkbook;
    } kinds[] = {
        {"letter.xlsx",
         officePackage("word/document.xml", ct + "wordprocessingml.document.main+xml",
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:body><w:p><w:r><w:t>Action Type</w:t></w:r></w:p></w:body></w:document>"),
         false},
        {"slides.xlsx",
         officePackage(
             "ppt/presentation.xml", ct + "presentationml.presentation.main+xml",
             "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
             "<p:sldIdLst/></p:presentation>"),
         false},
        {"macros.xlsx", workbookPackage("application/vnd.ms-excel.sheet.macroEnabled.main+xml"), true},
        {"template.xlsx", workbookPackage(ct + "spreadsheetml.template.main+xml"), true},
        {"macro-template.xlsx", workbookPackage("application/vnd.ms-excel.template.macroEnabled.main+xml"),
         true},
        {"plain.xlsx", workbookPackage(ct + "spreadsheetml.sheet.main+xml"), true},
    };
    // Each kind is written under a .xlsx name. Workbooks with any of the four content types must
    // read A1 as 7. The document and presentation packages must be refused with the fixed
    // UnsupportedFormat message. ADD_FAILURE lets the loop go on to the remaining kinds.
    for (const Kind& kind : kinds) {
        std::ofstream(dir / kind.name, std::ios::binary) << kind.bytes;
        if (kind.isWorkbook) {
            auto book = loadWorkbookFile((dir / kind.name).string());
            EXPECT_EQ(describe(*book, book->active(), "A1"), "number:7") << kind.name;
        } else {
            try {
                loadWorkbookFile((dir / kind.name).string());
                ADD_FAILURE() << kind.name << " loaded";
            } catch (const UnsupportedFormat& e) {
                EXPECT_STREQ(e.what(), "Unsupported document format");
            }
        }
    }
    fs::remove_all(dir);
}

// Damaged workbooks the fuzzer produced, one for each way of failing it reached; kept (with any future
// crashers) as regression fixtures: each must read or fail cleanly.
TEST(XlsxReaderFuzzFindings, ReadOrFailCleanly) {
    // The fixture directory comes from the build, and the test is skipped when it is absent. A
    // file passes if it reads with at least one sheet, or if it throws UnsupportedFormat or
    // ReadError. Any other exception, or a crash, fails the test.
    fs::path dir = fs::path(BRINDLO_READER_FIXTURES);
    if (!fs::exists(dir))
        GTEST_SKIP() << "no fixtures";
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string bytes = readFile(entry.path());
        try {
            auto book = readXlsx(bytes);
            EXPECT_FALSE(book->sheets.empty());
        } catch (const UnsupportedFormat&) {
        } catch (const ReadError&) {
        }
    }
}

} // namespace
