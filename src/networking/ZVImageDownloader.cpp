/*
 * Runs two kinds of picture transfer as operations that end by calling their delegate on the main
 * thread. Content pictures first pass a reachability test and, if asked, a cache lookup; either
 * can finish the operation without a request. Otherwise both kinds send the same sort of request
 * and continue in the finish or fail callback, where a refused answer still reaches the delegate,
 * with the error set. Content pictures share one reachability flag, so a failure in one decides
 * whether later ones start; icons neither read nor change it, but count towards the facade's file
 * total.
 */
#include "networking/ZVImageDownloader.h"

#include "core/ZVCache.h"
#include "core/ZVLocalizedString.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVPlatformRequest.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Image.h"

namespace {

// Outlives any single operation: once a failure stores false, each later content picture ends in
// main() with error 100 until something stores true again.
std::atomic<bool> serverReachable{true};

[[maybe_unused]] const bool kImageDownloaderResetRegistered = platform::SharedInstances::registerReset(
    "ZVImageDownloader reachable flag", platform::ResetStage::Network, [] { serverReachable.store(true); });

// Tells the delegate on the main thread, waiting, unless the operation was cancelled.
template <class Op>
void tellOnMain(Op& operation, void (ZVOperationDelegate::*message)(Op&)) {
    // Cancellation is tested here to spare the wait, and again on the main thread because it may
    // arrive while the call is queued. The lambda may capture locals by reference only because
    // this thread waits for it to end.
    if (operation.isCancelled()) return;
    auto target = operation.delegate();
    if (!target) return;
    auto self = std::static_pointer_cast<Op>(operation.shared_from_this());
    platform::runOnMainAndWait([&] {
        if (!self->isCancelled()) ((*target).*message)(*self);
    });
}

platform::UrlRequest pictureRequest(const std::string& url, double timeout) {
    platform::UrlRequest request(platform::Url(url), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData, timeout);
    request.setKind(platform::RequestKind::Image);
    // The whole transfer is given the time-out: a picture that stalls is abandoned.
    request.deadlineInterval = timeout;
    return request;
}

}  // namespace

// ---- Image download ------------------------------------------------------------------------------


bool ZVImageDownloader::isServerReachable() { return serverReachable.load(); }

void ZVImageDownloader::setIsServerReachable(bool reachable) { serverReachable.store(reachable); }

void ZVImageDownloader::main() {
    const std::string url = dataURL();
    if (url.empty() || shouldStop()) return;
    if (!isServerReachable() || !ZVShellSeam::isReachable()) {
        ZVLog("[ZVImageDownloader] Failed image download %s", url.c_str());
        platform::Error error("Zelvo-IPad", 100,
                              platform::Json{{"Title", ZVLocalizedString("NO_INTERNET")},
                                             {"Description", ZVLocalizedString("NO_INTERNET_MESSAGE")}});
        finishWithError(std::move(error));
        return;
    }
    if (isNeedToCheckCache && ZVCache::sharedCache().hasSplashImageForPath(url, imageType)) {
        // Set before the delegate is told, since the delegate runs inside that call and no answer
        // body comes with a cached picture.
        isCachedImage = true;
        tellDelegate();
        setIsFinishedOperation(true);
        return;
    }
    startConnection(ZVDownloadKind::Picture, pictureRequest(url, kTimeout));
    setIsFinishedOperation(true);
}

void ZVImageDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    const auto body = responseData();
    if (!body) {
        setIsFinishedOperation(true);
        return;
    }
    // An error page or an answer that is no picture is never stored.
    failUnlessAccepted(ZVDownloadKind::Picture, *body, "Image download");
    tellDelegate();
    setIsFinishedOperation(true);
}

// The error is built from the flag as it stood before this failure, and only then is the flag
// renewed. With the flag true and the network now gone, this picture's error is made with true,
// while the next one stops in main().
void ZVImageDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVOperation::connectionDidFailWithError(error);
    setError(ZVPlatformRequest::downloadError(isServerReachable()));
    ZVLog("Connection failed : %s", error.localizedDescription().c_str());
    // While the server stays unreachable the following pictures stop early.
    setIsServerReachable(ZVDataSource::sharedInstance().isNetworkReachable());
    tellDelegate();
    setIsFinishedOperation(true);
}

void ZVImageDownloader::finishWithError(platform::Error error) {
    setError(std::move(error));
    tellDelegate();
    setIsFinishedOperation(true);
}

void ZVImageDownloader::tellDelegate() { tellOnMain(*this, &ZVOperationDelegate::imageDownloadDidFinish); }

// ---- Icon download -------------------------------------------------------------------------------

void ZVIconDownloader::main() {
    const std::string url = dataURL();
    if (url.empty() || shouldStop()) return;
    startConnection(ZVDownloadKind::Picture, pictureRequest(url, kTimeout));
    setIsFinishedOperation(true);
}

void ZVIconDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    const auto body = responseData();
    if (body) {
        failUnlessAccepted(ZVDownloadKind::Picture, *body, "Icon download");
        // Counted before the delegate hears, and outside its cancellation test, so a refused or
        // cancelled icon with a body still counts.
        ZVDataSource::sharedInstance().updateFileDownloadedCount();
        tellDelegate();
    }
    setIsFinishedOperation(true);
}

// A failed transfer also counts as one file. Unlike the content picture, the icon sets no error of
// its own here.
void ZVIconDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVOperation::connectionDidFailWithError(error);
    ZVDataSource::sharedInstance().updateFileDownloadedCount();
    tellDelegate();
    setIsFinishedOperation(true);
}

void ZVIconDownloader::tellDelegate() { tellOnMain(*this, &ZVOperationDelegate::iconDownloadDidFinish); }
