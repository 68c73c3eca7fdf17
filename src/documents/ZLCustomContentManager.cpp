/*
 * Serves the pages' custom-content commands from a local store of records keyed by "bitlyId", and
 * keeps that store in step with the server. Lists can be answered from the store alone, while a
 * create, update or delete goes to the server first and touches the store only after a successful
 * reply. Requests pass through `send`, which waits for the server on a worker and handles the
 * reply on the main queue, where the store is changed before the page is answered. A full list
 * replaces the store, a list for one entity is laid over it, and a failed fetch leaves it alone.
 * Polling repeats the full fetch without a page.
 */
#include "documents/ZLCustomContentManager.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "documents/ZLBookManager.h"
#include "documents/ZLUserContentIndex.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"

using platform::Json;

namespace {

const char* const kCustomContentStoreName = "customContent";
// In the unit of the polling setting. An interval equal to this value is already too short and
// starts no polling.
constexpr double kShortestCustomContentPollingInterval = 0.5;
// The most a page's data provider may hand over for one entity.
constexpr size_t kMaximumCustomContentPageDataBytes = 512 * 1024;

bool customContentContains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Text that cannot be decoded is used as it came, so callers get a value in either case.
std::string unescaped(const std::string& value) { return platform::removingPercentEncoding(value).value_or(value); }

void refusedCustomContentCommand(const char* command, const char* why) { ZVLog("[CUSTOM_CONTENT] %s refused: %s; nothing sent", command, why); }

}  // namespace

// ---- Instance ------------------------------------------------------------------------------------

ZLCustomContentManager::ZLCustomContentManager() : ZLContentDowloader(kCustomContentStoreName) {}

// The polling manager was handed a plain `this` in `startPolling`, so polling has to end before
// the object does.
ZLCustomContentManager::~ZLCustomContentManager() { stopPolling(); }

ZLCustomContentManager& ZLCustomContentManager::sharedManager() { return ZLSharedService<ZLCustomContentManager>::shared(); }

ZLCustomContentManager* ZLCustomContentManager::existingManager() {
    return ZLSharedService<ZLCustomContentManager>::existing();
}

void ZLCustomContentManager::resetSharedManagerForTesting() { ZLSharedService<ZLCustomContentManager>::reset(); }

// The registration runs during static initialisation. The constant exists for that call alone and
// its value is not read, hence `maybe_unused`.
[[maybe_unused]] static const bool kCustomContentManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZLCustomContentManager", platform::ResetStage::Model, &ZLCustomContentManager::resetSharedManagerForTesting);

// ---- Answers ---------------------------------------------------------------------------------------

void ZLCustomContentManager::answer(platform::WebView* webView, const std::optional<std::string>& callback,
                                    const Json& value) {
    // Without a web view or a callback there is nobody to answer, so callers can pass on what they
    // have without checking first.
    if (webView && callback) ZVBridgeAnswer::answer(*webView, *callback, value);
}

void ZLCustomContentManager::sendCustomContentTo(platform::WebView* webView, const std::optional<std::string>& callback,
                                                 const std::string& entityId) {
    answer(webView, callback, getCustomContentFromDataSource(entityId));
}

void ZLCustomContentManager::sendAllCustomContent(platform::WebView* webView, const std::optional<std::string>& callback) {
    answer(webView, callback, getCustomContentFromDataSource());
}

// ---- Routing and commands ----------------------------------------------------------------------------

bool ZLCustomContentManager::processCustomContentRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    const std::string& url = request.url.absoluteString();
    // Listing is tested ahead of the reachability check because the store can answer it offline.
    // Each path returns false, also for refused and unknown commands.
    if (customContentContains(url, "/customContent/list")) {
        getCustomContent(request, webView);
        return false;
    }
    if (!ZVUtilities::getAppDelegate().isReachable()) {
        // Writing needs the server; the page hears it at once.
        ZVLog("[CUSTOM_CONTENT] a change while offline is refused");
        answer(webView, valueForKey(request, "callback"), Json{{"success", false}});
        return false;
    }
    // Both paths share one method, which tells an update from a create by the presence of
    // "bitlyId", not by the path.
    if (customContentContains(url, "/customContent/create") || customContentContains(url, "/customContent/update")) {
        addCustomContent(request, webView);
    } else if (customContentContains(url, "/customContent/delete")) {
        deleteCustomContent(request, webView);
    } else {
        ZVLog("[CUSTOM_CONTENT] unknown command %s; nothing done", platform::Url(url).path().c_str());
    }
    return false;
}

