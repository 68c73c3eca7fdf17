// Images, cache-status stamps, backups and the files kept across a reset.

#include "core/ZVCache.h"

#include "core/ZVCacheSupport.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/Values.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;
using namespace zvcache;

namespace {

const std::string kDefaultSplashImageName = "DefaultSplashImage.png";

// The server path of the fixed cache name, whatever the instance's name: images, stamps and the
// sponsor image are always found there.
std::string fixedServerPath() {
    return joinPath(joinPath(joinPath(ZVCache::cachesFolder(), "ZVCache"), ZVUtilities::getDeviceType()),
                    ZVUtilities::getServerStructuredPath());
}

std::string fixedFolder(const std::string& folder) { return joinPath(fixedServerPath(), folder); }

// An image file's last path component from its URL, joined under `folder` when it is a plain name.
std::optional<std::string> imageFileIn(const std::string& folder, const std::string& url) {
    auto name = ZVUtilities::getPathNameForLink(url);
    if (!name) return std::nullopt;
    auto path = platform::safeJoin(folder, *name);
    if (!path) ZVLog("[CACHE] refused image name from %s", url.c_str());
    return path;
}

std::optional<platform::Image> loadImage(const std::string& path) {
    if (!platform::isRegularFile(path)) return std::nullopt;
    return platform::Image::withContentsOfFile(path);
}

// The PNG form of an image: its bytes when it is a PNG; nothing re-encodes other formats.
std::optional<std::string> pngData(const std::optional<platform::Image>& image) {
    if (!image || image->mimeType() != "image/png" || image->data().empty()) return std::nullopt;
    return image->data();
}

}  // namespace

// ---- Images --------------------------------------------------------------------------------------

std::optional<std::string> ZVCache::getLocalPathOfImage(const OptText& url, int imageType) const {
    if (!url) return std::nullopt;
    switch (imageType) {
    case ZVCacheImageSplash: return imageFileIn(fixedFolder(kSplashImageFolder), *url);
    case ZVCacheImageURLCache: return joinPath(fixedFolder(kImageCacheFolder), keyForURL(*url));
    case ZVCacheImageAd: return imageFileIn(fixedFolder(kAdsFolder), *url);
    default: return std::nullopt;
    }
}

bool ZVCache::hasSplashImageForPath(const OptText& url, int imageType) const {
    if (!url) return false;
    if (imageType == ZVCacheImageURLCache) {
        if (!url->empty() && platform::isRegularFile(*url)) return true;
        std::string text = *url;
        const std::string prefix = "file://localhost";
        for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix)) text.erase(at, prefix.size());
        auto decoded = platform::removingPercentEncoding(text);
        if (decoded && !decoded->empty() && platform::isRegularFile(*decoded)) return true;
    }
    auto path = getLocalPathOfImage(url, imageType);
    return path && platform::isRegularFile(*path);
}

std::optional<std::string> ZVCache::getSplashImageKey(const OptText& url, int imageType) const {
    if (!url) return std::nullopt;
    if (imageType != ZVCacheImageSplash && imageType != ZVCacheImageURLCache && imageType != ZVCacheImageAd)
        return std::nullopt;
    if (url->empty() || url->find("file://localhost") != std::string::npos) return url;
    auto path = getLocalPathOfImage(url, imageType);
    if (!path) return std::nullopt;
    return platform::Url::fileUrlWithPath(*path).absoluteString();
}

std::optional<platform::Image> ZVCache::splashImageForURL(const OptText& url) const {
    if (!url) return std::nullopt;
    if (auto path = getLocalPathOfImage(url, ZVCacheImageSplash))
        if (auto image = loadImage(*path)) return image;
    // A file URL of an image elsewhere: its path (the text after "file://").
    const std::string prefix = "file:///";
    auto at = url->find(prefix);
    if (at == std::string::npos) return std::nullopt;
    std::string rest = url->substr(0, at) + "/" + url->substr(at + prefix.size());
    return loadImage(rest);
}

