/*
 * Turns a loaded airline workbook into a JSON row array and has the database function
 * o_checkout_ins_factfi_ca create the invoices in one committed call. Each path starts from a
 * plain or job-taking entry point, goes through importInvoiceWorkbook to load the file, then
 * through sendInvoiceRows into sendRows. sendRows writes exactly one log line per run and maps
 * each failure to the exception its caller expects.
 */
#include "airline/AirlineInvoiceImport.h"

#include "airline/AirlineInvoiceColumns.h"
#include "diagnostics/Log.h"
#include "pg/Query.h"
#include "sheetimport/SheetImport.h"
#include "work/ServerCall.h"

#include <QObject>

namespace brindlo::airline {

namespace {

void sendRows(work::Job& job, const sheet::SpreadsheetContent& content, pg::Connection& conKiv, const QString& user,
              const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine) {
    // Every log line goes through job.gui, so the window's log box is appended to through the job
    // and not from this function directly.
    const auto log = [&](const QString& line) { job.gui([&] { appendLogLine(line); }); };
    QString failure;
    try {
        job.stage(QObject::tr("Preparing the invoices"));
        std::string json = sheet::sheetRowsToJson(content, airlineInvoiceColumns(), settings);
        // A cancel checkpoint between building the JSON and contacting the server: a cancel here
        // sends nothing.
        job.check();
        // Built once and reused by both stages that follow.
        const QString amount =
            QObject::tr("%1 rows, %2")
                .arg(work::groupedCount(sheet::sheetRowCount(content)), work::megabytes(json.size()));
        job.stage(QObject::tr("Sending the invoices to the server"), amount);
        work::callAndCommit(job, conKiv, [&] {
            pg::Command call(conKiv, QStringLiteral("o_checkout_ins_factfi_ca"),
                             QString::fromLatin1(kInsertInvoicesSql));
            call.setParam(QStringLiteral("pEmitent"), user);
            // The text goes to the server as the UTF-8 it was built in, without a copy in UTF-16.
            call.setParamUtf8(QStringLiteral("pJsonCheckoutFactFi"), std::move(json));
            call.execute([&] { job.stage(QObject::tr("The server is creating the invoices"), amount); });
        });
        log(QString::fromLatin1(kImportedLine));
        return;
    } catch (const work::Cancelled&) {
        log(QString::fromUtf8(kCancelledLine));
        throw;
    } catch (const work::OutcomeUnknown& unknown) {
        log(QString::fromUtf8(unknown.what()));
        throw;
    } catch (const pg::ConnectionError& lost) {
        // Still a connection error (the command line's "unreachable" status), with the log line's text.
        const QString line = QString::fromLatin1(kErrorPrefix) + lost.message();
        log(line);
        // A new exception of the same type carries the prefixed line, so callers still see a
        // connection failure.
        throw pg::ConnectionError(line);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Eroare necunoscuta");
    }
    // Shared end of both catch-alls: the same text is logged and thrown.
    const QString line = QString::fromLatin1(kErrorPrefix) + failure;
    log(line);
    throw InvoiceImportError(line.toStdString());
}

} // namespace

void sendInvoiceRows(work::Job& job, const sheet::SpreadsheetContent& content, pg::Connection& conKiv,
                     const QString& user, const platform::RegionalSettings& settings,
                     const AppendLogLine& appendLogLine) {
    diagnostics::runLogged(QStringLiteral("Import facturi FactFI"), QStringLiteral("utilizator %1").arg(user),
                           [&](diagnostics::CommandLog& logged) {
                               // The row count is recorded before the send starts.
                               logged.result(QStringLiteral("%1 randuri trimise").arg(sheet::sheetRowCount(content)));
                               sendRows(job, content, conKiv, user, settings, appendLogLine);
                           });
}

void sendInvoiceRows(const sheet::SpreadsheetContent& content, pg::Connection& conKiv, const QString& user,
                     const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine) {
    work::runHere(
        [&](work::Job& job) { sendInvoiceRows(job, content, conKiv, user, settings, appendLogLine); });
}

void importInvoiceWorkbook(work::Job& job, const std::string& path, sheet::SpreadsheetContent& content,
                           pg::Connection& conKiv, const QString& user,
                           const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine) {
    job.stage(QObject::tr("Reading the file"));
    sheet::SpreadsheetContent loaded;
    // The load goes into a local object, so a failed or cancelled load leaves `content` untouched.
    // The callback reports rows read and checks for a cancel.
    sheet::loadWorkbook(loaded, path, /*clearFirst=*/true, [&](std::uint64_t rows) {
        job.amount(QObject::tr("%1 rows read").arg(work::groupedCount(rows)));
        job.check();
    });
    // The window's content takes the workbook only after a complete load, through job.gui.
    job.gui([&] { content.setWorkbook(loaded.workbook()); });
    // The rows are sent from `loaded`, not from `content`.
    sendInvoiceRows(job, loaded, conKiv, user, settings, appendLogLine);
}

void importInvoiceWorkbook(sheet::SpreadsheetContent& content,
                           const std::function<std::optional<std::string>()>& showOpenDialog,
                           pg::Connection& conKiv, const QString& user,
                           const platform::RegionalSettings& settings, const AppendLogLine& appendLogLine) {
    // The dialog and the extension check run before any job exists, so their failures are thrown
    // unchanged and log nothing.
    const std::string path = sheet::chooseWorkbookFile(showOpenDialog);
    work::runHere([&](work::Job& job) {
        importInvoiceWorkbook(job, path, content, conKiv, user, settings, appendLogLine);
    });
}

} // namespace brindlo::airline
