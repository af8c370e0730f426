#pragma once
// The work behind two commands of the Checkout transaction window, free of widgets so that tests run
// it against the real database: importing a Checkout report workbook into log_checkout, and having the
// database generate the KIV documents of the imported transactions. The window's handlers call these
// inside ui::runHandler, which shows any error they raise in the standard error box.
#include "pg/Connection.h"
#include "platform/RegionalSettings.h"
#include "sheetimport/SpreadsheetContent.h"

#include <QString>
#include <functional>

class QWidget;

namespace brindlo::checkout {

inline constexpr const char* kPressSearchMessage = "Apasati butonul \"Cauta\"";
inline constexpr const char* kReportImportedMessage = "Fisierul Excel a fost preluat.";
inline constexpr const char* kImportErrorPrefix = "Err - ";
inline constexpr const char* kGenerationStartLine = "Incepe generarea de documente ...";
inline constexpr const char* kGenerationEndLine = "Sfarsit generare.";
inline constexpr const char* kGenerationErrorPrefix = "EROARE - ";

// What the commands need of the window's transaction list (dsLogCheckout).
struct TransactionList {
    std::function<bool()> isOpen;  // "the list is open": true once "Cauta" has opened it
    std::function<void()> refresh; // re-runs the list with the start date of the last "Cauta"
                                   // (opening it when closed); the document views follow
};

// "Preluare fisier Excel cu tranzactii". In order:
// 1. the list must be open, else "Apasati butonul \"Cauta\"" (no dialog);
// 2. the file-open dialog (through ui::chooseOpenFileName over dialogParent) and the extension check;
// 3. the workbook is loaded into `spreadsheet` (emptied first; left empty when the load fails);
// 4. guarded: the header check of columns B to L and the JSON row array, handed to
//    o_checkout_log_ins on conKiv as one statement; on any failure here `showBottomPanel` is called
//    and the error is raised again as "Err - " followed by its message;
// 5. the list is refreshed (an error here keeps its own message);
// 6. the information box "Fisierul Excel a fost preluat.".
// Errors are raised as std::exception with the message to show. A wait cursor shows from the load to
// the end of the refresh.
void importCheckoutReport(pg::Connection& conKiv, const TransactionList& list,
                          sheet::SpreadsheetContent& spreadsheet,
                          const std::function<void()>& showBottomPanel, QWidget* dialogParent = nullptr,
                          const platform::RegionalSettings& settings = platform::systemRegionalSettings());

// The guarded work of the import (step 4), also what the command line runs: the header check of columns B
// to L of the loaded workbook's active sheet, the JSON row array, and one call of o_checkout_log_ins on
// conKiv. Returns the number of rows sent. Errors pass through without a prefix.
std::size_t storeCheckoutReport(const sheet::SpreadsheetContent& spreadsheet, pg::Connection& conKiv,
                                const platform::RegionalSettings& settings);

// Raises the error being handled again as a new one whose message is `prefix` directly followed by its
// message ("Err - ", "EROARE - "); a lost connection stays a pg::ConnectionError. Call from a catch block.
[[noreturn]] void rethrowWithPrefix(const char* prefix);

// "Inchide" of the bottom panel: hides it and empties the spreadsheet.
void closeReportPanel(sheet::SpreadsheetContent& spreadsheet, const std::function<void()>& hideBottomPanel);

// "Genereaza documente KIV". The list must be open, else "Apasati butonul \"Cauta\"" with nothing
// logged. Appends "Incepe generarea de documente ...", runs o_checkout_ins_kiv(pemitent = user) on
// conKiv, refreshes the list and appends "Sfarsit generare.". Any error in the call or the refresh
// appends "EROARE - " + its message and is raised again with that text. The log is never cleared.
void generateKivDocuments(pg::Connection& conKiv, const TransactionList& list, const QString& user,
                          const std::function<void(const QString&)>& appendLogLine);

} // namespace brindlo::checkout