bool ZVCache::storeImageData(const OptText& data, const OptText& url) {
    if (!data || data->empty() || !url) return false;
    auto path = imageFileIn(fixedFolder(kSplashImageFolder), *url);
    return path && writeFile(*path, *data);
}

bool ZVCache::storeSplashImage(const std::optional<platform::Image>& image, const OptText& url) {
    if (!image || !url) return false;
    auto png = pngData(image);
    if (!png) {
        ZVLog("[CACHE] splash image for %s is not a PNG image; not stored", url->c_str());
        return false;
    }
    auto path = imageFileIn(fixedFolder(kSplashImageFolder), *url);
    return path && writeFile(*path, *png);
}

bool ZVCache::storeAdImageData(const OptText& data, const OptText& url) {
    if (!data || data->empty() || !url) return false;
    auto path = imageFileIn(fixedFolder(kAdsFolder), *url);
    return path && writeFile(*path, *data);
}

bool ZVCache::storeSplashScreenDefaultImage(const std::optional<platform::Image>& image) {
    auto png = pngData(image);
    return png && writeFile(getPathOfDefaultSplashImage(), *png);
}

std::optional<platform::Image> ZVCache::getDefaultSplashImage() const { return loadImage(getPathOfDefaultSplashImage()); }

std::string ZVCache::getPathOfDefaultSplashImage() const { return joinPath(getSplashImageFolder(), kDefaultSplashImageName); }

std::string ZVCache::getSplashImageFolder() const { return fixedFolder(kSplashImageFolder); }

bool ZVCache::deleteSplashImagesFolder() { return removeIfPresent(getSplashImageFolder()); }

bool ZVCache::storeSponserImageForData(const OptText& data) {
    if (!data) return false;
    return writeFile(joinPath(fixedFolder(ZVSponserImageFolder), ZVSponserImageName), *data);
}

std::optional<platform::Image> ZVCache::getSponserPageImage() const {
    return loadImage(joinPath(fixedFolder(ZVSponserImageFolder), ZVSponserImageName));
}

bool ZVCache::isSponserImagePresent() const { return getSponserPageImage().has_value(); }

bool ZVCache::removeFileFromThePath(const OptText& url, const std::string& fieldName) {
    if (!url || url->empty()) return false;
    static const char* const appImages[] = {"logo_down.png", "editorial_logo.png", "bg_circ_blue.png", "71829736-1.jpg",
                                            "locating_image.png"};
    for (const char* own : appImages)
        if (url->find(own) != std::string::npos) return false;
    ZVLog("The Deleted Path is %s ------ > %s", url->c_str(), fieldName.c_str());
    // Found where the images were stored: the pictures of categories and article lists by their
    // file name, every other image (photo viewers, the links of image details) in the image cache
    // under its URL's MD5.
    const bool splash = fieldName == "category_image_url" || fieldName == "image_url" || fieldName == "item_description" ||
                        fieldName == "desc";
    auto path = getLocalPathOfImage(url, splash ? ZVCacheImageSplash : ZVCacheImageURLCache);
    if (!path || !platform::fileExists(*path)) return false;
    return removeIfPresent(*path);
}

// ---- Cache-status stamps -------------------------------------------------------------------------

std::string ZVCache::getTimeStampFolder() const { return fixedFolder(KTimeStampFolder); }

namespace {
ZVCommitPoint::Stamp statusStamp(const std::string& fileName) {
    return ZVCommitPoint::stampNamed(fileName).value_or(ZVCommitPoint::Stamp::LatestStatus);
}
}  // namespace

std::optional<std::string> ZVCache::getCachedObjectForPath(const std::string& fileName) const {
    if (fileName != ZVCommitPoint::kPreviousStatusName && fileName != ZVCommitPoint::kLatestStatusName) return std::nullopt;
    const auto path = ZVCommitPoint::currentPath(statusStamp(fileName));
    auto text = path ? readIfFile(*path) : std::nullopt;
    // A damaged status is set aside here, at the one read: nothing copies it over the other
    // status or writes a stamp into it, and the launch goes on as without a stored status.
    if (text && !soundStoredJson(*path, *text, JsonShape::CacheStatus)) return std::nullopt;
    return text;
}

