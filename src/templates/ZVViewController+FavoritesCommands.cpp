// The favourites and tag commands of pages, their answers, the retry alerts and the screen's
// alert answers.
//
// Answers are JSON values written by ZVBridgeAnswer: the ids and tags the page sent stay text.
// A server add or remove answers the page only after the server did; an add answers true only
// when the item is then in the list.

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/TextReplace.h"
#include "platform/Url.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVFavoritesSupport.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <algorithm>

namespace {

using platform::Json;

std::optional<std::string> query(const std::string& key, const platform::UrlRequest& request) {
    return ZVUtilities::getValueForKey(key, request);
}

// "tag" is the one value taken percent-decoded.
std::optional<std::string> tagOf(const platform::UrlRequest& request) {
    // If decoding gives nothing, the raw text is used, so a tag that was sent is not mistaken for
    // a missing one. Example: "Read%20later" becomes "Read later".
    const auto tag = query("tag", request);
    if (!tag) return std::nullopt;
    return platform::removingPercentEncoding(*tag).value_or(*tag);
}

// Only the exact text "true" allows duplicates; a missing value, "1" or "TRUE" does not.
bool allowsDuplicates(const platform::UrlRequest& request) { return query("allowDuplicates", request) == "true"; }

// Decides the path of each add and delete by request: when true, the stored list is changed at
// once without a server call; when false, the server is asked first and the list follows.
bool deviceMode() { return ZVAppSettingsManager::sharedInstance().isFavICloudStorageEnabled(); }

Json itemAnswer(const std::string& item, bool result) { return Json{{"item", item}, {"result", result}}; }
Json itemAndTagAnswer(const std::string& item, const std::string& tag) {
    return Json{{"item", item}, {"tag", tag}, {"result", true}};
}
Json tagAnswer(const std::string& tag) { return Json{{"tag", tag}, {"result", true}}; }

// Does nothing without a page or a callback name. The queued paths rely on this: they pass the
// result of a weak lock, which is null once the page is gone.
void answer(platform::WebView* webView, const std::optional<std::string>& callback, const Json& value) {
    if (!webView || !callback || callback->empty()) return;
    ZVBridgeAnswer::answer(*webView, *callback, value);
}

// The item answer of an add: with a tag the item-and-tag answer; false when the add did not hold.
Json addAnswer(const std::string& ids, const std::optional<std::string>& tag, bool added) {
    // The ids go back as the page sent them, so for "1,2" there is one answer with the item "1,2",
    // not one for each id.
    if (!added) return itemAnswer(ids, false);
    return tag ? itemAndTagAnswer(ids, *tag) : itemAnswer(ids, true);
}

// Whether every id of the "," list is in the stored favourites.
bool allInList(const std::string& ids) {
    const auto list = ZVViewController::getFavItemsList();
    // One missing id is enough for false: for "1,2" with only 1 stored the result is false. With
    // no stored list it is false too.
    if (!list) return false;
    const auto parts = zvfavourites::components(ids);
    return std::all_of(parts.begin(), parts.end(),
                       [&](const std::string& id) { return ZVViewController::isArticlePresentInArrayWithItemId(id, *list); });
}

// Analytics parameters a command carries: "analytics", percent-decoded.
void saveAnalyticsParameters(const platform::UrlRequest& request) {
    ZVViewController::saveURLParamsForAnalytics(zvrouter::unescaped(query("analytics", request)));
}

}  // namespace

// ---- dispatcher ------------------------------------------------------------------------------------

