/*
 * Answers a page's requests for pictures, scripts, style sheets and fonts from local files before
 * turning to the inherited store of network answers. The URL decides the route: the reserved
 * picture host, the app's own images, the scaling host, other pictures, or resource files; other
 * URLs go straight to the inherited store. A scaled picture that is missing is made from its
 * original, and a missing original is fetched on a background queue for a later request. The queue
 * belongs to the object, while the scaling host override is shared by the whole process, and each
 * has its own mutex.
 */
#include "networking/LocalSubstitutionCache.h"
#include "networking/ZVDownloadGate.h"

#include "core/NSString+MD5Addition.h"
#include "core/UIImage+Scaling.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentManager.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/LocalPictureUrls.h"

using platform::Json;

// Keys of the record that handleScaledImageUrlRequest fills and that the download and scaling
// steps read.
const std::string kScaledImageUrl = "scaledImageUrl";
const std::string kScaledImageFilePath = "scaledImageFilePath";
const std::string kOriginalImageUrl = "originalImageUrl";
const std::string kOriginalImageFilePath = "originalImageFilePath";

namespace {

constexpr double kOriginalImageTimeout = 10.0;

std::string cachedUrlWithoutQuery(const std::string& text) { return text.substr(0, text.find('?')); }

bool cachedPathEndsWith(const std::string& text, const std::string& suffix) {
    // The length is tested first because the unsigned subtraction would wrap round for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string netId() { return ZVUtilities::getNetId().value_or(""); }

// The mutex is a local static, so it is built on first use and is ready however early a caller
// comes. It must be held for each access to hostOverride().
std::mutex& hostMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::string>& hostOverride() {
    static std::optional<std::string> host;
    return host;
}

// The last "/"-separated piece of a URL's path, as written.
std::string lastComponentOf(const std::string& urlText) {
    const std::string path = platform::Url(cachedUrlWithoutQuery(urlText)).path();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Components of a URL text as the platform splits paths: "http:" and the host come first.
std::vector<std::string> textComponents(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos) slash = text.size();
        if (slash > start) parts.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

LocalSubstitutionCache::LocalSubstitutionCache(size_t memoryCapacity, size_t diskCapacity, std::string diskPath)
    : InMemoryURLCache(memoryCapacity, diskCapacity, std::move(diskPath)) {
    // Pages are handed the reserved host only for the files it answers.
    platform::setLocalPictureFilter(&LocalSubstitutionCache::isPictureFile);
}

LocalSubstitutionCache::~LocalSubstitutionCache() {
    // Takes back the filter that the constructor registered.
    platform::setLocalPictureFilter(nullptr);
    ZVLog("[LocalSubstitution] dealloc");
}

// The file must lie directly in one of the three folders: the text up to the last "/" has to equal
// the folder path, so a file in a subfolder is refused. The comparison is plain text, which means
// callers must pass the path in the same form as getServerPath().
bool LocalSubstitutionCache::isPictureFile(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string server = ZVCache::sharedCache().getServerPath();
    for (const std::string& name : {ZVCache::kSplashImageFolder, ZVCache::kImageCacheFolder, ZVCache::kAdsFolder})
        if (folder == server + "/" + name) return true;
    return false;
}

// The queue is created on the first download. The lock keeps two threads from creating one each,
// and the returned shared pointer keeps the queue alive while a caller uses it.
std::shared_ptr<platform::OperationQueue> LocalSubstitutionCache::opQueue() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!opQueue_) opQueue_ = std::make_shared<platform::OperationQueue>("LocalSubstitutionCache");
    return opQueue_;
}

std::string LocalSubstitutionCache::scalingHost() {
    {
        std::lock_guard<std::mutex> lock(hostMutex());
        // An override that is set wins even when it is empty; only nullopt leads on to the
        // bundle's value.
        if (hostOverride()) return *hostOverride();
    }
    return platform::Bundle::main().infoText("ZVImageScalingHost");
}

// Passing nullopt drops the override and brings back the host from the bundle.
void LocalSubstitutionCache::setScalingHost(std::optional<std::string> host) {
    std::lock_guard<std::mutex> lock(hostMutex());
    hostOverride() = std::move(host);
}

// Endings are compared as written, so ".png" and ".PNG" are known but ".Png" is not. The query is
// cut first, otherwise "a.css?v=2" would not match. Other endings give an empty type.
std::string LocalSubstitutionCache::mimeTypeForPath(const std::string& urlText) {
    const std::string path = cachedUrlWithoutQuery(urlText);
    for (const char* ending : {".png", ".PNG"})
        if (cachedPathEndsWith(path, ending)) return "image/png";
    for (const char* ending : {".jpg", ".JPG", ".jpeg", ".JPEG"})
        if (cachedPathEndsWith(path, ending)) return "image/jpeg";
    for (const char* ending : {".gif", ".GIF"})
        if (cachedPathEndsWith(path, ending)) return "image/gif";
    if (cachedPathEndsWith(path, "js")) return "application/javascript";
    if (cachedPathEndsWith(path, "css")) return "text/css";
    return "";
}

// The type is taken from mimePath, not from the file's own path, so the caller can pass the
// requested URL when the local file is named differently. An unreadable file gives nullopt, which
// lets the caller go on searching.
std::optional<CachedURLResponse> LocalSubstitutionCache::responseFromFile(const platform::UrlRequest& request,
                                                                          const std::string& path,
                                                                          const std::string& mimePath) {
    auto bytes = platform::readFile(path);
    if (!bytes) return std::nullopt;
    CachedURLResponse cached;
    // The size has to be read here, before the bytes are moved into the answer below.
    cached.response = platform::UrlResponse::local(request.url, mimeTypeForPath(mimePath),
                                                   static_cast<long long>(bytes->size()));
    cached.data = std::move(*bytes);
    // What the local files serve needs no second copy in the store of network answers.
    InMemoryURLCache::removeCachedResponseForRequest(request);
    return cached;
}

// A picture of the cache that a window page names by the reserved host: only the files of the
// category, article and ad picture folders are answered.
std::optional<std::string> LocalSubstitutionCache::localPictureFile(const std::string& url) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (url.rfind(platform::kLocalPictureBase, 0) != 0) return std::nullopt;
    const std::string relative = cachedUrlWithoutQuery(url.substr(platform::kLocalPictureBase.size()));
    // Decoding comes before the join, so that "..%2F" is judged as "../". Joined while still
    // encoded, it would pass as an ordinary name.
    const auto decoded = platform::removingPercentEncoding(relative);
    if (!decoded) return std::nullopt;
    const std::string tree = ZVCache::cachesFolder() + "/ZVCache";
    const auto path = platform::safeJoin(tree, *decoded);
    if (!path || !platform::isRegularFile(*path)) return std::nullopt;
    // Lying inside the cache tree is not enough: the tree may hold other files, and only the
    // picture folders may be read by pages.
    if (isPictureFile(*path)) return path;
    ZVLog("[LOCAL_CACHE_STATE] refused local picture outside the picture folders: %s", url.c_str());
    return std::nullopt;
}

