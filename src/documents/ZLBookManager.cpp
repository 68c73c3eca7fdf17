// The book service's instance, its store, the server calls and the book events. The bridge
// commands that change books are in ZLBookManager+Commands.cpp.

#include "documents/ZLBookManager.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLUserContentIndex.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"

using platform::Json;

namespace {

const char* const kStoreName = "book";
// Polling intervals at or below this many seconds mean no polling.
constexpr double kShortestPollingInterval = 0.5;

bool bookTextContains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

// ---- Instance ------------------------------------------------------------------------------------

ZLBookManager::ZLBookManager() : ZLContentDowloader(kStoreName) {}

// startPolling hands the polling manager a bare pointer to this object, so polling has to stop
// before the object goes. Otherwise a later tick could reach a destroyed instance.
ZLBookManager::~ZLBookManager() { stopPolling(); }

ZLBookManager& ZLBookManager::sharedManager() { return ZLSharedService<ZLBookManager>::shared(); }

ZLBookManager* ZLBookManager::existingManager() { return ZLSharedService<ZLBookManager>::existing(); }

void ZLBookManager::resetSharedManagerForTesting() { ZLSharedService<ZLBookManager>::reset(); }

// The registration happens while statics are initialised, so a reset of the shared instances at
// the Model stage includes this one. Only the call's side effect matters; the constant itself is
// not read, hence maybe_unused.
[[maybe_unused]] static const bool kBookManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZLBookManager", platform::ResetStage::Model, &ZLBookManager::resetSharedManagerForTesting);

bool ZLBookManager::isSafePathValue(const std::optional<std::string>& raw) {
    if (!raw || raw->empty()) return false;
    // The check runs on the decoded text because an escape can hide a separator: "a%2Fb" decodes
    // to "a/b" and is refused, "%2E%2E" decodes to ".." and is refused, while "My%20Book" passes.
    // A value that yields no decoded text is refused too.
    const auto decoded = platform::removingPercentEncoding(*raw);
    if (!decoded || decoded->empty() || *decoded == "." || *decoded == "..") return false;
    for (const std::string_view bad : {"/", "\\", "?", "#"})
        if (bookTextContains(*decoded, bad) || bookTextContains(*raw, bad)) return false;
    return true;
}

// ---- Answers ---------------------------------------------------------------------------------------

void ZLBookManager::answerResult(platform::WebView* webView, const std::optional<std::string>& callback, bool result) {
    // A page that gave no callback, or has gone, gets no answer; the work that led here still
    // counts.
    if (webView && callback) ZVBridgeAnswer::answer(*webView, *callback, Json{{"result", result}});
}

void ZLBookManager::answerValue(platform::WebView* webView, const std::optional<std::string>& callback, const Json& value) {
    if (webView && callback) ZVBridgeAnswer::answer(*webView, *callback, value);
}

// ---- Reads -----------------------------------------------------------------------------------------

void ZLBookManager::getBooks(platform::WebView* webView, const std::optional<std::string>& callback, bool refresh) {
    // With refresh the answer comes later, from the main queue, once the fetch has ended. Without
    // it the stored books are handed over before this call returns.
    if (refresh) {
        getAllBooksFromServer(webView, callback);
        return;
    }
    sendAllBooks(webView, callback);
}

void ZLBookManager::sendAllBooks(platform::WebView* webView, const std::optional<std::string>& callback) {
    // A missing page is normal here: launch and polling fetches pass none, and the fetch's last
    // step calls this method regardless. Leaving early also avoids copying every record for
    // nobody.
    if (!webView) return;
    Json all = Json::array();
    for (const auto& [name, record] : contentDictionary().items()) {
        (void)name;
        // The page gets a plain array, so the store key is dropped and each record has to carry
        // its own name in "book_name".
        all.push_back(record);
    }
    answerValue(webView, callback, all);
}

Json ZLBookManager::getItemsInBook(const std::optional<std::string>& name) const {
    const auto record = bookInfoForName(name);
    // The record is wrapped explicitly, so the caller sees an array in both cases: [record] when
    // found, [] when not, never the bare object.
    return record ? Json::array({*record}) : Json::array();
}

Json ZLBookManager::getBooksNamesForItemId(const std::optional<std::string>& itemId) const {
    Json names = Json::array();
    for (const auto& [name, record] : contentDictionary().items()) {
        // Without an id the content is not looked at, so a book that lacks "book_content" is
        // listed here, though it can never be listed for a given id.
        if (!itemId) {
            names.push_back(name);
            continue;
        }
        const Json* content = record.is_object() ? platform::arrayForKey(record, "book_content") : nullptr;
        if (!content) continue;
        for (const Json& item : *content) {
            // The key is tested before its text is compared, so an item without an id cannot
            // match, even when the id asked for is empty.
            if (item.is_object() && platform::hasKey(item, "item_id") && platform::textForKey(item, "item_id") == *itemId) {
                names.push_back(name);
                // One hit is enough; going on would name a book twice when it holds the same item
                // twice.
                break;
            }
        }
    }
    return names;
}

std::optional<Json> ZLBookManager::bookInfoForName(const std::optional<std::string>& name) const {
    if (!name || name->empty()) return std::nullopt;
    const Json* record = platform::objectForKey(contentDictionary(), *name);
    // A key stored with a null value counts as not stored, so callers need no null check of their
    // own. The record is returned as a copy, which stays valid when a fetch replaces the store.
    if (!record || record->is_null()) return std::nullopt;
    return *record;
}

std::optional<Json> ZLBookManager::getItemIdsInBook(const std::optional<std::string>& name) const {
    const auto record = bookInfoForName(name);
    const Json* content = record && record->is_object() ? platform::objectForKey(*record, "book_content") : nullptr;
    // Three outcomes are kept apart: nullopt when the book or its content is missing or null, []
    // when the content is there but is not an array, and otherwise the ids. Items without an id
    // are skipped, so the result can be shorter than the content; repeated ids stay repeated.
    if (!content || content->is_null()) return std::nullopt;
    Json ids = Json::array();
    if (content->is_array())
        for (const Json& item : *content)
            if (item.is_object())
                if (const Json* id = platform::objectForKey(item, "item_id")) ids.push_back(*id);
    return ids;
}

Json ZLBookManager::storedContent(const std::string& name) const {
    const Json* record = platform::objectForKey(contentDictionary(), name);
    const Json* content = record && record->is_object() ? platform::arrayForKey(*record, "book_content") : nullptr;
    // Unlike getItemIdsInBook, this folds every missing case into [], so a caller cannot tell an
    // unknown book from an empty one. The copy can be edited freely without changing the store.
    return content ? *content : Json::array();
}

// ---- Store -----------------------------------------------------------------------------------------

bool ZLBookManager::savecontentDictionary() {
    // A failed save is only logged and reported. Nothing is rolled back here, so the change stays
    // in the dictionary in memory.
    const bool saved = saveContent(contentDictionary());
    if (!saved) ZVLog("[BOOKS] the book store could not be saved");
    return saved;
}

bool ZLBookManager::saveBookContentInDevice(const Json& record) {
    const Json* name = record.is_object() ? platform::objectForKey(record, "book_name") : nullptr;
    if (!name || name->is_null() || platform::textOf(*name).empty()) {
        ZVLog("[BOOKS] a book answer names no book; the store stays");
        return false;
    }
    // The key comes from the server's record, not from the name a page asked for. The old record
    // is replaced whole, not merged, so fields absent from the new one are lost. Entries under
    // other names are untouched.
    contentDictionary()[platform::textOf(*name)] = record;
    return savecontentDictionary();
}

// ---- Server ----------------------------------------------------------------------------------------

std::optional<Json> ZLBookManager::getSyncServerResp(const platform::UrlRequest& request) {
    return confirmedAnswer(ZLContentDowloader::getSyncServerResp(request, ZVDownloadKind::Books));
}

std::optional<Json> ZLBookManager::confirmedAnswer(Json answer) {
    // The base answers the parsed body of a 200 answer, else its failure object ("success" "0").
    const Json* success = answer.is_object() ? platform::objectForKey(answer, "success") : nullptr;
    // A 200 answer alone does not confirm a write. An answer that is no object, has no "success",
    // or carries a zero there, as the base's failure object does with "0", becomes nullopt and so
    // never reaches the store.
    if (!success || platform::integerValue(*success) == 0) return std::nullopt;
    return answer;
}

void ZLBookManager::sendWrite(platform::UrlRequest request, const ZLPageAnswer& target,
                              std::function<void(ZLBookManager&, const std::optional<Json>&)> then) {
    // A request in flight must not keep the instance alive, nor use it after it has gone, so the
    // task holds only a weak reference.
    std::weak_ptr<ZLBookManager> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([weakSelf, target, request = std::move(request), then = std::move(then)]() mutable {
            // This call blocks until the server answers or fails, which is why it runs on the
            // global queue. It needs no instance, so the weak reference is left alone until the
            // main thread.
            ServerAnswer sent = sendSyncServerRequest(request, ZVDownloadKind::Books);
            const bool unreachable = sent.unreachable;
            auto answer = unreachable ? std::nullopt : confirmedAnswer(std::move(sent.answer));
            platform::DispatchQueue::main().async([weakSelf, target, unreachable, answer = std::move(answer),
                                                   then = std::move(then)] {
                // The lock is taken on the main thread and held for the whole block, so the
                // instance cannot vanish while `then` uses it. When it has already gone, the page
                // is not answered.
                auto self = weakSelf.lock();
                if (!self) return;
                if (unreachable) {
                    ZVLog("[BOOKS] the server cannot be reached: the change is refused as offline");
                    refuseOffline(target.webView(), target.callback);
                    return;
                }
                // `then` also runs with nullopt, when the server was reached but did not confirm
                // the change. It has to handle that case and answer the page itself.
                then(*self, answer);
            });
        });
}

void ZLBookManager::refuseOffline(platform::WebView* webView, const std::optional<std::string>& callback) {
    // The page is answered before either alert is shown, so its callback does not wait for the
    // user.
    answerResult(webView, callback, false);
    if (!ZVUtilities::getAppDelegate().isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, nullptr, std::string("Ok"), std::nullopt);
        return;
    }
    // The network is there but the server is not: the same alert, which the call above keeps for
    // an offline device.
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::ServerUnreachable), nullptr, 0, std::string("Ok"));
}

