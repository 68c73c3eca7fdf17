// Deep links: URLs that open one list, book, article or outside page inside the app. They come
// from push payloads, from URLs opened with the app's own scheme, from the in-app banner and from
// the search index. A link that arrives before the launch has finished waits in the user defaults
// until the home page is in the window.
//
// Fetches the openers need (an article missing from the content model, the custom content a link
// names, a linked book) run off the main thread with the wheel on the home screen; the opening
// goes on when they come back, or ends with an alert that says why and the wheel gone.
#include "engagement/ZLNotificationManager.h"

#include "appshell/ZLSplashViewController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLBookManager.h"
#include "documents/ZLCustomContentManager.h"
#include "engagement/InAppBrowserController.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZLBookViewController.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>

using platform::Json;

namespace {

constexpr const char* kDeeplinkParams = "deeplinkParams";
constexpr const char* kDisplayPending = "isDeeplinkUrlDisplayPending";
constexpr const char* kDeepLinkUrl = "deepLinkUrl";
constexpr const char* kRefreshPending = "B2FDeeplinkRefreshPending";
constexpr const char* kCallbackParams = "deeplinkCallbackParams";

constexpr const char* kEventUrl = "ZelvoEventDeepLinkURL";
constexpr const char* kEventSource = "ZelvoEventDeepLinkSource";
constexpr const char* kEventType = "ZelvoEventDeepLinkType";
constexpr const char* kEventCategory = "ZelvoEventCategoryId";
constexpr const char* kEventArticle = "ZelvoEventArticleId";
constexpr const char* kEventBook = "ZelvoEventBookName";

constexpr const char* kPushSource = "pushNotification";
// The reader's own search (its dialog, or a launch from one of its results).
constexpr const char* kSearchSource = "search";
// The home page refreshes after the user has left a deep-linked article, not under it.
constexpr double kRefreshMarkDelay = 0.5;

platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
Zelvo_IPadAppDelegate& shell() { return ZVUtilities::getAppDelegate(); }

bool startsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The text with its scheme (whatever comes before the first ":") made "http"; only the prefix
// changes, never the same letters further on.
std::string withHttpScheme(const std::string& text, const std::string& scheme) {
    if (scheme.empty() || !startsWith(text, scheme + ":")) return text;
    return "http" + text.substr(scheme.size());
}

std::string ownSchemeOf(const platform::Url& url) { return url.scheme().value_or(""); }

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The scheme a link's text begins with ("javascript" of "javascript:alert(1)"), lower-cased;
// empty when it begins with none (an article id, a path below the content base).
std::string leadingScheme(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return "";
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    }
    return lowercase(text.substr(0, colon));
}

// Every article or list opening marks the delegate the same way.
void markDeepLinkOpening() {
    auto& delegate = shell();
    delegate.setBgToFgRefresh(false);
    delegate.setIsDeepLink(true);
    delegate.setRemDeepLink(true);
}

// Stores the link's text as received; false when there is none.
bool rememberDeepLinkUrl(const std::string& text) {
    if (text.empty()) return false;
    defaults().setString(text, kDeepLinkUrl);
    defaults().synchronize();
    return true;
}

// The main navigation controller, holding screens, unless the launch splash is still on top.
std::shared_ptr<platform::NavigationController> navigationPastSplash() {
    auto nav = shell().navController();
    if (!nav || nav->viewControllers().empty() || dynamic_cast<ZLSplashViewController*>(nav->topViewController()))
        return nullptr;
    return nav;
}

// The screen a linked item opens over. A result of the reader's own search opens over the screen
// the search started from, as the results of the toolbar's search box do, so that going back
// returns there; any other link starts again from the root screen. Nil when no template screen
// can open it.
ZVViewController* openingBase(platform::NavigationController& nav, const std::string& source) {
    if (source == kSearchSource)
        if (auto* top = dynamic_cast<ZVViewController*>(nav.topViewController())) return top;
    if (nav.viewControllers().size() >= 2) nav.popToRootViewControllerAnimated(false);
    return dynamic_cast<ZVViewController*>(nav.topViewController());
}

// The linked entity does not open: the alert says why, in the words table's words.
void tellNotOpened(const ZVFailureText& words) { ZVFailureWords::showAlert(words, nullptr, 0, std::string("Ok")); }