bool ZVViewController::favRelatedRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView) {
    const platform::UrlRequest& request = command.request();
    auto has = [&](std::string_view word) { return command.names(word); };
    // The first matching name handles the command. The result is false when a branch took it and
    // true when none of the names matched.
    if (has("http://appsurl/addFav")) {
        // Saved before the add, which may build its event during the call and reads the action
        // parameters at that moment.
        saveAnalyticsParameters(request);
        addToFavoritesWithRequest(request, webView);
    } else if (has("http://appsurl/isFav")) {
        isFavoritedForRequest(request, webView);
    } else if (has("http://appsurl/fav/deleteTag")) {
        deleteTagForRequest(request, webView);
    } else if (has("http://appsurl/fav/tags")) {
        listofTagsForRequest(request, webView);
    } else if (has("http://appsurl/fav/getItems")) {
        listofItemsForTagsForRequest(request, webView);
    } else if (has("http://appsurl/fav/addTag")) {
        addTagForRequest(request, webView);
    } else if (has("http://appsurl/fav/removeTag")) {
        removeTagForRequest(request, webView);
    } else if (has("http://appsurl/fav/renameTag")) {
        renameTagForRequest(request, webView);
    } else if (has(kAddToFavoritesString)) {
        // Here the add may come first: it only shows an alert or posts the work to the main loop
        // for later, so the parameters are saved before its event is built.
        addToFavorites();
        saveAnalyticsParameters(request);
    } else if (has(kDeleteFromFavorites)) {
        saveAnalyticsParameters(request);
        // With an item_id the delete goes through the stored list or the server; without one the
        // current article is removed by the page script.
        if (query("item_id", request)) {
            keepBackUpRequest(request, webView, std::nullopt);
            deleteFavoritesWithRequest(request, webView);
        } else {
            deleteFavoritedArticle();
        }
    } else {
        return true;
    }
    return false;
}

// ---- kept request -----------------------------------------------------------------------------------

void ZVViewController::keepBackUpRequest(const platform::UrlRequest& request, platform::WebView* webView,
                                         const std::optional<platform::PageScript>& callbackScript) {
    // Only one request is kept, and a new one replaces the URL, the script and the page together.
    // Just the URL text is stored, and the page is held weakly, so a waiting retry does not keep
    // it alive. Without a script, cancelling sends the page nothing.
    backUpRequestInfo = Json{{kBackUpRequest, request.url.absoluteString()}};
    mBackUpCallbackScript = callbackScript;
    mBackUpRequestPage = webView ? webView->weak_from_this() : std::weak_ptr<platform::View>();
}

platform::WebView* ZVViewController::backUpRequestPage() const {
    // The caller gets a plain pointer that does not keep the page alive, so it should be used at
    // once and not stored.
    if (auto page = mBackUpRequestPage.lock()) return dynamic_cast<platform::WebView*>(page.get());
    // A request kept by another command keeps its page as the calling web view.
    return callingWebView();
}

void ZVViewController::clearBackUpRequest() {
    backUpRequestInfo = nullptr;
    mBackUpCallbackScript.reset();
    mBackUpRequestPage.reset();
}

void ZVViewController::runBackUpCallbackAndClear() {
    // The script runs only if a page is left to receive it, but the kept state is cleared either
    // way, so the same answer cannot be sent twice.
    if (mBackUpCallbackScript)
        if (platform::WebView* page = backUpRequestPage()) ZVBridgeAnswer::send(*page, mBackUpCallbackScript);
    clearBackUpRequest();
}

void ZVViewController::reloadBackUpRequest() {
    // The text and the page are read first because clearBackUpRequest wipes both. Clearing comes
    // before the load, so a request that is kept again during the load is not wiped by this call.
    const std::string kept = platform::textForKey(backUpRequestInfo, kBackUpRequest);
    platform::WebView* page = backUpRequestPage();
    clearBackUpRequest();
    if (!kept.empty() && page) page->loadRequest(platform::UrlRequest::withString(kept));
}

// Adds and deletes by request switch touches off while they work. Each path that does so must also
// switch them on again, early returns and main-thread callbacks included, or the screen stays
// locked.
void ZVViewController::setFavouritesTouches(bool enabled) {
    if (isViewLoaded()) view().setUserInteractionEnabled(enabled);
}

// ---- add ---------------------------------------------------------------------------------------------

void ZVViewController::addMultipleItemsToFavourites(const std::string& itemIds, const std::optional<std::string>& tag,
                                                    const std::optional<std::string>& callback, platform::WebView* webView) {
    // All changes are made on one copy of the list, which is written once after the loop. No
    // stored list counts as an empty one.
    Json list = getFavItemsList().value_or(Json::array());
    // The options come from the page the web view shows, as the page set them there.
    std::optional<platform::UrlRequest> shown;
    if (webView) shown = webView->request();
    const bool allowDuplicates = shown && allowsDuplicates(*shown);
    const auto customJson = shown ? query("customJson", *shown) : std::nullopt;
    for (const std::string& id : zvfavourites::components(itemIds)) {
        // The tag is set before the item is looked up, so an id that is skipped below, because its
        // item is unknown or already listed, still gets the tag.
        if (tag) addFavItemId(id, *tag);
        const auto item = getItemForItemID(id);
        if (!item || item->empty()) continue;
        if (!allowDuplicates && std::find(list.begin(), list.end(), *item) != list.end()) continue;
        Json entry = *item;
        if (customJson) entry["customJson"] = *customJson;
        list.push_back(entry);
        sendTagAnalytics(entry, "Add", tag, std::nullopt);
    }
    writeFavItemsList(list, deviceMode());
    // allInList reads the stored list again after the write, so the answer tells what was really
    // kept, not what the loop tried to add. An id skipped as a duplicate counts as present.
    if (callback) answer(webView, callback, addAnswer(itemIds, tag, allInList(itemIds)));
}

