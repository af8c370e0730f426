// "Export Excel": the proposed name, the extension rule, the command's order with its dialog and shell
// seams, and the workbook read back with our own reader and with openpyxl.
#include "checkout/TransactionExport.h"

#include "checkout/CheckoutLogData.h"
#include "checkout/TransactionGrid.h"

#include "pg/ColumnTable.h"
#include "platform/AppDataFolders.h"
#include "platform/ShellOpen.h"
#include "sheetimport/Workbook.h"
#include "sheetimport/WorkbookFile.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/checkout/OpenpyxlReader.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/Dialogs.h"
#include "widgets/grid/DataGrid.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif
#ifdef __unix__
#include <csignal>
#include <sys/resource.h>
#endif

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace brindlo;
using namespace brindlo::checkout;
using brindlo::checkout::CheckoutLogData;
using grid::DisplayFormat;
using test::readWithOpenpyxl;
using ui::DataGrid;

namespace {

const platform::RegionalSettings kRomanian = platform::regionalSettingsForLocale("ro_RO");
const platform::RegionalSettings kAmerican = platform::regionalSettingsForLocale("en_US");

// The system's words for a folder that does not exist (Linux: "No such file or directory").
QString missingFolderReason() {
#ifdef _WIN32
    // qt_error_string turns the system's error code into the reason that ends the export's failure
    // message. The whole message is compared, so the code must be the one each platform reports
    // for a missing folder.
    return qt_error_string(ERROR_PATH_NOT_FOUND);
#else
    return qt_error_string(ENOENT);
#endif
}

// A local date and time. Only the second transaction passes milliseconds (250), which readBack
// shows as .250 and openpyxl as .250000.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Five transactions covering every kind of cell: timestamps (one with milliseconds), texts with
// markup characters, blanks and non-ASCII letters, amounts down to 11 decimals and one that is not a
// number, dates (one before 1900), integers, booleans, and nulls in every kind.
pg::ColumnTable transactions() {
    using pg::FieldKind;
    // The field order fixes the column indexes the row loop appends to, from 0 for the timestamp
    // to 7 for the boolean. It matches the design order of transactionColumns, so grid column i
    // shows table column i.
    pg::ColumnTable table(
        {pg::fieldOf(QStringLiteral("requested_on_utc"), FieldKind::Timestamp),
         pg::memoField(QStringLiteral("action_type")), pg::memoField(QStringLiteral("holding_currency")),
         pg::fieldOf(QStringLiteral("holding_currency_amount"), FieldKind::Double),
         pg::fieldOf(QStringLiteral("data_fin_kiv"), FieldKind::Date),
         pg::memoField(QStringLiteral("actiune")), pg::fieldOf(QStringLiteral("scv"), FieldKind::Integer),
         pg::fieldOf(QStringLiteral("da_nu_direct"), FieldKind::Boolean)});
    // One transaction as literals. A null C string, an empty optional or an invalid QDate or
    // QDateTime each becomes a null cell in the table.
    struct Row {
        QDateTime requested;
        const char* action;
        const char* currency;
        std::optional<double> amount;
        QDate date;
        const char* actiune;
        std::optional<int> scv;
        std::optional<bool> direct;
    };
    // The fifth row's amount. A sheet cannot hold it as a number, so the export writes the grid's
    // text for it instead.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {at(2026, 1, 5, 8, 30, 0), "Capture", "EUR", 1234.56, QDate(2026, 1, 6), "Incasare", 1, true},
        {at(2026, 1, 5, 9, 15, 30, 250), "Refund", "RON", -20.5, {}, nullptr, 2, false},
        {at(2026, 1, 6, 23, 59, 59),
         "Capture",
         "EUR",
         0.12345678901,
         QDate(2026, 1, 7),
         "Incasare <&> \"card\"",
         {},
         {}},
        {{}, "Payout", "USD", {}, {}, "  doua spatii  ", 4, true},
        {at(2026, 1, 7, 0, 0, 0), "Capture", "RON", notANumber, QDate(1899, 12, 31),
         "Plat\xc4\x83 \xc8\x99i \xc8\x9b", 5, false},
    };
    // Appends the UTF-8 text, or a null when the pointer is null, as in the second row's actiune.
    auto text = [&](int column, const char* utf8) {
        utf8 ? table.column(column).appendText(utf8) : table.column(column).appendNull();
    };
    // Shared by the integer-backed kinds: timestamp microseconds, Julian days, integers and
    // booleans. When present is false a null is appended and value is ignored.
    auto integer = [&](int column, bool present, std::int64_t value) {
        present ? table.column(column).appendInteger(value) : table.column(column).appendNull();
    };
    for (const Row& r : rows) {
        // Timestamps are stored as microseconds through pg::Column::microsecondsOf. The fourth
        // row's invalid QDateTime becomes a null, and the 0 passed for it is never stored.
        integer(0, r.requested.isValid(),
                r.requested.isValid() ? pg::Column::microsecondsOf(r.requested) : 0);
        text(1, r.action);
        text(2, r.currency);
        r.amount ? table.column(3).appendNumber(*r.amount) : table.column(3).appendNull();
        // Dates are stored as Julian day numbers. The fifth row's 1899-12-31 lies before the dates
        // a sheet cell can type, so it is exported as the grid's text.
        integer(4, r.date.isValid(), r.date.toJulianDay());
        text(5, r.actiune);
        integer(6, r.scv.has_value(), r.scv.value_or(0));
        // The optional bool converts to 0 or 1, which the sheet reads back as b:0 or b:1.
        integer(7, r.direct.has_value(), r.direct.value_or(false));
    }
    return table;
}

