/*
 * Wraps the Checkout window's two database commands so they run whole on the calling thread. Each
 * first does its GUI-side step (the open-list check and file dialog, or startKivGeneration), then
 * shows a wait cursor and runs the real work through work::runHere, which passes it a job.
 */
#include "checkout/ImportCommands.h"

#include "sheetimport/SheetImport.h"
#include "widgets/Dialogs.h"
#include "widgets/WaitCursor.h"

namespace brindlo::checkout {

std::string chooseCheckoutReport(const TransactionList& list, QWidget* dialogParent) {
    requireOpenList(list);
    // An empty name from the dialog means it was cancelled, and it is reported as nullopt rather
    // than as an empty path.
    return sheet::chooseWorkbookFile([dialogParent]() -> std::optional<std::string> {
        const QString chosen = ui::chooseOpenFileName(dialogParent);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    });
}

std::function<void()> importedConfirmation(QWidget* parent) {
    return [parent] { ui::showInformation(parent, QString::fromUtf8(kReportImportedMessage)); };
}

void importCheckoutReport(pg::Connection& conKiv, const TransactionList& list,
                          sheet::SpreadsheetContent& spreadsheet,
                          const std::function<void()>& showBottomPanel, QWidget* dialogParent,
                          const platform::RegionalSettings& settings) {
    // The file is chosen before the wait cursor appears, so the dialog never shows under it; a
    // failed check or a cancelled dialog throws before any work starts.
    const std::string path = chooseCheckoutReport(list, dialogParent);
    const ui::WaitCursor wait;
    work::runHere([&](work::Job& job) {
        importCheckoutReport(job, conKiv, path, list, spreadsheet, showBottomPanel,
                             importedConfirmation(dialogParent), settings);
    });
}

void generateKivDocuments(pg::Connection& conKiv, const TransactionList& list, const QString& user,
                          const std::function<void(const QString&)>& appendLogLine) {
    startKivGeneration(list, appendLogLine);
    const ui::WaitCursor wait;
    work::runHere([&](work::Job& job) { generateKivDocuments(job, conKiv, list, user, appendLogLine); });
}

} // namespace brindlo::checkout