bool ZVCache::writeCacheToDiskForObj(const std::string& data, const std::string& fileName) {
    if (ZVCommitPoint::commitNamed(fileName, data)) return true;
    ZVLog("The writing is failed\n");
    return false;
}

// A new status begins a new step: the stamps it rotates are staged, from what the last finished
// step committed (never from a stage an unfinished one left), and become live only when the data
// they announce is whole (ZVCommitPoint::commit).
bool ZVCache::saveCacheStatusOfObject(const std::string& data) {
    ZVCommitPoint::begin("a new cache status");
    std::optional<std::string> previous;
    if (ZVUtilities::isFirstLaunchOfApp()) {
        previous = getBundleObjectForPath(ZVCommitPoint::kPreviousStatusName);
    } else {
        previous = ZVCommitPoint::readCommitted(ZVCommitPoint::Stamp::LatestStatus);
        if (previous && !ZVUtilities::objectFromString(previous)) previous.reset();
    }
    if (previous) ZVCommitPoint::stage(ZVCommitPoint::Stamp::PreviousStatus, *previous);
    return ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, data);
}

bool ZVCache::bgFetchSaveCacheStatusOfObject(const std::string& data) {
    if (auto previous = getCachedObjectForPath(ZVCommitPoint::kLatestStatusName))
        ZVCommitPoint::stage(ZVCommitPoint::Stamp::PreviousStatus, *previous);
    ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, data);
    // The fetch's own folder is the stage of its data: its stamps are kept there at once, and
    // reach the live stamps only through the apply's commit.
    return ZVCommitPoint::commit("the background fetch's cache status");
}

namespace {
// The previous status is asked for once per category during a launch: its file is read and parsed
// again only when it changed on disk (every write replaces it by a rename, so a new file has a new
// identity).
struct FileIdentity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileIdentity& other) const {
        return path == other.path && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct PreviousStatusMemo {
    std::mutex mutex;
    std::optional<FileIdentity> identity;
    unsigned long long writes = 0;
    std::shared_ptr<const platform::Json> list;
};

PreviousStatusMemo& previousStatusMemo() {
    static PreviousStatusMemo memo;
    return memo;
}
}  // namespace

std::optional<platform::Json> ZVCache::getPreviousStatusInfo() const {
    auto list = previousStatusList();
    if (!list) return std::nullopt;
    return *list;
}

std::shared_ptr<const platform::Json> ZVCache::previousStatusList() const {
    auto path = ZVCommitPoint::currentPath(ZVCommitPoint::Stamp::PreviousStatus);
    auto identity = path ? identityOf(*path) : std::nullopt;
    auto& memo = previousStatusMemo();
    const unsigned long long writes = ZVCommitPoint::generation();
    if (identity) {
        std::lock_guard<std::mutex> lock(memo.mutex);
        if (memo.identity == identity && memo.writes == writes) return memo.list;
    }
    // Read as every stamp file is read: a damaged one is set aside there.
    auto status = ZVUtilities::objectFromString(getCachedObjectForPath(ZVCommitPoint::kPreviousStatusName));
    std::shared_ptr<const platform::Json> list;
    if (status)
        if (auto found = status->find("cache"); found != status->end() && found->is_array())
            list = std::make_shared<const platform::Json>(std::move(*found));
    // Only what was read from the file as it was before the read is kept for later calls.
    if (identity && identityOf(*path) == identity && ZVCommitPoint::generation() == writes) {
        std::lock_guard<std::mutex> lock(memo.mutex);
        memo.identity = identity;
        memo.writes = writes;
        memo.list = list;
    }
    return list;
}

std::optional<platform::Json> ZVCache::getLatestStatusInfo() const {
    return ZVUtilities::objectFromString(getCachedObjectForPath(ZVCommitPoint::kLatestStatusName));
}