// Takes one of three paths. In device mode the stored list is changed and the page answered before
// the method returns. Otherwise the server is asked on a queue, for the current article on an
// Article screen or for each id on other screens, and the cached list, the event and the answer
// follow on the main thread.
void ZVViewController::addToFavoritesWithRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto tag = tagOf(request);
    const auto callback = query("callback", request);
    const std::string itemIds = query("item_id", request).value_or("");
    const bool onArticle = screenKind() == ZVScreenKind::Article;
    setFavouritesTouches(false);

    std::optional<Json> article;
    if (onArticle) {
        const Json articles = articlesDataSource();
        const int64_t index = zvscreens::indexOfPageView(currentArticleView());
        // The article stays empty when no page is shown, when the index is outside the list or
        // when the entry is not an object. Both Article branches below test for that before they
        // use it.
        if (currentArticleView() && articles.is_array() && index >= 0 && static_cast<size_t>(index) < articles.size() &&
            articles[static_cast<size_t>(index)].is_object())
            article = articles[static_cast<size_t>(index)];
    }

    if (deviceMode()) {
        if (!onArticle) {
            addMultipleItemsToFavourites(itemIds, tag, callback, webView);
        } else if (article && !article->empty()) {
            const std::string articleId = platform::textOf((*article)["item_id"]);
            if (tag) addFavItemId(articleId, *tag);
            Json list = getFavItemsList().value_or(Json::array());
            Json entry = *article;
            // Added to the copy, so the stored entry and its event carry customJson while the
            // screen's own article stays unchanged.
            if (const auto customJson = query("customJson", request)) entry["customJson"] = *customJson;
            // Presence is decided by id here. An article that is already listed is not added again
            // and sends no event, yet the page hears true, because the answer below only asks
            // whether the id is in the list.
            if (!isArticlePresentInArrayWithItemId(articleId, list) || allowsDuplicates(request)) {
                list.push_back(entry);
                sendFavAnalytics("Add", entry, tag);
            }
            writeFavItemsList(list, true);
            answer(webView, callback, addAnswer(itemIds, tag, isArticlePresentInArrayWithItemId(articleId, list)));
        } else {
            answer(webView, callback, itemAnswer(itemIds, false));
        }
        setFavouritesTouches(true);
        return;
    }

    if (!ZVUtilities::isInternetAvailable()) {
        // The false answer is prepared but not sent yet. It is kept with the request and goes to
        // the page if the user cancels the alert; "TryAgain" loads the request again instead.
        std::optional<platform::PageScript> failed;
        if (callback) failed = ZVBridgeAnswer::callbackScript(*callback, itemAnswer(itemIds, false));
        keepBackUpRequest(request, webView, failed);
        // Needed here because this path returns with no later step that would unlock the screen.
        setFavouritesTouches(true);
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineRetryAlertTag, this, std::string("cancel"),
                                                        std::string("TryAgain"));
        return;
    }

    // The task holds the screen strongly, so the callback on the main thread can still use it, but
    // the page only weakly. If the page is gone by then, the list is still updated and just the
    // answer is dropped.
    auto screen = sharedScreen();
    std::weak_ptr<platform::View> page = webView ? webView->weak_from_this() : std::weak_ptr<platform::View>();
    auto pageOf = [](const std::weak_ptr<platform::View>& weak) {
        auto held = weak.lock();
        return held ? std::dynamic_pointer_cast<platform::WebView>(held) : nullptr;
    };

    if (onArticle) {
        if (!article || article->empty()) {
            ZVDataSource::sharedInstance().getForcedFavoriteItemsIfNescessary();
            setFavouritesTouches(true);
            return;
        }
        const Json entry = *article;
        // Only the server call runs on the queue. The cached list, the tags, the event and the
        // page are handled back on the main thread.
        ZVUtilities::getAppDelegate().launchQueue()->async([=] {
            const bool added = addFavItemInServer(itemIds);
            platform::runOnMain([=] {
                const std::string articleId = platform::textOf(entry["item_id"]);
                bool inList = false;
                if (added) {
                    // The server holds it now: the cached copy follows.
                    if (tag) addFavItemId(articleId, *tag);
                    auto list = getFavItemsList();
                    if (!list || isArticlePresentInArrayWithItemId(articleId, *list)) {
                        // No cached copy (the server's is asked for), or it is there already.
                        ZVDataSource::sharedInstance().getFavoriteItemsIfNescessary();
                        inList = true;
                    } else {
                        list->push_back(entry);
                        // The result of the write decides the answer: if the server took the item
                        // but the cached copy could not be written, the page hears false.
                        inList = writeFavItemsList(*list, false);
                        screen->sendFavAnalytics("Add", entry, tag);
                    }
                }
                auto target = pageOf(page);
                answer(target.get(), callback, addAnswer(itemIds, tag, added && inList));
                screen->setFavouritesTouches(true);
            });
        });
        return;
    }

    // Any other screen: the server first, then the cached copy, then one answer.
    ZVUtilities::getAppDelegate().launchQueue()->async([=] {
        bool allAdded = true;
        // The server call stands left of && so that it runs for each id even after a failure. For
        // "1,2,3" with 2 failing, allAdded goes true, false, false, and 3 is still sent.
        for (const std::string& id : zvfavourites::components(itemIds)) allAdded = addFavItemInServer(id) && allAdded;
        platform::runOnMain([=] {
            auto target = pageOf(page);
            if (allAdded) {
                // No callback is handed over, so the page gets only the answer on the next line.
                // This runs only when the server took all ids; one failure leaves the cached list
                // as it was. With the page gone the items are still stored, without its customJson
                // or allowDuplicates options.
                screen->addMultipleItemsToFavourites(itemIds, tag, std::nullopt, target.get());
                answer(target.get(), callback, addAnswer(itemIds, tag, allInList(itemIds)));
            } else {
                answer(target.get(), callback, itemAnswer(itemIds, false));
            }
            screen->setFavouritesTouches(true);
        });
    });
}

