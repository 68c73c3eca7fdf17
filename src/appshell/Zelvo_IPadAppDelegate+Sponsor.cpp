// The sponsor picture of the launch: fetched on the facade's sponsor queue and kept in the cache
// ("SponserPage"/"sponsor_large.png") when the server answers a picture. An error page, an empty
// answer or bytes that are no picture leave the kept one as it was.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVCache.h"
#include "core/ZVEndpoints.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVImageDownloader.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Image.h"

namespace {

// The fetch under way (operations hold their delegate weakly); main thread only.
std::shared_ptr<ZVOperationDelegate>& pendingFetch() {
    static std::shared_ptr<ZVOperationDelegate> fetch;
    return fetch;
}

[[maybe_unused]] const bool kSponsorResetRegistered =
    platform::SharedInstances::registerReset("sponsor picture fetch", platform::ResetStage::Shell, [] { pendingFetch().reset(); });

class SponsorPictureFetch : public ZVOperationDelegate {
public:
    void imageDownloadDidFinish(ZVImageDownloader& operation) override {
        const std::shared_ptr<ZVOperationDelegate> keepAlive = std::move(pendingFetch());
        ZVDataSource::sharedInstance().clearSponserPageQueue();
        const std::optional<std::string> body = operation.responseData();
        if (operation.error() || !body || body->empty()) {
            ZVLog("[ADS] the sponsor picture was not fetched");
            return;
        }
        if (!platform::Image::withData(*body)) {
            ZVLog("[ADS] the sponsor picture's answer is no picture; not kept");
            return;
        }
        ZVCache::sharedCache().storeSponserImageForData(*body);
    }
};

}  // namespace

void Zelvo_IPadAppDelegate::requestSponserPageImageURL() {
    pendingFetch() = std::make_shared<SponsorPictureFetch>();
    ZVDataSource::sharedInstance().getSponserImageWithURL(ZVEndpoints::current().sponsorImage(), 0, pendingFetch());
}
