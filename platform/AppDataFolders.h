#pragma once
#include <QString>

namespace brindlo::platform {

// The user's roaming application-data folder (Windows: the known folder of CSIDL_APPDATA;
// elsewhere $XDG_DATA_HOME, by default ~/.local/share). Empty when it cannot be determined.
QString roamingAppDataFolder();

// The public, all-users application-data folder (Windows: CSIDL_COMMON_APPDATA, usually
// C:\ProgramData; elsewhere the first folder of $XDG_DATA_DIRS, by default /usr/local/share).
// Asked afresh at every call; empty when it cannot be determined.
QString publicAppDataFolder();

// For tests: folders that stand for the two above in this process (on Windows a test process's own
// profile, as a fresh HOME is on Linux); empty: the real ones again. Set before any thread asks.
void overrideAppDataFolders(const QString& roaming, const QString& publicFolder);

// `folder` joined with `fileName`, with a separator between them unless the folder already ends
// with one; the file name alone when the folder is empty.
QString joinFolderAndFile(const QString& folder, const QString& fileName);

} // namespace brindlo::platform
