/*
 * Requests the ads JSON and deals with the outcome. The main method starts the connection; once a
 * body has arrived it is judged, and an accepted one is written to the cache if isNeedToCache is
 * set. A judged body and a failed connection both go through tellDelegate before the operation is
 * marked finished.
 */
#include "networking/ZVAdJsonDownloader.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Values.h"

void ZVAdJsonDownloader::main() {
    const std::string url = dataURL();
    if (url.empty()) return;
    ZVOperation::main();
    platform::UrlRequest request(platform::Url(url), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 ZVPlatformRequest::requestTimeout());
    request.setKind(platform::RequestKind::ContentJson);
    startConnection(ZVDownloadKind::Ads, std::move(request));
    setIsFinishedOperation(true);
}

void ZVAdJsonDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    const auto body = responseData();
    if (body) {
        // True means the answer was refused, so only an accepted body reaches the store. The
        // delegate is told after a refusal or a failed store too.
        if (failUnlessAccepted(ZVDownloadKind::Ads, *body, "Ads JSON download")) {
            // the stored ads stay
        } else if (isNeedToCache &&
                   !ZVCache::sharedCache().storeStringOfTypeForPath(*body, ZVCacheDirectoryAds, kAdJsonDataPath)) {
            ZVLog("[NETWORK_STATE] Ads JSON could not be stored");
        }
        tellDelegate();
    }
    setIsFinishedOperation(true);
}

void ZVAdJsonDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVLog("[NETWORK_STATE] Ads JSON download failed for URL - %s", dataURL().c_str());
    ZVOperation::connectionDidFailWithError(error);
    tellDelegate();
    setIsFinishedOperation(true);
}

void ZVAdJsonDownloader::tellDelegate() {
    if (isCancelled()) return;
    if (auto target = delegate()) {
        // The lambda borrows target and self by reference, which holds only because
        // runOnMainAndWait returns after the lambda has run.
        auto self = std::static_pointer_cast<ZVAdJsonDownloader>(shared_from_this());
        platform::runOnMainAndWait([&] { target->adJsonDidFinish(*self); });
    }
}
