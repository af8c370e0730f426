#pragma once
// The command of the airline supplier invoice window, free of widgets: choose an .xlsx workbook, load it
// into the window's spreadsheet content, turn its rows into the JSON row array and have the company
// database create the FactFI invoices (o_checkout_ins_factfi_ca). The window only supplies its dialog,
// its spreadsheet content, the session's connection and user, and its log box.
#include "pg/Connection.h"
#include "platform/RegionalSettings.h"
#include "sheetimport/SpreadsheetContent.h"
#include "work/Job.h"

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace brindlo::airline {

// The log line of a successful run.
inline constexpr const char* kImportedLine = "Fisierul Excel a fost importat.";
// What a failure after the load is prefixed with, in the log and in the error box.
inline constexpr const char* kErrorPrefix = "EROARE - ";
// The log line of a run cancelled before the server committed.
inline constexpr const char* kCancelledLine = "Comanda a fost anulata. Nu s-a salvat nimic in baza de date.";
// The statement that hands the rows to the database; its result is not read.
inline constexpr const char* kInsertInvoicesSql =
    "SELECT * FROM o_checkout_ins_factfi_ca(:pemitent, :pjsoncheckoutfactfi)";

// A failure after the load: what() is the line written to the log, "EROARE - " followed by the cause.
class InvoiceImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using AppendLogLine = std::function<void(const QString& line)>;

// From the loaded workbook on: checks the header row of its active sheet against the airline column
// table, builds the JSON row array and calls the stored function once with `user` (also for a sheet with
// no data row, as "[]"), then appends "Fisierul Excel a fost importat.". Any failure on the way (a
// header that differs, a cell, the server, the connection) appends "EROARE - " + its message instead and
// throws InvoiceImportError with that same text (a pg::ConnectionError when the server could not be
// reached or the connection was lost).
void sendInvoiceRows(const sheet::SpreadsheetContent& content, pg::Connection& conKiv, const QString& user,
                     const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine);

// The same as part of a command that may be cancelled: the call is committed only when it was not
// cancelled; a cancel appends the cancel line and raises work::Cancelled. Log lines go through job.gui.
void sendInvoiceRows(work::Job& job, const sheet::SpreadsheetContent& content, pg::Connection& conKiv,
                     const QString& user, const platform::RegionalSettings& settings,
                     const AppendLogLine& appendLogLine);

// The command after the dialog, as the window runs it on a worker thread: the load of `path` (the
// reading stops on cancel; a failed or cancelled load keeps the previous workbook in `content`), the
// loaded workbook shown in `content` (through job.gui), then sendInvoiceRows.
void importInvoiceWorkbook(work::Job& job, const std::string& path, sheet::SpreadsheetContent& content,
                           pg::Connection& conKiv, const QString& user,
                           const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine);

// The whole command, in order: the file dialog (`showOpenDialog` answers the chosen path, or nothing when
// cancelled) and the extension check, the load into `content` without clearing it first (a failed load
// keeps the previous workbook), then sendInvoiceRows. Failures of the dialog and the load are thrown
// unchanged and write nothing to the log.
void importInvoiceWorkbook(sheet::SpreadsheetContent& content,
                           const std::function<std::optional<std::string>()>& showOpenDialog,
                           pg::Connection& conKiv, const QString& user,
                           const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine);

} // namespace brindlo::airline