void ZLBookManager::getAllBooksFromServer() { getAllBooksFromServer(nullptr, std::nullopt); }

void ZLBookManager::getAllBooksFromServer(platform::WebView* webView, const std::optional<std::string>& callback) {
    const std::string owner = getOwnerID();
    const std::string url =
        ZVEndpoints::current().bookList(owner, UIDevice::deviceUniqueIdentifier(), getOwnByFor(owner));
    // The path names the owner: only the route is logged.
    ZVLog("Download Books URL =%s", platform::Url(url).path().c_str());
    // The request is built before the work is queued, so owner and device are those at the time of
    // the call, even if the owner changes while the task waits.
    const platform::UrlRequest request = serverRequest(url, "GET", std::nullopt, true);
    // The page is kept as an answer target and asked for again on the main thread. If it comes
    // back null by then, sendAllBooks simply returns.
    const ZLPageAnswer target = ZLPageAnswer::of(webView, callback);
    std::weak_ptr<ZLBookManager> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([weakSelf, request, target] {
        ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::BookList, request);
        std::optional<Json> books;
        // An error page or report is never taken for the list: it would empty the user's books.
        if (result.accepted()) books = result.takeValue();
        else ZVLog("[BOOKS] the book list was not taken (%s); the store stays", result.reason().c_str());
        platform::DispatchQueue::main().async([weakSelf, books = std::move(books), target] {
            auto self = weakSelf.lock();
            if (!self) return;
            // The store is replaced before the page is answered, so an accepted list is what the
            // page sees. After a refused one this step is skipped and the page gets the books
            // already stored.
            if (books) self->replaceStore(*books);
            self->sendAllBooks(target.webView(), target.callback);
        });
    });
}

