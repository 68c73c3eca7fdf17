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

#include <atomic>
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
// status the kept data was fetched for, so the next status asked for shows again every change
// since then.
void ZVCache::nuetralizeRefresh() {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setIsAppReloading(false);
    zvcache::setRefreshInProgress(false);
    const auto previous = getCachedObjectForPath(ZVCommitPoint::kPreviousStatusName);
    model.setCacheStatus(getPreviousStatusInfo().value_or(platform::Json::array()));
    ZVCommitPoint::discard("the refresh is called off");
    if (previous) {
        ZVCommitPoint::stage(ZVCommitPoint::Stamp::PreviousStatus, *previous);
        ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, *previous);
        ZVCommitPoint::commit("the previous status put back");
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

bool restoreFolder(const std::string& live, const std::string& backup, const char* what) {
    if (!platform::isDirectory(backup)) return false;
    std::error_code ec;
    const std::string aside = live + ".restoring";
    fs::remove_all(aside, ec);
    bool movedAside = false;
    if (platform::fileExists(live)) {
        fs::rename(live, aside, ec);
        if (ec) {
            ZVLog("Error on %s, Error = %s", what, ec.message().c_str());
            return false;
        }
        movedAside = true;
    }
    if (!linkTree(backup, live, ec)) {
        ZVLog("Error on %s, Error = %s", what, ec.message().c_str());
        std::error_code ignored;
        fs::remove_all(live, ignored);
        if (movedAside) fs::rename(aside, live, ignored);
        return false;
    }
    std::error_code ignored;
    fs::remove_all(backup, ignored);
    if (movedAside) fs::remove_all(aside, ignored);
    return true;
}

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

bool ZVCache::restore(const std::string& folder, const char* what) const {
    auto [live, backup] = backupPair(folder);
    return restoreFolder(live, backup, what);
}

bool ZVCache::backUpTemplatesAndResource() { return backUp(kResourceFolderName, "backUpTemplatesAndResource"); }
bool ZVCache::backUpJsonData() { return backUp(kJSONDataFolder, "backUpJsonData"); }
bool ZVCache::backUpAppSetting() { return backUp(kAppSettingsFolder, "backUpAppSetting"); }
bool ZVCache::backUpAds() { return backUp(kAdsFolder, "backUpAds"); }
bool ZVCache::backUpTimeStamp() { return backUp(KTimeStampFolder, "backUpTimeStamp"); }

bool ZVCache::backUpNecessaryData() {
    bool templates = backUpTemplatesAndResource();
    bool json = backUpJsonData();
    bool settings = backUpAppSetting();
    bool ads = backUpAds();
    return templates && json && settings && ads;
}

bool ZVCache::restoreTemplatesAndResource() { return restore(kResourceFolderName, "restoreTemplatesAndResource"); }
bool ZVCache::restoreJsonData() { return restore(kJSONDataFolder, "restoreJsonData"); }
bool ZVCache::restoreAppSetting() { return restore(kAppSettingsFolder, "restoreAppSetting"); }
bool ZVCache::restoreAds() { return restore(kAdsFolder, "restoreAds"); }
bool ZVCache::restoreTimeStamp() { return restore(KTimeStampFolder, "restoreTimeStamp"); }

bool ZVCache::restoreNecessaryData() {
    bool templates = restoreTemplatesAndResource();
    bool json = restoreJsonData();
    bool settings = restoreAppSetting();
    bool ads = restoreAds();
    return templates && json && settings && ads;
}

bool ZVCache::deleteAllBackUpFile() {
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
    std::error_code ec;
    fs::rename(*from, *to, ec);
    if (ec) ZVLog("[CACHE] cannot move %s: %s", from->c_str(), ec.message().c_str());
    return !ec;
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

// ---- The commit point of the stamps (core/ZVCommitPoint.h) ----------------------------------------

namespace ZVCommitPoint {

using platform::Json;

namespace {

// Beside the stamps: the stage, and the journal of a commit under way.
const std::string kStageFolderName = "staged";
const std::string kJournalName = "commit-journal";

std::recursive_mutex& lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::atomic<unsigned long long> writes{0};

const Stamp kStamps[] = {Stamp::PreviousStatus, Stamp::LatestStatus, Stamp::TemplatesList};

std::string stampFolder() { return ZVCache::sharedCache().getTimeStampFolder(); }
std::string stageFolder() { return zvcache::joinPath(stampFolder(), kStageFolderName); }
std::string journalPath() { return zvcache::joinPath(stampFolder(), kJournalName); }

std::optional<std::string> livePath(Stamp stamp) {
    if (stamp == Stamp::TemplatesList) {
        const auto folder = ZVCache::sharedCache().getTemplatePathOfType(kTemplatesListKind);
        return folder ? platform::safeJoin(*folder, kTemplatesListName) : std::nullopt;
    }
    return platform::safeJoin(stampFolder(), nameOf(stamp));
}

std::string stagedPath(Stamp stamp) { return zvcache::joinPath(stageFolder(), nameOf(stamp)); }

// Renames every move whose staged file is still there; a move done before a kill is skipped.
bool applyMoves(const Json& moves) {
    bool all = true;
    for (const Json& move : moves) {
        const std::string from = move.value("from", "");
        const std::string to = move.value("to", "");
        if (from.empty() || to.empty() || !platform::isRegularFile(from)) continue;
        const auto slash = to.rfind('/');
        if (slash != std::string::npos) platform::createDirectories(to.substr(0, slash));
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            ZVLog("[COMMIT] %s could not take its place", to.c_str());
            all = false;
        }
    }
    return all;
}

// The journal of a commit under way, when there is one in `folder` that can be read.
std::optional<Json> journalIn(const std::string& folder) {
    const auto text = platform::readFile(zvcache::joinPath(folder, kJournalName));
    if (!text) return std::nullopt;
    auto parsed = platform::parseJson(*text);
    if (!parsed || !parsed->is_object() || !parsed->contains("moves") || !(*parsed)["moves"].is_array()) {
        ZVLog("[COMMIT] the commit journal is damaged; it is dropped and nothing more is committed");
        platform::removePath(zvcache::joinPath(folder, kJournalName));
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

const char* nameOf(Stamp stamp) {
    switch (stamp) {
    case Stamp::PreviousStatus: return kPreviousStatusName;
    case Stamp::LatestStatus: return kLatestStatusName;
    case Stamp::TemplatesList: return kTemplatesListName;
    }
    return "";
}

unsigned long long generation() { return writes.load(); }

std::optional<std::string> currentPath(Stamp stamp) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::string staged = stagedPath(stamp);
    if (platform::isRegularFile(staged)) return staged;
    return livePath(stamp);
}

std::optional<std::string> read(Stamp stamp) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const auto path = currentPath(stamp);
    return path ? zvcache::readIfFile(*path) : std::nullopt;
}

std::optional<std::string> readCommitted(Stamp stamp) {
    const auto path = livePath(stamp);
    return path ? zvcache::readIfFile(*path) : std::nullopt;
}

bool isOpen() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return platform::isDirectory(stageFolder());
}

void discard(const std::string& why) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (!platform::isDirectory(stageFolder())) return;
    ZVLog("[COMMIT] what was staged is dropped (%s); the last committed stamps stay", why.c_str());
    ++writes;
    platform::removePath(stageFolder());
}

void begin(const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    discard("a new step begins: " + what);
    platform::createDirectories(stageFolder());
}

bool stage(Stamp stamp, const std::string& bytes) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    platform::createDirectories(stageFolder());
    ++writes;
    if (!zvcache::writeFile(stagedPath(stamp), bytes)) {
        ZVLog("[COMMIT] %s could not be staged", nameOf(stamp));
        return false;
    }
    return true;
}

