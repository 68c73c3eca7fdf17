/*
 * Shows one book record on the paged article screen and reports the viewing. Setting up the
 * content first settles the record, from a deep link or the book store, then hands its items to
 * the inherited list code; pages and article links afterwards work from those two. The view event
 * is built afresh from the same record whenever it is asked for, and is sent when the screen
 * disappears. Without items the set-up stops early and releases the screen that was waiting for
 * this one.
 */
#include "screens/ZLBookViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLBookManager.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "screens/ZVCustomWebPage.h"
#include "templates/NSURLRequest+Additions.h"
#include "networking/ZVFailureWords.h"

using platform::Json;

namespace {

const char* const kDeepLinkUrlKey = "deepLinkUrl";

// A missing request gives an empty string, so the searches below simply find nothing in it.
std::string requestText(const std::optional<platform::UrlRequest>& request) {
    return request ? request->url.absoluteString() : std::string();
}

bool bookTextContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

ZLBookViewController::ZLBookViewController() = default;

ZLBookViewController::ZLBookViewController(std::string nibName) : ZVArticlesViewController(std::move(nibName)) {}

void ZLBookViewController::viewDidDisappear(bool animated) {
    ZVArticlesViewController::viewDidDisappear(animated);
    createBookAnalyticsAndSend();
}

// Works in three steps: find the record, take its "book_content" as the item list, then run the
// inherited set-up over that list. An address without the user's book path skips the search and
// uses the record already held.
void ZLBookViewController::updateContentSize() {
    const std::string bookPath = "books/" + ZVUtilities::getNetId().value_or("");
    const std::string url = requestText(webRequest());
    if (bookTextContains(url, bookPath)) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        const auto deepLink = defaults.stringForKey(kDeepLinkUrlKey);
        // The key is removed once used, so the next book opened is looked up in the store and not
        // mistaken for the deep-linked one.
        if (deepLink && bookTextContains(*deepLink, bookPath)) {
            // The deep-link opener supplied the record it fetched.
            defaults.removeObjectForKey(kDeepLinkUrlKey);
            defaults.synchronize();
        } else if (const auto name = getArticleIdForRequest(webRequest())) {
            // A name the store does not know leaves `bookInfoDict` as it was.
            if (auto stored = ZLBookManager::sharedManager().bookInfoForName(*name)) bookInfoDict = std::move(*stored);
        }
    }
    const Json* content = bookInfoDict.is_object() && !bookInfoDict.empty()
                              ? platform::objectForKey(bookInfoDict, "book_content")
                              : nullptr;
    // Content that is missing or not an array leaves the present item list untouched; the check
    // below then decides whether there is anything to show.
    if (content && content->is_array()) setArticlesItemDataSource(*content);
    if (articlesDataSource().empty()) {
        ZVLog("==ERROR== THE Data source for the id %s is Empty or not present", articleId.c_str());
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::BookMissing), nullptr, 0, std::string("OK"));
        // No page will render: the screen that opens this one stops waiting and takes touches again.
        if (ZVViewController* opener = delegate()) {
            // The opener disabled its touches and put up an activity view while it waited, so both
            // are undone here, or it would stay blocked behind an empty screen.
            opener->endOpeningWatch();
            opener->view().setUserInteractionEnabled(true);
            ZVUtilities::getAppDelegate().removeActivityView(opener->view());
        }
        return;
    }
    // The list's own set-up, over the book's items: the book's length is the whole list.
    dataSourceArray = articlesDataSource();
    // The list has to be in `dataSourceArray` before this call. The total is written after it, so
    // the full length stands whatever the inherited set-up left there: 12 items give 12.
    ZVArticlesViewController::updateContentSize();
    totalNoOfArticles = static_cast<long long>(articlesDataSource().size());
}

void ZLBookViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) {
    // The load timer is started just for the page on display, which must be both the current view
    // and at the centre index; pages prepared beside it get none.
    if (&page == currentArticleView() && index == mCenterIndex)
        if (ZVCustomWebPage* web = page.webPage()) web->createPageLoadTimer();
    page.setTemplateType(14);
    // The paged screen's own configuration: the list's would make it an articles page again.
    ZVGestureViewController::configurePageForIndex(page, index);
}

std::optional<std::string> ZLBookViewController::getTemplateName() { return ZVUtilities::getValueForKey("tmpl", webRequest()); }