void ZLBookManager::replaceStore(const Json& books) {
    // The new store is built apart from the current one, so that a failed save can return with the
    // old books still in place.
    Json store = Json::object();
    size_t unnamed = 0;
    // For example, two records named "A" and one without a name give a store with the single entry
    // "A", holding the later record, and `unnamed` is 1.
    for (const Json& record : books) {
        const Json* name = record.is_object() ? platform::objectForKey(record, "book_name") : nullptr;
        // An object or array cannot serve as a name, so such a record counts as unnamed instead of
        // being filed under its JSON text.
        if (!name || name->is_null() || name->is_structured() || platform::textOf(*name).empty()) {
            ++unnamed;
            continue;
        }
        // A later record of the same name replaces the earlier one.
        store[platform::textOf(*name)] = record;
    }
    if (unnamed) ZVLog("[BOOKS] %zu listed books have no name and are not kept", unnamed);
    if (store.empty()) {
        // The server lists no book: the device keeps none either.
        if (!eraseContent()) {
            ZVLog("[BOOKS] the book store could not be emptied; it stays");
            return;
        }
        initContentDictionary();
        return;
    }
    if (!saveContent(store)) {
        ZVLog("[BOOKS] the book list could not be stored; the store stays");
        return;
    }
    // `store` is a local that is never assigned to the dictionary. This call, made only after a
    // successful save, is what brings the new books into memory, where sendAllBooks reads them
    // next.
    initContentDictionary();
    ZLUserContentIndex::generateBookIndexing();
}

