// A second launch from a cached home with one stored file damaged: the file is kept aside and the
// launch goes on as if it were missing (fetched again online; offline, the launch takes the way it
// takes without that file), never crashing and never writing over the damaged file.

#include "launch_fixture.h"

#include "core/ZVConstants.h"

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using Json = platform::Json;

// The stored file of the App Settings folder whose text holds `fragment`.
std::string appSettingsFile(const std::string& fragment) {
    const auto folder = ZVCache::sharedCache().getCachePathForType(ZVCacheDirectoryAppSettings);
    std::error_code error;
    for (auto it = fs::directory_iterator(folder.value_or(""), error); !error && it != fs::directory_iterator(); it.increment(error))
        if (platform::readFile(it->path().string()).value_or("").find(fragment) != std::string::npos) return it->path().string();
    return "";
}

enum class Offline {
    HomePage,           // the cache alone brings the home page
    NetworkErrorAlert,  // without the file the launch stops at the network-error alert
};

struct DamagedFile {
    const char* name;
    std::function<std::string()> path;
    std::string bytes;
    Offline offline;
};

const std::vector<DamagedFile>& damagedFiles() {
    static const std::vector<DamagedFile> rows = {
        {"latest status, truncated", [] { return ZVCache::sharedCache().getTimeStampFolder() + "/new_timeStamp"; },
         R"({"cache":[{"tab":"3","updated_datetime":"2026-)", Offline::HomePage},
        {"previous status, number out of range", [] { return ZVCache::sharedCache().getTimeStampFolder() + "/old_timeStamp"; },
         R"({"cache":[{"tab":"3","updated_datetime":1e400}]})", Offline::HomePage},
        {"content, nested 100,000 deep", [] { return ZVCache::sharedCache().getJSONDataStoredPath(); },
         std::string(100000, '[') + std::string(100000, ']'), Offline::NetworkErrorAlert},
        {"skeleton, wrong shape",
         [] { return ZVCache::sharedCache().cachePathForURL(kSkeletonStoredPath, ZVCacheDirectoryJSONData).value_or(""); },
         R"({"skeleton": []})", Offline::NetworkErrorAlert},
        {"app settings, truncated", [] { return appSettingsFile("localizationUrl"); }, R"({"localizationUrl": "ht)",
         Offline::NetworkErrorAlert},
        {"message table, wrong shape", [] { return appSettingsFile("iOSLabels"); }, R"(["iOSLabels"])", Offline::HomePage},
    };
    return rows;
}

class DamagedCacheLaunchTest : public LaunchTest {
protected:
    // The home folder after a first launch, to start each row from.
    void keepHome() {
        snapshot_ = platform::Paths::homeDirectory() + "-cached";
        fs::remove_all(snapshot_);
        fs::create_directories(snapshot_);
        for (const auto& entry : fs::directory_iterator(platform::Paths::homeDirectory()))
            if (entry.path().filename() != "bundle")
                fs::copy(entry.path(), snapshot_ / entry.path().filename(), fs::copy_options::recursive);
    }
    void restoreHome() {
        settle();
        for (const auto& entry : fs::directory_iterator(platform::Paths::homeDirectory()))
            if (entry.path().filename() != "bundle") fs::remove_all(entry.path());
        fs::copy(snapshot_, platform::Paths::homeDirectory(), fs::copy_options::recursive);
    }
    void TearDown() override {
        LaunchTest::TearDown();
        if (!snapshot_.empty()) fs::remove_all(snapshot_);
    }

    // Restores the cached home in a new process and damages the row's file.
    std::string damage(const DamagedFile& row) {
        restoreHome();
        newProcess();
        const std::string path = row.path();
        EXPECT_FALSE(path.empty());
        EXPECT_TRUE(platform::writeFileAtomically(path, row.bytes));
        return path;
    }
    void expectKeptAside(const std::string& path, const DamagedFile& row) {
        EXPECT_EQ(platform::readFile(path + ".corrupt"), row.bytes) << "not kept aside";
        EXPECT_NE(platform::readFile(path), row.bytes) << "left in place";
    }

    fs::path snapshot_;
};

TEST_F(DamagedCacheLaunchTest, ADamagedStoredFileIsKeptAsideAndTheLaunchGoesOnWithoutIt) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    keepHome();
    const int port = server->port();
    for (const auto& row : damagedFiles()) {
        SCOPED_TRACE(row.name);
        {
            SCOPED_TRACE("online");
            startServer(port);
            const std::string path = damage(row);
            platform::LogCapture log;
            launch();
            ASSERT_TRUE(runToHomePage()) << lastLines(log);
            settle();
            // Fetched again and stored afresh: the damaged bytes are nowhere in the live file.
            const auto fresh = platform::readFile(path);
            ASSERT_TRUE(fresh) << path;
            EXPECT_TRUE(platform::parseJson(*fresh)) << path;
            EXPECT_NE(*fresh, row.bytes);
            if (platform::fileExists(path + ".corrupt")) {
                EXPECT_EQ(platform::readFile(path + ".corrupt"), row.bytes);
            }
        }
        {
            SCOPED_TRACE("offline");
            server->stop();
            const std::string path = damage(row);
            platform::Reachability::setForcedStatus(platform::NotReachable);
            platform::LogCapture log;
            launch();
            ASSERT_TRUE(runUntil([this] { return delegate().isViewAddedToWindow() || alertShown(1) || alertShown(1534) || alertShown(1535) || alertShown(1536); }, 45))
                << lastLines(log);
            EXPECT_EQ(delegate().isViewAddedToWindow() ? Offline::HomePage : Offline::NetworkErrorAlert, row.offline)
                << lastLines(log);
            settle();
            expectKeptAside(path, row);
            EXPECT_TRUE(log.contains(path + " is damaged")) << lastLines(log);
            platform::Reachability::setForcedStatus(std::nullopt);
        }
    }
}

}  // namespace