// ---- delete ------------------------------------------------------------------------------------------

namespace {

// Removes the first entry with the id from the list: its tags go, its event is queued. Answers
// whether one was there.
bool removeEntry(ZVViewController& screen, Json& list, const std::string& itemId) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Entries that are not objects or have no item_id are passed over. The stored id is
        // compared as text because the page's id is text.
        if (!it->is_object() || !it->contains("item_id") || platform::textOf((*it)["item_id"]) != itemId) continue;
        const auto tags = ZVViewController::deleteItemFromAllTags(itemId);
        // The entry is copied before the erase because the event still needs it. The erase makes
        // the iterator invalid, so the loop must end here; a second entry with the same id stays
        // in the list.
        const Json entry = *it;
        list.erase(it);
        screen.sendFavAnalytics("Remove", entry, tags);
        return true;
    }
    return false;
}

// The favourites screen right below the current one reloads when it is shown again.
void markFavouritesBelowForRefresh(const ZVViewController& screen) {
    auto below = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getViewContollerBelowTheController(&screen));
    if (below && below->screenKind() == ZVScreenKind::Favorites) below->setNeedToRefreshFavorites(true);
}

}  // namespace

// In device mode the entry is removed and the page answered at once. Otherwise the server removes
// it first, and the cached list follows only if that worked.
void ZVViewController::deleteFavoritesWithRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = query("callback", request);
    const std::string itemId = query("item_id", request).value_or("");

    if (deviceMode()) {
        setFavouritesTouches(false);
        if (auto list = getFavItemsList()) {
            // The result is not used: an id that was not in the list also gets a true answer in
            // device mode.
            removeEntry(*this, *list, itemId);
            writeFavItemsList(*list, true);
        }
        if (callback) {
            answer(webView, callback, itemAnswer(itemId, true));
            markFavouritesBelowForRefresh(*this);
        }
        setFavouritesTouches(true);
        return;
    }

    // Built before the network check because two paths need it: being offline now, and losing the
    // network while the server is asked.
    const std::optional<platform::PageScript> failed =
        callback ? ZVBridgeAnswer::callbackScript(*callback, itemAnswer(itemId, false)) : std::nullopt;
    if (!ZVUtilities::isInternetAvailable()) {
        keepBackUpRequest(request, webView, failed);
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineRetryAlertTag, this, std::string("cancel"),
                                                        std::string("TryAgain"));
        return;
    }

    // Touches go off only after the offline return above, so that path has nothing to switch back
    // on.
    setFavouritesTouches(false);
    auto screen = sharedScreen();
    std::weak_ptr<platform::View> page = webView ? webView->weak_from_this() : std::weak_ptr<platform::View>();
    ZVUtilities::getAppDelegate().launchQueue()->async([=] {
        // Looked at only when the removal failed. Together with a missing network it leads to the
        // retry alert; in any other failure the page hears false at once.
        bool requestError = false;
        const bool removed = removeFavItemInServer(itemId, &requestError);
        platform::runOnMain([=] {
            auto held = page.lock();
            auto* target = held ? dynamic_cast<platform::WebView*>(held.get()) : nullptr;
            if (removed) {
                if (callback) {
                    answer(target, callback, itemAnswer(itemId, true));
                    markFavouritesBelowForRefresh(*screen);
                }
                // With a cached list the entry is taken out and the list written back. Without one
                // there is nothing to edit, so the data source is asked for the favourites.
                if (auto list = getFavItemsList()) {
                    removeEntry(*screen, *list, itemId);
                    writeFavItemsList(*list, false);
                } else {
                    ZVDataSource::sharedInstance().getFavoriteItemsIfNescessary();
                }
            } else if (requestError && !ZVUtilities::isInternetAvailable()) {
                // The network went: the retry alert keeps the page's false answer for its cancel
                // button. (With the network there, no such alert shows: the page hears false.)
                screen->keepBackUpRequest(request, target, failed);
                // No answer is sent on this path: the alert decides. Cancel sends the kept false
                // answer, and trying again loads the request, which then gives its own answer.
                ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineRetryAlertTag, screen.get(),
                                                                std::string("cancel"), std::string("TryAgain"));
            } else {
                answer(target, callback, itemAnswer(itemId, false));
            }
            // Reached after all three outcomes, so touches come back whether the delete worked,
            // failed or went to the retry alert.
            screen->setFavouritesTouches(true);
        });
    });
}

