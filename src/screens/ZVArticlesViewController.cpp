// The article list: the class, its page-template table, its life cycle and the visit's analytics
// event.

#include "screens/ZVArticlesViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "screens/ZVScreensShellSeam.h"

namespace {

using Json = platform::Json;

const char* keyOfMode(int mode) { return mode == 1 ? "pObjCnt" : mode == 0 ? "lObjCnt" : ""; }

// The attributes of a one-key template entry {name: attributes}.
const Json* attributesOfEntry(const Json& entry) {
    if (!entry.is_object() || entry.empty()) return nullptr;
    return &entry.begin().value();
}

}  // namespace

ZVArticlesViewController::ZVArticlesViewController() : ZVArticlesViewController(std::string()) {}

ZVArticlesViewController::ZVArticlesViewController(std::string nibName) : ZVGestureViewController(std::move(nibName)) {
    mIsAdsNeedTODisplayed = true;
    mImageViewerToken = platform::NotificationCenter::defaultCenter().addObserver(
        kAnimatemageViewer, nullptr, [this](const platform::Notification&) { animateImageView(); });
}

ZVArticlesViewController::~ZVArticlesViewController() {
    ZVLog("ZVArticlesViewController dealloc - start point");
    platform::NotificationCenter::defaultCenter().removeObserver(mImageViewerToken);
    if (mArticlesDownloaded) {
        ZVDataSource::sharedInstance().cancelOperationForController(this);
    }
    if (articleController) articleController->setDelegate(nullptr);
}

void ZVArticlesViewController::setListedCategory(const std::string& categoryId, const std::string& url) {
    if (categoryId != "-1") articleId = categoryId;
    urlString = url;
}

void ZVArticlesViewController::setFirstPageTemplate(const std::optional<std::string>& templateName,
                                                    const std::optional<Json>& settings) {
    if (!multiArticlesTemplate.is_object()) multiArticlesTemplate = Json::object();
    if (templateName) articlesTemplateName = *templateName;
    if (templateName && settings) multiArticlesTemplate["0"] = *settings;
}

void ZVArticlesViewController::setArticlesDataSource(Json articles) {
    mArticles = articles.is_array() ? std::move(articles) : Json::array();
}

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

std::optional<std::string> ZVArticlesViewController::getTemplateNameFromArticlesDatasourceForIndex(long long index) const {
    if (mArticles.empty() || index < 0 || static_cast<size_t>(index) >= mArticles.size() ||
        !platform::objectForKey(mArticles[static_cast<size_t>(index)], "articles_tmpl")) {
        const Json fallback = ZVAppSettingsManager::sharedInstance().noContentTemplate();
        return fallback.is_string() ? std::optional<std::string>(fallback.get<std::string>()) : std::nullopt;
    }
    return platform::textForKey(mArticles[static_cast<size_t>(index)], "articles_tmpl");
}

std::optional<std::string> ZVArticlesViewController::templateNameOfEntry(long long index) const {
    const Json* entry = platform::objectForKey(multiArticlesTemplate, std::to_string(index));
    if (!entry || !entry->is_object() || entry->empty()) {
        ZVLog("\n\n\n\n Error Template Doesn't exist \n\n");
        return std::nullopt;
    }
    return entry->begin().key();
}

std::optional<std::string> ZVArticlesViewController::getTemplateNameForIndex(long long index) { return templateNameOfEntry(index); }

long long ZVArticlesViewController::getTotalArticlesPageCount() const {
    return multiArticlesTemplate.is_object() ? static_cast<long long>(multiArticlesTemplate.size()) : 0;
}

long long ZVArticlesViewController::getStaringItemIndexForItemIndex(long long index, const std::string& key) const {
    long long start = 0;
    for (long long k = 0; k < index; ++k) {
        const Json* entry = platform::objectForKey(multiArticlesTemplate, std::to_string(k));
        const Json* attributes = entry ? attributesOfEntry(*entry) : nullptr;
        if (const Json* count = attributes ? platform::objectForKey(*attributes, key) : nullptr) start += platform::intValue(*count);
    }
    return start;
}

long long ZVArticlesViewController::getArticlesTemplateItemsCount(const Json& entry, int mode) {
    const Json* count = platform::objectForKey(entry, keyOfMode(mode));
    const long long n = count ? platform::intValue(*count) : 0;
    return n == 0 ? 3 : n;
}

