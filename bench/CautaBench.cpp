// Measures "Cauta" in the Checkout transaction window: from the press to the grid having painted its
// first rows, on the database named by the arguments. Prints the seconds, the rows listed and the
// process's peak resident memory.
//
// Usage: brindlo-bench-cauta HOST PORT DATABASE START-DATE   (password in PGPASSWORD)
#include "checkout/u_fCheckoutLog.h"
#include "pg/Connection.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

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
    QElapsedTimer timer;
    timer.start();
    cauta->click();
    window.cxGrid1()->tableView()->viewport()->repaint(); // the first rows painted
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f s %d rows %.0f MB peak\n", seconds, window.data().recordCount(),
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return window.data().recordCount() > 0 ? 0 : 1;
}