// ---- look-ups ----------------------------------------------------------------------------------------

void ZVViewController::isFavoritedForRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = query("callback", request);
    if (!callback) return;
    const std::string itemId = query("item_id", request).value_or("");
    const auto list = getFavItemsList();
    // With no stored list the answer is false, so a page that gave a callback name still gets a
    // reply.
    answer(webView, callback, itemAnswer(itemId, list && isArticlePresentInArrayWithItemId(itemId, *list)));
}

void ZVViewController::listofTagsForRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = query("callback", request);
    if (!callback) return;
    const auto tags = fetchAllTags(query("item_id", request));
    // The tags arrive as JSON text and are parsed so that the page receives an array and not a
    // string that holds one. Missing or unreadable text becomes an empty array.
    const auto parsed = tags ? platform::parseJson(*tags) : std::nullopt;
    answer(webView, callback, parsed.value_or(Json::array()));
}

void ZVViewController::listofItemsForTagsForRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = query("callback", request);
    if (!callback) return;
    // The answer when no list is found. Otherwise the page gets the items of the tag or, if no tag
    // was sent, the whole stored list, so it must be ready for either shape.
    const Json nothing = Json{{"result", false}};
    Json value = nothing;
    if (const auto tag = tagOf(request)) {
        if (auto items = getFavItemsListForTags(*tag)) value = std::move(*items);
    } else if (auto list = getFavItemsList()) {
        value = std::move(*list);
    }
    // The current page and the page that asked; one answer when they are the same page.
    platform::WebView* current = currentPageWebView();
    answer(current, callback, value);
    // The comparison prevents a second answer to the same page. A null page on either side is
    // ignored by answer().
    if (webView != current) answer(webView, callback, value);
}

