/*
 * Resolves per-user and machine-wide data folders, on Windows from the shell's known folders and
 * elsewhere from the XDG environment variables with their usual defaults. The roaming and the
 * public folder first return a process-wide override set by overrideAppDataFolders. The local
 * folder has none. On Windows machineConfigFolders goes through publicAppDataFolder and so sees
 * that override too.
 */
#include "platform/AppDataFolders.h"

#include <QDir>
#include <QtGlobal>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

namespace brindlo::platform {

namespace {
// An empty string means no override, so the real folder is looked up; nothing guards these against
// concurrent writes.
QString g_roamingOverride, g_publicOverride;
} // namespace

void overrideAppDataFolders(const QString& roaming, const QString& publicFolder) {
    g_roamingOverride = roaming;
    g_publicOverride = publicFolder;
}

#ifdef _WIN32
static QString knownFolder(int csidl) {
    wchar_t path[MAX_PATH];
    // Any failure of the shell call yields an empty string, which the callers return as "cannot be
    // determined".
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return {};
    return QString::fromWCharArray(path);
}
#endif

QString roamingAppDataFolder() {
    if (!g_roamingOverride.isEmpty())
        return g_roamingOverride;
#ifdef _WIN32
    return knownFolder(CSIDL_APPDATA);
#else
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored exactly like an unset one, falling back to HOME.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.local/share");
#endif
}

QString localAppDataFolder() {
#ifdef _WIN32
    return knownFolder(CSIDL_LOCAL_APPDATA);
#else
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.local/state");
#endif
}

QString publicAppDataFolder() {
    if (!g_publicOverride.isEmpty())
        return g_publicOverride;
#ifdef _WIN32
    return knownFolder(CSIDL_COMMON_APPDATA);
#else
    // The first absolute entry wins; with the variable unset or holding only relative entries the
    // default is returned, so this branch never gives an empty string.
    const QStringList dirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : dirs)
        if (QDir::isAbsolutePath(dir))
            return dir;
    return QStringLiteral("/usr/local/share");
#endif
}

QStringList machineConfigFolders() {
#ifdef _WIN32
    const QString folder = publicAppDataFolder();
    return folder.isEmpty() ? QStringList() : QStringList{folder};
#else
    QStringList folders;
    // Relative and empty entries are dropped; when none remain, the single default folder keeps
    // the list non-empty.
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            folders.append(dir);
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    return folders;
#endif
}

QString joinFolderAndFile(const QString& folder, const QString& fileName) {
    if (folder.isEmpty())
        return fileName;
    // Either separator counts as a trailing one, so "C:\data\" and "a.txt" give "C:\data\a.txt"
    // without a doubled separator.
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + fileName;
    return folder + QDir::separator() + fileName;
}

} // namespace brindlo::platform