void ZLCustomContentManager::getCustomContent(const platform::UrlRequest& request, platform::WebView* webView) {
    if (!webView) return;
    // Two choices decide the answer: one entity or everything, and store or server first. The
    // server route answers the page later, from the refreshed store.
    const auto callback = valueForKey(request, "callback");
    const auto entityId = valueForKey(request, "entityId");
    // A refresh asked for while offline quietly becomes a read of the store.
    const bool refresh = boolForKey(request, "refresh") && ZVUtilities::getAppDelegate().isReachable();
    if (entityId) {
        // An id that is no single path segment cannot go into the server's URL, but it can still
        // be looked up in the store below. The id is passed on still encoded, because the fetch
        // decodes it itself; decoding twice would turn "a%2520b" into "a b" instead of "a%20b".
        if (refresh && ZLBookManager::isSafePathValue(entityId)) {
            getCustomContentFromServer(webView, callback, entityId, valueForKey(request, "entityType"));
            return;
        }
        sendCustomContentTo(webView, callback, unescaped(*entityId));
        return;
    }
    if (refresh) {
        getCustomContentFromServer(webView, callback, std::nullopt, std::nullopt);
        return;
    }
    sendAllCustomContent(webView, callback);
}

void ZLCustomContentManager::addCustomContent(const platform::UrlRequest& request, platform::WebView* webView) {
    // Sends a create or an update, then stores what the server returned rather than what the page
    // supplied. The record's "bitlyId" comes from that reply, so a new record cannot be stored
    // before it arrives.
    const auto callback = valueForKey(request, "callback");
    const auto entityId = valueForKey(request, "entityId");
    const auto entityType = valueForKey(request, "entityType").value_or("article");
    const auto bitlyId = valueForKey(request, "bitlyId");
    // With a "bitlyId" the write is an update of that record, and "entityId" is ignored. Without
    // one it is a create for "entityId".
    const bool update = bitlyId.has_value();
    const auto id = update ? bitlyId : entityId;
    // This has to stay ahead of the rest: `*id` is read below, and both values become parts of the
    // URL. A refusal here also means that the page's data provider is not run.
    if (!ZLBookManager::isSafePathValue(id) || !ZLBookManager::isSafePathValue(entityType)) {
        refusedCustomContentCommand("a custom-content write", "the id or type is missing or names no single path segment");
        answer(webView, callback, failureAnswer(ZVFailureWords::wordsFor(ZVLocalFailure::CommandRefused)));
        return;
    }

    // Starts as an empty object so that the write can go out with just the four keys set below
    // when the page offers no data.
    Json body = Json::object();
    if (const auto provider = valueForKey(request, "dataProvider"); provider && webView) {
        if (const auto script = ZVBridgeAnswer::callbackScriptWithoutValue(*provider)) {
            const std::string text = webView->stringByEvaluatingJavaScript(*script);
            // Checked before parsing. 524,288 bytes still pass; one more refuses the whole write
            // instead of sending it shortened.
            if (text.size() > kMaximumCustomContentPageDataBytes) {
                refusedCustomContentCommand("a custom-content write", "the page's data is too large");
                answer(webView, callback, failureAnswer(ZVFailureWords::wordsFor(ZVLocalFailure::CommandRefused)));
                return;
            }
            // Text that parses to something other than an object, such as an array, is dropped and
            // the write goes on. Empty text is taken as "no data" and is not logged.
            if (auto parsed = ZVUtilities::objectFromString(text); parsed && parsed->is_object()) body = std::move(*parsed);
            else if (!text.empty()) ZVLog("[CUSTOM_CONTENT] the page's data is no JSON object; only the reader's keys are sent");
        }
    }
    const std::string owner = getOwnerID();
    // Set after the page's data has been taken over, so these values replace any the page supplied
    // under the same names.
    body["modDevid"] = UIDevice::deviceUniqueIdentifier();
    body["owner_id"] = owner;
    body["ownBy"] = getOwnByFor(owner);
    body["action"] = "POST";

    const std::string action = update ? "Update" : "Add";
    // The same URL form serves both writes; its last value is the record's "bitlyId" for an update
    // and the entity's id for a create.
    const std::string url = ZVEndpoints::current().customContentEntity(unescaped(entityType), unescaped(*id));
    // The reply arrives after this method has returned, so the page is held as a `ZLPageAnswer`
    // and asked for its web view only when the answer is due.
    const ZLPageAnswer target = ZLPageAnswer::of(webView, callback);
    send(serverRequest(url, "POST", body, true), [target, action, update](ZLCustomContentManager& self, const Json& reply, const std::optional<ZVFailure>&) {
        if (succeeded(reply)) {
            const Json* data = platform::arrayForKey(reply, "data");
            // Only the first element of "data" is used. An empty array or an element that is no
            // object counts as no entity.
            const Json* entity = data && !data->empty() && data->front().is_object() ? &data->front() : nullptr;
            // Analytics and indexing follow a completed save, so neither reports a record the
            // store did not take.
            if (entity && self.saveCustomContentInDevice(*entity)) {
                sendAnalytics(createAnalyticsDict(*entity, action));
                const Json* custom = platform::objectForKey(*entity, "customize_content");
                // Indexing here is for creates whose "customize_content" is present and not null.
                if (!update && custom && !custom->is_null()) ZLUserContentIndex::indexCustomContent(*entity);
            } else {
                ZVLog("[CUSTOM_CONTENT] the server accepted the write without naming the entity; the store stays");
            }
        }
        // Sent last, so a page that asks for the list from its callback finds the new record. A
        // failure reply goes to the page in the same way.
        answer(target.webView(), target.callback, reply);
    });
}