ZVFailureText offlineWords(ZVDownloadKind kind, const char* what) {
    ZVFailure failure{kind, std::nullopt};
    failure.offline = true;
    failure.what = what;
    return ZVFailureWords::wordsFor(failure);
}

// The wheel on the home screen while a fetch of the opening runs.
void showWheel(ZVViewController& home) { shell().setActivityViewForView(home.view()); }
void hideWheel(ZVViewController& home) {
    shell().removeActivityView(home.view());
    home.view().setUserInteractionEnabled(true);
}

}  // namespace

// ---- entry points --------------------------------------------------------------------------------------

bool ZLNotificationManager::applicationOpenURLSourceApplicationAnnotation(platform::Application& /*app*/,
                                                                          const platform::Url& url,
                                                                          const std::string& sourceApplication,
                                                                          const Json& /*annotation*/) {
    Json request = {{"openUrl", url.absoluteString()}, {"requestType", 2}, {"sourceApplication", sourceApplication}};
    openDeeplinkedItem(request);
    return true;
}

void ZLNotificationManager::processDeeplinkingPushNotification(const Json& payload) {
    if (remoteNotificationTypeFromNotificationPayload(payload) != DeepLink) return;
    openDeeplinkedItem(Json{{"payload", payload}, {"requestType", 1}});
}

void ZLNotificationManager::saveRefreshForDeeplinkRequiredInPref() {
    defaults().setBool(true, kRefreshPending);
    defaults().synchronize();
}

void ZLNotificationManager::openDeeplinkedItem(const std::optional<Json>& request) {
    const bool displayPending = defaults().boolForKey(kDisplayPending);
    if (!shell().isAppLaunched()) {
        // Kept until the home page is in the window; a later early link takes its place. A call
        // without a request keeps what is kept.
        if (request && request->is_object()) {
            defaults().setObject(*request, kDeeplinkParams);
            defaults().setBool(true, kDisplayPending);
            defaults().synchronize();
        }
        return;
    }
    std::optional<Json> taken = request;
    if (!taken && displayPending) {
        taken = defaults().dictionaryForKey(kDeeplinkParams);
        defaults().removeObjectForKey(kDisplayPending);
        defaults().synchronize();
    }
    if (!taken || !taken->is_object()) return;
    const Json* type = platform::objectForKey(*taken, "requestType");
    std::optional<platform::Url> url;
    std::string source;
    switch (type ? platform::integerValue(*type) : 0) {
        case 2: {
            const std::string text = platform::textForKey(*taken, "openUrl");
            if (!text.empty()) url = platform::Url(text);
            source = platform::textForKey(*taken, "sourceApplication");
            break;
        }
        case 1: {
            const Json* payload = platform::objectForKey(*taken, "payload");
            if (payload) url = deeplinkUrlFromPushNotificationPayload(*payload);
            source = kPushSource;
            break;
        }
        default:
            ZVLog("[DEEPLINK] a request of an unknown type is ignored");
            return;
    }
    // A link that makes no URL opens nothing (not even an empty browser).
    if (!url || !url->isValid() || url->absoluteString().empty()) {
        ZVLog("[DEEPLINK] the link has no URL; nothing opens");
        return;
    }
    openDeeplinkedItemForUrl(*url, source);
}

