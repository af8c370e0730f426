// The database commands: the two imports, the document generation, the transaction list and its
// export, each on the code its window runs.
#include "airline/AirlineInvoiceImport.h"
#include "checkout/CheckoutImport.h"
#include "checkout/CheckoutLogData.h"
#include "checkout/TransactionWorkbook.h"
#include "checkout/TransactionGrid.h"
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "gridengine/ViewSnapshot.h"
#include "platform/InterruptSignal.h"
#include "sheetimport/SheetImport.h"
#include "work/ServerCall.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QDate>
#include <QStringList>

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace brindlo::cli {

namespace {

// Log and status lines go to standard error as UTF-8, one line per call.
void errorLine(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

QDate startDate(const Arguments& args) {
    const std::string text = args.required("--from");
    const QDate date = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    // Both tests are needed: "2024-02-30" has ten characters but parses to an invalid date, and a
    // text of any other length is refused whatever Qt makes of it.
    if (text.size() != 10 || !date.isValid())
        throw UsageError("--from takes a date as YYYY-MM-DD, not \"" + text + "\"");
    return date;
}

// Runs a command as a job that Ctrl+C (SIGINT) or SIGTERM cancels: a server statement running then is
// stopped and rolled back, the command ends with work::Cancelled (exit status 4).
void runCancellable(const std::function<void(work::Job&)>& body) {
    // The job's step runner calls each step at once, on this thread.
    work::Job job([](const std::function<void()>& step) { step(); });
    // The watch is made before runHere, so that a signal at any point of the body requests the
    // job's cancellation.
    const platform::InterruptWatch watch([&job] { job.cancellation().request(); });
    work::runHere(job, body);
}

// The workbook at `file`, checked and loaded as the import windows do.
void loadReport(const std::string& file, sheet::SpreadsheetContent& content) {
    const std::string path = sheet::chooseWorkbookFile([&] { return std::optional<std::string>(file); });
    progress("Se incarca " + path + " ...");
    // clearFirst is true, so the content starts empty before this file is read into it.
    sheet::loadWorkbook(content, path, /*clearFirst=*/true);
}

int importCheckout(const Arguments& args) {
    const std::string& file = args.single("FILE.xlsx");
    std::size_t rows = 0;
    runCancellable([&](work::Job& job) {
        // The session is opened inside the job, so connecting is also cancellable.
        CliSession session(args);
        sheet::SpreadsheetContent content;
        loadReport(file, content);
        // A cancel during a long load stops here, before any row is sent.
        job.check();
        try {
            progress("Se trimit randurile ...");
            rows = checkout::storeCheckoutReport(job, content, session.dm().conKiv,
                                                 platform::systemRegionalSettings());
        } catch (const work::Cancelled&) {
            throw;
        } catch (...) {
            progress({});
            checkout::rethrowWithPrefix(checkout::kImportErrorPrefix);
        }
    });
    // The progress line is cleared before the success message, so the two do not share a line.
    progress({});
    errorLine(QString::fromUtf8(checkout::kReportImportedMessage));
    writeOut("rows " + std::to_string(rows) + "\n");
    return kSuccess;
}

int importAirline(const Arguments& args) {
    const std::string& file = args.single("FILE.xlsx");
    sheet::SpreadsheetContent content;
    // The import's log lines are collected and printed only after the job ends without an error.
    QStringList log;
    runCancellable([&](work::Job& job) {
        CliSession session(args);
        const std::string path = sheet::chooseWorkbookFile([&] { return std::optional<std::string>(file); });
        progress("Se incarca " + file + " ...");
        try {
            airline::importInvoiceWorkbook(job, path, content, session.dm().conKiv, session.dm().glUser,
                                           platform::systemRegionalSettings(),
                                           [&](const QString& line) { log << line; });
        } catch (const airline::InvoiceImportError&) {
            progress({});
            throw; // its text is the log line
        }
    });
    progress({});
    for (const QString& line : log)
        errorLine(line);
    // The count is taken from the loaded content after the import; the import call itself returns
    // none.
    writeOut("rows " + std::to_string(sheet::sheetRowCount(content)) + "\n");
    return kSuccess;
}

int generate(const Arguments& args) {
    args.expectNoPositional();
    CliSession session(args);
    pg::Connection& conKiv = session.dm().conKiv;
    QStringList log;
    // The generation gets a list whose first callback always returns true and whose second does
    // nothing, so no window list takes part.
    const checkout::TransactionList noList{[] { return true; }, [](work::Job&, pg::Connection&) {}};
    progress("Se genereaza documentele ...");
    try {
        runCancellable([&](work::Job& job) {
            // The start and the generation append to the same log, in call order.
            checkout::startKivGeneration(noList, [&](const QString& l) { log << l; });
            checkout::generateKivDocuments(job, conKiv, noList, session.dm().glUser,
                                           [&](const QString& l) { log << l; });
        });
    } catch (...) {
        progress({});
        // The last log line is the error's own text, which the rethrown exception carries as well;
        // it is dropped so that it is not printed twice.
        log.removeLast(); // the error line, which is the error's own text (or the cancel's)
        for (const QString& line : log)
            errorLine(line);
        throw;
    }
    progress({});
    for (const QString& line : log)
        errorLine(line);
    // Both counts come from one statement: a row has documents when either date column is set, and
    // has an error text when err_ins_kiv is not empty, with null counted as empty through
    // coalesce.
    const pg::Result counts =
        conKiv.execute("select count(*) filter (where data_fin_kiv is not null or data_com_kiv is not null), "
                       "count(*) filter (where coalesce(err_ins_kiv, '') <> '') from log_checkout");
    writeOut(QStringLiteral("with documents %1\nwith error text %2\n")
                 .arg(counts.text(0, 0), counts.text(0, 1))
                 .toStdString());
    return kSuccess;
}

// The list as the window's "Cauta" makes it; Ctrl+C or SIGTERM stops it.
void search(checkout::CheckoutLogData& data, pg::Connection& conKiv, const QDate& from) {
    progress("Se cauta ...");
    // The search runs through cancellableRead on the same connection, so a cancel stops the
    // running read.
    runCancellable([&](work::Job& job) { work::cancellableRead(job, conKiv, [&] { data.search(from); }); });
    progress({});
}

// A value in a form independent of the regional settings: ISO dates and date-times, numbers in C
// notation as short as they read back exactly, booleans true/false; nothing for null.
std::string plainText(const pg::Column& column, std::size_t row) {
    switch (column.kind()) {
    case pg::FieldKind::Text:
    case pg::FieldKind::Uuid:
        return std::string(column.text(row));
    case pg::FieldKind::Double: {
        char buffer[32];
        // to_chars without a precision gives the shortest text that reads back as the same double,
        // e.g. 0.1 gives "0.1"; 32 characters are enough for any double.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, column.number(row)).ptr;
        return std::string(buffer, end);
    }
    case pg::FieldKind::Integer:
        return std::to_string(column.integer(row));
    case pg::FieldKind::Boolean:
        // Booleans are kept as integers; any nonzero value is true.
        return column.integer(row) ? "true" : "false";
    case pg::FieldKind::Date:
        return pg::Column::dateOf(column.integer(row)).toString(Qt::ISODate).toStdString();
    case pg::FieldKind::Timestamp: {
        const QDateTime t = pg::Column::timestampOf(column.integer(row));
        // Milliseconds are written only when nonzero: 12:00:00.500 keeps ".500", while
        // 12:00:00.000 prints as "12:00:00".
        const char* format = t.time().msec() ? "yyyy-MM-dd HH:mm:ss.zzz" : "yyyy-MM-dd HH:mm:ss";
        return t.toString(QString::fromLatin1(format)).toStdString();
    }
    }
    // Reached only for a kind the switch does not list, which gives empty text.
    return {};
}

void appendCsvField(std::string& out, const std::string& text) {
    // Quoting as in RFC 4180: a field that holds a comma, quote, CR or LF is put in quotes with
    // inner quotes doubled, so a"b becomes "a""b"; any other field is written as it is.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void writeCsv(const pg::ColumnTable& table) {
    std::string out;
    // The header row takes the column names, quoted by the same rule.
    for (int c = 0; c < table.columnCount(); ++c) {
        if (c)
            out += ',';
        appendCsvField(out, table.column(c).name().toStdString());
    }
    out += "\r\n";
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c)
                out += ',';
            // A null is written as an empty field between the commas.
            if (!table.column(c).isNull(r))
                appendCsvField(out, plainText(table.column(c), r));
        }
        out += "\r\n";
        // Output is flushed once the buffer passes 65536 bytes, so memory stays bounded on long
        // lists; the rest, or the header alone when there are no rows, is written after the loop.
        if (out.size() > 1 << 16) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
}

void writeJson(const pg::ColumnTable& table) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    std::vector<std::string> names;
    // The names are converted once, not once per row.
    for (int c = 0; c < table.columnCount(); ++c)
        names.push_back(table.column(c).name().toStdString());
    json.StartArray();
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        json.StartObject();
        for (int c = 0; c < table.columnCount(); ++c) {
            const pg::Column& column = table.column(c);
            json.Key(names[static_cast<std::size_t>(c)].c_str());
            if (column.isNull(r))
                json.Null();
            else if (column.kind() == pg::FieldKind::Double && std::isfinite(column.number(r)))
                json.Double(column.number(r));
            else if (column.kind() == pg::FieldKind::Integer)
                json.Int64(column.integer(r));
            else if (column.kind() == pg::FieldKind::Boolean)
                json.Bool(column.integer(r) != 0);
            else
                json.String(plainText(column, r));
        }
        json.EndObject();
        // The writer keeps its own nesting state, so emptying the buffer between objects carries
        // on the same array, with the comma before the next object.
        if (buffer.GetSize() > 1 << 16) {
            writeOut(std::string_view(buffer.GetString(), buffer.GetSize()));
            buffer.Clear();
        }
    }
    json.EndArray();
    writeOut(std::string_view(buffer.GetString(), buffer.GetSize()));
    writeOut("\n");
}