bool commit(const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::string folder = stageFolder();
    if (!platform::isDirectory(folder)) return true;
    Json moves = Json::array();
    for (Stamp stamp : kStamps) {
        const std::string from = stagedPath(stamp);
        const auto to = livePath(stamp);
        if (platform::isRegularFile(from) && to) moves.push_back(Json{{"from", from}, {"to", *to}});
    }
    if (moves.empty()) {
        platform::removePath(folder);
        return true;
    }
    // The journal is the commit: once it is on disk, a start completes the renames it names.
    if (!platform::writeFileAtomically(journalPath(), Json{{"what", what}, {"moves", moves}}.dump(), nullptr, 0600)) {
        ZVLog("[COMMIT] %s: the commit journal could not be written; nothing is committed", what.c_str());
        return false;
    }
    ++writes;
    const bool all = applyMoves(moves);
    platform::removePath(journalPath());
    platform::removePath(folder);
    ZVLog("[COMMIT] %s: %zu stamp file(s) committed", what.c_str(), moves.size());
    return all;
}

bool stageAndCommitUnlessOpen(Stamp stamp, const std::string& bytes, const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const bool open = isOpen();
    if (!stage(stamp, bytes)) return false;
    if (open) {
        ZVLog("[COMMIT] %s: joins the step under way and is committed with it", what.c_str());
        return true;
    }
    return commit(what);
}

std::optional<Stamp> stampNamed(const std::string& fileName) {
    for (Stamp stamp : kStamps)
        if (fileName == nameOf(stamp)) return stamp;
    return std::nullopt;
}

bool commitNamed(const std::string& fileName, const std::string& bytes) {
    const auto stamp = stampNamed(fileName);
    if (!stamp) {
        ZVLog("[COMMIT] %s is no stamp; not written", fileName.c_str());
        return false;
    }
    return stageAndCommitUnlessOpen(*stamp, bytes, "the stamp " + fileName);
}

std::string recover() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::string folder = stampFolder();
    std::string done;
    ++writes;
    if (auto journal = journalIn(folder)) {
        applyMoves((*journal)["moves"]);
        platform::removePath(zvcache::joinPath(folder, kJournalName));
        done = "a commit the last run left half done was completed (" + journal->value("what", std::string()) + ")";
    } else if (platform::isDirectory(stageFolder())) {
        done = "what the last run staged and never committed was dropped";
    }
    platform::removePath(stageFolder());
    if (!done.empty()) ZVLog("[COMMIT] %s", done.c_str());
    return done;
}

}  // namespace ZVCommitPoint