// Each entry holds the field, the caption, the width and the display format. Only actiune has a
// caption, so the captions row shows s:articol for it. The widths are the ones openpyxl reports
// back in OpenpyxlReadsTheSameWorkbook.
QList<grid::GridColumn> transactionColumns() {
    return {{QStringLiteral("requested_on_utc"), {}, 115, DisplayFormat::DateTime},
            {QStringLiteral("action_type"), {}, 188, DisplayFormat::Text},
            {QStringLiteral("holding_currency"), {}, 64, DisplayFormat::Text},
            {QStringLiteral("holding_currency_amount"), {}, 117, DisplayFormat::Amount},
            {QStringLiteral("data_fin_kiv"), {}, 89, DisplayFormat::ShortDate},
            {QStringLiteral("actiune"), QStringLiteral("articol"), 177, DisplayFormat::Text},
            {QStringLiteral("scv"), {}, 40, DisplayFormat::Text},
            {QStringLiteral("da_nu_direct"), {}, 70, DisplayFormat::Text}};
}

// One cell as text, its kind first: "" (empty), "s:text", "b:1", "n:number|format",
// "d:yyyy-MM-dd" (number in the short date format), "t:yyyy-MM-dd hh:mm:ss.zzz|format".
QString describe(const sheet::Workbook& book, const sheet::Cell& cell) {
    // Empty cells give "", so readBack can trim them from the row ends. Strings and errors both
    // come back as s: text.
    switch (cell.type) {
    case sheet::CellType::Empty:
        return {};
    case sheet::CellType::String:
    case sheet::CellType::Error: {
        const std::string_view t = book.string(cell.text);
        return QStringLiteral("s:") + QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    case sheet::CellType::Boolean:
        return cell.boolean ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case sheet::CellType::Number:
        break;
    }
    // The number format is taken from its code when the workbook carries one, otherwise from "#"
    // plus the built-in id. So built-in 14 (the short date) becomes "#14" and the general format
    // becomes "#0".
    const std::string_view code = book.formatCodeOf(cell);
    const QString format = code.empty() ? QStringLiteral("#%1").arg(book.numFmtIdOf(cell))
                                        : QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
    // Sheet serials count days from 1899-12-30: serial 1.5 is 1899-12-31 12:00. Rounding to whole
    // milliseconds first keeps a time such as 09:15:30.250 from reading back as .249 after the
    // double's error.
    const auto serialToDateTime = [](double serial) {
        const qint64 ms = std::llround(serial * 86'400'000.0);
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
    };
    // Built-in format 14 is compared as the date alone, since its time part is always midnight.
    if (format == QStringLiteral("#14"))
        return QStringLiteral("d:") + serialToDateTime(cell.number).toString(QStringLiteral("yyyy-MM-dd"));
    // Any custom code containing yyyy is treated as a timestamp. Both the moment and the code go
    // into the result, so a change to either the value or the format fails the comparison.
    if (format.contains(QStringLiteral("yyyy")))
        return QStringLiteral("t:") +
               serialToDateTime(cell.number).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz|")) + format;
    // The shortest form that reads back to the same double keeps 0.12345678901 exact. The general
    // format "#0" adds no suffix, so the integer column reads "n:1".
    return QStringLiteral("n:") + QString::number(cell.number, 'g', QLocale::FloatingPointShortest) +
           (format == QStringLiteral("#0") ? QString() : QStringLiteral("|") + format);
}

// The active sheet, row by row, each row cut after its last cell.
QList<QStringList> readBack(const QString& path) {
    // Our own reader. Its rows and cells are sparse, each carrying its row index or column.
    const auto book = sheet::loadWorkbookFile(path.toStdString());
    const sheet::Sheet& sheet = book->active();
    QList<QStringList> rows;
    for (const sheet::Row& row : sheet.rows) {
        // Rows missing before row.index become empty lists, so positions in the result equal the
        // sheet's row indexes.
        while (rows.size() < static_cast<qsizetype>(row.index))
            rows.append(QStringList());
        QStringList cells;
        for (const sheet::Cell& cell : sheet.cellsOf(row)) {
            // The same padding for columns: a null cell in the middle leaves an empty string, so
            // the cells after it keep their positions.
            while (cells.size() < cell.column)
                cells.append(QString());
            cells.append(describe(*book, cell));
        }
        // Trailing empty cells are dropped, so the result does not depend on whether the writer
        // emits cells for nulls at the end of a row.
        while (!cells.isEmpty() && cells.back().isEmpty())
            cells.removeLast();
        rows.append(cells);
    }
    return rows;
}

// The format suffixes expected in readBack's output. Amounts show two to eleven decimals, enough
// for 0.12345678901. Timestamps are displayed without milliseconds, though the stored value keeps
// them.
const QString kAmount = QStringLiteral("|#,###0.00#########");
const QString kStamp = QStringLiteral("|yyyy-mm-dd hh:mm:ss");
// The captions in design order: the field name, except where a column has its own caption.
const QStringList kCaptions{QStringLiteral("s:requested_on_utc"),
                            QStringLiteral("s:action_type"),
                            QStringLiteral("s:holding_currency"),
                            QStringLiteral("s:holding_currency_amount"),
                            QStringLiteral("s:data_fin_kiv"),
                            QStringLiteral("s:articol"),
                            QStringLiteral("s:scv"),
                            QStringLiteral("s:da_nu_direct")};

// The text the grid shows for a cell under the Romanian settings. It is used for the cells the
// sheet cannot type, so those expectations follow grid::displayText rather than fixing its wording
// here.
QString displayOf(const pg::ColumnTable& table, int column, int row, DisplayFormat format) {
    return grid::displayText(table.column(column), static_cast<std::size_t>(row), format, kRomanian);
}

class GridExport : public ::testing::Test {
protected:
    // The grid holds the table by pointer. m_table is declared before m_grid, so it outlives the
    // grid, and tests that show a local table point the grid back at m_table before that table is
    // destroyed.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_grid.setColumns(transactionColumns());
        m_grid.setGroupByBoxVisible(true);
        m_grid.setTable(&m_table);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes the grid's snapshot and reads it back. The snapshot reflects the columns, filter,
    // sort and grouping the test has set. Each call overwrites the same export.xlsx, which the
    // openpyxl checks then read.
    QList<QStringList> exported() {
        const QString file = path(QStringLiteral("export.xlsx"));
        writeGridWorkbook(m_grid.snapshot(), file, kRomanian);
        return readBack(file);
    }

    // The captions and the five transactions as cells of the grid's columns in design order.
    QList<QStringList> plainSheet() const {
        // The expected rows indexed as in transactions(), row 0 being the captions. Nulls stay
        // empty strings, so inView can place them and trim them.
        return {
            kCaptions,
            {QStringLiteral("t:2026-01-05 08:30:00.000") + kStamp, QStringLiteral("s:Capture"),
             QStringLiteral("s:EUR"), QStringLiteral("n:1234.56") + kAmount, QStringLiteral("d:2026-01-06"),
             QStringLiteral("s:Incasare"), QStringLiteral("n:1"), QStringLiteral("b:1")},
            {QStringLiteral("t:2026-01-05 09:15:30.250") + kStamp, QStringLiteral("s:Refund"),
             QStringLiteral("s:RON"), QStringLiteral("n:-20.5") + kAmount, QString(), QString(),
             QStringLiteral("n:2"), QStringLiteral("b:0")},
            {QStringLiteral("t:2026-01-06 23:59:59.000") + kStamp, QStringLiteral("s:Capture"),
             QStringLiteral("s:EUR"), QStringLiteral("n:0.12345678901") + kAmount,
             QStringLiteral("d:2026-01-07"), QStringLiteral("s:Incasare <&> \"card\""), QString(), QString()},
            {QString(), QStringLiteral("s:Payout"), QStringLiteral("s:USD"), QString(), QString(),
             QStringLiteral("s:  doua spatii  "), QStringLiteral("n:4"), QStringLiteral("b:1")},
            // Not a number and a date before March 1900 cannot be typed cells: they keep the grid's text.
            {QStringLiteral("t:2026-01-07 00:00:00.000") + kStamp, QStringLiteral("s:Capture"),
             QStringLiteral("s:RON"), QStringLiteral("s:") + displayOf(m_table, 3, 4, DisplayFormat::Amount),
             QStringLiteral("s:") + displayOf(m_table, 4, 4, DisplayFormat::ShortDate),
             QStringLiteral("s:Plat\u0103 \u0219i \u021b"), QStringLiteral("n:5"), QStringLiteral("b:0")},
        };
    }
    // Rows of design-order cells as the sheet holds them: the grid's visible columns in their visual
    // order, each row cut after its last cell.
    QList<QStringList> inView(const QList<QStringList>& rows) const {
        // row.value returns an empty string for an index past the row's end. Short rows therefore
        // give empty cells where a visible column has no value.
        QList<QStringList> out;
        for (const QStringList& row : rows) {
            QStringList cells;
            // viewColumns lists the visible columns in visual order. gridColumn is each one's
            // design index, so a moved or grouped column reorders or drops cells here as the sheet
            // does.
            for (const DataGrid::ViewColumn& column : m_grid.viewColumns())
                cells.append(row.value(column.gridColumn));
            while (!cells.isEmpty() && cells.back().isEmpty())
                cells.removeLast();
            out.append(cells);
        }
        return out;
    }

    // Removed with everything in it when the fixture is destroyed, so each test writes into a
    // fresh folder.
    QTemporaryDir m_dir;
    pg::ColumnTable m_table = transactions();
    DataGrid m_grid;
};

} // namespace