bool ZVArticlesViewController::isTemplateAvailableForIndex(long long index) const {
    return platform::objectForKey(multiArticlesTemplate, std::to_string(index)) != nullptr;
}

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
    const bool ready = ZVUtilities::isJsonDataAvailabel() && ZVUtilities::isTemplateAvailabaleForType(2);
    if (ready) {
        later(0, [](ZVGestureViewController& self) { static_cast<ZVArticlesViewController&>(self).updateContentSize(); });
    } else {
        observeNotification(ZVDataSourceDidAvailable, [this](const platform::Notification&) {
            stopObservingNotification(ZVDataSourceDidAvailable);
            updateContentSize();
        });
    }
    createArticlesEventDict();
}

void ZVArticlesViewController::viewDidAppear(bool animated) {
    ZVGestureViewController::viewDidAppear(animated);
    if (animationType() == 3) updateNextControllerPage();
}

void ZVArticlesViewController::viewWillAppear(bool animated) {
    if (animationInProgress) return;
    ZVGestureViewController::viewWillAppear(animated);
    updateToolbarContent();
    if (animationType() == 2) {
        observeNotification(ZVLeftSwipNotification, [this](const platform::Notification& n) { swipeLeft(n); });
        observeNotification(ZVRightSwipNotification, [this](const platform::Notification& n) { swipeRight(n); });
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto request = webRequest();
    if (request && defaults.stringForKey("deepLinkUrl") == request->url.absoluteString()) {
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
    sendArticlesAnalytics();
}

void ZVArticlesViewController::viewDidDisappear(bool animated) {
    ZVGestureViewController::viewDidDisappear(animated);
    ZVScreensShellSeam::removeActivityView(view());
}

// ---- analytics of a visit -------------------------------------------------------------------------

void ZVArticlesViewController::createArticlesEventDict() {
    ZVLog("pending: Analytics and the horizontal pager (the common analytics parameters)");
    Json event = Json::object();
    const Json* first = mArticles.empty() ? nullptr : &mArticles[0];
    if (const Json* category = first ? platform::objectForKey(*first, "category_id") : nullptr)
        event["ZelvoEventCategoryId"] = *category;
    std::string name = "ZelvoArticlesDisplay";
    const Json analytics = ZVAppSettingsManager::sharedInstance().getAnalyticInfo();
    if (analytics.is_object()) {
        event["ZelvoEventStartTime"] = ZVUtilities::getCurrentTimeString();
        if (const Json* title = first ? platform::objectForKey(*first, "category_title") : nullptr)
            event["ZelvoEventCategoryTitle"] = *title;
        if (auto templateName = templateNameOfEntry(0)) event["ZelvoEventTemplateName"] = *templateName;
        ZVDataSource& source = ZVDataSource::sharedInstance();
        const Json keys = source.keysArray;
        const Json values = source.valuesDict;
        static const char* const kDefaults[] = {"ZelvoEventStartTime", "ZelvoEventCategoryId", "ZelvoEventCategoryTitle",
                                                "ZelvoEventArticleTitle"};
        auto apply = [&](const std::string& key) {
            const Json* map = platform::objectForKey(values, key);
            if (!map || !map->is_object()) return;
            for (auto it = map->begin(); it != map->end(); ++it) {
                const std::string value = platform::textOf(it.value());
                if (value.find("default.") == std::string::npos) {
                    event[it.key()] = it.value();
                    continue;
                }
                for (const char* d : kDefaults)
                    if (value == std::string("default.") + d && event.contains(d)) event[it.key()] = event[d];
            }
        };
        auto strip = [&] {
            Json stripped = Json::object();
            for (auto it = event.begin(); it != event.end(); ++it) {
                const std::string key = it.key();
                stripped[key.find("custom.") != std::string::npos && key.size() > 7 ? key.substr(7) : key] = it.value();
            }
            event = std::move(stripped);
        };
        bool custom = false;
        if (keys.is_array()) {
            for (const Json& entry : keys) {
                const std::string key = platform::textOf(entry);
                if (key.find("custom.") != std::string::npos) {
                    apply(key);
                    strip();
                    name = key;
                    custom = true;
                    break;
                }
                if (key.find("default.ZelvoArticlesDisplay") != std::string::npos) {
                    apply(key);
                    strip();
                }
            }
        }
        if (!custom) {
            source.keysArray = Json::array();
            source.valuesDict = Json::object();
        }
    }
    eventDict = std::move(event);
    eventName = name;
}

void ZVArticlesViewController::sendArticlesAnalytics() {
    // Read here, on the main thread: the sender takes a copy.
    Json event = eventDict;
    const std::string name = eventName;
    if (event.contains("ZelvoEventStartTime"))
        event["ZelvoEventTimeSpent"] = ZVUtilities::timeSpentOnEvent(platform::textForKey(event, "ZelvoEventStartTime"));
    ZVLog("pending: Analytics and the horizontal pager (event %s with %zu parameters not sent)", name.c_str(), event.size());
    eventDict = Json::object();
    eventName.clear();
}
