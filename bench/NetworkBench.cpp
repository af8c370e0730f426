// Brindlo over a company network: a relay of its own on 127.0.0.1 adds RTT_MS/2 to each direction
// between the program's code and the servers (the company directory and the company database, both on
// the scripts/db cluster), and the window's own code runs the login, "Cauta" of the demo transactions,
// one change of the focused row (until its documents are shown), ten changes of row 33 ms apart (until
// the last row's documents are shown) and the longest pause of the GUI thread during those ten.
//
// Usage: brindlo-bench-network RTT_MS PORT ROOTCERT   (password of kiv in PGPASSWORD; the demo data
//        of scripts/db: company kiv_demo with the user demo/demo and its transactions)
// Prints one line per measure: "NAME  T ms  connections N" (the connections opened during it).
//
//        brindlo-bench-network --relay RTT_MS PORT ROOTCERT
// only puts the relay up, with the directory company "Demo retea" (user demo/demo) at its address, for
// running Brindlo itself over that network: prints the relay's port, and ends (removing the company)
// when its standard input closes.
#include "checkout/u_fCheckoutLog.h"
#include "pg/ConnectionPool.h"
#include "session/LoginAttempt.h"
#include "session/u_dmCon.h"
#include "tests/support/TcpRelay.h"
#include "widgets/Dialogs.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

