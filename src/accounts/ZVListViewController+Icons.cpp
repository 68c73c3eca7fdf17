// The app list's icons: the address for the device, the icon cache ("SpringBoard"), downloads
// through the facade's icon queue, and the check that blanks icons the server refuses.

#include "accounts/ZVListViewController.h"

#include "core/ZVCache.h"
#include "core/ZVPixbuf.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVImageDownloader.h"
#include "platform/DispatchQueue.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Log.h"
#include "platform/UrlRequest.h"
#include "platform/ui/Application.h"

namespace {

constexpr int kListIconCacheType = 4;  // ZVCacheDirectorySpringBoard

bool retinaScreen() { return platform::Application::shared().screenScale() == 2.0; }

bool isIconWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// Bytes that really decode as a picture (a header alone is not enough).
bool decodesAsImage(const std::string& bytes) {
    auto image = platform::Image::withData(bytes);
    return image && ZVDecodePixbuf(*image) != nullptr;
}

}  // namespace

std::optional<platform::Image> ZVListViewController::bundleImage(const std::string& name) { return platform::Image::named(name); }

std::string ZVListViewController::blankIconName() {
    if (ZVUtilities::isIpadApp()) return "blank_icon_gray_144.png";
    return retinaScreen() ? "blank_icon_gray_114.png" : "blank_icon_gray_57.png";
}

std::optional<std::string> ZVListViewController::requestDeviceForIcons(const ZVAppInfo& app) {
    const bool tablet = ZVUtilities::isIpadApp();
    std::string url;
    if (retinaScreen()) {
        if (tablet) {
            url = !app.iconURL_ipad_ios7_retina.empty() ? app.iconURL_ipad_ios7_retina
                  : !app.iconURL_ios7.empty()           ? app.iconURL_ios7
                                                        : app.iconURL_ipad_retina;
        } else if (ZVUtilities::screenSize().height == 568) {
            url = app.iconURL_iphone_5;
        } else {
            url = app.iconURL_iphone_ios7_retina;
        }
    } else {
        url = tablet ? app.iconURL_ios7 : app.iconURL_iphone_ios7_std;
    }
    // Only web addresses are asked for; anything else counts as no icon.
    if (url.empty() || !isIconWebAddress(url)) return std::nullopt;
    return url;
}

std::optional<platform::Image> ZVListViewController::getCachedImageForURLString(const std::optional<std::string>& url) {
    if (!url || url->empty()) return std::nullopt;
    auto bytes = ZVCache::sharedCache().dataForPath(*url, kListIconCacheType);
    if (!bytes) return std::nullopt;
    return platform::Image::withData(*bytes);
}

void ZVListViewController::requestAllImagesForPage() {
    for (const ZVAppInfo& app : numberOfAppsArray_) {
        const auto url = requestDeviceForIcons(app);
        if (!url || ZVCache::sharedCache().hasDataForPath(*url, kListIconCacheType)) {
            auto* tile = dynamic_cast<ZVAppIconView*>(springBoardScroller->viewWithTag(app.index));
            if (!tile) continue;
            auto image = getCachedImageForURLString(url);
            tile->iconButton->setBackgroundImage(image ? image : bundleImage("_icon.png"), platform::ControlStateNormal);
        } else {
            getImage(url, app.index);
        }
    }
}

void ZVListViewController::getImage(const std::optional<std::string>& url, int appIndex) {
    if (!url || url->empty()) return;
    if (downLoadProgressDict && downLoadProgressDict->count(*url)) return;
    if (!downLoadProgressDict) downLoadProgressDict.emplace();
    (*downLoadProgressDict)[*url] = 1;
    auto self = std::dynamic_pointer_cast<ZVOperationDelegate>(shared_from_this());
    ZVDataSource::sharedInstance().getImageWithURLForIndex(*url, self, appIndex);
}

void ZVListViewController::iconDownloadDidFinish(ZVIconDownloader& operation) {
    const ZVAppInfo* app = appForTag(operation.operationIndex);
    const std::string url = operation.dataURL();
    if (operation.error()) {
        removeObjectForImageDownloadedeURL(url);
        return;
    }
    const auto bytes = operation.responseData();
    if (bytes && !bytes->empty() && !url.empty()) {
        platform::DispatchQueue::global(platform::DispatchQueue::Priority::Default)
            .async([weak = std::weak_ptr<platform::ViewController>(shared_from_this()), url, data = *bytes] {
                storeImageWithInfo(weak, url, data);
            });
    }
    auto* tile = dynamic_cast<ZVAppIconView*>(springBoardScroller->viewWithTag(operation.operationIndex));
    if (!tile || !app || !bytes) return;
    if (requestDeviceForIcons(*app) != url) return;  // the record's icon changed meanwhile
    auto image = platform::Image::withData(*bytes);
    if (image && ZVDecodePixbuf(*image)) tile->iconButton->setBackgroundImage(image, platform::ControlStateNormal);
}

void ZVListViewController::storeImageWithInfo(const std::weak_ptr<platform::ViewController>& screen, const std::string& url,
                                              const std::string& bytes) {
    // An error page or a cut-off transfer is no icon: it is not kept, so the next list asks again.
    if (decodesAsImage(bytes)) ZVCache::sharedCache().storeDataOfTypeForPath(bytes, kListIconCacheType, url);
    else ZVLog("[NETWORK_STATE] icon %s is no image; not stored", url.c_str());
    // The screen is only ever held on the main thread, so it also ends there.
    platform::runOnMainAndWait([screen, url] {
        if (auto list = std::static_pointer_cast<ZVListViewController>(screen.lock()))
            list->removeObjectForImageDownloadedeURL(url);
    });
}

void ZVListViewController::removeObjectForImageDownloadedeURL(const std::string& url) {
    if (!downLoadProgressDict) return;
    downLoadProgressDict->erase(url);
    if (downLoadProgressDict->empty()) downLoadProgressDict.reset();
}

void ZVListViewController::checkIconURL(const std::string& url, const std::shared_ptr<ZVAppIconView>& tile) {
    // The tile is held weakly off the main thread, so that views are only ever let go there.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([url, weak = std::weak_ptr<ZVAppIconView>(tile)] {
        platform::UrlRequest request = platform::UrlRequest::withString(url);
        request.setKind(platform::RequestKind::Image);
        // Only whether the icon is there is read: a missing one shows the blank icon.
        const ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::Picture, request);
        const int status = answer.transportError() ? 0 : answer.statusCode();
        if (status == 403 || status == 404 || status == 0) {
            platform::MainLoop::main().post([weak] {
                if (auto tile = weak.lock())
                    tile->iconButton->setBackgroundImage(bundleImage(blankIconName()), platform::ControlStateNormal);
            });
        }
    });
}
