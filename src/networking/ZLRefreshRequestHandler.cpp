#include "networking/ZLRefreshRequestHandler.h"

#include "core/ZVCache.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using platform::Json;

const std::string kRecordKey = "restrictedResetInfo";

platform::UserDefaults& refreshDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// Moves a folder; a missing source is no move, a failure is logged and otherwise ignored.
void moveFolder(const std::string& from, const std::string& to) {
    if (!platform::fileExists(from)) return;
    std::string error;
    if (!platform::movePath(from, to, &error)) ZVLog("[APP_STATE] restricted reset: a kept folder could not be moved (%s)", error.c_str());
}

}  // namespace

ZLRefreshRequestHandler& ZLRefreshRequestHandler::sharedHandler() {
    static ZLRefreshRequestHandler handler;
    return handler;
}

const std::vector<std::string>& ZLRefreshRequestHandler::keptFolderNames() {
    static const std::vector<std::string> names{"Kelmora", "SplashImage", "document"};
    return names;
}

std::string ZLRefreshRequestHandler::backupFolder() {
    return platform::Paths::cachesDirectory() + "/RestrictedResetBackup/";
}

void ZLRefreshRequestHandler::restoreRestrictedDeleteBackup() {
    const auto record = refreshDefaults().objectForKey(kRecordKey);
    if (record && record->is_object()) {
        // The backup is always this handler's own folder, whatever the record names.
        const std::string backup = backupFolder();
        const std::string server = ZVCache::sharedCache().getServerPath();
        const Json* folders = platform::objectForKey(*record, "RestrictedFolders");
        if (!backup.empty() && folders && folders->is_array()) {
            for (const Json& folder : *folders) {
                if (!folder.is_string()) continue;
                const std::string name = folder.get<std::string>();
                // Only the folders this handler keeps: the record is a user default, any page could
                // have written one.
                const auto& kept = keptFolderNames();
                if (std::find(kept.begin(), kept.end(), name) == kept.end()) continue;
                const std::string target = server + "/" + name;
                if (!platform::fileExists(backup + name)) continue;
                platform::createDirectories(server);
                // What the relaunch made meanwhile gives way to the kept copy.
                platform::removePath(target);
                moveFolder(backup + name, target);
            }
        }
    }
    refreshDefaults().removeObjectForKey(kRecordKey);
}
