#pragma once
// The user's books: named lists of articles that pages put together ("http://appsurl/books/…"),
// kept on the content server per app and owner and mirrored on the device so that pages list them
// offline. The server is authoritative: a full fetch replaces the book store, and a change reaches
// the store only in the form of the server's confirmed answer. A change asked for offline is
// refused by the books handler (ZLRequestHandler::processBooksRequest).
//
// The book store ("book", kept by the content-service base) is one JSON object: book name as the
// page sent it (still escaped) → the server's book record (book_name, book_content, bookid,
// bitlyId, owner_id, …), kept whole.
//
// Book names go into the server's paths as the page sent them. A name that holds "/", "\", "?",
// "#", or is "." or "..", once its escapes are replaced, would name another route: it is refused
// (result false, no request).
//
// Threads: commands arrive, the store changes and pages are answered on the main thread; every
// server request is sent on the high-priority global queue and its answer applied on the main
// thread. Analytics events are sent on the high-priority global queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "networking/ZLContentDowloader.h"
#include "networking/ZVFailureWords.h"
#include "platform/UrlRequest.h"

class ZLBookManager : public ZLContentDowloader, public std::enable_shared_from_this<ZLBookManager> {
public:
    // The instance, made (loading the store and starting its polling) on the first call.
    static ZLBookManager& sharedManager();
    // The instance when one was made, else nullptr (nothing is made).
    static ZLBookManager* existingManager();
    // Tests: the next sharedManager() is a new instance; answers still in flight are dropped.
    static void resetSharedManagerForTesting();
    ~ZLBookManager() override;

    // Whether a page's name or id can go into a server path as one segment: present, not empty,
    // and once unescaped holding none of "/", "\", "?", "#" and not "." or "..".
    static bool isSafePathValue(const std::optional<std::string>& raw);

    // The ids of an "items" query value, split at ",".
    static std::vector<std::string> splitItemIds(const std::optional<std::string>& items);

    // ---- reads (work offline) ---------------------------------------------------------------
    // With refresh, a full fetch that answers the page afterwards; else the store at once.
    void getBooks(platform::WebView* webView, const std::optional<std::string>& callback, bool refresh);
    // Every stored record in the store's key order, or [] (nothing without a page).
    void sendAllBooks(platform::WebView* webView, const std::optional<std::string>& callback);
    // A one-element array of the stored record; [] for a missing or empty name or one not stored.
    Json getItemsInBook(const std::optional<std::string>& name) const;
    // Without an id every stored name; with one the names of the books holding an item of that id.
    Json getBooksNamesForItemId(const std::optional<std::string>& itemId) const;
    // The item ids of a stored book in order; nullopt when the name or its content is missing.
    std::optional<Json> getItemIdsInBook(const std::optional<std::string>& name) const;
    // The stored record of a name; nullopt for a missing or empty name, one not stored, or null.
    std::optional<Json> bookInfoForName(const std::optional<std::string>& name) const;

    // ---- writes (online only; each answers {"result": true|false}) ---------------------------
    void addBook(const platform::UrlRequest& request, platform::WebView* webView);
    void deleteBook(const std::optional<std::string>& name, const std::optional<std::string>& callback,
                    platform::WebView* webView);
    void renameBook(const std::optional<std::string>& name, const std::optional<std::string>& newName,
                    const std::optional<std::string>& callback, platform::WebView* webView);
    void removeItems(const std::vector<std::string>& itemIds, const std::optional<std::string>& name,
                     const std::optional<std::string>& callback, platform::WebView* webView);
    // Reorders the book: the named items first, in the order given (a repeated id repeats its
    // item), then every item the list does not name, in its old order. A reorder must not delete
    // a user's items: removeItems does that.
    void changeOrderOfItems(const std::vector<std::string>& itemIds, const std::optional<std::string>& name,
                            const std::optional<std::string>& callback, platform::WebView* webView);
    // Sends the book's new content; the confirmed answer becomes the stored record.
    void updateBookInServer(const Json& list, const std::string& name, const std::optional<std::string>& callback,
                            platform::WebView* webView, const Json& analytics,
                            const std::optional<Json>& extendedAttributes = std::nullopt);

    // ---- the server ---------------------------------------------------------------------------
    // The full fetch without a page (launch, polling).
    void getAllBooksFromServer();
    // The full fetch; only a 200 answer that is a JSON array replaces the store (an empty array
    // empties it). The page (when given) gets every stored book afterwards, whatever happened.
    void getAllBooksFromServer(platform::WebView* webView, const std::optional<std::string>& callback);
    // A write's answer: the parsed object of a 200 answer whose "success" is a non-zero integer;
    // nullopt for anything else. Sent on the calling thread.
    static std::optional<Json> getSyncServerResp(const platform::UrlRequest& request);
    // A write's answer as the store takes it: the object when "success" says so, else nullopt.
    static std::optional<Json> confirmedAnswer(Json answer);
    // Reads a book by its URL (a deep link's) off the main thread; `completion` runs on the main
    // thread with the parsed answer when it is non-empty JSON, else nullopt.
    void bookForUrl(const std::string& url, std::function<void(std::optional<Json>, std::optional<ZVFailure>)> completion);
    // Reads one book by its URL and drops the answer.
    void getBookFromServer(const std::string& url);

    // ---- the store ----------------------------------------------------------------------------
    // Files the record under its "book_name" and saves the store; false when it names no book.
    bool saveBookContentInDevice(const Json& record);
    bool savecontentDictionary();

    // ---- items ----------------------------------------------------------------------------------
    // The article item of an id: first in the top screen's list, then in the content model, depth
    // first through every category and its subcategories.
    static std::optional<Json> getItemForItemID(const std::string& itemId);
    static std::optional<Json> getSubCatItem(const Json& categories, const std::string& itemId);

    // ---- analytics ----------------------------------------------------------------------------
    // The common parameters, the start stamp, the given ones, item ids joined with "," and the
    // page's action-value mapping.
    static Json createBookAnalyticsDict(const Json& params);
    // Sends the event that the parameters' "ZelvoEventOperation" names (see the table in the
    // source) through the analytics sender, off the main thread.
    static void sendBookAnalytics(Json params);
    // A change asked while offline: the page's callback hears result false and the no-connection
    // alert shows.
    static void refuseOffline(platform::WebView* webView, const std::optional<std::string>& callback);

    // ---- polling ------------------------------------------------------------------------------
    void startPolling() override;
    void updateContent() override;

private:
    ZLBookManager();

    friend class ZLSharedService<ZLBookManager>;
    static void answerResult(platform::WebView* webView, const std::optional<std::string>& callback, bool result);
    static void answerValue(platform::WebView* webView, const std::optional<std::string>& callback, const Json& value);

    // Sends a write off the main thread; `then` runs on the main thread with the confirmed answer
    // (nullopt when not confirmed), unless this instance has gone meanwhile. A server that cannot
    // be reached at all is being offline: the page hears of it as of a change asked offline
    // (refuseOffline) and `then` does not run.
    void sendWrite(platform::UrlRequest request, const ZLPageAnswer& target,
                   std::function<void(ZLBookManager&, const std::optional<Json>&)> then);
    // Runs "oTmpl.<name>()" in the page and parses its answer; nullopt when there is none, it is
    // no JSON or it is too large.
    static std::optional<Json> askPage(platform::WebView* webView, const std::optional<std::string>& function);
    // The stored book_content of a name as an array ([] when there is none).
    Json storedContent(const std::string& name) const;
    // Applies a full-fetch answer (already checked to be an array).
    void replaceStore(const Json& books);
};