// The name ends with the locale's short date. In the American case the slashes stay in the
// returned path, which SlashesOfTheDateNeedTheirFolders relies on.
TEST(ExportName, ProposedInThePublicFolderWithTheShortDate) {
    const QString folder = platform::publicAppDataFolder();
    EXPECT_EQ(
        proposedExportFileName(QDate(2026, 1, 28), kRomanian),
        platform::joinFolderAndFile(folder, QStringLiteral("Export_tranzactii_Checkout_28.01.2026.xlsx")));
    EXPECT_EQ(proposedExportFileName(QDate(2026, 1, 28), kAmerican),
              platform::joinFolderAndFile(folder, QStringLiteral("Export_tranzactii_Checkout_1/28/26.xlsx")));
}

// Only the part after the last separator counts, and a dot there starts the extension that gets
// replaced. A date's ".2026" counts as one, and dots in folder names never do. On Windows both
// slashes are separators and are written as backslashes, and a drive prefix such as "C:" ends the
// folder part ("D:.x" has an empty base). Under Posix a backslash is part of the name.
TEST(ExportName, ExtensionRule) {
    struct Case {
        PathSyntax syntax;
        const char* chosen;
        const char* target;
    };
    const Case cases[] = {
        {PathSyntax::Posix, "/data/report", "/data/report.xlsx"},
        {PathSyntax::Posix, "/data/report.csv", "/data/report.xlsx"},
        {PathSyntax::Posix, "/data/report.xlsx", "/data/report.xlsx"},
        {PathSyntax::Posix, "/data/report.", "/data/report.xlsx"},
        {PathSyntax::Posix, "/data/Export_tranzactii_Checkout_28.01.2026",
         "/data/Export_tranzactii_Checkout_28.01.xlsx"},
        {PathSyntax::Posix, "/data/v1.2/report", "/data/v1.2/report.xlsx"},
        {PathSyntax::Posix, "/data/v1.2/a\\b.c", "/data/v1.2/a\\b.xlsx"},
        {PathSyntax::Windows, "C:\\Date\\report", "C:\\Date\\report.xlsx"},
        {PathSyntax::Windows, "C:\\Date\\report.csv", "C:\\Date\\report.xlsx"},
        {PathSyntax::Windows, "C:\\v1.2\\report", "C:\\v1.2\\report.xlsx"},
        {PathSyntax::Windows, "C:/v1.2/report", "C:\\v1.2\\report.xlsx"},
        {PathSyntax::Windows, "C:report.csv", "C:report.xlsx"},
        {PathSyntax::Windows, "D:.x", "D:.xlsx"},
        {PathSyntax::Windows, "C:\\ProgramData\\Export_tranzactii_Checkout_1/28/26.xlsx",
         "C:\\ProgramData\\Export_tranzactii_Checkout_1\\28\\26.xlsx"},
        {PathSyntax::Windows, "\\\\server\\share.x\\report", "\\\\server\\share.x\\report.xlsx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportTargetPath(QString::fromUtf8(c.chosen), c.syntax), QString::fromUtf8(c.target))
            << c.chosen;
}

// Expected and exported rows are both laid out by inView, so the plain view checks types, captions
// and nulls in the order the grid shows its columns.
TEST_F(GridExport, PlainViewHoldsTypedCellsCaptionsAndNulls) {
    EXPECT_EQ(exported(), inView(plainSheet()));
}

// A Romanian user's documents (C:\Users\Ionuț\Documente\raport.xlsx): the workbook is written there
// and read back from there, the letters of its path kept (on Windows the C library's narrow file
// functions would turn them into question marks).
TEST_F(GridExport, AFolderNamedWithRomanianLettersIsWrittenAndReadBack) {
    // A path with a non-ASCII letter in both the folder and the file name, so the write and the
    // read must both keep wide characters.
    const QString folder = path(QStringLiteral("Ionu\u021b/Documente"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("raport \u0219i pl\u0103\u021bi.xlsx");
    writeGridWorkbook(m_grid.snapshot(), folder + u'/' + name, kRomanian);
    // The single entry, with its exact name, shows that the letters were kept and that no
    // temporary file was left beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{name});
    EXPECT_EQ(readBack(folder + u'/' + name), inView(plainSheet()));
}

TEST_F(GridExport, MovedColumnsSortAndFilterRowShapeTheSheet) {
    // holding_currency moves to visual position 0. The ASSERT below confirms that viewColumns
    // reports it there before any cells are compared.
    m_grid.moveColumn(2, 0); // holding_currency first
    // "eur" matches the EUR rows 0 and 2, ignoring case. Sorting by amount then puts row 2
    // (0.123…) first, so the sheet holds the captions, then sheet[3], then sheet[1].
    m_grid.setFilterText(2, QStringLiteral("eur"));
    m_grid.sortBy(3, Qt::AscendingOrder); // by amount: 0.12… before 1234.56
    ASSERT_EQ(m_grid.viewColumns().value(0).gridColumn, 2);
    const QList<QStringList> sheet = plainSheet();
    EXPECT_EQ(exported(), inView({sheet[0], sheet[3], sheet[1]}));

    // A filter that hides every row leaves the captions alone.
    m_grid.setFilterText(2, QStringLiteral("nu exista"));
    // The captions row is still written when no row passes the filter.
    EXPECT_EQ(exported().size(), 1);
}

TEST_F(GridExport, GroupsBecomeCaptionRowsAboveTheirRows) {
    // inView is taken after setGrouping, so the cells follow the columns the view has once
    // grouping is set. The groups come in value order, EUR, RON, USD, and the table order within
    // each: EUR holds rows 0 and 2 (sheet[1], sheet[3]), RON rows 1 and 4 (sheet[2], sheet[5]),
    // USD row 3 (sheet[4]).
    m_grid.setGrouping({2}); // by holding_currency
    // Every group expanded, with its caption, value and count, its rows below it in table order.
    const QList<QStringList> sheet = inView(plainSheet());
    const auto group = [](const char* text) { return QStringList{QString::fromUtf8(text)}; };
    const QList<QStringList> expected{sheet[0], group("s:holding_currency : EUR (2)"), sheet[1],
                                      sheet[3], group("s:holding_currency : RON (2)"), sheet[2],
                                      sheet[5], group("s:holding_currency : USD (1)"), sheet[4]};
    EXPECT_EQ(exported(), expected);

    // The outline as an independent reader sees it: group rows at level 0, their rows at 1, summary
    // rows above their details.
    const QStringList lines = readWithOpenpyxl(path(QStringLiteral("export.xlsx")));
    // readWithOpenpyxl returns nothing when python3-openpyxl cannot be run, so the outline checks
    // are skipped rather than failed.
    if (lines.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
    ASSERT_GE(lines.size(), 4) << lines.join(u'\n').toStdString();
    // The autofilter spans from A1 to the last visible column. Its rows are the captions, three
    // group rows and five transactions: nine in all.
    const QString lastColumn = QString::fromStdString(
        sheet::columnLetters(static_cast<std::uint32_t>(m_grid.viewColumns().size() - 1)));
    EXPECT_EQ(lines[1], QStringLiteral("filter A1:") + lastColumn + u'9');
    EXPECT_EQ(lines[2], QStringLiteral("summary below False"));
    QString levels;
    for (const QString& line : lines.mid(4))
        levels += line.section(u'\t', 0, 0);
    // The first field of each row line is its outline level: captions 0, then each group at 0
    // followed by its rows at 1. That gives 0, 0 1 1, 0 1 1, 0 1 for the nine rows.
    EXPECT_EQ(levels, QStringLiteral("001101101")) << lines.join(u'\n').toStdString();
}

// A cell holds at most 32,767 characters: a longer text keeps its beginning instead of failing the
// whole export; line breaks and control characters stay text.
TEST_F(GridExport, TextsBeyondACellKeepTheirBeginning) {
    // A fresh copy of the five transactions plus a sixth row. Column 5 gets the long text, column
    // 1 gets line breaks, a tab and a control character, and every other column a null.
    pg::ColumnTable table = transactions();
    const std::string longText = "\xc8\x99" + std::string(40'000, 'x'); // a two-byte letter first
    for (int c = 0; c < table.columnCount(); ++c)
        c == 5   ? table.column(c).appendText(longText)
        : c == 1 ? table.column(c).appendText("linia 1\nlinia 2\ttab\x01")
                 : table.column(c).appendNull();
    m_grid.setTable(&table);
    const QList<QStringList> rows = exported();
    // Seven rows: the captions and six transactions.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[6].value(1), QStringLiteral("s:linia 1\nlinia 2\ttab\x01"));
    // left counts UTF-16 units. The two-byte UTF-8 letter is a single unit, so the cell keeps that
    // letter and 32,766 x's.
    EXPECT_EQ(rows[6].value(5), QStringLiteral("s:") + QString::fromUtf8(longText).left(32'767));
    m_grid.setTable(&m_table);
}

TEST_F(GridExport, FailedWriteLeavesNoFileAndTheOldOneIntact) {
    // A folder that does not exist: the error names the file and the system's reason.
    const QString missing = path(QStringLiteral("nu/exista.xlsx"));
    // messageOf returns the text of the error the write raises. The path is shown with native
    // separators.
    EXPECT_EQ(test::messageOf([&] { writeGridWorkbook(m_grid.snapshot(), missing, kRomanian); }),
              QStringLiteral("Cannot create the file \"%1\": %2")
                  .arg(QDir::toNativeSeparators(missing), missingFolderReason()));

#ifdef __unix__
    // The disk fills while the rows are written: the file that was there stays as it was and no
    // temporary file is left beside it.
    const QString target = path(QStringLiteral("export.xlsx"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous export");
    }
    pg::ColumnTable big = transactions();
    // 20,000 extra rows, far beyond 64 KiB once written, so the size limit set below is reached
    // while the rows are being written. Every integer-backed kind except booleans gets the same
    // numbers.
    for (int i = 0; i < 20'000; ++i)
        for (int c = 0; c < big.columnCount(); ++c) {
            pg::Column& column = big.column(c);
            if (column.kind() == pg::FieldKind::Text)
                column.appendText("0123456789abcdef");
            else if (column.kind() == pg::FieldKind::Double)
                column.appendNumber(i);
            else
                column.appendInteger(column.kind() == pg::FieldKind::Boolean ? i % 2 : 2'460'000 + i % 1000);
        }
    m_grid.setTable(&big);

    // RLIMIT_FSIZE caps how large the process may make a file. A write beyond it fails, and the
    // system also sends SIGXFSZ, whose default ends the process, so the signal is ignored for the
    // duration.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const QString message = test::messageOf([&] { writeGridWorkbook(m_grid.snapshot(), target, kRomanian); });
    // The limit and the handler are restored before any assertion runs, so a failure cannot leave
    // them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    // Back to m_table before big goes out of scope, since the grid keeps a pointer to the table it
    // shows.
    m_grid.setTable(&m_table);

    // Only the beginning is compared, because the reason depends on where the write failed.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create the file \"%1\": ").arg(target)))
        << message.toStdString();
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the previous export"));
    // The old file is still the only entry, so the failed write left no temporary file behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("export.xlsx")});
#endif
}

// The command in the window's order, with the save dialog and the shell answered by the test.
class ExportCommand : public GridExport {
protected:
    void SetUp() override {
        GridExport::SetUp();
        // The shell is handed the system's form of the path (backslashes on Windows); kept in Qt's.
        platform::setShellOpenHandler([this](const QString& p) {
            EXPECT_EQ(p, QDir::toNativeSeparators(p));
            m_opened.append(QDir::fromNativeSeparators(p));
        });
    }
    void TearDown() override { platform::setShellOpenHandler({}); }
    void press(int recordCount, const platform::RegionalSettings& settings = kRomanian) {
        // The command runs as the window's handler would run it. Its messages and questions are
        // recorded in m_answers, including the failure text in SlashesOfTheDateNeedTheirFolders.
        ui::runHandler(nullptr, [&] { exportTransactionGrid(nullptr, recordCount, m_grid, settings); });
    }

    // Records the messages shown and the save dialog's filters and proposals, and hands out queued
    // answers. With no name queued the dialog acts as cancelled, as CancelDoesNothing shows.
    ui::TestAnswers m_answers;
    QStringList m_opened;
};

TEST_F(ExportCommand, NothingToExportShowsNoDialog) {
    // Zero records: only the message is shown, no save dialog is proposed and nothing is opened.
    press(0);
    ASSERT_EQ(m_answers.shown.size(), 1);
    EXPECT_EQ(m_answers.shown[0].text, QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\""));
    EXPECT_TRUE(m_answers.saveDialogProposals.isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ExportCommand, CancelDoesNothing) {
    press(5);
    EXPECT_EQ(m_answers.saveDialogFilters, QStringList{QStringLiteral("*.xlsx")});
    // The dialog proposes today's name in the public folder, with the .xlsx filter.
    EXPECT_EQ(m_answers.saveDialogProposals,
              QStringList{proposedExportFileName(QDate::currentDate(), kRomanian)});
    EXPECT_TRUE(m_answers.shown.isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ExportCommand, AcceptedNameIsWrittenAndOpened) {
    const QString proposed = proposedExportFileName(QDate::currentDate(), kRomanian);
    // The public folder may not exist yet on the machine running the test.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proposed).path()));
    m_answers.queueSaveFileName(proposed);
    press(5);
    EXPECT_TRUE(m_answers.shown.isEmpty());
    EXPECT_EQ(m_opened, QStringList{QDir::fromNativeSeparators(proposed)});
    // Six rows: the captions and the five transactions.
    EXPECT_EQ(readBack(proposed).size(), 6);

    // A name typed without its extension gets ".xlsx"; the file written is the one opened.
    m_answers.queueSaveFileName(path(QStringLiteral("report.csv")));
    press(5);
    EXPECT_EQ(m_opened.last(), path(QStringLiteral("report.xlsx")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("report.xlsx"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("report.csv"))));

    // Percent signs and dots in the name are the user's text.
    m_answers.queueSaveFileName(path(QStringLiteral("raport 100%1 %2 v1.2")));
    press(5);
    // ".2" is taken as the extension and replaced. %1 and %2 reach the name unchanged, so they are
    // never treated as QString::arg placeholders.
    EXPECT_EQ(m_opened.last(), path(QStringLiteral("raport 100%1 %2 v1.xlsx")));
    EXPECT_EQ(readBack(m_opened.last()).size(), 6);
    EXPECT_TRUE(m_answers.shown.isEmpty());
}

// The dialog confirmed "raport.csv"; the file written would be "raport.xlsx", which exists: the user is
// asked, "No" leaves it as it was (and writes and opens nothing), "Yes" replaces it. The name the
// dialog itself returned is replaced without a question.
TEST_F(ExportCommand, AnExistingFileOfTheReplacedExtensionIsReplacedOnlyWhenTheUserSaysYes) {
    // The file the command would write after changing the extension, filled with known bytes so
    // that "No" can be seen to leave it untouched.
    const QString existing = path(QStringLiteral("raport.xlsx"));
    auto writeOld = [&] {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the previous export");
    };
    auto content = [&] {
        QFile file(existing);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    writeOld();
    const QString question =
        QStringLiteral("The file %1 exists already. Replace it?").arg(QDir::toNativeSeparators(existing));

    m_answers.queueSaveFileName(path(QStringLiteral("raport.csv")));
    // "No" to the replace question: nothing is written or opened.
    m_answers.queueAnswer(false);
    press(5);
    ASSERT_EQ(m_answers.shown.size(), 1);
    EXPECT_EQ(m_answers.shown[0].kind, ui::TestAnswers::Shown::Question);
    EXPECT_EQ(m_answers.shown[0].text, question);
    EXPECT_EQ(content(), QByteArray("the previous export"));
    EXPECT_TRUE(m_opened.isEmpty());
    // Still only the old raport.xlsx: no raport.csv and no temporary file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("raport.xlsx")});

    m_answers.queueSaveFileName(path(QStringLiteral("raport.csv")));
    m_answers.queueAnswer(true);
    press(5);
    ASSERT_EQ(m_answers.shown.size(), 2);
    EXPECT_EQ(m_answers.shown[1].text, question);
    EXPECT_EQ(m_opened, QStringList{existing});
    EXPECT_EQ(readBack(existing).size(), 6);

    // Confirmed in the dialog under its own name: replaced as the dialog returned it, no question.
    writeOld();
    m_answers.queueSaveFileName(existing);
    press(5);
    // No new question: a name the dialog returned has already been confirmed there.
    EXPECT_EQ(m_answers.shown.size(), 2);
    // Opened a second time, after the "Yes" answer and this write.
    EXPECT_EQ(m_opened.size(), 2);
    EXPECT_EQ(readBack(existing).size(), 6);
}

TEST_F(ExportCommand, SlashesOfTheDateNeedTheirFolders) {
    // The American proposal has "1/28/26" in its name, which is taken as folders under the public
    // folder. Only the public folder is created, so the write fails for the missing "1/28"
    // folders.
    const QString proposed = proposedExportFileName(QDate::currentDate(), kAmerican);
    ASSERT_TRUE(QDir().mkpath(platform::publicAppDataFolder()));
    m_answers.queueSaveFileName(proposed);
    press(5, kAmerican);
    ASSERT_EQ(m_answers.shown.size(), 1);
    QString expected = QStringLiteral("Cannot create the file \"%1\": %2")
                           .arg(QDir::toNativeSeparators(proposed), missingFolderReason());
    // The message shown ends with a period, added when the system's reason does not end with one.
    if (!expected.endsWith(u'.'))
        expected += u'.';
    EXPECT_EQ(m_answers.shown[0].text, expected);
    EXPECT_TRUE(m_opened.isEmpty());
}

// On the real list: an empty "Cauta" leaves nothing to export; after one that lists rows, the workbook
// holds the transaction grid's captions and the rows with their timestamps typed.
TEST_F(ExportCommand, RealListFromTheDatabase) {
    BRINDLO_REQUIRE_TEST_SERVER();
    pg::Connection connection(test::testSettings(QStringLiteral("kiv_demo")));
    test::shadowCheckoutTables(connection);
    test::insertTransaction(connection, QStringLiteral("pay_1"), QStringLiteral("'2026-01-05 08:30:00'"));
    test::insertTransaction(connection, QStringLiteral("pay_2"), QStringLiteral("'2026-01-06 23:59:59'"),
                            QStringLiteral("Refund"));
    CheckoutLogData data(connection);
    m_grid.setColumns(transactionGridDesign().columns);
    m_grid.setTable(&data.dsLogCheckout().table());

    // Both transactions fall in January 2026, so a search starting a year from now lists none and
    // recordCount is 0.
    data.search(QDate::currentDate().addYears(1));
    press(data.recordCount());
    ASSERT_EQ(m_answers.shown.size(), 1);
    EXPECT_EQ(m_answers.shown[0].text, QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\""));
    EXPECT_TRUE(m_answers.saveDialogProposals.isEmpty());

    data.search(QDate(2026, 1, 1));
    // The grid is reloaded so it shows the table the second search filled.
    m_grid.reload();
    m_answers.queueSaveFileName(path(QStringLiteral("tranzactii")));
    press(data.recordCount());
    ASSERT_EQ(m_opened, QStringList{path(QStringLiteral("tranzactii.xlsx"))});
    const QList<QStringList> rows = readBack(m_opened[0]);
    ASSERT_EQ(rows.size(), 3);
    QStringList captions;
    for (const grid::GridColumn& column : transactionGridDesign().columns)
        captions << QStringLiteral("s:") + (column.caption.isEmpty() ? column.field : column.caption);
    EXPECT_EQ(rows[0], captions);
    // The first five cells only. Both timestamp columns carry the inserted moment, typed with the
    // timestamp format.
    EXPECT_EQ(rows[1].mid(0, 5),
              (QStringList{QStringLiteral("t:2026-01-05 08:30:00.000") + kStamp,
                           QStringLiteral("t:2026-01-05 08:30:00.000") + kStamp, QStringLiteral("s:Capture"),
                           QStringLiteral("s:Gross"), QStringLiteral("s:pay_1")}));
    EXPECT_EQ(rows[2].mid(0, 5),
              (QStringList{QStringLiteral("t:2026-01-06 23:59:59.000") + kStamp,
                           QStringLiteral("t:2026-01-06 23:59:59.000") + kStamp, QStringLiteral("s:Refund"),
                           QStringLiteral("s:Gross"), QStringLiteral("s:pay_2")}));
}

// An independent reader agrees on values, types, number formats, the frozen header, the autofilter and
// the column widths.
TEST_F(GridExport, OpenpyxlReadsTheSameWorkbook) {
    // openpyxl reports the frozen cell, the filter, the outline setting and the widths first. Then
    // come the rows, each as its outline level followed by type:value|format fields, one tab
    // apart.
    const QString file = path(QStringLiteral("export.xlsx"));
    writeGridWorkbook(m_grid.snapshot(), file, kRomanian);
    const QStringList lines = readWithOpenpyxl(file);
    if (lines.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
    const QString stamp = QStringLiteral("|yyyy-mm-dd hh:mm:ss\t");
    const QString amount = QStringLiteral("|#,###0.00#########\t");
    // Built-in format 14, which readBack shows as "#14".
    const QString date = QStringLiteral("|mm-dd-yy\t"); // openpyxl's name of the built-in short date
    const QString text = QStringLiteral("|General\t");
    // The filter A1:H6 spans the eight columns over the captions and five rows. A null cell gives
    // an empty field between two tabs, and trailing nulls add nothing.
    const QStringList expected{
        QStringLiteral("freeze A2"),
        QStringLiteral("filter A1:H6"),
        QStringLiteral("summary below False"),
        QStringLiteral("widths 115 188 64 117 89 177 40 70"),
        QStringLiteral("0\tstr:requested_on_utc") + text + QStringLiteral("str:action_type") + text +
            QStringLiteral("str:holding_currency") + text + QStringLiteral("str:holding_currency_amount") +
            text + QStringLiteral("str:data_fin_kiv") + text + QStringLiteral("str:articol") + text +
            QStringLiteral("str:scv") + text + QStringLiteral("str:da_nu_direct|General"),
        QStringLiteral("0\tdatetime:2026-01-05 08:30:00") + stamp + QStringLiteral("str:Capture") + text +
            QStringLiteral("str:EUR") + text + QStringLiteral("float:1234.56") + amount +
            QStringLiteral("datetime:2026-01-06 00:00:00") + date + QStringLiteral("str:Incasare") + text +
            QStringLiteral("int:1") + text + QStringLiteral("bool:True|General"),
        QStringLiteral("0\tdatetime:2026-01-05 09:15:30.250000") + stamp + QStringLiteral("str:Refund") +
            text + QStringLiteral("str:RON") + text + QStringLiteral("float:-20.5") + amount +
            QStringLiteral("\t\tint:2") + text + QStringLiteral("bool:False|General"),
        QStringLiteral("0\tdatetime:2026-01-06 23:59:59") + stamp + QStringLiteral("str:Capture") + text +
            QStringLiteral("str:EUR") + text + QStringLiteral("float:0.12345678901") + amount +
            QStringLiteral("datetime:2026-01-07 00:00:00") + date +
            QStringLiteral("str:Incasare <&> \"card\"|General"),
        QStringLiteral("0\t\tstr:Payout") + text + QStringLiteral("str:USD") + text + QStringLiteral("\t\t") +
            QStringLiteral("str:  doua spatii  ") + text + QStringLiteral("int:4") + text +
            QStringLiteral("bool:True|General"),
        QStringLiteral("0\tdatetime:2026-01-07 00:00:00") + stamp + QStringLiteral("str:Capture") + text +
            QStringLiteral("str:RON") + text + QStringLiteral("str:") +
            displayOf(m_table, 3, 4, DisplayFormat::Amount) + text + QStringLiteral("str:") +
            displayOf(m_table, 4, 4, DisplayFormat::ShortDate) + text +
            QStringLiteral("str:Plat\u0103 \u0219i \u021b") + text + QStringLiteral("int:5") + text +
            QStringLiteral("bool:False|General"),
    };
    EXPECT_EQ(lines, expected);
}
