/*
 * Finds and opens the HTML user guide. guideFolders lists the candidate folders. guidePage takes
 * the first folder that holds an index.html and returns the topic's page there, or that index when
 * the topic has no page. openGuide hands the page to platform::shellOpen, or lists the searched
 * folders in an information box when guidePage finds nothing. installHelpKey ties F1 to openGuide
 * for one window.
 */
#include "widgets/Help.h"

#include "platform/ShellOpen.h"
#include "widgets/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace brindlo::ui {

namespace {
// Translation context of the message box text, so its translation is looked up under this name.
const char* const kContext = "brindlo::ui::Help";
}

QStringList guideFolders() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // cleanPath folds the '..' away, so the folder named when the guide is missing reads as a
    // plain path.
    QStringList folders{programFolder.filePath(QStringLiteral("ghid")),
                        QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/doc/brindlo/ghid")))};
#ifdef BRINDLO_BUILD_GUIDE_DIR
    folders.append(QStringLiteral(BRINDLO_BUILD_GUIDE_DIR));
#endif
    return folders;
}

QString guidePage(const QString& topic) {
    for (const QString& folder : guideFolders()) {
        // A folder counts only if it holds index.html; a folder without it is skipped even if it
        // has the topic's page.
        if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("index.html"))))
            continue;
        const QString page = QDir(folder).filePath(topic + QStringLiteral(".html"));
        // A topic missing from the found guide falls back to that guide's index page, not to a
        // later folder.
        return QFileInfo::exists(page) ? page : QDir(folder).filePath(QStringLiteral("index.html"));
    }
    return {};
}

void openGuide(QWidget* parent, const QString& topic) {
    const QString page = guidePage(topic);
    if (page.isEmpty()) {
        QStringList folders;
        for (const QString& folder : guideFolders())
            folders.append(QDir::toNativeSeparators(folder));
        showInformation(parent, QCoreApplication::translate(kContext, "The user guide was not found. It is looked "
                                                                      "for in:\n%1")
                                    .arg(folders.join(QLatin1Char('\n'))));
        return;
    }
    platform::shellOpen(QDir::toNativeSeparators(page));
}

void installHelpKey(QWidget* window, const QString& topic) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // WindowShortcut: F1 fires while any widget of this window has the focus, not only the window
    // itself.
    shortcut->setContext(Qt::WindowShortcut);
    // With the window as context object, the connection ends when the window is destroyed; the
    // topic is captured by value.
    QObject::connect(shortcut, &QShortcut::activated, window, [window, topic] { openGuide(window, topic); });
}

} // namespace brindlo::ui
