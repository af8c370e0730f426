// Brindlo: start-up. Creates the objects that live for the whole run and runs the event loop until
// the main window is closed. Nothing of the session is saved at exit.
#include "app/Startup.h"
#include "app/u_fMenuCheckout.h"
#include "diagnostics/Program.h"
#include "pg/Connection.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <chrono>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Its name and version on every connection, the support log and the crash reports.
    brindlo::diagnostics::startProgram(QStringLiteral("Brindlo"));
    // The application title is never set: it stays what the executable's file name gives. The main
    // window quits the program itself when it is closed (see TfMenuCheckout::closeEvent).
    QApplication::setQuitOnLastWindowClosed(false);
    // The texts the program and Qt's dialogs draw themselves follow the user's language.
    brindlo::ui::installTranslations(QLocale::system());

    ApplicationObjects objects;
    fMenuCheckout->show();
    const int status = QApplication::exec();
    // A command cancelled as the program was closed may have a cancel request on its way: let it be
    // answered (a pooler may take its early end badly).
    brindlo::pg::waitForCancelRequests(std::chrono::seconds(5));
    return status;
}