std::optional<CachedURLResponse> LocalSubstitutionCache::cachedResponseForRequest(const platform::UrlRequest& request) {
    const std::string url = request.url.absoluteString();
    if (url.rfind(platform::kLocalPictureBase, 0) == 0) {
        const auto file = localPictureFile(url);
        // A URL of the reserved host ends here whether or not a file is found; neither the
        // inherited store nor the other folders are searched for it.
        if (!file) return std::nullopt;
        return responseFromFile(request, *file, *file);
    }
    const bool image = ZVUtilities::isValidImageURL(url);
    const bool resource = ZVUtilities::isValidJavaScriptFileUrl(url) || ZVUtilities::isValidCssFileUrl(url) ||
                          ZVUtilities::isValidFontURL(url);
    if (!image && !resource) return InMemoryURLCache::cachedResponseForRequest(request);

    // Resource files are looked up without their query, so "app.js?v=1" and "app.js?v=2" lead to
    // the same local file.
    const std::string path = cachedUrlWithoutQuery(url);
    auto& cache = ZVCache::sharedCache();
    std::optional<std::string> local;
    if (image) {
        const std::string ownImages = ZVEndpoints::current().publicationResource("images/");
        // An empty host turns scaling off. Without the emptiness test below, the search would be
        // for "/" alone and would match nearly any picture URL.
        const std::string host = scalingHost();
        if (url.find(ownImages) != std::string::npos) {
            // The app's own image folder: only the copy of the resources tree counts.
            const auto file = platform::safeJoin(
                cache.getRootPath() + "/" + ZVCache::kResourceFolderName + "/" + netId() + "/images", lastComponentOf(url));
            if (file && platform::isRegularFile(*file)) local = file;
        } else if (!host.empty() && url.find(host + "/") != std::string::npos) {
            return handleScaledImageUrlRequest(request);
        } else {
            // The picture caches are asked in this order and the first that knows the URL wins;
            // the document store is tried only when none of them does.
            for (int type : {ZVCacheImageURLCache, ZVCacheImageSplash, ZVCacheImageAd}) {
                if (!cache.hasSplashImageForPath(url, type)) continue;
                local = cache.getLocalPathOfImage(url, type);
                break;
            }
            if (!local) {
                const auto file = ZLDocumentManager().getFilePathFor(url, lastComponentOf(url));
                if (file && platform::isRegularFile(*file)) local = file;
            }
        }
    } else if (cache.isFilePresentForAlphaServerForURL(path)) {
        local = cache.getFullPathOfFileForRelativePathInAlphaServer(path);
        ZVLog("[LOCAL_CACHE_STATE] file found in cache for request %s", url.c_str());
    }
    // A file that cannot be read after all does not end the search; the request goes on to the
    // inherited store.
    if (local)
        if (auto cached = responseFromFile(request, *local, path)) return cached;

    ZVLog("[LOCAL_CACHE_STATE] file not found in cache for request %s", url.c_str());
    auto stored = InMemoryURLCache::cachedResponseForRequest(request);
    if (!stored) {
        ZVLog("[WEBVIEW_CACHE_STATE] file not found in cache for request %s", url.c_str());
        return std::nullopt;
    }
    ZVLog("[WEBVIEW_CACHE_STATE] file found in cache for request %s", url.c_str());
    const auto control = stored->response.valueForHTTPHeaderField("Cache-Control");
    // For such a picture the stored headers are left out: the page gets the same bytes under a new
    // local response made of the URL, the type and the length.
    if (image && control && control->find("no-cache=\"set-cookie\"") != std::string::npos) {
        ZVLog("Getting \"no-cache=\"set-cookie\" in response");
        CachedURLResponse fresh;
        fresh.response = platform::UrlResponse::local(request.url, mimeTypeForPath(path),
                                                      static_cast<long long>(stored->data.size()));
        fresh.data = std::move(stored->data);
        return fresh;
    }
    return stored;
}