int list(const Arguments& args) {
    args.expectNoPositional();
    const QDate from = startDate(args);
    // Without --format, the output is CSV.
    const std::string format = args.value("--format").value_or("csv");
    if (format != "csv" && format != "json")
        throw UsageError("--format must be csv or json");
    CliSession session(args);
    checkout::CheckoutLogData data(session.dm().conKiv);
    // The whole list is read before any output, so a cancelled search prints nothing.
    search(data, session.dm().conKiv, from);
    if (format == "csv")
        writeCsv(data.dsLogCheckout().table());
    else
        writeJson(data.dsLogCheckout().table());
    return kSuccess;
}

int exportList(const Arguments& args) {
    const QDate from = startDate(args);
    const QString chosen = QString::fromStdString(args.single("OUT.xlsx"));
    CliSession session(args);
    checkout::CheckoutLogData data(session.dm().conKiv);
    search(data, session.dm().conKiv, from);
    // An empty list is an error, and no file is written.
    if (data.recordCount() == 0)
        throw std::runtime_error(checkout::kNothingToExportMessage);
    const platform::RegionalSettings& settings = platform::systemRegionalSettings();
    // The snapshot applies the transaction grid's design and the regional settings to the rows, so
    // the workbook matches the grid as the window shows it.
    const ui::ViewSnapshot view = ui::designedSnapshot(checkout::transactionGridDesign(), data.dsLogCheckout().table(), settings);
    // The target can differ from the chosen name, since the extension becomes .xlsx; that target
    // is what is printed at the end.
    const QString target = checkout::exportTargetPath(chosen);
    progress("Se scrie " + target.toStdString() + " ...");
    runCancellable([&](work::Job& job) {
        // The writer's progress callback checks the job on each call, so Ctrl+C stops a long write
        // part way.
        checkout::writeGridWorkbook(view, target, settings, [&](std::size_t) { job.check(); });
    });
    progress({});
    writeOut(target.toStdString() + "\n");
    return kSuccess;
}

} // namespace

