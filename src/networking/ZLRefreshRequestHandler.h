#pragma once
// The restricted reset of a design update: the image cache "Kelmora", the splash and content
// pictures "SplashImage" and the downloaded documents "document" move aside to
// <caches>/RestrictedResetBackup/ while the application resets and relaunches, then move back.
// While a reset runs, the user default "restrictedResetInfo" records it, so that a reset cut short
// by the process ending is restored at the next launch instead of being overwritten.

#include <string>
#include <vector>

class ZLRefreshRequestHandler {
public:
    static ZLRefreshRequestHandler& sharedHandler();

    // Moves the kept folders to the backup folder, records the reset and asks the application to
    // reset and relaunch (its deletions are done when it returns). A backup of an earlier reset
    // that was never restored is restored first, never deleted.
    void restrictedResetAndReLaunchApp();
    // Moves the recorded folders back into the account's server-data folder (computed anew) and
    // forgets the record. Nothing without a record.
    void restoreRestrictedDeleteBackup();

    static const std::vector<std::string>& keptFolderNames();
    static std::string backupFolder();

private:
    ZLRefreshRequestHandler() = default;
};