// ---- tags --------------------------------------------------------------------------------------------

namespace {

// The stored entries whose id is among the ids.
Json entriesWithIds(const std::string& itemIds) {
    // The result follows the order of the stored list, not of the ids, and repeated entries all
    // appear. Stored 3, 1, 1 with the ids "1,3" gives 3, 1, 1. Ids that are not in the favourites
    // are left out.
    Json entries = Json::array();
    const auto ids = zvfavourites::components(itemIds);
    if (const auto list = ZVViewController::getFavItemsList())
        for (const Json& entry : *list)
            if (entry.is_object() && entry.contains("item_id") &&
                std::find(ids.begin(), ids.end(), platform::textOf(entry["item_id"])) != ids.end())
                entries.push_back(entry);
    return entries;
}

}  // namespace

void ZVViewController::addTagForRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    addFavTagForRequest(request);
    const auto tag = tagOf(request);
    if (!tag) return;
    const std::string itemIds = query("item_id", request).value_or("");
    // Each id gets the tag, in the favourites or not. Events go out only for the stored entries,
    // because they need the entry's category and titles.
    for (const std::string& id : zvfavourites::components(itemIds)) addFavItemId(id, *tag);
    const Json entries = entriesWithIds(itemIds);
    for (const Json& entry : entries) sendTagAnalytics(entry, "Modify", tag, std::string("AddTags"));
    answer(webView, query("callback", request), tagAnswer(*tag));
}

void ZVViewController::removeTagForRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto tag = tagOf(request);
    const auto itemIds = query("item_id", request);
    if (!tag || !itemIds) return;
    removeItem(*itemIds, *tag);
    // The entries come from the favourites list and not from the tag table, so they supply the
    // item keys for the events after the tag has been removed.
    const Json entries = entriesWithIds(*itemIds);
    for (const Json& entry : entries) sendTagAnalytics(entry, "Modify", tag, std::string("RemoveTags"));
    answer(webView, query("callback", request), itemAnswer(*itemIds, true));
}

void ZVViewController::deleteTagForRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto tag = tagOf(request);
    if (!tag) return;
    auto table = getTagsInfo();
    if (!table || table->empty()) return;
    // One command can name several tags: "A,B" removes both. A name that is not in the table is
    // passed over. Only the tag table changes; the favourites list is not touched.
    for (const std::string& name : zvfavourites::components(*tag)) table->erase(name);
    writeTagsInfo(*table);
    // One event covers the whole command. It has no item, and its tag text holds all the names
    // together.
    sendTagAnalytics(std::nullopt, "Modify", tag, std::string("DeleteTags"));
    answer(webView, query("callback", request), tagAnswer(*tag));
}

void ZVViewController::renameTagForRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto tag = tagOf(request);
    const auto name = query("name", request);
    if (!tag || !name) return;
    bool renamed = false;
    if (auto table = getTagsInfo(); table && table->contains(*tag)) {
        // The ids are copied out because the erase destroys them. Erasing before the new name is
        // set also matters when both names are equal: in the other order the tag would be lost.
        Json ids = (*table)[*tag];
        table->erase(*tag);
        (*table)[*name] = std::move(ids);
        // The page hears true only if the old tag was in the table and the table was written; an
        // unknown tag gives false.
        renamed = writeTagsInfo(*table);
    }
    answer(webView, query("callback", request), Json{{"result", renamed}});
}

// ---- the current article through the page script ------------------------------------------------------

void ZVViewController::addToFavorites() {
    if (!ZVUtilities::isInternetAvailable()) {
        // This alert has its own tag and needs no kept request: trying again simply calls
        // addToFavorites once more.
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kFavouriteAddAlertTag, this, std::string("cancel"), std::string("TryAgain"));
        return;
    }
    platform::WebView* page = currentPageWebView();
    if (page) ZVUtilities::getAppDelegate().setActivityViewForView(*page);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The short delay lets the main loop run in between, so the activity view can appear before
    // the page script is run. The weak pointer means that a screen closed within this time is not
    // kept alive and the add is dropped.
    platform::MainLoop::main().postAfter(0.1, [weak] {
        if (auto screen = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) screen->addArticleToFavorites();
    });
}

