#include "networking/ZLPreloadResources.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVPlatformRequest.h"
#include "networking/ZVShellSeam.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/OperationQueue.h"
#include "platform/ZipArchive.h"

namespace fs = std::filesystem;
using platform::Json;

namespace {

constexpr double kDownloadTimeout = 10.0;
constexpr int kParallelDownloads = 4;

bool resourceUrlEndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isBundle(const std::string& url) { return resourceUrlEndsWith(url, ".zip"); }

std::vector<std::string> textsOf(const Json& list) {
    std::vector<std::string> texts;
    if (!list.is_array()) return texts;
    for (const Json& entry : list)
        if (entry.is_string() && !entry.get_ref<const std::string&>().empty()) texts.push_back(entry.get<std::string>());
    return texts;
}

std::string resourceFolder() { return ZVCache::sharedCache().getRootPath() + "/" + ZVCache::kResourceFolderName; }

// While a new design's resources are staged, what is fetched now goes with them.
std::string writablePlace(const std::string& livePath) {
    return ZVCache::sharedCache().stagedResourcePath(livePath).value_or(livePath);
}

bool presentAt(const std::string& livePath) {
    // While a new design's resources are staged, only a staged copy counts: the update replaces
    // the live files by the staged ones, so a live copy alone would be gone once it finishes.
    if (const auto staged = ZVCache::sharedCache().stagedResourcePath(livePath)) return platform::isRegularFile(*staged);
    return platform::isRegularFile(livePath);
}

// Moves every file below `from` to the same place below `to`, replacing what is there.
bool mergeTree(const fs::path& from, const std::string& to) {
    bool ok = true;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || isBundle(it->path().filename().string())) continue;
        const std::string relative = fs::relative(it->path(), from, ec).generic_string();
        const auto target = platform::safeJoin(to, relative);
        if (!target) {
            ok = false;
            continue;
        }
        const std::string place = writablePlace(*target);
        std::string why;
        if (!platform::createDirectories(fs::path(place).parent_path().string(), &why) ||
            !platform::movePath(it->path().string(), place, &why)) {
            ZVLog("[PRECACHE_STATE] %s not moved into place: %s", relative.c_str(), why.c_str());
            ok = false;
        }
    }
    return ok && !ec;
}

}  // namespace

std::optional<std::string> ZLPreloadResources::urlStringFormString(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    if (text->rfind("http", 0) == 0) return *text;
    return ZVBaseResourceURL.value() + "/" + ZVUtilities::getNetId().value_or("") + "/" + *text;
}

std::vector<std::string> ZLPreloadResources::resourcesUrlArray() {
    auto& settings = ZVAppSettingsManager::sharedInstance();
    const auto common = textsOf(settings.getObjectForKey("preLoadCommonResourcesList"));
    const auto own = textsOf(settings.getObjectForKey("preLoadResourcesList"));
    std::optional<std::string> bundle;
    std::vector<std::string> files;
    for (const auto* list : {&common, &own}) {
        for (const auto& text : *list) {
            const auto url = urlStringFormString(text);
            if (!url) continue;
            if (isBundle(*url)) bundle = url;
            else files.push_back(*url);
        }
    }
    if (bundle) files.insert(files.begin(), *bundle);
    return files;
}

std::optional<std::string> ZLPreloadResources::placeForUrl(const std::string& url) {
    const std::string relative = ZVUtilities::getDynamicPathFromURLString(url);
    const std::string prefix = ZVCache::kResourceFolderName + "/";
    std::optional<std::string> place;
    if (relative.rfind(prefix, 0) == 0) place = platform::safeJoin(resourceFolder(), relative.substr(prefix.size()));
    if (!place) ZVLog("[PRECACHE_STATE] refused resource outside the resource folder: %s", url.c_str());
    return place;
}

bool ZLPreloadResources::isFileAlreadyDownloadedForUrl(const std::string& url) {
    const auto place = placeForUrl(url);
    return place && presentAt(*place);
}

std::optional<std::string> ZLPreloadResources::downloadFile(const std::string& url, std::optional<ZVFailureText>* refusal) {
    ZVLog("[PRECACHE_STATE] caching request made for %s", url.c_str());
    platform::UrlRequest request(platform::Url(url), platform::UrlRequestCachePolicy::ReturnCacheDataElseLoad, kDownloadTimeout);
    request.setKind(platform::RequestKind::Resource);
    // An error page, an error object or an empty answer is not the resource: nothing is kept, and
    // the next design or launch asks again.
    ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadGate::resourceKindOf(url), request, {}, url);
    if (!answer.accepted()) {
        ZVLog("[PRECACHE_STATE] File download failed for \n %s \nReason of failure :: %s", url.c_str(),
              answer.reason().c_str());
        if (refusal) *refusal = ZVFailureWords::wordsFor(answer.failure());
        return std::nullopt;
    }
    ZVLog("[PRECACHE_STATE] File downloaded successfully for %s", url.c_str());
    return answer.takeBody();
}

