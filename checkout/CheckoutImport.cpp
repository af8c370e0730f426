#include "checkout/CheckoutImport.h"

#include "checkout/CheckoutReportColumns.h"
#include "pg/Query.h"
#include "sheetimport/SheetImport.h"
#include "widgets/Dialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <stdexcept>

namespace brindlo::checkout {

namespace {

// The wait cursor for the duration of a long piece of work (only where a GUI application runs).
class WaitCursor {
public:
    WaitCursor() : m_active(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_active;
};

void requireOpenList(const TransactionList& list) {
    if (!list.isOpen())
        throw std::runtime_error(kPressSearchMessage);
}

std::runtime_error prefixed(const char* prefix) {
    return std::runtime_error(
        (QString::fromUtf8(prefix) + ui::messageOf(std::current_exception())).toStdString());
}

} // namespace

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
        WaitCursor wait;
        sheet::loadWorkbook(spreadsheet, path, /*clearFirst=*/true);
        try {
            storeCheckoutReport(spreadsheet, conKiv, settings);
        } catch (...) {
            showBottomPanel();
            throw prefixed(kImportErrorPrefix);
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
        WaitCursor wait;
        pg::Command command(conKiv, QStringLiteral("o_checkout_ins_kiv"),
                            QStringLiteral("SELECT * FROM o_checkout_ins_kiv(:pemitent)"));
        command.setParam(QStringLiteral("pEmitent"), user);
        command.execute();
        list.refresh();
        appendLogLine(QString::fromUtf8(kGenerationEndLine));
    } catch (...) {
        const std::runtime_error error = prefixed(kGenerationErrorPrefix);
        appendLogLine(QString::fromUtf8(error.what()));
        throw error;
    }
}

} // namespace brindlo::checkout