void ZLBookManager::bookForUrl(const std::string& url, std::function<void(std::optional<Json>, std::optional<ZVFailure>)> completion) {
    platform::UrlRequest request{platform::Url(url), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime()};
    request.setKind(platform::RequestKind::ContentJson);
    request.httpMethod = "GET";
    setAccessToken(request);
    request.setValueForHTTPHeaderField("text/json", "Accept");
    // The task does not capture this instance, so unlike in sendWrite the completion runs even
    // when the manager has gone meanwhile. Whatever the completion needs, it must keep alive or
    // check itself.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([request, completion = std::move(completion)]() mutable {
            ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::LinkedBook, request);
            std::optional<Json> book;
            std::optional<ZVFailure> failure;
            // The completion gets either the book or the failure, never both: the failure is read
            // only when the gate did not accept the answer.
            if (result.accepted()) book = result.takeValue();
            else failure = result.failure();
            if (!book) ZVLog("[BOOKS] the linked book could not be read (%s)", result.reason().c_str());
            platform::DispatchQueue::main().async(
                [book = std::move(book), failure, completion = std::move(completion)] {
                    // getBookFromServer passes an empty function, which would throw if it were
                    // called.
                    if (completion) completion(book, failure);
                });
        });
}

void ZLBookManager::getBookFromServer(const std::string& url) { bookForUrl(url, nullptr); }

// ---- Items -----------------------------------------------------------------------------------------

std::optional<Json> ZLBookManager::getItemForItemID(const std::string& itemId) {
    auto matches = [&](const Json& item) {
        return item.is_object() && platform::hasKey(item, "item_id") && platform::textForKey(item, "item_id") == itemId;
    };
    const auto nav = ZVUtilities::getAppDelegate().navController();
    // The top screen can be a controller of another kind or there can be none; the cast then gives
    // null and the search goes straight to the content model.
    if (const auto* top = nav ? dynamic_cast<const ZVViewController*>(nav->topViewController()) : nullptr) {
        const Json list = top->articlesDataSource();
        if (list.is_array())
            for (const Json& item : list)
                if (matches(item)) return item;
    }
    std::optional<Json> found;
    // The match is copied into `found` inside the callback, so it can be returned after the
    // reading has ended. The lambda holds references to locals, so it must run before
    // readDataSource returns.
    ZVDataSourceManager::sharedInstance().readDataSource(
        [&](const Json& categories) { found = getSubCatItem(categories, itemId); });
    return found;
}