void ZLCustomContentManager::deleteCustomContent(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = valueForKey(request, "callback");
    const auto bitlyId = valueForKey(request, "bitlyId");
    const auto entityType = valueForKey(request, "entityType").value_or("article");
    // Must precede the dereference of `bitlyId` below. The type falls back to "article" when
    // absent, so in practice a refusal for a missing value concerns the id.
    if (!ZLBookManager::isSafePathValue(bitlyId) || !ZLBookManager::isSafePathValue(entityType)) {
        refusedCustomContentCommand("/customContent/delete", "the bitlyId or type is missing or names no single path segment");
        answer(webView, callback, failureAnswer(ZVFailureWords::wordsFor(ZVLocalFailure::CommandRefused)));
        return;
    }
    // Decoded once and used for both the URL and the store, whose keys are the plain ids from the
    // server's records.
    const std::string key = unescaped(*bitlyId);
    const std::string url = ZVEndpoints::current().customContentEntity(unescaped(entityType), key);
    const ZLPageAnswer target = ZLPageAnswer::of(webView, callback);
    send(serverRequest(url, "DELETE", Json{{"owner_id", getOwnerID()}}, false),
         [target, key](ZLCustomContentManager& self, const Json& reply, const std::optional<ZVFailure>&) {
             if (succeeded(reply)) {
                 // Removal goes by the id that was asked for, not by the reply's contents, so a
                 // success without "data" still clears the record.
                 self.contentDictionary().erase(key);
                 self.saveStore();
                 const Json* data = platform::arrayForKey(reply, "data");
                 // Analytics and index removal need the record's fields, which are taken from the
                 // reply since the store's copy is already gone.
                 if (data && !data->empty() && data->front().is_object()) {
                     const Json& entity = data->front();
                     sendAnalytics(createAnalyticsDict(entity, "Delete"));
                     const Json* custom = platform::objectForKey(entity, "customize_content");
                     if (custom && !custom->is_null()) ZLUserContentIndex::deleteCustomContentIndex(entity);
                 }
             }
             answer(target.webView(), target.callback, reply);
         });
}

// ---- Server ----------------------------------------------------------------------------------------

bool ZLCustomContentManager::succeeded(const Json& answer) {
    // A reply that is no object, or lacks "success", counts as failed, and so does a value whose
    // integer form is 0.
    const Json* success = answer.is_object() ? platform::objectForKey(answer, "success") : nullptr;
    return success && platform::integerValue(*success) != 0;
}

void ZLCustomContentManager::send(platform::UrlRequest request,
                                  std::function<void(ZLCustomContentManager&, const Json&, const std::optional<ZVFailure>&)> then) {
    // A waiting request does not keep the manager alive. If it is gone when the reply arrives, the
    // handler is skipped, and with it the store change and the page's answer.
    std::weak_ptr<ZLCustomContentManager> weakSelf = weak_from_this();
    // The server call blocks until it has an answer, so it runs on a worker. The handler then
    // returns to the main queue, where it can use the web view and where the replies' store
    // changes run one after another.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([weakSelf, request = std::move(request), then = std::move(then)]() mutable {
            ServerAnswer sent = sendSyncServerRequest(request, ZVDownloadKind::CustomContent);
            // Copied out first, because the next line moves `sent` away.
            std::optional<ZVFailure> failure = sent.failure;
            Json reply = objectOrFailure(std::move(sent), ZVDownloadKind::CustomContent);
            platform::DispatchQueue::main().async([weakSelf, reply = std::move(reply), failure = std::move(failure),
                                                   then = std::move(then)] {
                if (auto self = weakSelf.lock()) then(*self, reply, failure);
            });
        });
}

