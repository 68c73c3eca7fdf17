// The article list: the class, its page-template table, its life cycle and the visit's analytics
// event.

#include "screens/ZVArticlesViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "screens/ZVScreensShellSeam.h"

#include <utility>

namespace {

using Json = platform::Json;

const char* keyOfMode(int mode) { return mode == 1 ? "pObjCnt" : mode == 0 ? "lObjCnt" : ""; }

// The attributes of a one-key template entry {name: attributes}.
const Json* attributesOfEntry(const Json& entry) {
    // The first member exists only in a non-empty object, so anything else answers null. The
    // pointer returned below points into the caller's entry and lasts only as long as that entry
    // stays unchanged.
    if (!entry.is_object() || entry.empty()) return nullptr;
    return &entry.begin().value();
}

}  // namespace

ZVArticlesViewController::ZVArticlesViewController() : ZVArticlesViewController(std::string()) {}

ZVArticlesViewController::ZVArticlesViewController(std::string nibName) : ZVGestureViewController(std::move(nibName)) {
    mIsAdsNeedTODisplayed = true;
    // The callback captures this screen as a plain pointer. The token is kept so that the
    // destructor can end the observation before that pointer dangles.
    mImageViewerToken = platform::NotificationCenter::defaultCenter().addObserver(
        kAnimatemageViewer, nullptr, [this](const platform::Notification&) { animateImageView(); });
}

ZVArticlesViewController::~ZVArticlesViewController() {
    ZVLog("ZVArticlesViewController dealloc - start point");
    platform::NotificationCenter::defaultCenter().removeObserver(mImageViewerToken);
    // The flag stands for a list request still in flight for this screen; it is cancelled here
    // because its answer would have no screen to go to.
    if (mArticlesDownloaded) {
        ZVDataSource::sharedInstance().cancelOperationForController(this);
    }
    if (articleController) articleController->setDelegate(nullptr);
}

// A category of "-1" keeps the earlier one while the URL is still replaced: with articleId "12", a
// call with "-1" and a new URL leaves "12" and stores the new URL.
void ZVArticlesViewController::setListedCategory(const std::string& categoryId, const std::string& url) {
    if (categoryId != "-1") articleId = categoryId;
    urlString = url;
}

// A name alone is remembered and its settings are looked up later by
// prepareArticlesTemplateForString. Settings without a name are ignored; with one, they replace
// the entry of page "0".
void ZVArticlesViewController::setFirstPageTemplate(const std::optional<std::string>& templateName,
                                                    const std::optional<Json>& settings) {
    if (!multiArticlesTemplate.is_object()) multiArticlesTemplate = Json::object();
    if (templateName) articlesTemplateName = *templateName;
    if (templateName && settings) multiArticlesTemplate["0"] = *settings;
}

// Anything but an array becomes an empty list. Other methods call size() and index into mArticles
// without checking its type, so it has to stay an array.
void ZVArticlesViewController::setArticlesDataSource(Json articles) {
    mArticles = articles.is_array() ? std::move(articles) : Json::array();
}

// The opener is held weakly, so this is null once it is gone. The plain pointer returned does not
// keep it alive; use it at once rather than storing it.
ZVViewController* ZVArticlesViewController::delegate() const {
    return dynamic_cast<ZVViewController*>(mDelegate.lock().get());
}

void ZVArticlesViewController::setDelegate(ZVViewController* delegate) {
    if (delegate) mDelegate = delegate->weak_from_this();
    else mDelegate.reset();
}

// ---- page-template table --------------------------------------------------------------------------

void ZVArticlesViewController::prepareArticlesTemplateForString(const std::string&) {
    auto& model = ZVDataSourceManager::sharedInstance();
    // Candidates in order of preference: the name already set, the one from the first article (or
    // the no-content template), then the app's default for type 2. The first with settings in the
    // model fills page "0"; if none has any, the table keeps what it had.
    std::vector<std::optional<std::string>> names;
    if (!articlesTemplateName.empty()) names.push_back(articlesTemplateName);
    names.push_back(getTemplateNameFromArticlesDatasourceForIndex(0));
    names.push_back(ZVUtilities::getAppDelegate().getDefaultTemplateForType(2));
    if (!multiArticlesTemplate.is_object()) multiArticlesTemplate = Json::object();
    for (const auto& name : names) {
        if (!name || name->empty()) continue;
        if (auto settings = model.getTemplateSettingsForType(2, *name)) {
            multiArticlesTemplate["0"] = *settings;
            return;
        }
    }
}

// An empty list, an index outside it or an article without "articles_tmpl" all lead to the
// no-content template of the app settings. The result is empty when that setting is not a string.
std::optional<std::string> ZVArticlesViewController::getTemplateNameFromArticlesDatasourceForIndex(long long index) const {
    if (mArticles.empty() || index < 0 || static_cast<size_t>(index) >= mArticles.size() ||
        !platform::objectForKey(mArticles[static_cast<size_t>(index)], "articles_tmpl")) {
        const Json fallback = ZVAppSettingsManager::sharedInstance().noContentTemplate();
        return fallback.is_string() ? std::optional<std::string>(fallback.get<std::string>()) : std::nullopt;
    }
    return platform::textForKey(mArticles[static_cast<size_t>(index)], "articles_tmpl");
}

