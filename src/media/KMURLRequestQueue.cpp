/*
 * Loads pictures for image views: a request made on the main thread becomes an operation on a
 * small thread pool, and its result is posted back to the main thread. The operation goes through
 * the shared URL cache and the download gate for http(s) URLs, or through a folder check and a
 * file read for other URLs, and both ways end in the same decoder. The table of pending requests
 * links the two sides: an answer whose entry is gone is dropped, which is how a cancel takes
 * effect even after the work has finished. One process-wide queue is made on first use and has to
 * end before the objects its transfers use.
 */
#include "media/KMURLRequestQueue.h"

#include <algorithm>
#include <cmath>

#include "core/KMURLCache.h"
#include "core/ZVPixbuf.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "platform/LazyPixbuf.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"

const std::string kKMImageErrorDomain = "KMImageErrorDomain";

namespace {

// Searching backwards from position 0 can match only at the very start, so a long URL is not
// scanned to its end.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A picture not given, in the words table's words.
platform::Error imageError(KMImageErrorCode code, const std::string& url, const ZVFailureText& words) {
    // The failing URL goes into the error as given; decodeImage() passes an empty one, since it
    // knows only the bytes.
    return platform::Error(kKMImageErrorDomain, code,
                           {{"NSLocalizedDescription", words.detail()}, {"NSErrorFailingURLStringKey", url}});
}

// A file below `folder` named by an absolute path, joined again so that ".." and links that leave
// the folder are refused.
std::optional<std::string> insideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    // Trailing slashes go first so that exactly one can be added back. With "/a/docs/" as folder,
    // "/a/docs/p/1.png" leaves "p/1.png" for the join, while "/a/docs2/1.png" does not match.
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!startsWith(path, base + "/")) return std::nullopt;
    return platform::safeJoin(base, path.substr(base.size() + 1));
}

// Fits `size` inside `bound` keeping its proportions; never larger than it was.
void fitInside(int& width, int& height, platform::Size bound) {
    // A bound with a zero or negative side means no limit, and the size stays as it was.
    if (bound.width <= 0 || bound.height <= 0) return;
    // A 4000 x 3000 picture in an 800 x 800 bound gets min(1, 0.2, 0.267) = 0.2 and becomes 800 x
    // 600. The 1.0 in the list stops small pictures from being enlarged.
    const double factor = std::min({1.0, bound.width / width, bound.height / height});
    // Very thin pictures would round to nothing: 3000 x 1 in 300 x 300 gives a height of 0.1,
    // which is kept at 1.
    width = std::max(1, int(std::lround(width * factor)));
    height = std::max(1, int(std::lround(height * factor)));
}

