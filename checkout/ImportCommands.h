#pragma once
// The window's part of the Checkout window's two database commands: the file dialog, the confirmation
// box and the wait cursor around the work of CheckoutImport.h. Each command also comes whole, run on the
// calling thread, for tests and benchmarks that drive a window's command without threads.
#include "checkout/CheckoutImport.h"

class QWidget;

namespace brindlo::checkout {

// "Preluare fisier Excel cu tranzactii" on the GUI thread: the list must be open, else "Apasati butonul
// \"Cauta\"" (no dialog); then the file-open dialog (ui::chooseOpenFileName over dialogParent) and the
// extension check. Returns the chosen path.
std::string chooseCheckoutReport(const TransactionList& list, QWidget* dialogParent);

// The information box "Fisierul Excel a fost preluat." over `parent`, as the step that follows a
// successful import.
std::function<void()> importedConfirmation(QWidget* parent);

// The whole import on the calling thread under a wait cursor: chooseCheckoutReport, then the command.
// Errors are raised as std::exception with the message to show.
void importCheckoutReport(pg::Connection& conKiv, const TransactionList& list,
                          sheet::SpreadsheetContent& spreadsheet,
                          const std::function<void()>& showBottomPanel, QWidget* dialogParent = nullptr,
                          const platform::RegionalSettings& settings = platform::systemRegionalSettings());

// The whole generation on the calling thread under a wait cursor: startKivGeneration, then the command.
void generateKivDocuments(pg::Connection& conKiv, const TransactionList& list, const QString& user,
                          const std::function<void(const QString&)>& appendLogLine);

} // namespace brindlo::checkout