bool ZLPreloadResources::prefetchZippedResourcesFromUrl(const std::string& url, std::optional<ZVFailureText>* refusal) {
    const auto bytes = downloadFile(url, refusal);
    if (!bytes) return false;
    const fs::path folder = fs::path(ZVCache::sharedCache().getRootPath()) / "tempFolder";
    std::error_code ec;
    // A folder an interrupted run left goes first.
    fs::remove_all(folder, ec);
    if (!platform::createDirectories(folder.string())) return false;
    const fs::path bundle = folder / "bundle.zip";
    bool merged = false;
    platform::Error error;
    if (!platform::writeCacheFileAtomically(bundle.string(), *bytes)) {
        ZVLog("[PRECACHE_STATE] Zipped resources could not be written");
    } else if (!platform::ZipArchive::unzipFileAtPath(bundle.string(), (folder / "entries").string(), &error)) {
        // A bundle past its bounds, or with an unsafe or damaged entry, wrote nothing; nothing
        // of it is merged.
        if (error.code == platform::ZipArchiveErrorCannotWrite)
            ZVLog("[PRECACHE_STATE] Zipped resources not unpacked: %s", error.localizedDescription().c_str());
        else {
            const ZVFailureText words = ZVFailureWords::wordsForRefusedBundle(error.localizedDescription());
            ZVLog("[PRECACHE_STATE] %s", words.detail().c_str());
            if (refusal) *refusal = words;
        }
    } else {
        merged = mergeTree(folder / "entries", resourceFolder());
        ZVLog(merged ? "[PRECACHE_STATE] Zipped resources moved at correct path"
                     : "[PRECACHE_STATE] Zipped resources move failed");
    }
    fs::remove_all(folder, ec);
    return merged;
}

void ZLPreloadResources::prefetchResources(const std::vector<std::string>& urls) {
    // A queue of the pass's own: the caller may itself be running on a global queue.
    platform::OperationQueue pass("ZLPreloadResources");
    pass.setMaxConcurrentOperationCount(kParallelDownloads);
    for (const auto& url : urls) {
        if (isBundle(url)) continue;
        pass.addOperationWithBlock([url] {
            const auto place = placeForUrl(url);
            if (!place) return;
            if (presentAt(*place)) {
                ZVLog("[PRECACHE_STATE] File was present in cache for %s", url.c_str());
                return;
            }
            const auto bytes = downloadFile(url);
            if (!bytes) return;
            // Each download writes its own temporary file beside its place, renamed over it once
            // whole: parallel downloads of one file name never meet, and nothing is left behind.
            const std::string target = writablePlace(*place);
            const std::string name = fs::path(target).filename().string();
            if (platform::createDirectories(fs::path(target).parent_path().string()) &&
                platform::writeCacheFileAtomically(target, *bytes))
                ZVLog("[PRECACHE_STATE] Moved the file %s from temp folder to %s", name.c_str(), target.c_str());
            else
                ZVLog("[PRECACHE_STATE] File %s move from tempFolder to %s is failed", name.c_str(), target.c_str());
        });
    }
    pass.waitUntilAllOperationsAreFinished();
}

bool ZLPreloadResources::prefetchResources() { return prefetchDesignResources().ran; }

ZLPreloadResources::Pass ZLPreloadResources::prefetchDesignResources() {
    Pass pass;
    const auto urls = resourcesUrlArray();
    const bool bundleNamed = !urls.empty() && isBundle(urls.front());
    pass.bundleWhole = !bundleNamed;
    if (ZVShellSeam::isInternetAvailable() && !urls.empty()) {
        pass.ran = true;
        if (bundleNamed) pass.bundleWhole = prefetchZippedResourcesFromUrl(urls.front(), &pass.bundleRefusal);
        prefetchResources(urls);
    }
    // A staged update waits for its bundle until one is whole (or the design names none); until
    // then its end keeps the common files the home had.
    if (pass.bundleWhole) ZVCache::sharedCache().templateResourceBundleArrived();
    else if (bundleNamed) ZVLog("[PRECACHE_STATE] the common bundle did not arrive whole; the home keeps the common files it had");
    return pass;
}

bool ZLPreloadResources::verifyPrefetchResources() {
    const auto urls = resourcesUrlArray();
    if (urls.empty()) return false;
    prefetchResources(urls);
    return true;
}