std::optional<Json> ZLBookManager::getSubCatItem(const Json& categories, const std::string& itemId) {
    if (!categories.is_array()) return std::nullopt;
    for (const Json& category : categories) {
        if (!category.is_object()) continue;
        // A category keeps its articles under a key equal to its own "cid": in {"cid": "7", "7":
        // [...]} the list is read from "7".
        const std::string cid = platform::textForKey(category, "cid");
        if (const Json* articles = platform::arrayForKey(category, cid))
            for (const Json& item : *articles)
                if (item.is_object() && platform::hasKey(item, "item_id") && platform::textForKey(item, "item_id") == itemId)
                    return item;
        // A category's own articles are searched before its subcategories, and both before the
        // next sibling. The first match in that order wins when an id occurs more than once.
        if (const Json* subcats = platform::arrayForKey(category, "subcats"))
            if (auto item = getSubCatItem(*subcats, itemId)) return item;
    }
    return std::nullopt;
}

// ---- Analytics -------------------------------------------------------------------------------------

Json ZLBookManager::createBookAnalyticsDict(const Json& params) {
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (!event.is_object()) event = Json::object();
    // The stamp is set before the given parameters are merged, so a caller that passes its own
    // start time, or any common key, overrides the value set here.
    event[kStartTime] = ZVUtilities::getCurrentTimeString();
    if (params.is_object())
        for (const auto& [key, value] : params.items()) event[key] = value;

    // This runs after the merge, so it also sees ids given by the caller. An array such as ["12",
    // "34"] becomes the string "12,34", and a string is kept as it is. When nothing results, as
    // for [], the entry is left unchanged.
    if (const Json* ids = platform::objectForKey(event, "ZelvoEventItemIds")) {
        std::string joined;
        if (ids->is_array()) {
            for (const Json& id : *ids) joined += (joined.empty() ? "" : ",") + platform::textOf(id);
        } else if (ids->is_string()) {
            joined = ids->get<std::string>();
        }
        if (!joined.empty()) event["ZelvoEventItemIds"] = joined;
    }

    // The mapping comes last so that it works on the complete event, with the merged parameters
    // and the joined ids.
    const Json mapping = ZVDataSource::sharedInstance().actionValueParams;
    if (mapping.is_object() && !mapping.empty())
        event = ZVAnalyticsEventMap::applyActionParameters(std::move(event), mapping, ZVDataSource::returnDefaultKeys());
    return event;
}

void ZLBookManager::sendBookAnalytics(Json params) {
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    // Without a sender nothing is queued and the event is dropped.
    if (!sender) return;
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([sender, params]() mutable {
        const std::string operation = platform::textForKey(params, "ZelvoEventOperation");
        std::string name = "ZelvoBookView";
        std::optional<std::string> sentOperation;
        // Changes to a book's content share the name "ZelvoBookUpdate" and are told apart by the
        // operation sent along: "Update" goes out as "Add", while "Remove" and "ReOrder" keep
        // their own word. A missing or unknown operation falls back to "ZelvoBookView".
        if (operation == "Update") {
            name = "ZelvoBookUpdate";
            sentOperation = "Add";
        } else if (operation == "Remove" || operation == "ReOrder") {
            name = "ZelvoBookUpdate";
            sentOperation = operation;
        } else if (operation == "Add") {
            name = "ZelvoBookAdd";
        } else if (operation == "Rename") {
            name = "ZelvoBookRename";
        } else if (operation == "Delete") {
            name = "ZelvoBookDelete";
        }
        // For the other events the name already says what happened, so the operation is taken out.
        // The lambda edits its own copy, not the caller's parameters.
        if (sentOperation) params["ZelvoEventOperation"] = *sentOperation;
        else params.erase("ZelvoEventOperation");
        sender->sendBookAnalyticsEvent(params, name);
    });
}

// ---- Polling ---------------------------------------------------------------------------------------

void ZLBookManager::startPolling() {
    // A second call keeps the running manager and its interval, so a changed setting has no effect
    // while one is set.
    if (pollMgr()) return;
    const double interval = ZVAppSettingsManager::sharedInstance().pollingIntervalforBook();
    // The limit itself counts as off: 0.5 starts nothing, 0.6 polls. A zero or negative setting
    // therefore turns polling off as well.
    if (interval <= kShortestPollingInterval) return;
    setPollMgr(std::make_shared<ZLPollingManager>(this, interval));
}

void ZLBookManager::updateContent() {
    // The fetch only queues its work, so the line logged below means that an update was started,
    // not that the books have arrived.
    getAllBooksFromServer();
    ZVLog("book - polling update");
}
