/*
 * Derives a display title from an executable path: the file name, cut at its first dot, with all
 * characters after the first lowered.
 */
#include "platform/ApplicationTitle.h"

#include <QCoreApplication>

namespace brindlo::platform {

QString applicationTitleFromPath(const QString& executablePath) {
    // With no separator both searches give -1, so slash + 1 is 0 and the whole path is taken as
    // the name.
    qsizetype slash = std::max(executablePath.lastIndexOf(u'/'), executablePath.lastIndexOf(u'\\'));
    QString name = executablePath.mid(slash + 1);
    qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // The first character is left as it is, never raised to upper case.
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle() {
    return applicationTitleFromPath(QCoreApplication::applicationFilePath());
}

} // namespace brindlo::platform