void LocalSubstitutionCache::storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) {
    ZVLog("[CACHE_STATE] file downloaded and being stored on disk %s", request.url.absoluteString().c_str());
    InMemoryURLCache::storeCachedResponse(cachedResponse, request);
}

void LocalSubstitutionCache::removeCachedResponseForRequest(const platform::UrlRequest& request) {
    InMemoryURLCache::removeCachedResponseForRequest(request);
}

// The original's address is embedded in the scaled URL. The scaled file is tried first, then a
// scaled copy is made from the original on disk, and only when both are absent is a download
// queued. That last case returns nullopt at once instead of waiting, so the picture comes from
// here on a later request.
std::optional<CachedURLResponse> LocalSubstitutionCache::handleScaledImageUrlRequest(const platform::UrlRequest& request) {
    const std::string scaledURL = cachedUrlWithoutQuery(request.url.absoluteString());
    const size_t marker = scaledURL.find("zlimage");
    const auto scheme = request.url.scheme();
    // substr throws when its start lies past the end of the text, so a URL that stops right after
    // the marker must be turned away first.
    if (marker == std::string::npos || !scheme || marker + 8 > scaledURL.size()) {
        ZVLog("[LOCAL_CACHE_STATE] scaled image without an unscaled URL: %s", scaledURL.c_str());
        return std::nullopt;
    }
    const std::string originalURL = *scheme + ":/" + scaledURL.substr(marker + 8);
    // The file name comes from page text: after decoding it must still be one plain name.
    const auto name = platform::removingPercentEncoding(lastComponentOf(originalURL));
    if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
        name->find('\\') != std::string::npos) {
        ZVLog("[LOCAL_CACHE_STATE] refused scaled image name in %s", scaledURL.c_str());
        return std::nullopt;
    }
    // Both paths use the same checked name and differ in the URL they are asked for, one for the
    // original and one for the scaled picture.
    const auto originalPath = ZLDocumentManager().getFilePathFor(originalURL, *name);
    const auto scaledPath = ZLDocumentManager().getFilePathFor(scaledURL, *name);
    if (!originalPath || !scaledPath) {
        ZVLog("[LOCAL_CACHE_STATE] refused scaled image name in %s", scaledURL.c_str());
        return std::nullopt;
    }
    // The record carries both URLs and both paths, so the background step need not work them out
    // again.
    const Json info = {{kScaledImageUrl, scaledURL},
                       {kScaledImageFilePath, *scaledPath},
                       {kOriginalImageUrl, originalURL},
                       {kOriginalImageFilePath, *originalPath}};

    std::optional<std::string> bytes;
    if (platform::isRegularFile(*scaledPath)) {
        bytes = platform::readFile(*scaledPath);
    } else if (platform::isRegularFile(*originalPath)) {
        if (const auto original = platform::readFile(*originalPath)) bytes = storeScaledImageData(*original, info);
    } else {
        downloadOriginalImageFromUrl(info);
        return std::nullopt;
    }
    // Reached without bytes when a file could not be read or the original could not be scaled.
    if (!bytes) return std::nullopt;
    CachedURLResponse cached;
    cached.response = platform::UrlResponse::local(request.url, mimeTypeForPath(scaledURL),
                                                   static_cast<long long>(bytes->size()));
    cached.data = std::move(*bytes);
    // The scaled file on disk now serves this URL, so a copy in the inherited store would only
    // take up space.
    InMemoryURLCache::removeCachedResponseForRequest(request);
    return cached;
}