// Runs on a queue thread, up to four at a time in one queue, so the shared cache is used from
// several threads at once. The order is fresh copy, then request, then the judged answer; the
// cache is written only after the bytes have decoded.
KMImageResult loadFromNetwork(const std::string& url, platform::Size bound, double timeout,
                              const std::function<bool()>& cancelled) {
    KMURLCache& cache = KMURLCache::sharedCache();
    const std::string key = KMURLCache::keyForURL(url);
    if (auto fresh = cache.dataForKey(key, cache.invalidationAge)) {
        KMImageResult result = KMURLRequestQueue::decodeImage(*fresh, bound);
        result.fromCache = true;
        if (result.image) return result;
        cache.removeKey(key);  // a damaged copy is fetched again
    }

    const platform::Url parsed(url);
    if (!parsed.isValid() || !parsed.host() || parsed.host()->empty())
        return {std::nullopt, platform::Error(platform::kURLErrorDomain, platform::URLErrorBadURL,
                                              {{"NSErrorFailingURLStringKey", url}}), false};
    platform::UrlRequest request(parsed, platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData, timeout);
    request.setKind(platform::RequestKind::Image);
    // Read again at any age. If a damaged fresh copy was just removed, nothing is found here, so
    // no tag is sent and the server has to answer with a whole body.
    const auto stale = cache.dataForKey(key, INFINITY);
    const auto etag = stale ? cache.etagForKey(key) : std::nullopt;
    // The tag is sent only with the old bytes in hand, because a 304 carries no body to decode.
    if (etag && !etag->empty()) request.setValueForHTTPHeaderField(*etag, "If-None-Match");

    platform::SendOptions options;
    options.isCancelled = cancelled;
    ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::Picture, request, options, url);
    // No HTTP status exists after a transport failure, so this comes before the status is read.
    // The cache is not touched, and an old copy stays for the next try.
    if (answer.transportError()) return {std::nullopt, answer.transportError(), false};

    const int status = answer.statusCode();
    // The bytes held since before the request are decoded, so it does not matter what happened to
    // the cache entry during the transfer. A 304 with no old copy falls through to the checks
    // below.
    if (status == 304 && stale) {
        KMImageResult result = KMURLRequestQueue::decodeImage(*stale, bound);
        result.fromCache = true;
        if (result.image) cache.storeDataForKey(*stale, key);  // young again
        return result;
    }
    // Told apart from the other refusals because it belongs to the URL error domain and carries
    // the status code; KMDescriptionForError() therefore words it as a connection error.
    if (answer.refusal() == ZVRefusal::Status) {
        ZVLog("[MEDIA] picture answered status %d: %s", status, parsed.path().c_str());
        return {std::nullopt,
                platform::Error(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                {{"NSLocalizedDescription", ZVFailureWords::wordsFor(answer.failure()).detail()},
                                 {"NSErrorFailingURLStringKey", url},
                                 {"statusCode", status}}),
                false};
    }
    if (!answer.accepted()) {
        // A picture the gate refused (empty, no picture, cut short, more than the reader draws) is
        // told in the table's words, by the class of its refusal. Nothing of it is kept.
        const KMImageErrorCode code = answer.refusal() == ZVRefusal::TooLarge ? KMImageErrorTooLarge : KMImageErrorUndecodable;
        return {std::nullopt, imageError(code, url, ZVFailureWords::wordsFor(answer.failure())), false};
    }
    KMImageResult result = KMURLRequestQueue::decodeImage(answer.body(), bound);
    if (!result.image) return result;
    // The encoded bytes are stored, not the scaled picture, and the key is made from the URL
    // alone. A later request with another bound can thus decode its own size from the same entry.
    cache.storeDataForKey(answer.body(), key);
    if (auto tag = answer.response()->valueForHTTPHeaderField("ETag"); tag && !tag->empty()) cache.storeEtag(*tag, key);
    return result;
}

// Takes whatever is not http(s). The file is read anew on each request, without the URL cache, so
// `fromCache` stays false.
KMImageResult loadFromDisk(const std::string& url, platform::Size bound) {
    const auto file = KMURLRequestQueue::localFileForURL(url);
    if (!file) {
        ZVLog("[MEDIA] refused picture outside its folders: %s", url.c_str());
        return {std::nullopt, platform::Error(platform::kURLErrorDomain, platform::URLErrorUnsupportedURL,
                                              {{"NSErrorFailingURLStringKey", url}}), false};
    }
    const auto bytes = platform::readFile(*file);
    if (!bytes)
        return {std::nullopt, platform::Error(platform::kURLErrorDomain, -1100 /* file does not exist */,
                                              {{"NSErrorFailingURLStringKey", url}}), false};
    return KMURLRequestQueue::decodeImage(*bytes, bound);
}

}  // namespace

namespace {
// Plain flags need no construction or destruction, so they can still be read while the process's
// statics are ending, when touching the slot itself would be wrong.
bool gMainQueueSlotMade = false;
bool gMainQueueGone = false;  // after the process's statics ended
// Made when the first picture is asked for, so that it ends (waiting for its transfers, which
// may turn the main loop) before what those transfers use, made earlier: the main loop, the
// HTTP client, the picture cache.
struct MainQueueSlot {
    std::unique_ptr<KMURLRequestQueue> queue;
    MainQueueSlot() { gMainQueueSlotMade = true; }
    ~MainQueueSlot() {
        // Reset before the flag is set: the queue's destructor may turn the main loop, and code
        // run from there that asks existingMainQueue() finds the pointer already null.
        queue.reset();
        gMainQueueGone = true;
    }
};
MainQueueSlot& mainQueueSlot() {
    static MainQueueSlot slot;
    return slot;
}
// Not making the slot: a reset before the first picture must not move its end.
[[maybe_unused]] const bool kMainQueueReset = platform::SharedInstances::registerReset(
    "KMURLRequestQueue", platform::ResetStage::Network, [] {
        if (gMainQueueSlotMade && !gMainQueueGone) mainQueueSlot().queue.reset();
    });
}  // namespace

