/*
 * Runs the worker side of the Checkout commands. The import loads a workbook, shows it, sends all
 * its rows as one JSON array to o_checkout_log_ins, refreshes the transaction list and defers the
 * confirmation until the job has ended. KIV generation calls o_checkout_ins_kiv, refreshes the
 * list and writes lines to the window's log. Errors are raised again with a prefix through
 * rethrowWithPrefix, except cancels and unknown commit outcomes. Once the database work is
 * committed, a failed refresh becomes a note instead of a failure, and every change to the window
 * goes through job.gui.
 */
#include "checkout/CheckoutImport.h"

#include "checkout/CheckoutReportColumns.h"
#include "diagnostics/Log.h"
#include "pg/Error.h"
#include "pg/Query.h"
#include "sheetimport/SheetImport.h"
#include "work/ErrorMessage.h"
#include "work/ServerCall.h"

#include <QObject>

#include <stdexcept>

namespace brindlo::checkout {

// Throws the "Cauta" message when the list is closed, so callers stop before doing or logging
// anything.
void requireOpenList(const TransactionList& list) {
    if (!list.isOpen())
        throw std::runtime_error(kPressSearchMessage);
}

QString storedNotRefreshedMessage(const QString& refreshError) {
    return QString::fromUtf8(kStoredNotRefreshedMessage).arg(refreshError);
}

void rethrowWithPrefix(const char* prefix) {
    // The text is built before the rethrow, while std::current_exception still names the error
    // being handled.
    const QString text = QString::fromUtf8(prefix) + work::messageOf(std::current_exception());
    // Rethrowing inside a try lets the catch clauses sort the error by type. Called outside a
    // catch block, `throw;` has nothing to rethrow and std::terminate runs.
    try {
        throw;
    } catch (const work::OutcomeUnknown&) {
        throw; // its own message says what happened and what to do
    } catch (const pg::ConnectionError&) {
        // A lost connection keeps its type, so callers can still tell it from other failures;
        // every other error becomes a std::runtime_error carrying the prefixed text.
        throw pg::ConnectionError(text);
    } catch (...) {
        throw std::runtime_error(text.toStdString());
    }
}

void importCheckoutReport(work::Job& job, pg::Connection& connection, const std::string& path,
                          const TransactionList& list, sheet::SpreadsheetContent& spreadsheet,
                          const std::function<void()>& showBottomPanel,
                          const std::function<void(const QString&)>& confirmImported,
                          const platform::RegionalSettings& settings) {
    // The shown spreadsheet is emptied on the GUI thread before reading, so it stays empty when
    // the load throws.
    job.gui([&] { spreadsheet.clear(); });
    job.stage(QObject::tr("Reading the file"));
    sheet::SpreadsheetContent loaded;
    // Reads into a local content first. The progress callback reports the rows read and calls
    // job.check so a cancel can stop the reading.
    sheet::loadWorkbook(loaded, path, /*clearFirst=*/true, [&](std::uint64_t rows) {
        job.amount(QObject::tr("%1 rows read").arg(work::groupedCount(rows)));
        job.check();
    });
    // The spreadsheet shows the loaded workbook before storing starts, so the user sees the file
    // even when storing fails.
    job.gui([&] { spreadsheet.setWorkbook(loaded.workbook()); });
    // A cancel propagates as it is, without showing the panel or adding a prefix. Any other
    // failure shows the bottom panel and is raised again as "Err - " followed by its message.
    try {
        storeCheckoutReport(job, loaded, connection, settings);
    } catch (const work::Cancelled&) {
        throw;
    } catch (...) {
        job.gui(showBottomPanel);
        rethrowWithPrefix(kImportErrorPrefix);
    }
    // Stored: from here on nothing is reported as a failure of the import.
    QString confirmation = QString::fromUtf8(kReportImportedMessage);
    // The report is already stored here, so a failed refresh only adds a line to the confirmation.
    try {
        job.stage(QObject::tr("Reloading the list"));
        list.refresh(job, connection);
    } catch (...) {
        confirmation += u'\n' + storedNotRefreshedMessage(work::messageOf(std::current_exception()));
    }
    // The lambda holds copies of the callback and the text, because it runs after this function
    // has returned.
    if (confirmImported)
        job.afterSuccess([confirmImported, confirmation] { confirmImported(confirmation); });
}

std::size_t storeCheckoutReport(work::Job& job, const sheet::SpreadsheetContent& spreadsheet,
                                pg::Connection& conKiv, const platform::RegionalSettings& settings) {
    // runLogged wraps the whole store, and the lambda's row count becomes the return value.
    return diagnostics::runLogged(QStringLiteral("Import Checkout"), {}, [&](diagnostics::CommandLog& logged) {
        job.stage(QObject::tr("Preparing the report"),
                  QObject::tr("%1 rows").arg(work::groupedCount(sheet::sheetRowCount(spreadsheet))));
        std::string json = sheet::sheetRowsToJson(spreadsheet, checkoutReportColumns(), settings);
        // A cancel requested during the conversion stops here, before anything is sent.
        job.check();
        const std::size_t rows = sheet::sheetRowCount(spreadsheet);
        const QString amount =
            QObject::tr("%1 rows, %2").arg(work::groupedCount(rows), work::megabytes(json.size()));
        // Logs the row count and the byte size of the JSON.
        logged.result(QStringLiteral("%1 randuri trimise (%2 octeti JSON)").arg(rows).arg(json.size()));
        job.stage(QObject::tr("Sending the report to the server"), amount);
        work::callAndCommit(job, conKiv, [&] {
            pg::Command command(conKiv, QStringLiteral("o_checkout_log_ins"),
                                QStringLiteral("SELECT * FROM o_checkout_log_ins(:pjsoncheckout)"));
            // The JSON string is moved into the parameter, so `json` must not be used after this
            // line.
            command.setParamUtf8(QStringLiteral("pJsonCheckout"), std::move(json));
            // The callback changes the stage while the server runs the statement.
            command.execute([&] { job.stage(QObject::tr("The server is storing the report"), amount); });
        });
        return rows;
    });
}

void closeReportPanel(sheet::SpreadsheetContent& spreadsheet, const std::function<void()>& hideBottomPanel) {
    hideBottomPanel();
    spreadsheet.clear();
}

void startKivGeneration(const TransactionList& list,
                        const std::function<void(const QString&)>& appendLogLine) {
    // The precondition is checked before the first log line, so a closed list leaves the log
    // untouched.
    requireOpenList(list);
    appendLogLine(QString::fromUtf8(kGenerationStartLine));
}

void generateKivDocuments(work::Job& job, pg::Connection& connection, const TransactionList& list,
                          const QString& user, const std::function<void(const QString&)>& appendLogLine) {
    diagnostics::CommandLog logged(QStringLiteral("Generare documente KIV"), QStringLiteral("utilizator %1").arg(user));
    // Log lines are appended on the GUI thread.
    const auto log = [&](const QString& line) { job.gui([&] { appendLogLine(line); }); };
    try {
        job.stage(QObject::tr("The server is generating the documents"));
        work::callAndCommit(job, connection, [&] {
            pg::Command command(connection, QStringLiteral("o_checkout_ins_kiv"),
                                QStringLiteral("SELECT * FROM o_checkout_ins_kiv(:pemitent)"));
            command.setParam(QStringLiteral("pEmitent"), user);
            command.execute();
        });
        // Committed: the documents are stored, whatever becomes of the refresh.
        try {
            job.stage(QObject::tr("Reloading the list"));
            list.refresh(job, connection);
        } catch (...) {
            log(storedNotRefreshedMessage(work::messageOf(std::current_exception())));
        }
        log(QString::fromUtf8(kGenerationEndLine));
        logged.succeeded();
    } catch (const work::Cancelled&) {
        logged.failed(std::current_exception());
        log(QString::fromUtf8(kCancelledNothingStoredMessage));
        throw;
    } catch (...) {
        // Prefixes the error with "EROARE - ", then catches it once more so the prefixed text can
        // be logged and appended before it propagates.
        try {
            rethrowWithPrefix(kGenerationErrorPrefix);
        } catch (const std::exception& error) {
            logged.failed(std::current_exception());
            log(QString::fromUtf8(error.what()));
            throw;
        }
    }
}

} // namespace brindlo::checkout
