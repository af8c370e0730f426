// "Export Excel" on a transaction list of ROWS rows (default 1,000,000) seen through the grid's engine
// (the snapshot of its view taken, then written), against a
// bare libxlsxwriter loop that writes the same cells (same types and formats, constant-memory mode)
// straight from the table. Prints the best time of each over REPEAT runs (default 2), their ratio and
// the peak memory each adds above what the process held before it (Linux: VmHWM after clear_refs).
//
// Usage: [REPEAT=n] [GROUP=column] brindlo-bench-export-grid [ROWS] [FOLDER]
//        (QT_QPA_PLATFORM=offscreen when there is no display)
#include "checkout/TransactionWorkbook.h"
#include "gridengine/GridView.h"
#include "gridengine/ViewSnapshot.h"
#include "pg/ColumnTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <xlsxwriter.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace brindlo;
using ui::DisplayFormat;

namespace {

// One grid column: the table field, its value kind, the pixel width given both to the sheet and to
// the grid snapshot, and the grid's display format.
struct ColumnSpec {
    const char* field;
    pg::FieldKind kind;
    int width;
    DisplayFormat format;
};

// The transaction grid's columns, in its design order.
const ColumnSpec kColumns[] = {
    {"requested_on_utc", pg::FieldKind::Timestamp, 115, DisplayFormat::DateTime},
    {"processed_on_utc", pg::FieldKind::Timestamp, 115, DisplayFormat::DateTime},
    {"action_type", pg::FieldKind::Text, 188, DisplayFormat::Text},
    {"breakdown_type", pg::FieldKind::Text, 188, DisplayFormat::Text},
    {"payment_id", pg::FieldKind::Text, 203, DisplayFormat::Text},
    {"holding_currency", pg::FieldKind::Text, 64, DisplayFormat::Text},
    {"holding_currency_amount", pg::FieldKind::Double, 117, DisplayFormat::Amount},
    {"udf_2", pg::FieldKind::Text, 100, DisplayFormat::Text},
    {"udf_3", pg::FieldKind::Text, 100, DisplayFormat::Text},
    {"compania_aeriana", pg::FieldKind::Text, 116, DisplayFormat::Text},
    {"nr_bilet", pg::FieldKind::Text, 100, DisplayFormat::Text},
    {"err_ins_kiv", pg::FieldKind::Text, 276, DisplayFormat::Text},
    {"actiune", pg::FieldKind::Text, 177, DisplayFormat::Text},
    {"data_fin_kiv", pg::FieldKind::Date, 89, DisplayFormat::ShortDate},
    {"tip_fin_kiv", pg::FieldKind::Text, 71, DisplayFormat::Text},
    {"nr_fin_kiv", pg::FieldKind::Text, 115, DisplayFormat::Text},
    {"data_com_kiv", pg::FieldKind::Date, 103, DisplayFormat::ShortDate},
    {"tip_com_kiv", pg::FieldKind::Text, 92, DisplayFormat::Text},
    {"nr_com_kiv", pg::FieldKind::Text, 115, DisplayFormat::Text},
    {"data_ins_log", pg::FieldKind::Timestamp, 130, DisplayFormat::DateTime},
};
// There are 20 columns. makeTable's column indices 0 to 19 and the bare loop's sheet columns both
// follow this order.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Fills the table from a fixed-seed xorshift generator, so the same row count always gives the
// same cells. The order of the next() calls below decides which draw feeds which value, so adding
// a draw shifts every later value.
pg::ColumnTable makeTable(std::size_t rows) {
    QList<pg::FieldDef> fields;
    for (const ColumnSpec& c : kColumns)
        fields.append(pg::fieldOf(QString::fromLatin1(c.field), c.kind));
    pg::ColumnTable table(fields);
    table.reserve(rows);
    const char* actions[] = {"Capture", "Refund", "Payout", "Chargeback"};
    const char* breakdowns[] = {"Gross", "Processing Fee", "Scheme Fee", "Interchange Fee", "Reserve"};
    const char* currencies[] = {"EUR", "RON", "USD", "GBP"};
    const std::int64_t start = pg::Column::microsecondsOf(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    std::uint64_t random = 88172645463325252ull;
    auto next = [&] {
        random ^= random << 13, random ^= random >> 7, random ^= random << 17;
        return random;
    };
    std::string text;
    for (std::size_t r = 0; r < rows; ++r) {
        // Rows are 2.5 s apart in microseconds. Processed is one hour later (3.6e9) and
        // data_ins_log one day later (86.4e9).
        const std::int64_t when = start + static_cast<std::int64_t>(r) * 2'500'000;
        table.column(0).appendInteger(when);
        table.column(1).appendInteger(when + 3'600'000'000LL);
        table.column(2).appendText(actions[next() % 4]);
        table.column(3).appendText(breakdowns[next() % 5]);
        text = "pay_" + std::to_string(next() % 100'000'000'000ull);
        table.column(4).appendText(text);
        table.column(5).appendText(currencies[next() % 4]);
        table.column(6).appendNumber(static_cast<double>(next() % 10'000'000) / 100.0);
        table.column(7).appendText("order-" + std::to_string(next() % 1'000'000));
        // udf_3 is null in about two rows of three and "web" otherwise. Below, err_ins_kiv is null
        // in about nine rows of ten.
        next() % 3 ? table.column(8).appendNull() : table.column(8).appendText("web");
        table.column(9).appendText(next() % 2 ? "TAROM" : "Blue Air");
        // Thirteen-digit ticket numbers run from 2810000000000 to 2810999999999.
        table.column(10).appendText(std::to_string(2810000000000ull + next() % 1'000'000'000));
        next() % 10 ? table.column(11).appendNull() : table.column(11).appendText("Partener inexistent");
        table.column(12).appendText("Incasare card");
        // The Julian day advances every 5,000 rows: row 12,345 gets January 1 plus 2, which is
        // January 3. data_com_kiv takes the same day in about three rows of four and is null
        // otherwise.
        const std::int64_t day = QDate(2026, 1, 1).toJulianDay() + static_cast<std::int64_t>(r / 5000);
        table.column(13).appendInteger(day);
        table.column(14).appendText("CHITBAN");
        table.column(15).appendText(std::to_string(r));
        next() % 4 ? table.column(16).appendInteger(day) : table.column(16).appendNull();
        table.column(17).appendText("FACTFI");
        table.column(18).appendText(std::to_string(r + 100000));
        table.column(19).appendInteger(when + 86'400'000'000LL);
    }
    return table;
}

// The bare loop: the same cells, types and formats, written straight from the table in its order.
void writeBare(const pg::ColumnTable& table, const std::string& path) {
    // The path is kept in a local so the pointer given to the options stays valid until
    // workbook_close. The const_cast is there only because the options field is not const.
    const std::string tmp = QDir::tempPath().toStdString();
    lxw_workbook_options options{};
    // Constant-memory mode flushes each row once a later one starts, so cells must be written row
    // by row in ascending order; the loop below keeps that order.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.c_str());
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Tranzactii");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,###0.00#########");
    lxw_format* stamp = workbook_add_format(workbook);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
    lxw_format* date = workbook_add_format(workbook);
    // The date columns use a built-in number format chosen by index.
    format_set_num_format_index(date, 14);
    for (int c = 0; c < kColumnCount; ++c) {
        worksheet_set_column_pixels(sheet, c, c, kColumns[c].width, nullptr);
        worksheet_write_string(sheet, 0, c, kColumns[c].field, bold);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    std::string text;
    const std::size_t rows = table.rowCount();
    for (std::size_t r = 0; r < rows; ++r) {
        // Data starts one row below the header, so table row 0 goes to sheet row 1.
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (int c = 0; c < kColumnCount; ++c) {
            const pg::Column& column = table.column(c);
            // A null value leaves the cell empty instead of writing a blank.
            if (column.isNull(r))
                continue;
            switch (column.kind()) {
            case pg::FieldKind::Double:
                worksheet_write_number(sheet, row, c, column.number(r), amount);
                break;
            case pg::FieldKind::Date:
                // The Julian day count is shifted by a fixed offset to the spreadsheet's day
                // serial.
                worksheet_write_number(sheet, row, c, static_cast<double>(column.integer(r) - 2'415'019),
                                       date);
                break;
            case pg::FieldKind::Timestamp:
                // Microseconds divided by a day's worth of microseconds give days plus a fraction
                // for the time of day, then a fixed day offset is added.
                worksheet_write_number(sheet, row, c,
                                       25'569 + static_cast<double>(column.integer(r)) / 86'400e6, stamp);
                break;
            default:
                // `text` is reused across cells to give the C call a null-terminated copy of the
                // value.
                text.assign(column.text(r));
                worksheet_write_string(sheet, row, c, text.c_str(), nullptr);
                break;
            }
        }
    }
    // The filter covers the header and every data row: with 1,000 rows it spans sheet rows 0 to
    // 1,000, and with none, the header alone.
    worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows), kColumnCount - 1);
    // workbook_close writes the file; a failure becomes an exception that main reports.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("the bare loop could not write " + path);
}

// Resident memory now and at its peak since the last reset, in kB (Linux; 0 elsewhere).
long statusKb(const char* key) {
    // Where there is no /proc the stream never opens, the loop reads nothing and the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind at position 0 tests for a prefix; stol then skips the spaces after the key and stops
    // at " kB".
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return 0;
}
void resetPeak() {
    // Writing 5 to clear_refs resets VmHWM to the current resident size, so the next VmHWM reading
    // is the peak from here on. Where there is no such file the write fails without notice.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor time of the process (user and system), in seconds: steadier than the wall clock on a
// machine shared with other work.
double cpuSeconds() {
#ifdef _WIN32
    // FILETIME counts 100-nanosecond units in two 32-bit halves, hence joining the halves and
    // dividing by 1e7.
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

// Holds the best figures over the repeats. The huge starting times let the first run's values win
// the minimum, and the peak keeps the largest value seen.
struct Measure {
    double seconds = 1e300;
    double cpu = 1e300;
    double peakAddedMb = 0;
};

template <class Run> void measure(Measure& best, Run&& run) {
    resetPeak();
    // The resident size right after the reset is the baseline the peak is measured against.
    const long before = statusKb("VmRSS:");
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    run();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    // The peak reached during the run minus what was resident before; without /proc both read 0,
    // so this stays 0.
    const double added = static_cast<double>(statusKb("VmHWM:") - before) / 1024.0;
    // Time keeps the fastest run and memory the largest, so the memory figure is never lower than
    // any single run's.
    best.seconds = std::min(best.seconds, seconds);
    best.cpu = std::min(best.cpu, cpu);
    best.peakAddedMb = std::max(best.peakAddedMb, added);
}

} // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // stoul throws on a non-numeric argument; main catches the exception and exits with 1.
    const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 1'000'000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    const int repeat = qEnvironmentVariableIsSet("REPEAT") ? qEnvironmentVariableIntValue("REPEAT") : 2;

    QElapsedTimer timer;
    timer.start();
    // The table is built before any measurement, so its memory is in each baseline and counts as
    // added by neither writer.
    const pg::ColumnTable table = makeTable(rows);
    std::printf("table of %zu rows built in %.2f s; process resident %ld MB\n", rows,
                static_cast<double>(timer.elapsed()) / 1000.0, statusKb("VmRSS:") / 1024);

    const platform::RegionalSettings settings = platform::regionalSettingsForLocale("ro_RO");
    ui::GridView view;
    view.setRegionalSettings(settings);
    QList<ui::GridColumn> columns;
    QList<int> shown, widths;
    // Every column is shown, in design order: `shown` holds grid column indices 0 to 19, and
    // `widths` holds the same pixel widths the bare loop sets.
    for (const ColumnSpec& c : kColumns) {
        shown.append(static_cast<int>(columns.size()));
        widths.append(c.width);
        columns.append({QString::fromLatin1(c.field), {}, c.width, c.format});
    }
    view.setColumns(columns);
    view.setTable(&table);
    // GROUP=N: the export's view grouped by grid column N (the bare loop writes no group rows).
    if (qEnvironmentVariableIsSet("GROUP")) {
        const int column = qEnvironmentVariableIntValue("GROUP");
        // Once grouped, view.size() counts the view's rows, group rows included, so the printout
        // can differ from the table's row count.
        view.setGrouping({column});
        std::printf("export grouped by %s (%d rows shown, groups as the user left them)\n",
                    kColumns[column].field, view.size());
    }

    const QString bare = QDir(folder).filePath(QStringLiteral("bench-bare.xlsx"));
    const QString exported = QDir(folder).filePath(QStringLiteral("bench-export.xlsx"));
    Measure reference, exportRun;
    // The two writers take turns within each repeat. The export takes its snapshot inside its own
    // timed run, so the snapshot's time and memory count against the export.
    for (int i = 0; i < repeat; ++i) {
        measure(reference, [&] { writeBare(table, bare.toStdString()); });
        measure(exportRun,
                [&] { checkout::writeGridWorkbook(view.snapshot(shown, widths), exported, settings); });
    }
    // File sizes are read from the files the last repeat left, before they are removed below.
    const auto report = [](const char* name, const Measure& m, const QString& file) {
        std::printf("%-28s %7.2f s wall %7.2f s cpu   peak added %6.1f MB   file %6.1f MB\n", name, m.seconds,
                    m.cpu, m.peakAddedMb, static_cast<double>(QFile(file).size()) / 1048576.0);
    };
    report("bare libxlsxwriter loop", reference, bare);
    report("export of the grid's view", exportRun, exported);
    // A ratio above 1 means the export took longer than the bare loop; each figure is the best of
    // `repeat` runs.
    std::printf("ratio export / bare loop: %.2f wall, %.2f cpu (best of %d each)\n",
                exportRun.seconds / reference.seconds, exportRun.cpu / reference.cpu, repeat);
    QFile::remove(bare);
    QFile::remove(exported);
    return 0;
}

// Wraps run so that a bad row count, a failed workbook close or any other std::exception ends with
// a message on stderr and status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brindlo-bench-export-grid: %s\n", e.what());
        return 1;
    }
}