// The name is the key of the entry's first member: with {"0": {"tmplA": {"pObjCnt": 4}}}, index 0
// gives "tmplA". A missing or empty entry is logged and gives no name.
std::optional<std::string> ZVArticlesViewController::templateNameOfEntry(long long index) const {
    const Json* entry = platform::objectForKey(multiArticlesTemplate, std::to_string(index));
    if (!entry || !entry->is_object() || entry->empty()) {
        ZVLog("\n\n\n\n Error Template Doesn't exist \n\n");
        return std::nullopt;
    }
    return entry->begin().key();
}

std::optional<std::string> ZVArticlesViewController::getTemplateNameForIndex(long long index) { return templateNameOfEntry(index); }

// Counts table entries, so it matches the page numbers only while the keys run from "0" without
// gaps.
long long ZVArticlesViewController::getTotalArticlesPageCount() const {
    return multiArticlesTemplate.is_object() ? static_cast<long long>(multiArticlesTemplate.size()) : 0;
}

// Adds up the counts under `key` for the pages before `index`. With counts 4 and 6 on pages 0 and
// 1, page 2 starts at item 10 and page 0 at item 0. A page without an entry or count adds nothing.
long long ZVArticlesViewController::getStaringItemIndexForItemIndex(long long index, const std::string& key) const {
    long long start = 0;
    for (long long k = 0; k < index; ++k) {
        const Json* entry = platform::objectForKey(multiArticlesTemplate, std::to_string(k));
        const Json* attributes = entry ? attributesOfEntry(*entry) : nullptr;
        if (const Json* count = attributes ? platform::objectForKey(*attributes, key) : nullptr) start += platform::intValue(*count);
    }
    return start;
}

// Here `entry` is the attributes object itself, not the {name: attributes} wrapper. A missing or
// zero count becomes 3: {"pObjCnt": 5} gives 5 in mode 1 but 3 in mode 0.
long long ZVArticlesViewController::getArticlesTemplateItemsCount(const Json& entry, int mode) {
    const Json* count = platform::objectForKey(entry, keyOfMode(mode));
    const long long n = count ? platform::intValue(*count) : 0;
    return n == 0 ? 3 : n;
}

bool ZVArticlesViewController::isTemplateAvailableForIndex(long long index) const {
    return platform::objectForKey(multiArticlesTemplate, std::to_string(index)) != nullptr;
}

// The first article's name is stored in articlesTemplateName, so later calls keep it even if the
// list changes, and prepareArticlesTemplateForString then tries it first. An empty list gives no
// name, even when one is already set.
std::optional<std::string> ZVArticlesViewController::getTemplateNameArticlesController() {
    if (mArticles.empty()) return std::nullopt;
    if (!articlesTemplateName.empty()) return articlesTemplateName;
    const auto first = platform::stringForKey(mArticles[0], "articles_tmpl");
    if (first) articlesTemplateName = *first;
    return first;
}

bool ZVArticlesViewController::isNeedToHideArticlesPageController() {
    return ZVUtilities::isNeedToHidePageControlForArticlesTemplateName(getTemplateNameArticlesController());
}

std::optional<Json> ZVArticlesViewController::currentTemplateAttributes() const {
    if (!mCurrentArticleView) return std::nullopt;
    return ZVDataSourceManager::sharedInstance().getTemplateArrtibutesForType(mCurrentArticleView->templateType(),
                                                                              mCurrentArticleView->templateName());
}

std::optional<Json> ZVArticlesViewController::getItemForIndexForKey(long long, const std::string&) {
    // Every page gets the whole held list; its template picks its own share.
    return mArticles;
}

// ---- life cycle -----------------------------------------------------------------------------------

void ZVArticlesViewController::viewDidLoad() {
    ZVGestureViewController::viewDidLoad();
    mArticlesDownloaded = false;
    currentArticleLoaded = false;
    isStartedLoading = false;
    isLoaded = false;
    // Pages need both the JSON data and the type 2 templates. updateContentSize is virtual, so a
    // subclass's own page building runs from either branch.
    const bool ready = ZVUtilities::isJsonDataAvailabel() && ZVUtilities::isTemplateAvailabaleForType(2);
    if (ready) {
        later(0, [](ZVGestureViewController& self) { static_cast<ZVArticlesViewController&>(self).updateContentSize(); });
    } else {
        observeNotification(ZVDataSourceDidAvailable, [this](const platform::Notification&) {
            // The observation ends before the build, so a second notice does not build the pages
            // again from here.
            stopObservingNotification(ZVDataSourceDidAvailable);
            updateContentSize();
        });
    }
    // Built in both branches, so any start stamp counts from the loading of the view, not from the
    // arrival of the data.
    createArticlesEventDict();
}

void ZVArticlesViewController::viewDidAppear(bool animated) {
    ZVGestureViewController::viewDidAppear(animated);
    if (animationType() == 3) updateNextControllerPage();
}