void LocalSubstitutionCache::downloadOriginalImageFromUrl(const Json& imageInfo) {
    const std::string url = platform::textForKey(imageInfo, kOriginalImageUrl);
    const std::string path = platform::textForKey(imageInfo, kOriginalImageFilePath);
    // The block runs later on the queue, so it captures copies of its texts and the record;
    // references would outlive the caller's variables. It does not capture the cache object and
    // can call storeScaledImageData only because that is a static method.
    opQueue()->addOperationWithBlock([url, path, imageInfo] {
        platform::UrlRequest request(platform::Url(url), platform::UrlRequestCachePolicy::ReturnCacheDataElseLoad,
                                     kOriginalImageTimeout);
        request.setKind(platform::RequestKind::Image);
        // A failed download, or an answer that is no whole picture, is dropped; the next page load
        // tries again.
        const ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::Picture, request, {}, url);
        if (!answer.accepted()) {
            ZVLog("[LOCAL_CACHE_STATE] unscaled image not downloaded: %s", cachedUrlWithoutQuery(url).c_str());
            return;
        }
        // The original is written before scaling, so if scaling fails the next request finds it on
        // disk and needs no new download. If this write fails, no scaled file is made either.
        if (!platform::writeCacheFileAtomically(path, answer.body())) return;
        storeScaledImageData(answer.body(), imageInfo);
    });
}

// Used both by a request that finds the original on disk and by the background download. It
// returns the PNG bytes so that the request can answer without reading the new file back.
std::optional<std::string> LocalSubstitutionCache::storeScaledImageData(const std::string& imageData, const Json& imageInfo) {
    const auto parts = textComponents(platform::textForKey(imageInfo, kScaledImageUrl));
    if (parts.size() < 3) return std::nullopt;
    const auto image = platform::Image::withData(imageData);
    if (!image) return std::nullopt;
    auto png = scaleBasedOn(*image, parts[2]);
    if (!png) return std::nullopt;
    // A failed write is only logged, since the bytes in memory still answer the current request;
    // the next one scales the original again.
    if (!platform::writeCacheFileAtomically(platform::textForKey(imageInfo, kScaledImageFilePath), *png))
        ZVLog("[LOCAL_CACHE_STATE] scaled image could not be written");
    return png;
}