void ZVViewController::addArticleToFavorites() {
    platform::WebView* page = currentPageWebView();
    if (!page) return;
    const auto result = ZVBridgeAnswer::run(*page, ZVBridgeAnswer::addFavoriteScript(UIDevice::deviceUniqueIdentifier()));
    // Taken away before the result is checked, so a failed script does not leave the activity view
    // on the page.
    ZVUtilities::getAppDelegate().removeActivityView(*page);
    // The script's text must contain "success". No result or any other text ends here, with no
    // alert and no event.
    if (!result || result->find("success") == std::string::npos) return;
    auto alert = platform::AlertView::create(ZVLocalizedString("FavoritesTitle"), ZVLocalizedString("FavoritesMsg"),
                                             nullptr, ZVLocalizedString("Ok"));
    alert->show();
    // No item is passed, so favouriteEventParameters finds the article itself, from the PDF reader
    // or the visible Article screen. On a screen that is not an Article screen no event is sent.
    sendFavAnalytics("Add", std::nullopt, std::nullopt, true);
}

void ZVViewController::deleteFavoritedArticle() {
    platform::WebView* page = currentPageWebView();
    if (!page) return;
    const auto result =
        ZVBridgeAnswer::run(*page, ZVBridgeAnswer::removeFavoriteScript(UIDevice::deviceUniqueIdentifier()));
    // The same test as for the add: without "success" in the script's text the user sees no
    // confirmation.
    if (!result || result->find("success") == std::string::npos) return;
    auto alert = platform::AlertView::create(ZVLocalizedString("DeleteFavTitle"), ZVLocalizedString("DeleteFavMsg"),
                                             nullptr, ZVLocalizedString("Ok"));
    alert->show();
}

void ZVViewController::displayFavoriteConfirmAlertForRequest(const platform::UrlRequest& request,
                                                             platform::WebView* webView) {
    auto alert = platform::AlertView::create(ZVLocalizedString("DeleteConfirmTitle"),
                                             ZVLocalizedString("DeleteConfirmMsg"), this, ZVLocalizedString("Cancel"),
                                             {ZVLocalizedString("Ok")});
    // The alert's tag carries the choice to favouritesAlertClicked. With an item_id the request
    // must be kept, since OK runs the delete from it later; without one OK removes the current
    // article and needs no request.
    if (query("item_id", request)) {
        alert->setTag(zvalert::kFavouriteDeleteConfirmAlertTag);
        keepBackUpRequest(request, webView, std::nullopt);
    } else {
        alert->setTag(zvalert::kFavouriteArticleDeleteAlertTag);
    }
    alert->show();
}

// ---- alert answers -------------------------------------------------------------------------------------

bool ZVViewController::favouritesAlertClicked(platform::AlertView& alert, long buttonIndex) {
    const int tag = alert.tag();
    // Alerts with other tags are left untouched and answered with false; true means that the click
    // was handled here.
    if (tag != zvalert::kFavouriteAddAlertTag && tag != zvalert::kFavouriteArticleDeleteAlertTag &&
        tag != zvalert::kFavouriteDeleteConfirmAlertTag && tag != zvalert::kOfflineRetryAlertTag)
        return false;
    // Button 1 is OK or "TryAgain"; any other button counts as cancel. Only an alert with more
    // than one button offers a choice, so closing a plain notice does not use up the kept request
    // or its answer.
    if (buttonIndex != 1) {
        if (alert.numberOfButtons() > 1) runBackUpCallbackAndClear();
        return true;
    }
    switch (tag) {
        case zvalert::kFavouriteAddAlertTag: addToFavorites(); break;
        case zvalert::kFavouriteArticleDeleteAlertTag: deleteFavoritedArticle(); break;
        case zvalert::kFavouriteDeleteConfirmAlertTag: {
            const std::string kept = platform::textForKey(backUpRequestInfo, kBackUpRequest);
            // The request is rebuilt from its kept URL, and backUpRequestPage supplies the page
            // for the answer. With no kept text the delete is skipped.
            if (!kept.empty()) deleteFavoritesWithRequest(platform::UrlRequest::withString(kept), backUpRequestPage());
            sendFavAnalytics("Remove", std::nullopt, std::nullopt, true);
            break;
        }
        // Only the offline retry tag can get here, since other tags returned above. Loading the
        // kept URL in its page issues the command again from the start.
        default: reloadBackUpRequest(); break;
    }
    return true;
}