KMURLRequestQueue& KMURLRequestQueue::mainQueue() {
    // The slot outlives a reset, so the next picture gets a new queue. That queue starts with the
    // default timeout and counts its requests from 1 again; a request number means something only
    // to the queue that gave it.
    auto& slot = mainQueueSlot();
    if (!slot.queue) slot.queue = std::make_unique<KMURLRequestQueue>();
    return *slot.queue;
}

KMURLRequestQueue* KMURLRequestQueue::existingMainQueue() {
    if (!gMainQueueSlotMade || gMainQueueGone) return nullptr;
    return mainQueueSlot().queue.get();
}

KMURLRequestQueue::KMURLRequestQueue()
    : queue_(std::make_unique<platform::OperationQueue>("KMURLRequestQueue")), alive_(std::make_shared<bool>(true)) {
    queue_->setMaxConcurrentOperationCount(4);
}

// The flag is cleared first, because results already posted to the main loop may run while the
// last line waits for the transfers; they then find `alive_` false and leave the queue alone.
// Handlers of pending requests are dropped without being called.
KMURLRequestQueue::~KMURLRequestQueue() {
    *alive_ = false;
    for (auto& [id, pending] : pending_) pending.operation->cancel();
    pending_.clear();
    queue_.reset();  // lets the cancelled transfers end
}

std::uint64_t KMURLRequestQueue::loadImage(const std::string& url, platform::Size bound, const void* delegate,
                                           Handler handler) {
    const std::uint64_t id = nextRequest_++;
    // Copied on the main thread, so the worker does not read the member and a later change of
    // `timeout` affects new requests only.
    const double seconds = timeout;
    std::weak_ptr<bool> alive = alive_;
    auto operation = std::make_shared<platform::BlockOperation>();
    // The block belongs to the operation, so a strong pointer in it would keep the operation alive
    // forever. An operation that is already gone counts as cancelled.
    std::weak_ptr<platform::Operation> weakOperation = operation;
    operation->addExecutionBlock([this, id, url, bound, seconds, alive, weakOperation] {
        const auto cancelled = [weakOperation] {
            auto op = weakOperation.lock();
            return !op || op->isCancelled();
        };
        KMImageResult result;
        if (startsWith(url, "http://") || startsWith(url, "https://"))
            result = loadFromNetwork(url, bound, seconds, cancelled);
        else
            result = loadFromDisk(url, bound);
        // Spares the trip to the main thread. A cancel that comes after this test is caught by
        // finish(), which no longer finds the entry.
        if (cancelled()) return;
        platform::runOnMain([this, id, alive, result] {
            // Tested on the main thread, where the queue is also destroyed, so the flag cannot
            // change between the test and the call. `this` must not be used before it.
            if (auto flag = alive.lock(); flag && *flag) finish(id, result);
        });
    });
    // Entered before the operation is queued, so even the quickest answer finds its entry.
    pending_[id] = Pending{delegate, operation, std::move(handler)};
    queue_->addOperation(operation);
    return id;
}

void KMURLRequestQueue::finish(std::uint64_t request, const KMImageResult& result) {
    auto found = pending_.find(request);
    if (found == pending_.end()) return;  // cancelled meanwhile
    // The handler is moved out and its entry erased before the call, so it may start or cancel
    // requests, and pendingCount() no longer counts this one. Nothing of the queue is touched
    // afterwards.
    Handler handler = std::move(found->second.handler);
    pending_.erase(found);
    if (handler) handler(result);
}

void KMURLRequestQueue::cancelRequest(std::uint64_t request) {
    auto found = pending_.find(request);
    if (found == pending_.end()) return;
    // Cancelling only asks the transfer to stop; erasing the entry is what guarantees that the
    // handler does not run. An unknown or already answered number does nothing.
    found->second.operation->cancel();
    pending_.erase(found);
}

