#pragma once
// The users' guide: one HTML page per topic (docs/ghid, built into <build>/ghid and installed with the
// program). F1 in a window opens the page of the window's topic with the program associated with HTML
// files, through the shell (platform::shellOpen), so tests can see which page it asks for.
#include <QString>
#include <QStringList>

class QWidget;

namespace brindlo::ui {

// The topics that windows open.
namespace guide {
inline const QString kStart = QStringLiteral("index");                      // the main window
inline const QString kLogin = QStringLiteral("autentificare");              // the login dialog
inline const QString kTransactions = QStringLiteral("tranzactii");          // the Checkout window
inline const QString kAirline = QStringLiteral("facturi-companii-aeriene"); // the airline window
} // namespace guide

// Where the guide is looked for, in this order: beside the program (ghid/, as the Windows installer
// puts it), in the share/doc/brindlo/ghid of an installation prefix (Linux), in the build folder the
// program was built in.
QStringList guideFolders();
// The page of a topic in the first of those folders that holds the guide; empty when none does.
QString guidePage(const QString& topic);
// Opens the page of a topic through the shell; when the guide is nowhere, says so in a message box
// naming where it was looked for.
void openGuide(QWidget* parent, const QString& topic);
// F1 anywhere in `window` (the window or any of its children having the focus) opens the topic.
void installHelpKey(QWidget* window, const QString& topic);

} // namespace brindlo::ui
