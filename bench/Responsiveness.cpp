// How long the GUI thread stops answering while the work windows run their long commands: a 10 ms
// timer on the GUI thread records the longest gap between its ticks while each command runs through the
// window's own code (the button pressed, dialogs answered through the test seam), and the same command
// run whole on the GUI thread, as the windows ran it before their commands moved to a worker thread.
// The transaction grid is grouped by action type, so that each swap of the list also restores a grouping.
//
// Usage: brindlo-bench-responsiveness HOST PORT DATABASE REPORT.xlsx AIRLINE-A.xlsx AIRLINE-B.xlsx GENERATE
//          [COMMANDS]
//   (password of kiv in PGPASSWORD; DATABASE a company database with the demo users and no transactions;
//   the two airline workbooks hold different invoices; GENERATE transactions get their documents made;
//   COMMANDS: the commands to measure, a comma-separated list of import, cauta, generation, export and
//   airline, every one by default; without import the report is still imported once, unmeasured, for
//   the commands after it)
// Prints per command "NAME  longest pause P ms  command T s", the worker-thread line first.
#include "airline/AirlineInvoiceImport.h"
#include "airline/u_fCheckoutGenFactFi_Ca.h"
#include "checkout/ImportCommands.h"
#include "checkout/TransactionExport.h"
#include "checkout/u_fCheckoutLog.h"
#include "platform/ShellOpen.h"
#include "session/u_dmCon.h"
#include "widgets/Dialogs.h"
#include "widgets/SpreadsheetView.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// The longest gap between the ticks of a 10 ms timer on the GUI thread while `command` runs.
struct Pause {
    double longestMs = 0;
    double seconds = 0;
};

Pause measure(const std::function<void()>& command) {
    QElapsedTimer sinceTick, total;
    qint64 longest = 0;
    QTimer timer;
    timer.setInterval(10);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QApplication::processEvents();
    timer.start();
    sinceTick.start();
    total.start();
    command();
    const qint64 elapsed = total.nsecsElapsed();
    longest = std::max(longest, sinceTick.nsecsElapsed()); // a command that never let the timer tick
    timer.stop();
    return {static_cast<double>(longest) / 1e6, static_cast<double>(elapsed) / 1e9};
}

void printLine(const char* name, const Pause& pause) {
    std::printf("%-28s longest pause %7.0f ms  command %7.2f s\n", name, pause.longestMs, pause.seconds);
    std::fflush(stdout);
}

void click(QWidget* window, const char* button, brindlo::work::CommandRunner& runner) {
    window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    runner.waitForFinished();
}