// The index and key are ignored, and the record comes wrapped in a one-element array.
std::optional<Json> ZLBookViewController::getItemForIndexForKey(long long, const std::string&) {
    return Json::array({bookInfoDict});
}

void ZLBookViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) {
    if (!request || !isArticleURL(*request)) {
        ZVArticlesViewController::loadArticlePageForRequest(request);
        return;
    }
    ZVUtilities::getAppDelegate().isInstantNavigationRequired("article");
    // If no screen can be made, the activity view is taken down and this screen keeps its touches,
    // since they are disabled further on.
    auto screen = createNewArticleViewControllerForRequest(*request);
    if (!screen) {
        ZVUtilities::getAppDelegate().removeActivityView(view());
        return;
    }
    // Custom content opens under its own id; an article under the last path component.
    std::optional<std::string> itemId = bookTextContains(requestText(request), "customContentId")
                                            ? valueForKey(*request, "customContentId")
                                            : getArticleIdForRequest(request);
    // The identifiers, items and orientation are set before the final `view()` call, which makes
    // the screen load itself and so needs them ready. The opening watch is also in place by then,
    // so it covers that load.
    screen->setOpenedArticle(itemId, articleId);
    screen->setArticlesDataSource(articlesDataSource());
    screen->isDelayLoadingEnabled = true;
    screen->currentOrientation = static_cast<long long>(platform::Application::shared().statusBarOrientation());
    articleController = screen;
    view().setUserInteractionEnabled(false);
    ZVUtilities::getAppDelegate().setActivityViewForView(view());
    watchOpening(screen);
    screen->view();
}

// Later steps may overwrite earlier ones, so their order matters: book fields first, then the book
// manager's additions, the times, and last the values from the screen's address.
std::optional<Json> ZLBookViewController::bookViewEvent() {
    if (!bookInfoDict.is_object() || bookInfoDict.empty()) return std::nullopt;
    // A field the record lacks becomes an explicit null, so its key still appears in the event.
    auto field = [&](const char* key) -> Json {
        const Json* value = platform::objectForKey(bookInfoDict, key);
        return value ? *value : Json(nullptr);
    };
    const Json nameValue = field("book_name");
    const std::string name = nameValue.is_null() ? std::string() : platform::textOf(nameValue);
    Json params = Json::object();
    params["ZelvoEventOperation"] = "View";
    const auto ids = ZLBookManager::sharedManager().getItemIdsInBook(name);
    params["ZelvoEventItemIds"] = ids ? *ids : Json(nullptr);
    // The event carries the readable name, so "My%20Book" is sent as "My Book", while the item
    // lookup above uses the stored spelling. A name that cannot be decoded is sent unchanged.
    params["ZelvoEventBookName"] =
        nameValue.is_null() ? Json(nullptr) : Json(platform::removingPercentEncoding(name).value_or(name));
    params["ZelvoEventBookID"] = field("bookid");
    params["ZelvoEventBitlyID"] = field("bitlyId");
    const auto templateName = getTemplateName();
    params["ZelvoEventTemplateName"] = templateName ? Json(*templateName) : Json(nullptr);
    params = ZLBookManager::createBookAnalyticsDict(params);
    // Without a start time both time keys are left out.
    if (const std::string start = startTimeString(); !start.empty()) {
        params[kTimeSpent] = ZVUtilities::timeSpentOnEvent(start);
        params[kStartTime] = start;
    }
    // Entries of the address's "params" object replace those of the same key: a
    // "ZelvoEventOperation" given there takes the place of "View".
    if (const auto attributes = ZVUtilities::getURLAttributes(requestText(webRequest())); attributes && attributes->is_object())
        if (const Json* extra = platform::objectForKey(*attributes, "params"); extra && extra->is_object())
            for (const auto& [key, value] : extra->items()) params[key] = value;
    return params;
}

// Hands out the same parameters under the event's name without sending them.
std::optional<ZVScreenAnalyticsEvent> ZLBookViewController::activeScreenEvent() {
    auto params = bookViewEvent();
    if (!params) return std::nullopt;
    return ZVScreenAnalyticsEvent{std::move(*params), "ZelvoBookView"};
}

// Sends nothing while there is no book record.
void ZLBookViewController::createBookAnalyticsAndSend() {
    if (auto params = bookViewEvent()) ZLBookManager::sendBookAnalytics(std::move(*params));
}