void ZVArticlesViewController::viewWillAppear(bool animated) {
    // Calls made during a page animation are skipped whole, base class included. viewWillDisappear
    // has the same guard, so such a call neither adds or drops swipe observers nor sends the
    // visit's event.
    if (animationInProgress) return;
    ZVGestureViewController::viewWillAppear(animated);
    updateToolbarContent();
    if (animationType() == 2) {
        observeNotification(ZVLeftSwipNotification, [this](const platform::Notification& n) { swipeLeft(n); });
        observeNotification(ZVRightSwipNotification, [this](const platform::Notification& n) { swipeRight(n); });
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto request = webRequest();
    // A deep-linked list: its request is the link in http form, its URL text the link as received.
    const auto deepLink = defaults.stringForKey("deepLinkUrl");
    // The stored link is dropped once this list is the one it names, in either form; a link to
    // something else stays stored. An empty urlString is left out of the comparison.
    if (request && deepLink && (*deepLink == request->url.absoluteString() || (!urlString.empty() && *deepLink == urlString))) {
        defaults.removeObjectForKey("deepLinkUrl");
        defaults.synchronize();
    }
}

void ZVArticlesViewController::viewWillDisappear(bool animated) {
    if (animationInProgress) return;
    ZVGestureViewController::viewWillDisappear(animated);
    if (animationType() == 2) {
        stopObservingNotification(ZVLeftSwipNotification);
        stopObservingNotification(ZVRightSwipNotification);
    }
    // Sending empties the event, so a further disappearance sends nothing until
    // createArticlesEventDict has built a new one.
    sendArticlesAnalytics();
}

void ZVArticlesViewController::viewDidDisappear(bool animated) {
    ZVGestureViewController::viewDidDisappear(animated);
    ZVScreensShellSeam::removeActivityView(view());
}

// ---- analytics of a visit -------------------------------------------------------------------------

void ZVArticlesViewController::createArticlesEventDict() {
    Json event = ZVDataSource::getAnalyticsDataDict();
    // Points into mArticles, so the list must not change while the event is being built.
    const Json* first = mArticles.empty() ? nullptr : &mArticles[0];
    if (const Json* category = first ? platform::objectForKey(*first, "category_id") : nullptr)
        event["ZelvoEventCategoryId"] = *category;
    std::string name = "ZelvoArticlesDisplay";
    const Json analytics = ZVAppSettingsManager::sharedInstance().getAnalyticInfo();
    // Without analytics settings the event keeps only the common parameters and the category,
    // under the default name. It then has no start stamp, and no time spent is added later.
    if (analytics.is_object()) {
        event["ZelvoEventStartTime"] = ZVUtilities::getCurrentTimeString();
        if (const Json* title = first ? platform::objectForKey(*first, "category_title") : nullptr)
            event["ZelvoEventCategoryTitle"] = *title;
        if (auto templateName = getTemplateNameForIndex(0)) event["ZelvoEventTemplateName"] = *templateName;
        ZVDataSource& source = ZVDataSource::sharedInstance();
        // A name returned here replaces the default event name. With none, the keys and values
        // held by the shared data source are reset, so that they do not carry over into another
        // screen's event.
        if (auto custom = ZVAnalyticsEventMap::applyPageAnalytics(event, source.keysArray, source.valuesDict,
                                                                  "default.ZelvoArticlesDisplay")) {
            name = *custom;
        } else {
            source.keysArray = Json::array();
            source.valuesDict = Json::object();
        }
    }
    eventDict = std::move(event);
    eventName = name;
}

// Works on a copy: the held event stays in place for sendArticlesAnalytics, and each call works
// out the time spent afresh.
std::optional<ZVScreenAnalyticsEvent> ZVArticlesViewController::activeScreenEvent() {
    if (eventDict.empty()) return std::nullopt;
    Json event = eventDict;
    if (event.contains("ZelvoEventStartTime"))
        event["ZelvoEventTimeSpent"] = ZVUtilities::timeSpentOnEvent(platform::textForKey(event, "ZelvoEventStartTime"));
    return ZVScreenAnalyticsEvent{std::move(event), eventName};
}

void ZVArticlesViewController::sendArticlesAnalytics() {
    // Read here, on the main thread; the sender gets its own copy on the global queue.
    Json event = std::exchange(eventDict, Json::object());
    std::string name = std::exchange(eventName, std::string());
    if (event.empty()) return;
    if (event.contains("ZelvoEventStartTime"))
        event["ZelvoEventTimeSpent"] = ZVUtilities::timeSpentOnEvent(platform::textForKey(event, "ZelvoEventStartTime"));
    // The block owns the event and name and does not capture the screen, so it can still run after
    // the screen is destroyed.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([event = std::move(event), name = std::move(name)]() mutable {
        ZVAnalyticsFactory::sharedInstance().getAnalyticSender()->sendCustomEvent(event, name);
    });
}

void ZVArticlesViewController::viewDidUnload() {
    mSlideshow.releaseAllImages();
    ZVGestureViewController::viewDidUnload();
}