std::vector<Command> workCommands() {
    // One option spec, shared by list and export.
    const OptionSpec from{"--from", true, "YYYY-MM-DD", "the start date of the list, as in \"Cauta\""};
    return {
        {"import-checkout",
         "[LOGIN] FILE.xlsx",
         "import a Checkout report into the company database",
         "Checks the report's header (columns B to L), turns its rows into the JSON row array and hands it\n"
         "to o_checkout_log_ins, as \"Preluare fisier Excel cu tranzactii\" does. Prints how many rows\n"
         "were sent. A refused report stores nothing.\n",
         {},
         true,
         importCheckout},
        {"import-airline",
         "[LOGIN] FILE.xlsx",
         "import an airline supplier-invoice workbook",
         "Checks the workbook's header (columns A to M) and hands its rows, with the user, to\n"
         "o_checkout_ins_factfi_ca, as \"Alege fisier Excel si genereaza FactFI\" does. Prints how many\n"
         "rows were sent.\n",
         {},
         true,
         importAirline},
        {"generate",
         "[LOGIN]",
         "generate the KIV documents of the imported transactions",
         "Runs o_checkout_ins_kiv in the name of the user, as \"Genereaza documente KIV\" does, then prints\n"
         "how many transactions have documents and how many have an error text.\n",
         {},
         true,
         generate},
        {"list",
         "[LOGIN] --from YYYY-MM-DD [--format csv|json]",
         "print the transaction list",
         "Prints the transactions listed by \"Cauta\" from that date (the same statement and fields), as\n"
         "CSV with a header row (the default) or as a JSON array; dates and numbers in ISO and C notation.\n",
         {from, {"--format", true, "csv|json", "the output form (default csv)"}},
         true,
         list},
        {"export",
         "[LOGIN] --from YYYY-MM-DD OUT.xlsx",
         "export the transaction list to a workbook",
         "Writes the workbook that \"Export Excel\" writes for the transaction grid as \"Cauta\" shows it\n"
         "from that date (no filter, no grouping), and prints the path written (the extension becomes\n"
         ".xlsx, as in the window).\n",
         {from},
         true,
         exportList},
    };
}

} // namespace brindlo::cli
