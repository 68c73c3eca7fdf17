#pragma once
// The restricted reset that design updates once made: the image cache "Kelmora", the splash and
// content pictures "SplashImage" and the downloaded documents "document" were moved aside to
// <caches>/RestrictedResetBackup/ while the application reset, recorded under the user default
// "restrictedResetInfo". A design update now restarts keeping the cache aside (ZVCommitPoint::hold)
// and moves nothing; a record such a reset left, cut short by the process ending, is still
// restored at the next launch.

#include <string>
#include <vector>

class ZLRefreshRequestHandler {
public:
    static ZLRefreshRequestHandler& sharedHandler();

    // Moves the recorded folders back into the account's server-data folder (computed anew) and
    // forgets the record. Nothing without a record.
    void restoreRestrictedDeleteBackup();

    static const std::vector<std::string>& keptFolderNames();
    static std::string backupFolder();

private:
    ZLRefreshRequestHandler() = default;
};