const QString kCompany = QStringLiteral("Bench retea");

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Handles the GUI thread's events until `done` holds; false after a minute.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void printLine(const char* name, double ms, int connections) {
    std::printf("%-18s %8.0f ms  connections %d\n", name, ms, connections);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool relayOnly = argc == 5 && std::string(argv[1]) == "--relay";
    if (argc != 4 && !relayOnly) {
        std::fprintf(stderr, "usage: brindlo-bench-network [--relay] RTT_MS PORT ROOTCERT\n");
        return 2;
    }
    if (relayOnly)
        ++argv;
    const int rtt = std::atoi(argv[1]);
    const int port = std::atoi(argv[2]);
    const QString rootCert = QString::fromLocal8Bit(argv[3]);
    const QString password = qEnvironmentVariable("PGPASSWORD", QStringLiteral("kiv"));

    brindlo::test::TcpRelay relay("127.0.0.1", port);
    relay.setDelay(std::chrono::milliseconds(rtt / 2));

    // The company, in the directory, at the relay's address; the configuration names the relay as the
    // directory's address. Both are set straight on the server, not through the relay.
    brindlo::pg::ConnectionSettings direct;
    direct.server = QStringLiteral("127.0.0.1");
    direct.port = port;
    direct.database = QStringLiteral("kiv_mob");
    direct.user = QStringLiteral("kiv");
    direct.password = password;
    direct.sslMode = brindlo::pg::SslMode::VerifyFull;
    direct.sslRootCert = rootCert;
    brindlo::pg::Connection directory(direct);
    directory.execute("insert into m_firma (nume_firma, ip, port, db_name) values ($1, '127.0.0.1', $2, "
                      "'kiv_demo') on conflict (nume_firma) do update set ip = excluded.ip, "
                      "port = excluded.port, db_name = excluded.db_name, pw_hash_type = null",
                      {kCompany, QString::number(relay.port())});
    if (relayOnly) {
        directory.execute("insert into m_firma (nume_firma, ip, port, db_name) values ('Demo retea', "
                          "'127.0.0.1', $1, 'kiv_demo') on conflict (nume_firma) do update set "
                          "port = excluded.port",
                          {QString::number(relay.port())});
        std::printf("%d\n", relay.port());
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        directory.execute("delete from m_firma where nume_firma = 'Demo retea'");
        return 0;
    }
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("Brindlo.ini"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QStringLiteral("[directory]\nhost=127.0.0.1\nport=%1\nsslrootcert=%2\n[kiv]\npassword=\"%3\"\n"
                                  "sslrootcert=%2\n")
                       .arg(relay.port())
                       .arg(rootCert, password)
                       .toUtf8());
    }
    qputenv("BRINDLO_CONFIG", config.toLocal8Bit());

    int exitCode = 0;
    const brindlo::ui::TestAnswers answers; // a box would wait for a click: it is printed instead
    {
        TdmCon dm;
        dmCon = &dm;
        // The login, as the dialog runs it: the directory connection is opened while the dialog is
        // shown (here: until it is open), the measure runs from the press of Login; then the connection
        // it prepares for the work windows.
        brindlo::session::LoginAttempt login(dm);
        int before = relay.acceptedCount();
        login.prepare();
        waitFor([&] { return dm.conKivMob.isConnected(); });
        const int directoryConnections = relay.acceptedCount() - before;
        before = relay.acceptedCount();
        QElapsedTimer timer;
        timer.start();
        login.run({kCompany, QStringLiteral("demo"), QStringLiteral("demo")}, QStringLiteral("Brindlo"), {});
        printLine("login", msSince(timer), relay.acceptedCount() - before + directoryConnections);
        // The connection the dialog then opens for the work windows, in the background.
        before = relay.acceptedCount();
        timer.restart();
        brindlo::pg::ConnectionPool::shared().prepare(dm.conKiv.settings());
        waitFor([] { return brindlo::pg::ConnectionPool::shared().idleCount() > 0; });
        printLine("work connection", msSince(timer), relay.acceptedCount() - before);

        TfCheckoutLog window(dm.conKiv, nullptr);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        auto& documents = window.documents();
        int shownRecord = -2;
        QObject::connect(&documents, &brindlo::checkout::DocumentFollower::shown,
                         [&](int record) { shownRecord = record; });
        QObject::connect(&documents, &brindlo::checkout::DocumentFollower::failed, [&](const QString& message) {
            std::fprintf(stderr, "brindlo-bench-network: documents: %s\n", qPrintable(message));
            exitCode = 1;
        });
        brindlo::ui::DataGrid& grid = *window.cxGrid1();
        const auto documentsShownFor = [&](int record) {
            return [&, record] { return !documents.loading() && shownRecord == record && record >= 0; };
        };

        // "Cauta": from the press to the list and the focused row's documents shown. The demo
        // transactions lie in the weeks before 12 December 2026.
        window.setStartDate(QDate(2026, 11, 1));
        before = relay.acceptedCount();
        timer.restart();
        window.findChild<QPushButton*>(QStringLiteral("ButtonCauta"))->click();
        window.runner().waitForFinished();
        waitFor([&] { return !documents.loading() && shownRecord == grid.focusedRecord(); });
        printLine("cauta", msSince(timer), relay.acceptedCount() - before);
        if (window.data().recordCount() < 12) {
            std::fprintf(stderr, "brindlo-bench-network: the demo list has %d rows, 12 are needed\n",
                         window.data().recordCount());
            exitCode = 1;
        } else {
            QWidget* view = grid.tableView();
            view->setFocus();
            // One change of row, from the key to its documents shown.
            before = relay.acceptedCount();
            timer.restart();
            QTest::keyClick(view, Qt::Key_Down);
            waitFor(documentsShownFor(grid.focusedRecord()));
            printLine("row change", msSince(timer), relay.acceptedCount() - before);

            // Ten changes 33 ms apart (a held key), while a 5 ms timer records the GUI thread's longest
            // pause.
            QElapsedTimer sinceTick;
            qint64 longest = 0;
            QTimer heartbeat;
            heartbeat.setInterval(5);
            QObject::connect(&heartbeat, &QTimer::timeout, [&] {
                longest = std::max(longest, sinceTick.nsecsElapsed());
                sinceTick.restart();
            });
            before = relay.acceptedCount();
            timer.restart();
            sinceTick.start();
            heartbeat.start();
            for (int key = 0; key < 10; ++key) {
                QTest::keyClick(view, Qt::Key_Down);
                if (key < 9)
                    QTest::qWait(33);
            }
            waitFor(documentsShownFor(grid.focusedRecord()));
            const double tenMs = msSince(timer);
            heartbeat.stop();
            longest = std::max(longest, sinceTick.nsecsElapsed());
            printLine("ten row changes", tenMs, relay.acceptedCount() - before);
            printLine("GUI longest pause", static_cast<double>(longest) / 1e6, relay.acceptedCount() - before);
        }
        dmCon = nullptr;
    }
    brindlo::pg::ConnectionPool::shared().clear();
    directory.execute("delete from m_firma where nume_firma = $1", {kCompany});
    return exitCode;
}
