// The gallery's interstitial ads and photo analytics.
//
// Photo changes are counted; every so many of them (the app setting "interstitialAd") the ads
// controller is asked for an interstitial. Each photo left is reported as a photo event, and the
// close of a visit with its photo changes as a close event. Events are gathered on the main thread,
// where the gallery's state and the navigation stack live, and handed finished to the analytics
// sender on the high-priority queue.

#include "media/ALThumbsViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAdsController.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "media/ALPhotoSource.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

namespace {

using platform::Json;

constexpr int kGalleryAdType = 0;
// The least number of changes before an ad when the interval is 0.
constexpr long long kLeastChangesForAd = 3;

// The article on screen in the first article screen of the application's navigation stack, counted
// from the bottom; nil without one.
std::optional<Json> articleBelowGallery() {
    auto nav = ZVUtilities::getAppDelegate().navController();
    if (!nav) return std::nullopt;
    for (const auto& screen : nav->viewControllers())
        if (auto* page = dynamic_cast<ZVViewController*>(screen.get()); page && page->screenKind() == ZVScreenKind::Article)
            return page->currentArticleItem();
    return std::nullopt;
}

void copyGalleryField(const Json& from, const char* key, Json& to, const char* as) {
    if (const Json* value = platform::objectForKey(from, key); value && !value->is_null()) to[as] = *value;
}

}  // namespace

// ---- interstitials ------------------------------------------------------------------------------

std::optional<long long> ALThumbsViewController::adInterval() const {
    const Json settings = ZVAppSettingsManager::sharedInstance().shouldEnableInterstitialAd();
    if (!settings.is_object()) return std::nullopt;
    const Json* regular = platform::objectForKey(settings, "displayCounter");
    const long long interval = regular ? platform::integerValue(*regular) : 0;
    if (didDisplayAdFirstTime) return interval;
    const Json* first = platform::objectForKey(settings, "firstDisplayCounterPhotoGallery");
    const long long firstInterval = first ? platform::integerValue(*first) : 0;
    return firstInterval != 0 ? firstInterval : interval;
}

void ALThumbsViewController::requestForAds() {
    const auto interval = adInterval();
    if (!interval) return;
    ZVAdsController& ads = ZVAdsController::sharedInstance();
    if (!ads.isAdsGetCreatedForType(kGalleryAdType)) {
        ads.createAdOfType(kGalleryAdType);
        ads.presentAdOfType(kGalleryAdType, this);
        return;
    }
    const long long least = *interval == 0 ? kLeastChangesForAd : *interval;
    if (*interval >= 0 && ads.isAdsPresentForType(kGalleryAdType) && mSwipeCount >= least) {
        ads.presentAdOfType(kGalleryAdType, this);
        didDisplayAdFirstTime = true;
    }
    mSwipeCount = 0;
}

void ALThumbsViewController::refreshGalleryAds() {
    ZVAdsController::sharedInstance().loadAdmobGalleryInterstitialAdWithSection("Photo gallery", "gallery");
}

void ALThumbsViewController::willDismissTheAds() { refreshGalleryAds(); }

// ---- photo changes ------------------------------------------------------------------------------

void ALThumbsViewController::didMoveToPhoto(const std::shared_ptr<KMPhoto>& photo, const std::shared_ptr<KMPhoto>& fromPhoto) {
    // The same photo announced again (its set has loaded) is no change.
    if (photo == fromPhoto) return;
    // The move from the set's first photo to the opening one belongs to the first display.
    if (settingUpPhotos_ && fromPhoto) {
        startTimeString = ZVUtilities::getCurrentTimeString();
        return;
    }
    const auto interval = adInterval();
    if (mSwipeCount != 0) {
        if (auto left = std::dynamic_pointer_cast<ALPhoto>(fromPhoto)) sendPhotoAnalytics(left);
        ++mSwipeCount;
    } else {
        mSwipeCount = 1;
    }
    if (fromPhoto) ++photoChanges_;
    if (interval && *interval == mSwipeCount) requestForAds();
    startTimeString = ZVUtilities::getCurrentTimeString();
}

// ---- events -------------------------------------------------------------------------------------

std::shared_ptr<ALPhoto> ALThumbsViewController::getPhotoInfo() const {
    return photoSource() ? std::dynamic_pointer_cast<ALPhoto>(photoSource()->photoAtIndex(mCurrentIndex)) : nullptr;
}

Json ALThumbsViewController::createPhotoEventDict(const std::shared_ptr<ALPhoto>& photo) {
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (!event.is_object()) event = Json::object();
    if (startTimeString) {
        event[kStartTime] = *startTimeString;
        event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(*startTimeString);
    }
    const auto named = [](const std::optional<std::string>& text) { return text && !text->empty() ? *text : std::string("NA"); };
    event["ZelvoEventGalleryTitle"] = named(photo ? photo->getTitle() : std::nullopt);
    event["ZelvoEventPhotoTitle"] = named(photo ? photo->getImageTitle() : std::nullopt);
    if (photo && photo->httpUrl) event["ZelvoEventPhotoURL"] = *photo->httpUrl;
    if (const auto article = articleBelowGallery()) {
        copyGalleryField(*article, "item_id", event, "ZelvoEventArticleId");
        copyGalleryField(*article, "category_id", event, "ZelvoEventCategoryId");
        copyGalleryField(*article, "category_title", event, "ZelvoEventCategoryTitle");
        copyGalleryField(*article, "item_title", event, "ZelvoEventArticleTitle");
    }
    return event;
}

Json ALThumbsViewController::createCloseEventDict(const Json& photoEvent, const std::shared_ptr<ALPhoto>& photo) const {
    Json event = photoEvent;
    event[kStartTime] = albumSessionStartTime.value_or("");
    event[kTimeSpent] = albumSessionStartTime ? ZVUtilities::timeSpentOnEvent(*albumSessionStartTime) : std::string();
    event["LastImageVisited"] = std::to_string(mCurrentIndex + 1);
    event["ZelvoEventTotalImages"] = std::to_string((photoSource() ? photoSource()->maxPhotoIndex() : -1) + 1);
    event["NoOfImagesVisited"] = std::to_string(maxImageIndexViewed + 1);
    // The two names are crossed on purpose: the reports read them so.
    if (photo && photo->getCaption()) event["ZelvoEventGalleryAlbumTitle"] = *photo->getCaption();
    if (albumbTitle) event["ZelvoEventGalleryImageCaption"] = *albumbTitle;
    for (const char* key : {"ZelvoEventPhotoURL", "ZelvoEventGalleryTitle", "ZelvoEventPhotoTitle"}) event.erase(key);
    return event;
}

void ALThumbsViewController::sendPhotoAnalytics(const std::shared_ptr<ALPhoto>& photo) {
    if (!ZVAnalyticsFactory::sharedInstance().getAnalyticSender()) return;
    Json photoEvent = createPhotoEventDict(photo);
    std::optional<Json> closeEvent;
    if (isCloseButtonTapped) {
        closeEvent = createCloseEventDict(photoEvent, photo);
        albumSessionStartTime.reset();
    }
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async(
        [photoEvent = std::move(photoEvent), closeEvent = std::move(closeEvent)]() mutable {
            AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
            if (!sender) return;
            sender->sendPhotoViewEvent(photoEvent);
            if (closeEvent) sender->sendPhotoViewCloseEvent(*closeEvent);
        });
}

std::optional<ZVScreenAnalyticsEvent> ALThumbsViewController::activeScreenEvent() {
    return ZVScreenAnalyticsEvent{createPhotoEventDict(getPhotoInfo()), "ZelvoPhotoDisplay"};
}
