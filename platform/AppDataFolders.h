#pragma once
#include <QString>
#include <QStringList>

namespace brindlo::platform {

// The user's roaming application-data folder (Windows: the known folder of CSIDL_APPDATA;
// elsewhere $XDG_DATA_HOME, by default ~/.local/share). Empty when it cannot be determined.
QString roamingAppDataFolder();

// The user's local (not roaming) application-data folder, for what stays on this workstation such as
// the log (Windows: CSIDL_LOCAL_APPDATA; elsewhere the XDG state folder, $XDG_STATE_HOME, by default
// ~/.local/state). Empty when it cannot be determined.
QString localAppDataFolder();

// The public, all-users application-data folder (Windows: CSIDL_COMMON_APPDATA, usually
// C:\ProgramData; elsewhere the first folder of $XDG_DATA_DIRS, by default /usr/local/share).
// Asked afresh at every call; empty when it cannot be determined.
QString publicAppDataFolder();

// The folders of the machine-wide configuration, Brindlo's folder not included, in the order they are
// looked at (Windows: the public application-data folder above, usually C:\ProgramData; elsewhere the
// folders of $XDG_CONFIG_DIRS, by default /etc/xdg). Empty entries are left out.
QStringList machineConfigFolders();

// For tests: folders that stand for the two above in this process (on Windows a test process's own
// profile, as a fresh HOME is on Linux); empty: the real ones again. Set before any thread asks.
void overrideAppDataFolders(const QString& roaming, const QString& publicFolder);

// `folder` joined with `fileName`, with a separator between them unless the folder already ends
// with one; the file name alone when the folder is empty.
QString joinFolderAndFile(const QString& folder, const QString& fileName);

} // namespace brindlo::platform
