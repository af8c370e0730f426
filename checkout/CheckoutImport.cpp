#include "checkout/CheckoutImport.h"

#include "checkout/CheckoutReportColumns.h"
#include "pg/Error.h"
#include "pg/Query.h"
#include "sheetimport/SheetImport.h"
#include "widgets/Dialogs.h"
#include "widgets/WaitCursor.h"

#include <stdexcept>

namespace brindlo::checkout {

namespace {

void requireOpenList(const TransactionList& list) {
    if (!list.isOpen())
        throw std::runtime_error(kPressSearchMessage);
}

} // namespace

void rethrowWithPrefix(const char* prefix) {
    const QString text = QString::fromUtf8(prefix) + ui::messageOf(std::current_exception());
    try {
        throw;
    } catch (const pg::ConnectionError&) {
        throw pg::ConnectionError(text);
    } catch (...) {
        throw std::runtime_error(text.toStdString());
    }
}

void importCheckoutReport(pg::Connection& conKiv, const TransactionList& list,
                          sheet::SpreadsheetContent& spreadsheet,
                          const std::function<void()>& showBottomPanel, QWidget* dialogParent,
                          const platform::RegionalSettings& settings) {
    requireOpenList(list);
    const std::string path = sheet::chooseWorkbookFile([dialogParent]() -> std::optional<std::string> {
        const QString chosen = ui::chooseOpenFileName(dialogParent);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    });
    {
        const ui::WaitCursor wait;
        sheet::loadWorkbook(spreadsheet, path, /*clearFirst=*/true);
        try {
            storeCheckoutReport(spreadsheet, conKiv, settings);
        } catch (...) {
            showBottomPanel();
            rethrowWithPrefix(kImportErrorPrefix);
        }
        list.refresh();
    }
    ui::showInformation(dialogParent, QString::fromUtf8(kReportImportedMessage));
}

std::size_t storeCheckoutReport(const sheet::SpreadsheetContent& spreadsheet, pg::Connection& conKiv,
                                const platform::RegionalSettings& settings) {
    std::string json = sheet::sheetRowsToJson(spreadsheet, checkoutReportColumns(), settings);
    pg::Command command(conKiv, QStringLiteral("o_checkout_log_ins"),
                        QStringLiteral("SELECT * FROM o_checkout_log_ins(:pjsoncheckout)"));
    command.setParamUtf8(QStringLiteral("pJsonCheckout"), std::move(json));
    command.execute();
    return sheet::sheetRowCount(spreadsheet);
}

void closeReportPanel(sheet::SpreadsheetContent& spreadsheet, const std::function<void()>& hideBottomPanel) {
    hideBottomPanel();
    spreadsheet.clear();
}

void generateKivDocuments(pg::Connection& conKiv, const TransactionList& list, const QString& user,
                          const std::function<void(const QString&)>& appendLogLine) {
    requireOpenList(list);
    appendLogLine(QString::fromUtf8(kGenerationStartLine));
    try {
        const ui::WaitCursor wait;
        pg::Command command(conKiv, QStringLiteral("o_checkout_ins_kiv"),
                            QStringLiteral("SELECT * FROM o_checkout_ins_kiv(:pemitent)"));
        command.setParam(QStringLiteral("pEmitent"), user);
        command.execute();
        list.refresh();
        appendLogLine(QString::fromUtf8(kGenerationEndLine));
    } catch (...) {
        try {
            rethrowWithPrefix(kGenerationErrorPrefix);
        } catch (const std::exception& error) {
            appendLogLine(QString::fromUtf8(error.what()));
            throw;
        }
    }
}

} // namespace brindlo::checkout