std::optional<platform::Url> ZLNotificationManager::deeplinkUrlFromPushNotificationPayload(const Json& payload) {
    const Json* p = payload.is_object() ? platform::dictionaryForKey(payload, "params") : nullptr;
    const Json* deeplink = p ? platform::objectForKey(*p, "deeplink") : nullptr;
    if (!deeplink || !deeplink->is_string() || deeplink->get<std::string>().empty()) return std::nullopt;
    const std::string value = deeplink->get<std::string>();
    const std::string base = ZVDomainURL.buildValue();
    const std::string scheme = ZVUtilities::urlScheme().value_or("");
    // A push names a web page, the app's own link or an item of the content server; a link in
    // any other scheme (a script, a local file) is no id to ask the server for.
    if (const std::string named = leadingScheme(value);
        !named.empty() && named != "http" && named != "https" && named != lowercase(scheme)) {
        ZVLog("[DEEPLINK] a push link in the \"%s\" scheme is refused", named.c_str());
        return std::nullopt;
    }
    std::string text;
    if (startsWith(value, "http")) text = value;
    else if (startsWith(value, "books") || startsWith(value, "articles") || startsWith(value, "article")) text = base + value;
    else if (startsWith(value, scheme)) text = value;
    else text = base + "article/" + ZVUtilities::getNetId().value_or("") + "/" + value;
    platform::Url url(text);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// ---- routing -------------------------------------------------------------------------------------------

bool ZLNotificationManager::openDeeplinkedItemForUrl(const platform::Url& url, const std::string& sourceApplication) {
    const std::string text = url.absoluteString();
    if (text.empty()) return false;
    if (contains(text, "/articles/") || contains(text, "/books/")) {
        openArticlesForDeepLinkURL(url, sourceApplication);
        return true;
    }
    if (contains(text, "/article/")) {
        openArticleForDeepLinkURL(url, sourceApplication);
        return true;
    }
    if (auto nav = shell().navController()) nav->popToRootViewControllerAnimated(false);
    const std::string opened = withHttpScheme(text, ZVUtilities::urlScheme().value_or(""));
    if (opened == ZVDomainURL.buildValue()) return true;
    openExternalURL(platform::Url(opened), sourceApplication);
    return true;
}

// ---- one article ---------------------------------------------------------------------------------------

void ZLNotificationManager::openArticleForDeepLinkURL(const platform::Url& url, const std::string& sourceApplication) {
    const std::string text = url.absoluteString();
    ZVLog("Deep linked article request : %s", text.c_str());
    markDeepLinkOpening();
    if (!rememberDeepLinkUrl(text)) return;
    auto nav = navigationPastSplash();
    if (!nav) return;
    const std::string requestText = withHttpScheme(text, ownSchemeOf(url));
    const platform::UrlRequest request = platform::UrlRequest::withString(requestText);
    const bool refreshWasPending = defaults().boolForKey(kRefreshPending);
    if (refreshWasPending) {
        defaults().removeObjectForKey(kRefreshPending);
        defaults().synchronize();
    }
    auto* home = openingBase(*nav, sourceApplication);
    if (!home) return;
    auto article = home->createNewArticleViewControllerForRequest(request);
    if (!article) return;
    const std::string categoryId = article->articlesID();
    const std::string articleId = article->shownArticleItemId().value_or("");
    Json event = {{kEventCategory, categoryId}, {kEventArticle, articleId}, {kEventUrl, requestText},
                  {kEventSource, sourceApplication}, {kEventType, "Article"}};
    if (!ZVUtilities::getValueForKey("guid", request) && (categoryId.empty() || articleId.empty())) {
        event["Error"] = "Cat id / article id is nil";
        shell().sendDeepLinkAnalytics(event, request);
        return;
    }
    shell().sendDeepLinkAnalytics(event, request);
    defaults().setObject(Json{{"deeplinkSource", sourceApplication == kPushSource ? kPushSource : "share"},
                              {"deeplinkUrl", text}},
                         kCallbackParams);
    defaults().synchronize();

    PendingArticle pending{home->sharedScreen(), article, request, text, refreshWasPending};
    if (auto item = ZVViewController::getItemForItemID(articleId)) {
        continueWithArticleItem(std::move(pending), *item);
        return;
    }
    if (!shell().isInternetAvailable()) {
        ZVLog("PUSH:NO Internet:to download article");
        tellNotOpened(offlineWords(ZVDownloadKind::DeepLinkArticle, nullptr));
        return;
    }
    // The article is fetched off the main thread; the opening goes on when it is back.
    showWheel(*home);
    std::weak_ptr<bool> alive = alive_;
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([this, alive, articleId, categoryId, pending = std::move(pending)]() mutable {
            ZVFailure failure{ZVDownloadKind::DeepLinkArticle, std::nullopt};
            std::optional<Json> item = ZVDataSource::sharedInstance().getSyncronousArticleJson(articleId, categoryId, &failure);
            platform::runOnMain([this, alive, item = std::move(item), failure, pending = std::move(pending)]() mutable {
                auto home = pending.home.lock();
                if (!alive.lock() || !home) return;
                hideWheel(*home);
                if (!item || !item->is_object()) {
                    // An error object, a page or a failed transfer is no article: nothing opens,
                    // and the reader hears what failed at once.
                    ZVLog("PUSH: Article: Not Found in server");
                    ZVFailureWords::showAlert(failure, nullptr, 0, "Ok");
                    return;
                }
                continueWithArticleItem(std::move(pending), *item);
            });
        });
}

void ZLNotificationManager::continueWithArticleItem(PendingArticle pending, const Json& item) {
    auto home = pending.home.lock();
    if (!home) return;
    if (!contains(pending.urlText, "customContentId")) {
        presentDeepLinkedArticle(pending, item);
        return;
    }
    const std::string contentId = ZVUtilities::getValueForKey("customContentId", pending.request).value_or("");
    auto& contents = ZLCustomContentManager::sharedManager();
    if (contents.getCustomContentFromDataSourceForId(contentId)) {
        presentDeepLinkedArticle(pending, item);
        return;
    }
    if (!shell().isInternetAvailable()) {
        ZVLog("PUSH:NO Internet:to download custom content");
        tellNotOpened(offlineWords(ZVDownloadKind::CustomContent, "linked content"));
        return;
    }
    showWheel(*home);
    std::weak_ptr<bool> alive = alive_;
    contents.getSyncrounsCustomContentFromServer([this, alive, contentId, item, pending](std::optional<Json> store,
                                                                                          std::optional<ZVFailure> failure) {
        auto screen = pending.home.lock();
        if (!alive.lock() || !screen) return;
        hideWheel(*screen);
        if (failure) {
            // The list did not come: the reader hears what failed.
            ZVLog("PUSH: Custom Content: the list did not come");
            failure->what = "linked content";
            tellNotOpened(ZVFailureWords::wordsFor(*failure));
            return;
        }
        // The linked content must be among what came back.
        if (!store || !ZLCustomContentManager::sharedManager().getCustomContentFromDataSourceForId(contentId)) {
            ZVLog("PUSH: Custom Content: Not Found in server");
            tellNotOpened(ZVFailureWords::wordsFor(ZVLocalFailure::LinkedContentMissing));
            return;
        }
        presentDeepLinkedArticle(pending, item);
    });
}

void ZLNotificationManager::presentDeepLinkedArticle(const PendingArticle& pending, const Json& item) {
    auto home = pending.home.lock();
    if (!home || !pending.article) return;
    auto& article = *pending.article;
    article.setArticlesDataSource(Json::array({item}));
    if (auto* screen = dynamic_cast<ZVArticleViewController*>(&article)) {
        screen->articleIndex = 0;
        screen->mAllDataFetched = true;
    }
    article.isDelayLoadingEnabled = true;
    article.currentOrientation = static_cast<long long>(platform::Application::shared().statusBarOrientation());
    // The home screen pushes the article once its page has rendered (or drops it when the page
    // never reports) and takes touches again.
    home->articleController = pending.article;
    home->view().setUserInteractionEnabled(false);
    showWheel(*home);
    home->watchOpening(pending.article);
    article.view();
    if (pending.refreshWasPending) {
        std::weak_ptr<bool> alive = alive_;
        platform::MainLoop::main().postAfter(kRefreshMarkDelay, [this, alive] {
            if (alive.lock()) saveRefreshForDeeplinkRequiredInPref();
        });
    }
}

// ---- lists and books -----------------------------------------------------------------------------------

void ZLNotificationManager::openArticlesForDeepLinkURL(const platform::Url& url, const std::string& sourceApplication) {
    const std::string text = url.absoluteString();
    if (!url.isValid() || text.empty()) return;
    ZVLog("Deeplinked request : %s", text.c_str());
    markDeepLinkOpening();
    if (!rememberDeepLinkUrl(text)) return;
    auto nav = navigationPastSplash();
    if (!nav) return;
    auto* home = dynamic_cast<ZVViewController*>(nav->viewControllers().front().get());
    if (!home) return;
    Json event = {{kEventUrl, text}, {kEventSource, sourceApplication}};
    const platform::UrlRequest request = platform::UrlRequest::withString(withHttpScheme(text, ownSchemeOf(url)));
    const std::string nib = ZVUtilities::getNibNameForKey("ZVArticlesViewController");
    std::shared_ptr<ZVArticlesViewController> screen;
    std::string categoryId;
    if (contains(text, "/books/")) {
        event[kEventType] = "Book";
        event[kEventBook] = url.lastPathComponent();
        screen = std::make_shared<ZLBookViewController>(nib);
    } else {
        screen = std::make_shared<ZVArticlesViewController>(nib);
        categoryId = ZVViewController::getArticleIdForRequest(request).value_or("");
        screen->articleId = categoryId;
        event[kEventCategory] = categoryId;
        event[kEventType] = "Articles";
    }
    shell().sendDeepLinkAnalytics(event, request);
    screen->setWebRequest(request);
    if (!screen->multiArticlesTemplate.is_object()) screen->multiArticlesTemplate = Json::object();
    if (const auto templateName = ZVUtilities::getValueForKey("tmpl", request)) {
        if (auto settings = ZVDataSourceManager::sharedInstance().getTemplateSettingsForType(2, *templateName))
            screen->multiArticlesTemplate["0"] = *settings;
        screen->articlesTemplateName = *templateName;
    }
    screen->urlString = text;
    const std::string netId = ZVUtilities::getNetId().value_or("");
    const std::string requestUrl = request.url.absoluteString();
    if (!netId.empty() && contains(requestUrl, ("books/" + netId).c_str())) {
        // The book record is fetched off the main thread; the screen opens when it is back (a
        // record that is no book shows the screen's own "does not exist" alert; a failed fetch
        // is told in its own words).
        auto book = std::static_pointer_cast<ZLBookViewController>(screen);
        book->articleId.clear();
        showWheel(*home);
        std::weak_ptr<bool> alive = alive_;
        std::weak_ptr<ZVViewController> opener = home->sharedScreen();
        ZLBookManager::sharedManager().bookForUrl(requestUrl, [this, alive, opener, book, request, sourceApplication](
                                                                  std::optional<Json> record, std::optional<ZVFailure> failure) {
            auto homeScreen = opener.lock();
            if (!alive.lock() || !homeScreen) return;
            hideWheel(*homeScreen);
            // Only the server's "not found" says the book is gone (the book screen says so);
            // any other failure says nothing of whether it exists: the reader hears what failed,
            // and the book screen does not open.
            const bool gone = failure && !failure->transportError && (failure->status == 404 || failure->status == 410);
            if (failure && !gone) {
                ZVFailureWords::showAlert(*failure, nullptr, 0, "Ok");
                return;
            }
            if (record && record->is_object()) book->bookInfoDict = *record;
            pushDeepLinkedList(book, request, sourceApplication);
        });
        return;
    }
    screen->setArticlesDataSource(home->getDataSourceForId(categoryId));
    pushDeepLinkedList(screen, request, sourceApplication);
}

void ZLNotificationManager::pushDeepLinkedList(const std::shared_ptr<ZVArticlesViewController>& screen,
                                               const platform::UrlRequest& request, const std::string& sourceApplication) {
    screen->setParameterForWebRequest(request);
    screen->currentOrientation = static_cast<long long>(platform::Application::shared().statusBarOrientation());
    screen->isDelayLoadingEnabled = true;
    auto nav = shell().navController();
    if (!nav || !openingBase(*nav, sourceApplication)) return;
    nav->pushViewController(screen, true);
}

// ---- outside pages -------------------------------------------------------------------------------------

void ZLNotificationManager::openExternalURL(const platform::Url& url, const std::string& sourceApplication) {
    const std::string text = url.absoluteString();
    // A link from outside opens a web page and nothing else: no file, no other program's scheme.
    if (!url.isWebUrl()) {
        ZVLog("[DEEPLINK] %s is not a web page; nothing opens", text.c_str());
        return;
    }
    const platform::UrlRequest request(url);
    Json event = {{kEventUrl, text}, {kEventSource, sourceApplication}, {kEventType, "ExternalUrl"}};
    shell().sendDeepLinkAnalytics(event, request);
    auto nav = shell().navController();
    if (!nav) return;
    auto browser = std::make_shared<InAppBrowserController>(ZVUtilities::getNibNameForKey("InAppBrowserController"));
    browser->setWebRequest(request);
    nav->pushViewController(browser, true);
}