void failOnBoxes(brindlo::ui::TestAnswers& answers, const char* step) {
    if (!answers.shown.isEmpty() && answers.shown.back().kind == brindlo::ui::TestAnswers::Shown::Error) {
        std::fprintf(stderr, "%s: %s\n", step, answers.shown.back().text.toUtf8().constData());
        std::exit(1);
    }
    answers.shown.clear();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr, "usage: brindlo-bench-responsiveness HOST PORT DATABASE REPORT.xlsx "
                             "AIRLINE-A.xlsx AIRLINE-B.xlsx GENERATE [COMMANDS]\n");
        return 2;
    }
    const QStringList commands =
        QString::fromLatin1(argc == 9 ? argv[8] : "import,cauta,generation,export,airline").split(u',');
    const auto wanted = [&](const char* command) { return commands.contains(QLatin1String(command)); };
    const QString report = QString::fromLocal8Bit(argv[4]);
    const QString airlineA = QString::fromLocal8Bit(argv[5]);
    const QString airlineB = QString::fromLocal8Bit(argv[6]);
    const QString generate = QString::fromLocal8Bit(argv[7]);

    TdmCon dm;
    dmCon = &dm; // the windows work on its company connection, as after a login
    dm.conKiv.setServer(QString::fromLocal8Bit(argv[1]));
    dm.conKiv.setPort(std::atoi(argv[2]));
    dm.conKiv.setDatabase(QString::fromLocal8Bit(argv[3]));
    dm.conKiv.setPassword(qEnvironmentVariable("PGPASSWORD"));
    dm.glUser = QStringLiteral("demo");
    brindlo::pg::Connection admin(dm.conKiv.settings());
    const auto sql = [&](const char* statement) { admin.execute(statement); };

    brindlo::ui::TestAnswers answers;
    brindlo::platform::setShellOpenHandler([](const QString&) {});
    TfCheckoutLog window;
    TfCheckoutGenFactFi_Ca airline;
    window.setStartDate(QDate(2000, 1, 1));
    window.show();
    airline.show();
    brindlo::work::CommandRunner& runner = window.runner();
    click(&window, "ButtonCauta", runner); // the list is open, empty
    window.cxGrid1()->setGrouping({2});    // grouped by action_type
    failOnBoxes(answers, "first Cauta");

    const brindlo::checkout::TransactionList syncList{
        [&] { return window.data().isListOpen(); },
        [&](brindlo::work::Job&, brindlo::pg::Connection&) { window.data().refreshList(); }};
    const auto& settings = brindlo::platform::systemRegionalSettings();

    // The import of the report (into an empty table each time), with the list refreshed.
    sql("truncate log_checkout cascade");
    if (!wanted("import")) { // the rows the other commands work on
        answers.queueOpenFileName(report);
        click(&window, "ButtonPreluareFisierExcel", runner);
        failOnBoxes(answers, "import");
    } else {
        printLine("import (before)", measure([&] {
                      answers.queueOpenFileName(report);
                      brindlo::ui::runHandler(&window, [&] {
                          brindlo::checkout::importCheckoutReport(
                              dm.conKiv, syncList, window.dxSpreadSheet1()->content(), [] {}, &window,
                              settings);
                      });
                  }));
        failOnBoxes(answers, "import (before)");
        sql("truncate log_checkout cascade");
        printLine("import", measure([&] {
                      answers.queueOpenFileName(report);
                      click(&window, "ButtonPreluareFisierExcel", runner);
                  }));
        failOnBoxes(answers, "import");
    }

    // "Cauta" of every transaction.
    if (wanted("cauta")) {
        printLine("Cauta (before)", measure([&] {
                      brindlo::ui::runHandler(&window, [&] { window.data().search(window.startDate()); });
                  }));
        printLine("Cauta", measure([&] { click(&window, "ButtonCauta", runner); }));
        failOnBoxes(answers, "Cauta");
    }

    // The generation of GENERATE new transactions each time (the others carry document keys already).
    const auto onlyNew = [&](int batch) {
        admin.execute(
            "update log_checkout set data_fin_kiv = '2000-01-01', tip_fin_kiv = 'BENCH', nr_fin_kiv ="
            " left(md5(payment_id), 15) where data_fin_kiv is null and uuid_log not in (select uuid_log from"
            " log_checkout where data_fin_kiv is null order by payment_id limit $1 offset $2)",
            {generate, QString::number(batch * generate.toInt())});
    };
    if (wanted("generation")) {
        onlyNew(0);
        printLine("generation (before)", measure([&] {
                      brindlo::ui::runHandler(&window, [&] {
                          brindlo::checkout::generateKivDocuments(
                              dm.conKiv, syncList, dm.glUser,
                              [&](const QString& l) { window.Memo1()->appendPlainText(l); });
                      });
                  }));
        failOnBoxes(answers, "generation (before)");
        sql("update log_checkout set data_fin_kiv = null, tip_fin_kiv = null, nr_fin_kiv = null"
            " where tip_fin_kiv = 'BENCH'");
        onlyNew(0);
        printLine("generation", measure([&] { click(&window, "ButtonGenereazaDocumenteKIV", runner); }));
        failOnBoxes(answers, "generation");
    }

    // The export of the whole grid (grouped).
    if (wanted("export")) {
        const QString folder = QDir::tempPath();
        printLine("export (before)", measure([&] {
                      answers.queueSaveFileName(folder + QStringLiteral("/brindlo-bench-before.xlsx"));
                      brindlo::ui::runHandler(&window, [&] {
                          brindlo::checkout::exportTransactionGrid(&window, window.data().recordCount(),
                                                                   *window.cxGrid1(), settings);
                      });
                  }));
        failOnBoxes(answers, "export (before)");
        printLine("export", measure([&] {
                      answers.queueSaveFileName(folder + QStringLiteral("/brindlo-bench-after.xlsx"));
                      click(&window, "ButtonExportExcel", runner);
                  }));
        failOnBoxes(answers, "export");
        QFile::remove(folder + QStringLiteral("/brindlo-bench-before.xlsx"));
        QFile::remove(folder + QStringLiteral("/brindlo-bench-after.xlsx"));
    }

    // The airline import, each run with invoices of its own.
    if (wanted("airline")) {
        printLine(
            "airline import (before)", measure([&] {
                brindlo::ui::runHandler(&airline, [&] {
                    brindlo::airline::importInvoiceWorkbook(
                        airline.findChild<brindlo::ui::SpreadsheetView*>(QStringLiteral("dxSpreadSheet1"))
                            ->content(),
                        [&] { return std::optional<std::string>(airlineA.toStdString()); }, dm.conKiv,
                        dm.glUser, settings, [](const QString&) {});
                });
            }));
        failOnBoxes(answers, "airline import (before)");
        printLine("airline import", measure([&] {
                      answers.queueOpenFileName(airlineB);
                      click(&airline, "ButtonAlegeFisier", airline.runner());
                  }));
        failOnBoxes(answers, "airline import");
    }
    return 0;
}
