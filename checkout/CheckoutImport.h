#pragma once
// The work behind two commands of the Checkout transaction window, free of widgets so that the command
// line and the tests run it against the real database: importing a Checkout report workbook into
// log_checkout, and having the database generate the KIV documents of the imported transactions. The
// window's dialogs around them are in ImportCommands.h.
#include "pg/Connection.h"
#include "platform/RegionalSettings.h"
#include "sheetimport/SpreadsheetContent.h"
#include "work/Job.h"

#include <QString>
#include <functional>

namespace brindlo::checkout {

inline constexpr const char* kPressSearchMessage = "Apasati butonul \"Cauta\"";
inline constexpr const char* kReportImportedMessage = "Fisierul Excel a fost preluat.";
inline constexpr const char* kImportErrorPrefix = "Err - ";
inline constexpr const char* kGenerationStartLine = "Incepe generarea de documente ...";
inline constexpr const char* kGenerationEndLine = "Sfarsit generare.";
inline constexpr const char* kGenerationErrorPrefix = "EROARE - ";

// What the commands need of the window's transaction list (dsLogCheckout).
struct TransactionList {
    std::function<bool()> isOpen; // "the list is open": true once "Cauta" has opened it (GUI thread)
    // Re-runs the list with the start date of the last "Cauta" (opening it when closed): the rows are
    // fetched on `connection`, the command's own, and shown in one step on the GUI thread (job.gui);
    // the document views follow.
    std::function<void(work::Job& job, pg::Connection& connection)> refresh;
};

// What the user reads when a command was cancelled before anything was stored.
inline constexpr const char* kCancelledNothingStoredMessage =
    "Comanda a fost anulata. Nu s-a salvat nimic in baza de date.";

// Raises "Apasati butonul \"Cauta\"" unless the list is open: the commands' precondition.
void requireOpenList(const TransactionList& list);

// "Preluare fisier Excel cu tranzactii" once the file is chosen (see ImportCommands.h for the window's
// part), as a command (the worker's part): `connection` is the command's own;
// 1. the workbook at `path` is loaded into `spreadsheet` (emptied first; left empty when the load
//    fails); the spreadsheet, the panel and the list are changed through job.gui;
// 2. guarded: the header check of columns B to L and the JSON row array, handed to o_checkout_log_ins
//    as one statement; on any failure here `showBottomPanel` is called and the error is raised again as
//    "Err - " followed by its message;
// 3. the list is refreshed (an error here keeps its own message);
// 4. `confirmImported` (the window's "Fisierul Excel a fost preluat." box) runs after the command ended.
// The reading stops on cancel; a cancel before the commit stores nothing (work::Cancelled is raised, the
// panel is left as it was).
void importCheckoutReport(work::Job& job, pg::Connection& connection, const std::string& path,
                          const TransactionList& list, sheet::SpreadsheetContent& spreadsheet,
                          const std::function<void()>& showBottomPanel,
                          const std::function<void()>& confirmImported,
                          const platform::RegionalSettings& settings);

// The guarded work of the import (step 4), also what the command line runs: the header check of columns B
// to L of the loaded workbook's active sheet, the JSON row array, and one call of o_checkout_log_ins on
// conKiv, committed only when the job was not cancelled. Returns the number of rows sent. Errors pass
// through without a prefix.
std::size_t storeCheckoutReport(work::Job& job, const sheet::SpreadsheetContent& spreadsheet,
                                pg::Connection& conKiv, const platform::RegionalSettings& settings);

// Raises the error being handled again as a new one whose message is `prefix` directly followed by its
// message ("Err - ", "EROARE - "); a lost connection stays a pg::ConnectionError, and a commit whose outcome
// is unknown (work::OutcomeUnknown) passes unchanged. Call from a catch block.
[[noreturn]] void rethrowWithPrefix(const char* prefix);

// "Inchide" of the bottom panel: hides it and empties the spreadsheet.
void closeReportPanel(sheet::SpreadsheetContent& spreadsheet, const std::function<void()>& hideBottomPanel);

// "Genereaza documente KIV", in two parts. The list must be open, else "Apasati butonul \"Cauta\""
// with nothing logged. On the GUI thread: the precondition and the first log line
// "Incepe generarea de documente ...".
void startKivGeneration(const TransactionList& list,
                        const std::function<void(const QString&)>& appendLogLine);
// The rest as a command: o_checkout_ins_kiv(pemitent = user) (committed only when not cancelled), the
// refresh and the last log line "Sfarsit generare." (through job.gui). Any error in the call or the
// refresh appends "EROARE - " + its message and is raised again with that text; the log is never cleared. A cancel before the commit appends the cancel message, stores nothing and raises
// work::Cancelled.
void generateKivDocuments(work::Job& job, pg::Connection& connection, const TransactionList& list,
                          const QString& user, const std::function<void(const QString&)>& appendLogLine);

} // namespace brindlo::checkout