// The refresh that did not finish is called off: what it staged goes, and both stamps say the
// status the kept data was fetched for. That is the latest status committed (a commit makes a
// status live in the same step as its data, and a copy put back takes the stage with it), never
// the one before it: the stamps go back exactly as far as the data, so an offline start after a
// finished refresh keeps the new data's stamps, and the next status asked for shows again every
// change since the kept data.
void ZVCache::nuetralizeRefresh() {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setIsAppReloading(false);
    zvcache::setRefreshInProgress(false);
    ZVCommitPoint::discard("the refresh is called off");
    const auto kept = ZVCommitPoint::readCommitted(ZVCommitPoint::Stamp::LatestStatus);
    const auto status = ZVUtilities::objectFromString(kept);
    const platform::Json* entries = status && status->is_object() ? platform::arrayForKey(*status, "cache") : nullptr;
    const bool whole = entries != nullptr;
    model.setCacheStatus(whole ? *entries : platform::Json::array());
    const auto before = ZVCommitPoint::readCommitted(ZVCommitPoint::Stamp::PreviousStatus);
    // The announced design's stamp ("0") stays the one of the design the device has: only the
    // commit of its install claims it, so a design on offer stays on offer.
    std::string previous = whole ? *kept : std::string();
    if (const auto had = ZVUtilities::objectFromString(before); whole && had && had->is_object()) {
        platform::Json merged = *status;
        bool changed = false;
        const platform::Json* hadEntries = platform::arrayForKey(*had, "cache");
        for (auto& entry : merged["cache"]) {
            if (!entry.is_object() || platform::textForKey(entry, "tab") != "0" || !hadEntries) continue;
            for (const auto& old : *hadEntries) {
                if (!old.is_object() || platform::textForKey(old, "tab") != "0" || old == entry) continue;
                entry = old;
                changed = true;
            }
        }
        if (changed) previous = merged.dump();
    }
    if (whole && before != previous) {
        ZVCommitPoint::stage(ZVCommitPoint::Stamp::PreviousStatus, previous);
        ZVCommitPoint::commit("the kept data's status is both stamps", ZVCommitPoint::Hold::Stays);
    }
    model.persistCacheStatusDelta();
}

std::optional<std::string> ZVCache::getBundleObjectForPath(const std::string& fileName) const {
    std::string folder = joinPath(seedAccountFolder(), "user/ipad/" + netId() + "/" + KTimeStampFolder);
    auto path = platform::safeJoin(folder, fileName);
    return path ? readIfFile(*path) : std::nullopt;
}

// ---- Backups -------------------------------------------------------------------------------------

namespace {

// A tree of hard links: folders are made anew, files linked, links copied as links. A failure
// removes what was made, so a half backup never passes for a whole one.
bool linkTree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::create_directory(to, ec);
    if (ec) return false;
    for (auto it = fs::directory_iterator(from, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        auto status = it->symlink_status(ec);
        if (ec) return false;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), target, ec);
        } else if (fs::is_directory(status)) {
            if (!linkTree(it->path(), target, ec)) return false;
        } else if (platform::writeFailsForTesting(target.string())) {
            ec = std::make_error_code(std::errc::no_space_on_device);
        } else {
            fs::create_hard_link(it->path(), target, ec);
        }
        if (ec) return false;
    }
    return !ec;
}

bool backUpFolder(const std::string& live, const std::string& backup, const char* what) {
    if (platform::fileExists(backup) || !platform::isDirectory(live)) return true;
    std::error_code ec;
    if (!linkTree(live, backup, ec)) {
        ZVLog("Error on %s, Error = %s", what, ec.message().c_str());
        std::error_code ignored;
        fs::remove_all(backup, ignored);
        return false;
    }
    return true;
}

// The folders a replacing step sets aside.
const std::string* const kKeptFolders[] = {&ZVCache::kResourceFolderName, &ZVCache::kJSONDataFolder,
                                           &ZVCache::kAppSettingsFolder, &ZVCache::kAdsFolder};

}  // namespace

// The live folder and its backup beside it ("_" + name): the resource folder in the live root,
// the others in the live server path. Backups always address the live tree.
std::pair<std::string, std::string> ZVCache::backupPair(const std::string& folder) const {
    const std::string base = folder == kResourceFolderName ? liveRoot() : liveServerPath();
    return {joinPath(base, folder), joinPath(base, "_" + folder)};
}

