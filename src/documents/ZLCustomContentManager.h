#pragma once
// Custom content: entities that users create in pages (by default of type "article", such as a
// presentation built from articles) and keep on the content server, each known by its short-link
// id "bitlyId". Pages read and write them through "http://appsurl/customContent/…" commands; the
// device keeps a copy that reads answer from offline. The server is authoritative, as for books:
// a full fetch replaces the store, a one-entity fetch merges or removes that entity, and a write
// reaches the store only from the server's confirmed answer. Writes are refused offline.
//
// The custom-content store ("customContent", kept by the content-service base) is one JSON object:
// bitlyId → the server's entity record (bitlyId, entity_id, entity_type, id, name, parent_id,
// customize_content, …), kept whole.
//
// Commands (query values as the page sends them, still escaped):
//   /customContent/list    entityId, callback, refresh, entityType   the store's records (or the server's)
//   /customContent/create  callback, entityId, entityType, bitlyId, dataProvider
//   /customContent/update  as create (an update when bitlyId is given)
//   /customContent/delete  callback, bitlyId, entityType
// Ids and types that go into a server path are refused (no request) when missing, or when once
// unescaped they hold "/", "\", "?", "#" or are "." or "..". A command without "entityType" is
// about an entity of the default type "article". A write the server accepts without naming the
// entity changes neither the store nor the index and raises no event.
//
// Threads: commands, store changes and page answers on the main thread; server calls on the
// high-priority global queue, answering on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "networking/ZLContentDowloader.h"
#include "platform/UrlRequest.h"

class ZLCustomContentManager : public ZLContentDowloader, public std::enable_shared_from_this<ZLCustomContentManager> {
public:
    static ZLCustomContentManager& sharedManager();
    static ZLCustomContentManager* existingManager();
    static void resetSharedManagerForTesting();
    ~ZLCustomContentManager() override;

    // ---- bridge commands (main thread) ------------------------------------------------------
    // Routes a "/appsurl/customContent/" request; always answers false (the page never loads it).
    bool processCustomContentRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void getCustomContent(const platform::UrlRequest& request, platform::WebView* webView);
    void addCustomContent(const platform::UrlRequest& request, platform::WebView* webView);
    void deleteCustomContent(const platform::UrlRequest& request, platform::WebView* webView);

    // ---- the server ---------------------------------------------------------------------------
    // The full fetch without a page (launch, polling).
    void getAllCustomContentFromServer();
    // A full fetch (no entity id) or one entity's; the page (when given) is answered from the
    // store afterwards, whatever the server said.
    void getCustomContentFromServer(platform::WebView* webView, const std::optional<std::string>& callback,
                                    const std::optional<std::string>& entityId,
                                    const std::optional<std::string>& entityType);
    // The full fetch for opening a linked entity, off the main thread: `completion` runs on the
    // main thread with the new store when the server listed entities, nullopt otherwise (the
    // store is then empty when the server listed none, else as it was).
    // `failure`: what failed when the list did not come (none when the server answered a list).
    void getSyncrounsCustomContentFromServer(std::function<void(std::optional<Json> store, std::optional<ZVFailure> failure)> completion);

    // ---- the store ----------------------------------------------------------------------------
    // The stored records whose bitlyId is `bitlyId`; nullopt when there is none.
    std::optional<Json> getCustomContentFromDataSourceForId(const std::string& bitlyId) const;
    // The stored records whose entity_id is `entityId` ([] when none).
    Json getCustomContentFromDataSource(const std::string& entityId) const;
    // Every stored record.
    Json getCustomContentFromDataSource() const;
    // Files the record under its bitlyId and saves; false when it has none.
    bool saveCustomContentInDevice(const Json& record);
    // Removes every record of the entity id; answers whether one was removed.
    bool deleteCustomContentFromDeviceforId(const std::string& entityId);

    void sendCustomContentTo(platform::WebView* webView, const std::optional<std::string>& callback,
                             const std::string& entityId);
    void sendAllCustomContent(platform::WebView* webView, const std::optional<std::string>& callback);

    // ---- analytics ----------------------------------------------------------------------------
    static Json createAnalyticsDict(const Json& record, const std::string& action);
    // "Add" → "ZelvoPresentationCreate", "Update" → "ZelvoPresentationEdit", "Delete" →
    // "ZelvoPresentationDelete"; any other action sends nothing.
    static void sendAnalytics(Json params);

    // ---- polling ------------------------------------------------------------------------------
    void startPolling() override;
    void updateContent() override;

private:
    ZLCustomContentManager();

    friend class ZLSharedService<ZLCustomContentManager>;
    static void answer(platform::WebView* webView, const std::optional<std::string>& callback, const Json& value);

    // Sends off the main thread; `then` runs on the main thread with the answer (an object: the
    // server's, or the failure object).
    // `then` hears the answer and, when none came or it was refused, what failed.
    void send(platform::UrlRequest request,
              std::function<void(ZLCustomContentManager&, const Json&, const std::optional<ZVFailure>&)> then);
    static bool succeeded(const Json& answer);
    // The answer's data records keyed by bitlyId; nullopt when the answer has no data list.
    static std::optional<Json> recordsByBitlyId(const Json& answer);
    // Replaces the store by a full fetch's records (an empty set empties it).
    void replaceStore(const Json& records);
    bool saveStore();
};
