// Measures "Cauta" in the Checkout transaction window: from the press to the grid having painted its
// first rows, on the database named by the arguments, for a first press (the list opens) and a second
// one (the list is refreshed, the old rows kept until the new ones are all in). Prints, for each, the
// seconds, the rows listed and the process's peak resident memory so far.
//
// Usage: brindlo-bench-cauta HOST PORT DATABASE START-DATE   (password in PGPASSWORD)
#include "checkout/u_fCheckoutLog.h"
#include "pg/Connection.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

// The process's peak resident memory so far, in megabytes (Windows: the peak working set).
static double peakMegabytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: brindlo-bench-cauta HOST PORT DATABASE START-DATE\n");
        return 2;
    }
    brindlo::pg::ConnectionSettings settings;
    settings.server = QString::fromLocal8Bit(argv[1]);
    settings.port = std::atoi(argv[2]);
    settings.database = QString::fromLocal8Bit(argv[3]);
    settings.user = QStringLiteral("kiv");
    settings.password = qEnvironmentVariable("PGPASSWORD");
    brindlo::pg::Connection conKiv(settings, /*disconnectedMode=*/true);
    conKiv.connect(); // the connection is not part of the measurement
    conKiv.disconnect();

    TfCheckoutLog window(conKiv, nullptr);
    window.setStartDate(QDate::fromString(QString::fromLocal8Bit(argv[4]), Qt::ISODate));
    window.show();
    app.processEvents();

    QPushButton* cauta = window.findChild<QPushButton*>(QStringLiteral("ButtonCauta"));
    // Each press, from the click to the first rows painted; the second press refreshes the list.
    for (const char* press : {"first", "second"}) {
        QElapsedTimer timer;
        timer.start();
        cauta->click();
        window.runner().waitForFinished(); // the list is fetched on a worker thread
        window.cxGrid1()->tableView()->viewport()->repaint();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        std::printf("%.3f s %d rows %.0f MB peak (%s press)\n", seconds, window.data().recordCount(),
                    peakMegabytes(), press);
    }
    // The navigator's "last": the focus on the last row, its documents fetched, the rows painted.
    QElapsedTimer timer;
    timer.start();
    window.cxGrid1()->lastRecord();
    window.cxGrid1()->tableView()->viewport()->repaint();
    std::printf("%.3f s to the last row (record %d)\n", static_cast<double>(timer.nsecsElapsed()) / 1e9,
                window.data().dsLogCheckout().currentRow());
    return window.data().recordCount() > 0 ? 0 : 1;
}