std::optional<Json> ZLCustomContentManager::recordsByBitlyId(const Json& answer) {
    const Json* data = answer.is_object() ? platform::arrayForKey(answer, "data") : nullptr;
    // The two empty results differ: no value means the reply held no list, while an empty object
    // means the server listed nothing. `replaceStore` empties the store for the second, so callers
    // must not mix them up.
    if (!data) return std::nullopt;
    Json records = Json::object();
    for (const Json& record : *data) {
        const Json* key = record.is_object() ? platform::objectForKey(record, "bitlyId") : nullptr;
        // Records without a usable key are skipped one by one, and the rest of the list still
        // counts. If two records share a "bitlyId", the later one stays.
        if (!key || key->is_null() || key->is_structured() || platform::textOf(*key).empty()) continue;
        records[platform::textOf(*key)] = record;
    }
    return records;
}

void ZLCustomContentManager::replaceStore(const Json& records) {
    // An empty list is a real answer: the stored content is erased rather than overwritten with an
    // empty object. The dictionary is set up again even when erasing failed.
    if (records.empty()) {
        if (!eraseContent()) ZVLog("[CUSTOM_CONTENT] the store could not be emptied; it stays");
        initContentDictionary();
        return;
    }
    // Saving comes before the dictionary is set up again. On failure the method leaves early, so
    // the dictionary and the index remain as they were.
    if (!saveContent(records)) {
        ZVLog("[CUSTOM_CONTENT] the list could not be stored; the store stays");
        return;
    }
    initContentDictionary();
    // Runs last because the index should follow the newly stored list.
    ZLUserContentIndex::generateCustomContentIndexing();
}

void ZLCustomContentManager::getAllCustomContentFromServer() {
    // Without a web view the fetch updates the store and answers nobody.
    getCustomContentFromServer(nullptr, std::nullopt, std::nullopt, std::nullopt);
}

void ZLCustomContentManager::getCustomContentFromServer(platform::WebView* webView,
                                                        const std::optional<std::string>& callback,
                                                        const std::optional<std::string>& entityId,
                                                        const std::optional<std::string>& entityType) {
    const auto endpoints = ZVEndpoints::current();
    // Stays empty for a full fetch. The reply handler uses it to choose between replacing the
    // store and updating one entity.
    std::optional<std::string> entity;
    std::string url;
    if (entityId) {
        const std::string type = entityType.value_or("article");
        // The type is checked here for the first time on the way from `getCustomContent`, which
        // checks only the id. A refused refresh still answers the page, with what the store holds.
        if (!ZLBookManager::isSafePathValue(entityId) || !ZLBookManager::isSafePathValue(type)) {
            refusedCustomContentCommand("a custom-content refresh", "the entity id or type names no single path segment");
            sendCustomContentTo(webView, callback, unescaped(entityId.value_or("")));
            return;
        }
        // The decoded form is kept for the reply handler, which compares it with "entity_id" in
        // the stored records.
        entity = unescaped(*entityId);
        url = endpoints.customContentOfEntity(unescaped(type), *entity);
    } else {
        url = endpoints.customContentAll();
    }
    ZVLog("Download all Custom Content URL =%s", platform::Url(url).path().c_str());
    const Json body = {{"owner_id", getOwnerID()}, {"action", "GET"}};
    const ZLPageAnswer target = ZLPageAnswer::of(webView, callback);
    // Noted before the request leaves, so the handler can tell a fetch that had no page from one
    // that owes an answer.
    const bool pageAsked = webView != nullptr;
    send(serverRequest(url, "POST", body, true), [target, pageAsked, entity](ZLCustomContentManager& self, const Json& reply, const std::optional<ZVFailure>&) {
        // A failed reply and a reply without a list both end up without a value, and the store is
        // then left untouched.
        const auto records = succeeded(reply) ? recordsByBitlyId(reply) : std::nullopt;
        if (!records) {
            ZVLog("[CUSTOM_CONTENT] the list was not received; the store stays as it is");
        } else if (!entity) {
            self.replaceStore(*records);
        } else if (!records->empty()) {
            // Laid over the store key by key, so records of other entities survive. Handing this
            // reply to `replaceStore` would drop them.
            for (const auto& [key, record] : records->items()) self.contentDictionary()[key] = record;
            self.saveStore();
            ZLUserContentIndex::generateCustomContentIndexing();
        } else if (self.deleteCustomContentFromDeviceforId(*entity)) {
            // Reached when the server lists nothing for the entity and the store did hold records
            // of it. With nothing removed there is nothing to save.
            self.saveStore();
        }
        if (!pageAsked) return;
        // The answer is read from the store after the update, not from the reply. A page therefore
        // gets its list even when the fetch failed, in the last known state.
        if (entity) self.sendCustomContentTo(target.webView(), target.callback, *entity);
        else self.sendAllCustomContent(target.webView(), target.callback);
    });
}

