#include "airline/AirlineInvoiceImport.h"

#include "airline/AirlineInvoiceColumns.h"
#include "pg/Query.h"
#include "sheetimport/SheetImport.h"

namespace brindlo::airline {

void sendInvoiceRows(const sheet::SpreadsheetContent& content, pg::Connection& conKiv, const QString& user,
                     const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine) {
    bool failed = true;
    QString failure;
    try {
        std::string json = sheet::sheetRowsToJson(content, airlineInvoiceColumns(), settings);
        pg::Command call(conKiv, QStringLiteral("o_checkout_ins_factfi_ca"),
                         QString::fromLatin1(kInsertInvoicesSql));
        call.setParam(QStringLiteral("pEmitent"), user);
        // The text goes to the server as the UTF-8 it was built in, without a copy in UTF-16.
        call.setParamUtf8(QStringLiteral("pJsonCheckoutFactFi"), std::move(json));
        call.execute();
        failed = false;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Eroare necunoscuta");
    }
    if (!failed) {
        appendLogLine(QString::fromLatin1(kImportedLine));
        return;
    }
    const QString line = QString::fromLatin1(kErrorPrefix) + failure;
    appendLogLine(line);
    throw InvoiceImportError(line.toStdString());
}

void importInvoiceWorkbook(sheet::SpreadsheetContent& content,
                           const std::function<std::optional<std::string>()>& showOpenDialog,
                           pg::Connection& conKiv, const QString& user,
                           const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine) {
    const std::string path = sheet::chooseWorkbookFile(showOpenDialog);
    sheet::loadWorkbook(content, path, /*clearFirst=*/false);
    sendInvoiceRows(content, conKiv, user, settings, appendLogLine);
}

} // namespace brindlo::airline