bool ZVCache::backUp(const std::string& folder, const char* what) const {
    auto [live, backup] = backupPair(folder);
    return backUpFolder(live, backup, what);
}

bool ZVCache::backUpTemplatesAndResource() { return backUp(kResourceFolderName, "backUpTemplatesAndResource"); }
bool ZVCache::backUpJsonData() { return backUp(kJSONDataFolder, "backUpJsonData"); }
bool ZVCache::backUpAppSetting() { return backUp(kAppSettingsFolder, "backUpAppSetting"); }
bool ZVCache::backUpAds() { return backUp(kAdsFolder, "backUpAds"); }

// The copy is whole before it is held, and held before the caller empties anything: from then on
// it is the committed state, put back by a failure or the next start unless the step commits. A
// copy already held is the state before the first attempt and stays as it is. A background fetch
// replaces nothing live (its tree is a stage of its own): nothing is set aside for it.
bool ZVCache::backUpNecessaryData() {
    if (zvcache::isBackgroundFetch() || ZVCommitPoint::isHeld()) return true;
    removeBackUps();
    bool whole = backUpTemplatesAndResource();
    whole = backUpJsonData() && whole;
    whole = backUpAppSetting() && whole;
    whole = backUpAds() && whole;
    std::vector<ZVCommitPoint::HeldFolder> held;
    for (const std::string* folder : kKeptFolders) {
        auto [live, backup] = backupPair(*folder);
        if (platform::isDirectory(backup)) held.push_back({live, backup});
    }
    if (whole && ZVCommitPoint::hold(held, "a step that replaces the cache")) return true;
    ZVLog("[CACHE] the cache could not be set aside whole; nothing is kept for a failure");
    removeBackUps();
    return false;
}

bool ZVCache::restoreNecessaryData() { return ZVCommitPoint::restoreHeld("the step failed"); }

bool ZVCache::deleteAllBackUpFile() {
    // A held copy is the committed state: only the commit of its step lets it go.
    if (ZVCommitPoint::isHeld()) {
        ZVLog("[CACHE] the copy set aside stays until its step commits");
        return false;
    }
    return removeBackUps();
}

bool ZVCache::removeBackUps() {
    bool ok = true;
    for (const std::string& folder : {kResourceFolderName, kJSONDataFolder, kAppSettingsFolder, kAdsFolder}) {
        const std::string backup = backupPair(folder).second;
        std::error_code ec;
        fs::remove_all(backup, ec);
        if (ec) {
            ZVLog("Error on deleteAllBackUpFile, Error = %s", ec.message().c_str());
            ok = false;
        }
    }
    return ok;
}

// ---- Reset survivors -----------------------------------------------------------------------------

namespace {

// Moves a file unless something is at the target already (that file and the source both stay).
bool moveFile(const std::optional<std::string>& from, const std::optional<std::string>& to) {
    if (!from || !to || !platform::isRegularFile(*from)) return true;
    if (platform::fileExists(*to)) {
        ZVLog("[CACHE] %s exists; %s not moved", to->c_str(), from->c_str());
        return false;
    }
    auto slash = to->rfind('/');
    platform::createDirectories(to->substr(0, slash));
    std::string error;
    if (platform::movePath(*from, *to, &error)) return true;
    ZVLog("[CACHE] %s", error.c_str());
    return false;
}

}  // namespace

bool ZVCache::backupFilesBeforeReset() {
    bool ok = true;
    for (const std::string& word : {kFavoritePath, kAppTagsJsonDataPath})
        ok = moveFile(cachePathForURL(word, ZVCacheDirectoryJSONData), cachePathForURL(word, ZVCacheDirectoryBackupData)) && ok;
    return ok;
}

bool ZVCache::moveBackedUpFilesToCache() {
    bool ok = true;
    for (const std::string& word : {kFavoritePath, kAppTagsJsonDataPath})
        ok = moveFile(cachePathForURL(word, ZVCacheDirectoryBackupData), cachePathForURL(word, ZVCacheDirectoryJSONData)) && ok;
    return ok;
}