void ZLCustomContentManager::getSyncrounsCustomContentFromServer(
    std::function<void(std::optional<Json> store, std::optional<ZVFailure> failure)> completion) {
    // Returns as soon as the request is queued; `completion` runs later on the main queue. It gets
    // the store after a filled list, neither value after an empty list, and a failure alone when
    // no list came. A caller has to treat "no store, no failure" as a valid empty result.
    const Json body = {{"owner_id", getOwnerID()}, {"action", "GET"}};
    send(serverRequest(ZVEndpoints::current().customContentAllForOpening(), "POST", body, true),
         [completion = std::move(completion)](ZLCustomContentManager& self, const Json& reply, const std::optional<ZVFailure>& failure) {
             const auto records = succeeded(reply) ? recordsByBitlyId(reply) : std::nullopt;
             std::optional<Json> result;
             std::optional<ZVFailure> notListed;
             if (records) {
                 self.replaceStore(*records);
                 // Read back after `replaceStore`, so the caller receives what the dictionary now
                 // holds instead of the raw reply.
                 if (!records->empty()) result = self.contentDictionary();
             } else {
                 ZVLog("[CUSTOM_CONTENT] the list was not received; the store stays as it is");
                 // An answer the gate took that is still no list: its shape is wrong.
                 notListed = failure.value_or(ZVFailure{ZVDownloadKind::CustomContent, std::nullopt, 200, ZVRefusal::WrongShape});
             }
             // An empty `completion` is allowed; the store is updated all the same.
             if (completion) completion(result, notListed);
         });
}

// ---- Store -----------------------------------------------------------------------------------------

bool ZLCustomContentManager::saveStore() {
    // Writes the whole dictionary, so callers change `contentDictionary()` first and then call
    // this once for the batch.
    const bool saved = saveContent(contentDictionary());
    if (!saved) ZVLog("[CUSTOM_CONTENT] the store could not be saved");
    return saved;
}

bool ZLCustomContentManager::saveCustomContentInDevice(const Json& record) {
    const Json* key = record.is_object() ? platform::objectForKey(record, "bitlyId") : nullptr;
    // The same key rule as in `recordsByBitlyId`, so a record saved alone and one from a list land
    // under the same key. False means either an unusable record or a failed save.
    if (!key || key->is_null() || key->is_structured() || platform::textOf(*key).empty()) return false;
    contentDictionary()[platform::textOf(*key)] = record;
    return saveStore();
}

bool ZLCustomContentManager::deleteCustomContentFromDeviceforId(const std::string& entityId) {
    // Keys are collected first because erasing inside the loop would disturb the iteration. One
    // entity can own several records: if "b1" and "b4" both have "entity_id" 7, deleting 7 removes
    // both. The result tells whether anything went; saving is left to the caller.
    std::vector<std::string> gone;
    for (const auto& [key, record] : contentDictionary().items())
        if (record.is_object() && platform::hasKey(record, "entity_id") && platform::textForKey(record, "entity_id") == entityId)
            gone.push_back(key);
    for (const auto& key : gone) contentDictionary().erase(key);
    return !gone.empty();
}

std::optional<Json> ZLCustomContentManager::getCustomContentFromDataSourceForId(const std::string& bitlyId) const {
    const Json* record = platform::objectForKey(contentDictionary(), bitlyId);
    if (!record) return std::nullopt;
    // Wrapped in an array of one, the shape the entity lookup also returns. An unknown id gives no
    // value instead of an empty array.
    return Json::array({*record});
}