void KMURLRequestQueue::cancelRequestsWithDelegate(const void* delegate) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.delegate == delegate) {
            it->second.operation->cancel();
            // erase() gives the next entry, so the loop goes on without using the removed one.
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

KMImageResult KMURLRequestQueue::decodeImage(const std::string& bytes, platform::Size bound) {
    // The size is taken from the header and judged before any pixels are decoded, so an oversized
    // picture is refused at little cost.
    const auto header = platform::Image::readHeader(bytes);
    if (!header) return {std::nullopt, imageError(KMImageErrorUndecodable, "", ZVFailureWords::wordsFor(ZVLocalFailure::PictureUnreadable)), false};
    if (!platform::Image::isDrawable(header->pixelSize))
        return {std::nullopt, imageError(KMImageErrorTooLarge, "", ZVFailureWords::wordsFor(ZVLocalFailure::PictureTooLarge)), false};

    // Decoded at the size it is shown at most: the loader scales while it reads where the format
    // allows it (JPEG), so a large picture never sits in memory at full size.
    struct Wanted {
        platform::Size bound;
    } wanted{bound};
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The signal fires inside the write or close call below, so a pointer to the local `wanted`
    // stays valid as long as it is needed.
    g_signal_connect(loader, "size-prepared",
                     G_CALLBACK(+[](GdkPixbufLoader* l, int width, int height, gpointer data) {
                         fitInside(width, height, static_cast<Wanted*>(data)->bound);
                         gdk_pixbuf_loader_set_size(l, width, height);
                     }),
                     &wanted);
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    // GdkPixbuf wants a loader closed before its last reference goes, so this runs even when the
    // write failed. Data that stops too early may only be reported here, hence both results are
    // tested.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    ZVPixbuf pixbuf;
    if (written && closed) {
        // The loader lends its pixbuf; an own reference is taken before the loader is released.
        if (GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader)) pixbuf.reset(GDK_PIXBUF(g_object_ref(decoded)));
    }
    g_object_unref(loader);
    if (!pixbuf) return {std::nullopt, imageError(KMImageErrorUndecodable, "", ZVFailureWords::wordsFor(ZVLocalFailure::PictureUnreadable)), false};

    const int width = gdk_pixbuf_get_width(pixbuf.get());
    // Nothing was scaled down, as with a zero bound or a picture that already fits.
    if (width >= int(header->pixelSize.width)) {
        // Shown at its own size: the encoded bytes are the smaller thing to keep.
        return {platform::Image::withData(bytes), std::nullopt, false};
    }
    // Same size in points as the whole picture, fewer pixels.
    auto image = ZVPixelImage(pixbuf.get(), double(width) / header->pixelSize.width);
    if (!image) return {std::nullopt, imageError(KMImageErrorUndecodable, "", ZVFailureWords::wordsFor(ZVLocalFailure::PictureUnreadable)), false};
    return {image, std::nullopt, false};
}

// Called on worker threads as well. The two own schemes name a path relative to their folder; a
// file URL names an absolute path, which has to lie in one of the three folders.
std::optional<std::string> KMURLRequestQueue::localFileForURL(const std::string& url) {
    static const std::string bundlePrefix = "bundle://";
    static const std::string documentsPrefix = "documents://";
    if (startsWith(url, bundlePrefix))
        return platform::safeJoin(platform::Bundle::main().bundlePath(), url.substr(bundlePrefix.size()));
    if (startsWith(url, documentsPrefix))
        return platform::safeJoin(platform::Paths::documentsDirectory(), url.substr(documentsPrefix.size()));
    const platform::Url parsed(url);
    if (!parsed.isValid() || !parsed.isFileUrl()) return std::nullopt;
    const auto path = parsed.fileSystemPath();
    if (!path) return std::nullopt;
    for (const std::string& folder : {platform::Bundle::main().bundlePath(), platform::Paths::documentsDirectory(),
                                      platform::Paths::cachesDirectory()}) {
        // A refusal by one folder is not final, the next one is still tried; the first that holds
        // the path wins.
        if (auto inside = insideFolder(*path, folder)) return inside;
    }
    return std::nullopt;
}

std::string KMDescriptionForError(const platform::Error& error) {
    const platform::Bundle& bundle = platform::Bundle::main();
    // The domain decides first: refused local paths and missing files carry the URL domain too, so
    // they also read as a connection error, while pictures that cannot be decoded read as "Error".
    if (error.domain == platform::kURLErrorDomain) {
        if (error.code == platform::URLErrorTimedOut) return bundle.localizedStringForKey("Connection Timed Out");
        if (error.code == platform::URLErrorNotConnectedToInternet)
            return bundle.localizedStringForKey("No Internet Connection");
        return bundle.localizedStringForKey("Connection error");
    }
    return bundle.localizedStringForKey("Error");
}