Json ZLCustomContentManager::getCustomContentFromDataSource(const std::string& entityId) const {
    // The store is keyed by "bitlyId", so finding an entity means walking through it. Without a
    // match the page receives an empty array, not null.
    Json found = Json::array();
    for (const auto& [key, record] : contentDictionary().items()) {
        (void)key;
        if (record.is_object() && platform::hasKey(record, "entity_id") && platform::textForKey(record, "entity_id") == entityId)
            found.push_back(record);
    }
    return found;
}

Json ZLCustomContentManager::getCustomContentFromDataSource() const {
    // Pages get a plain array; the store's keys are dropped, as each record came in with its own
    // "bitlyId".
    Json all = Json::array();
    for (const auto& [key, record] : contentDictionary().items()) {
        (void)key;
        all.push_back(record);
    }
    return all;
}

// ---- Analytics -------------------------------------------------------------------------------------

Json ZLCustomContentManager::createAnalyticsDict(const Json& record, const std::string& action) {
    // Built in layers: the shared analytics data, then the start time, action and record fields,
    // and last the configured mapping. Later layers overwrite earlier ones under the same key.
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (!event.is_object()) event = Json::object();
    const auto nav = ZVUtilities::getAppDelegate().navController();
    // The cast gives null when the top controller is of another type, and the start time is then
    // not set here.
    const auto* top = nav ? dynamic_cast<const ZVViewController*>(nav->topViewController()) : nullptr;
    if (top && !top->startTimeString().empty()) event[kStartTime] = top->startTimeString();
    event["EventType"] = action;
    // Pairs of record field and event key. "parent_id" stands twice on purpose of the table's
    // form: one field fills two event keys, which a map keyed by field could not express.
    static const std::pair<const char*, const char*> kFields[] = {
        {"bitlyId", "ZelvoEventBitlyID"},      {"name", "ZelvoEventPresentationTitle"},
        {"id", "ZelvoEventPresentationId"},    {"entity_type", "ZelvoEventEntityType"},
        {"entity_id", "ZelvoEventArticleId"},  {"parent_id", "ZelvoEventParentID"},
        {"parent_id", "ZelvoEventCategoryId"},
    };
    // A field the record lacks is passed over, so the event keeps whatever the shared data had
    // under that key.
    if (record.is_object())
        for (const auto& [field, key] : kFields)
            if (const Json* value = platform::objectForKey(record, field)) event[key] = *value;
    // Applied at the end so that the mapping works on the finished event. An empty mapping leaves
    // the event unchanged.
    const Json mapping = ZVDataSource::sharedInstance().actionValueParams;
    if (mapping.is_object() && !mapping.empty())
        event = ZVAnalyticsEventMap::applyActionParameters(std::move(event), mapping, ZVDataSource::returnDefaultKeys());
    return event;
}

void ZLCustomContentManager::sendAnalytics(Json params) {
    // With no sender configured the event is dropped here, before any work is queued.
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    // The worker gets its own copy of the parameters; `mutable` is needed because it erases a key
    // from that copy.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([sender, params]() mutable {
        // "EventType" only carries the action from `createAnalyticsDict` to this point. It picks
        // the event name and is removed before sending: "Add" goes out as
        // "ZelvoPresentationCreate" without that key. Any other action than the three below sends
        // nothing.
        const std::string action = platform::textForKey(params, "EventType");
        params.erase("EventType");
        std::string name;
        if (action == "Add") name = "ZelvoPresentationCreate";
        else if (action == "Update") name = "ZelvoPresentationEdit";
        else if (action == "Delete") name = "ZelvoPresentationDelete";
        else return;
        sender->sendCustomEvent(params, name);
    });
}

// ---- Polling ---------------------------------------------------------------------------------------

void ZLCustomContentManager::startPolling() {
    // A repeated call while polling is set up changes nothing, so a second timer cannot start and
    // a changed interval is not picked up.
    if (pollMgr()) return;
    const double interval = ZVAppSettingsManager::sharedInstance().pollingIntervalForCustomContent();
    // The comparison includes the limit: 0 and 0.5 start nothing, 30 does.
    if (interval <= kShortestCustomContentPollingInterval) return;
    setPollMgr(std::make_shared<ZLPollingManager>(this, interval));
}

void ZLCustomContentManager::updateContent() {
    // Only queues the fetch, so the log line below is written before the reply has arrived.
    getAllCustomContentFromServer();
    ZVLog("customContent - polling update");
}
