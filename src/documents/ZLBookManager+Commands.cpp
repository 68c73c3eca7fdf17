// The book commands that change books: add, delete, rename, remove items, change the order, and
// the write path they share. Each answers the page {"result": true|false} once the server has
// answered; the store changes only with the server's confirmed answer.

#include "documents/ZLBookManager.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "documents/ZLUserContentIndex.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"

using platform::Json;

namespace {

// The most a page function may hand over for one book.
constexpr size_t kMaximumPageDataBytes = 512 * 1024;

// A name with its escapes replaced, for analytics (as it travels when they do not decode).
std::string unescapedName(const std::string& name) { return platform::removingPercentEncoding(name).value_or(name); }

// Splits at each comma and keeps empty parts: "12,,9" gives "12", "" and "9". The loop runs while
// start <= size, so "12," also yields a last empty part: after "12", start is 3, equal to the
// size. Missing or empty text gives an empty list, not one empty id, and removeItems and
// changeOrderOfItems rely on that to refuse a request without ids.
std::vector<std::string> splitItems(const std::optional<std::string>& items) {
    std::vector<std::string> ids;
    if (!items || items->empty()) return ids;
    size_t start = 0;
    while (start <= items->size()) {
        size_t comma = items->find(',', start);
        if (comma == std::string::npos) comma = items->size();
        ids.push_back(items->substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

// Starts as an array so that an empty list is sent as [] and not as null.
Json idList(const std::vector<std::string>& ids) {
    Json list = Json::array();
    for (const auto& id : ids) list.push_back(id);
    return list;
}

// The type test is needed because a book can hold whatever JSON a page's dataProvider returned.
// The key test keeps an entry without "item_id" from matching an empty id left by splitItems.
bool hasItemId(const Json& entry, const std::string& id) {
    return entry.is_object() && platform::hasKey(entry, "item_id") && platform::textForKey(entry, "item_id") == id;
}

// Only writes the log line; the caller still has to answer the page and return.
void refused(const char* command, const char* why) { ZVLog("[BOOKS] %s refused: %s; nothing sent", command, why); }

}  // namespace

// Runs the named page function and parses the text it returns. Every failure comes back as no
// value, which addBook treats as nothing handed over: it goes on with the book and does not fail
// the command.
std::optional<Json> ZLBookManager::askPage(platform::WebView* webView, const std::optional<std::string>& function) {
    if (!webView || !function) return std::nullopt;
    const auto script = ZVBridgeAnswer::callbackScriptWithoutValue(*function);
    if (!script) return std::nullopt;
    const std::string text = webView->stringByEvaluatingJavaScript(*script);
    if (text.empty()) return std::nullopt;
    // Measured before parsing, so oversized text never reaches the parser. The limit is in bytes:
    // 524288 still pass, 524289 are left out.
    if (text.size() > kMaximumPageDataBytes) {
        ZVLog("[BOOKS] the page's answer is %zu bytes, more than a book may hold; left out", text.size());
        return std::nullopt;
    }
    auto parsed = ZVUtilities::objectFromString(text);
    if (!parsed) ZVLog("[BOOKS] the page's answer is no JSON; left out");
    return parsed;
}

// ---- Add -------------------------------------------------------------------------------------------

void ZLBookManager::addBook(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto name = valueForKey(request, "name");
    const auto items = valueForKey(request, "items");
    const auto callback = valueForKey(request, "callback");
    // Checked before the page is asked for anything. The code below dereferences `name`, so it
    // depends on this test refusing a missing one.
    if (!isSafePathValue(name)) {
        refused("/books/add", "the book name is missing or names no single path segment");
        answerResult(webView, callback, false);
        return;
    }
    const auto extended = askPage(webView, valueForKey(request, "getExtendedParams"));

    // Whether the name is already stored decides between "Add" and "Update", and with it the
    // starting list here, the form of the request body and whether the book is indexed afterwards.
    const bool stored = platform::hasKey(contentDictionary(), *name);
    const std::string operation = stored ? "Update" : "Add";
    Json list = stored ? storedContent(*name) : Json::array();
    const auto ids = splitItems(items);
    for (const auto& id : ids) {
        auto item = getItemForItemID(id);
        // An id that leads to no item is skipped and does not stop the command, so a new book may
        // be sent with an empty list. The analytics below still name every id the page asked for.
        if (!item) continue;
        bool present = false;
        // The list grows as the loop runs, so this also catches an id given twice in one request:
        // adding "5,5,7" to an empty book gives two entries.
        for (const Json& entry : list) present = present || entry == *item;
        if (!present) list.push_back(std::move(*item));
    }
    // The page's own data goes in as one entry behind the items, whatever its JSON type, and is
    // not compared with the entries already there.
    if (auto provided = askPage(webView, valueForKey(request, "dataProvider"))) list.push_back(std::move(*provided));

    const Json analytics = {{"ZelvoEventOperation", operation},
                            {"ZelvoEventItemIds", items ? idList(ids) : Json("")},
                            {"ZelvoEventBookName", unescapedName(*name)}};
    updateBookInServer(list, *name, callback, webView, analytics, extended);
}

// ---- Remove items and change order -----------------------------------------------------------------

void ZLBookManager::removeItems(const std::vector<std::string>& itemIds, const std::optional<std::string>& name,
                                const std::optional<std::string>& callback, platform::WebView* webView) {
    if (itemIds.empty() || !isSafePathValue(name)) {
        refused("/books/removeItems", "no item ids, or the book name names no single path segment");
        answerResult(webView, callback, false);
        return;
    }
    // The new list is built apart from the stored book, which changes only in the handler of
    // updateBookInServer.
    const Json content = storedContent(*name);
    Json collected = Json::array();
    for (const Json& entry : content) {
        if (collected.size() >= itemIds.size()) break;
        for (const auto& id : itemIds)
            if (hasItemId(entry, id)) {
                collected.push_back(entry);
                // One match is enough; without the break, an id named twice would collect the same
                // entry twice.
                break;
            }
    }
    // Stops here because the list would be unchanged, and sending it would report a removal that
    // did not happen.
    if (collected.empty()) {
        refused("/books/removeItems", "the book holds none of the items");
        answerResult(webView, callback, false);
        return;
    }
    // The second pass compares whole entries, so exact copies of a collected entry go too:
    // removing "5" from a book with entries 5, 8 and an identical 5 collects the first and leaves
    // only 8. When nothing is left, the empty list is still sent and the book itself remains.
    Json kept = Json::array();
    for (const Json& entry : content) {
        bool removed = false;
        for (const Json& gone : collected) removed = removed || entry == gone;
        if (!removed) kept.push_back(entry);
    }
    const Json analytics = {{"ZelvoEventOperation", "Remove"},
                            {"ZelvoEventItemIds", idList(itemIds)},
                            {"ZelvoEventBookName", unescapedName(*name)}};
    updateBookInServer(kept, *name, callback, webView, analytics);
}

void ZLBookManager::changeOrderOfItems(const std::vector<std::string>& itemIds, const std::optional<std::string>& name,
                                       const std::optional<std::string>& callback, platform::WebView* webView) {
    if (itemIds.empty() || !isSafePathValue(name)) {
        refused("/books/changeOrder", "no item ids, or the book name names no single path segment");
        answerResult(webView, callback, false);
        return;
    }
    const Json content = storedContent(*name);
    // The outer loop runs over the ids, so the page's order becomes the book's. For a book A, B, C
    // and the ids "C,A", this gives C, A, and the loop further down adds B. An id the book does
    // not hold adds nothing.
    Json ordered = Json::array();
    for (const auto& id : itemIds)
        for (const Json& entry : content)
            if (hasItemId(entry, id)) {
                ordered.push_back(entry);
                break;
            }
    // Items the list does not name keep their old order after the named ones.
    for (const Json& entry : content) {
        // An entry without an "item_id" can never be named, so data that came from a dataProvider
        // is carried over behind the named items and not lost.
        bool named = false;
        for (const auto& id : itemIds) named = named || hasItemId(entry, id);
        if (!named) ordered.push_back(entry);
    }
    const Json analytics = {{"ZelvoEventOperation", "ReOrder"},
                            {"ZelvoEventItemIds", idList(itemIds)},
                            {"ZelvoEventBookName", unescapedName(*name)}};
    updateBookInServer(ordered, *name, callback, webView, analytics);
}

// ---- The write path ----------------------------------------------------------------------------------

void ZLBookManager::updateBookInServer(const Json& list, const std::string& name, const std::optional<std::string>& callback,
                                       platform::WebView* webView, const Json& analytics,
                                       const std::optional<Json>& extendedAttributes) {
    // The name goes into the endpoint built below, so the check is made here too and does not
    // depend on the caller having done it.
    if (!isSafePathValue(name)) {
        refused("a book change", "the book name names no single path segment");
        answerResult(webView, callback, false);
        return;
    }
    const std::string owner = getOwnerID();
    platform::UrlRequest request = serverRequest(
        ZVEndpoints::current().book(owner, name, UIDevice::deviceUniqueIdentifier(), getOwnByFor(owner)), "POST", std::nullopt, true);
    // The operation name in the analytics also steers this method: it selects the body's form,
    // decides whether "bitlyId" is sent and whether the book is indexed. Changing the text in a
    // caller changes the request.
    const std::string operation = platform::textForKey(analytics, "ZelvoEventOperation");
    // A new book without extended attributes is sent as the bare array of entries. Every other
    // write wraps the list in an object under "content".
    if (operation == "Add" && !extendedAttributes) {
        request.httpBody = platform::toJsonText(list);
    } else {
        Json body = {{"content", list}};
        if (extendedAttributes) body["extended_attributes"] = *extendedAttributes;
        if (operation != "Add") {
            // Only a book that is already stored can have this id, so it is looked up for
            // everything but "Add". A missing or null id is left out of the body.
            const Json* record = platform::objectForKey(contentDictionary(), name);
            if (const Json* bitly = record && record->is_object() ? platform::objectForKey(*record, "bitlyId") : nullptr;
                bitly && !bitly->is_null())
                body["bitlyId"] = *bitly;
        }
        request.httpBody = platform::toPrettyJsonText(body);
    }

    const ZLPageAnswer target = ZLPageAnswer::of(webView, callback);
    // The handler holds copies and receives the manager as `self`, because the parameters of this
    // call are references that may be gone when the server answers. The web view is asked for
    // again through `target` at that point.
    sendWrite(std::move(request), target, [target, analytics, operation](ZLBookManager& self, const std::optional<Json>& answer) {
        // An answer that could not be stored counts as a failure as well, so the page hears true
        // only after the device's copy has been updated.
        if (!answer || !self.saveBookContentInDevice(*answer)) {
            ZVLog("[BOOKS] the server did not confirm the change; the book stays as it was");
            answerResult(target.webView(), target.callback, false);
            return;
        }
        // The server's ids are added to a copy of the analytics, since a new book has no "bookid"
        // until this answer arrives.
        Json params = analytics;
        if (const Json* id = platform::objectForKey(*answer, "bookid")) params["ZelvoEventBookID"] = *id;
        if (const Json* bitly = platform::objectForKey(*answer, "bitlyId")) params["ZelvoEventBitlyID"] = *bitly;
        sendBookAnalytics(createBookAnalyticsDict(params));
        answerResult(target.webView(), target.callback, true);
        // "Update", "Remove" and "ReOrder" pass through this handler too but leave the index
        // alone; a rename does its own indexing in renameBook.
        if (operation == "Add") ZLUserContentIndex::indexBook(*answer);
    });
}

// ---- Delete and rename -------------------------------------------------------------------------------

void ZLBookManager::deleteBook(const std::optional<std::string>& name, const std::optional<std::string>& callback,
                               platform::WebView* webView) {
    // Unlike renameBook, this does not ask whether the book is stored, so a book known only to the
    // server can be deleted too. Erasing an absent key in the handler then does nothing.
    if (!isSafePathValue(name)) {
        refused("/books/delete", "the book name is missing or names no single path segment");
        answerResult(webView, callback, false);
        return;
    }
    const std::string owner = getOwnerID();
    platform::UrlRequest request = serverRequest(
        ZVEndpoints::current().book(owner, *name, UIDevice::deviceUniqueIdentifier(), getOwnByFor(owner)), "DELETE", std::nullopt, true);
    setAppContext(request);
    const ZLPageAnswer target = ZLPageAnswer::of(webView, callback);
    // `name` is captured as a string of its own, because the parameter is a reference to the
    // caller's optional.
    sendWrite(std::move(request), target, [target, name = *name](ZLBookManager& self, const std::optional<Json>& answer) {
        if (!answer) {
            ZVLog("[BOOKS] the server did not confirm the deletion; the book stays");
            answerResult(target.webView(), target.callback, false);
            return;
        }
        self.contentDictionary().erase(name);
        self.savecontentDictionary();
        const Json params = {{"ZelvoEventOperation", "Delete"},
                             {"ZelvoEventBookName", unescapedName(name)},
                             {"ZelvoEventBookID", platform::textForKey(*answer, "bookid")},
                             {"ZelvoEventBitlyID", platform::textForKey(*answer, "bitlyId")}};
        sendBookAnalytics(createBookAnalyticsDict(params));
        answerResult(target.webView(), target.callback, true);
        // The index entry is removed under the owner the server's answer names, not the one the
        // request was built with.
        ZLUserContentIndex::deleteBookIndex(name, platform::textForKey(*answer, "owner_id"));
    });
}

void ZLBookManager::renameBook(const std::optional<std::string>& name, const std::optional<std::string>& newName,
                               const std::optional<std::string>& callback, platform::WebView* webView) {
    // The stored test comes first because the request carries the book's content along with the
    // new name. `!name` has to stand before the lookup, which dereferences it.
    if (!name || !platform::hasKey(contentDictionary(), *name)) {
        refused("/books/rename", "the book is not stored");
        answerResult(webView, callback, false);
        return;
    }
    // The old name becomes part of the endpoint. The new one travels only in the body, but the
    // book is filed under it afterwards, and the other commands here would refuse every later
    // change to a book whose name fails this test.
    if (!isSafePathValue(name) || !isSafePathValue(newName)) {
        refused("/books/rename", "a book name names no single path segment");
        answerResult(webView, callback, false);
        return;
    }
    const std::string owner = getOwnerID();
    platform::UrlRequest request =
        serverRequest(ZVEndpoints::current().bookRename(owner, *name, UIDevice::deviceUniqueIdentifier()), "POST", std::nullopt, true);
    request.httpBody = platform::toJsonText(Json{{"name", *newName}, {"content", storedContent(*name)}});
    const ZLPageAnswer target = ZLPageAnswer::of(webView, callback);
    sendWrite(std::move(request), target, [target, name = *name, newName = *newName](ZLBookManager& self,
                                                                              const std::optional<Json>& answer) {
        if (!answer) {
            ZVLog("[BOOKS] the server did not confirm the new name; the book stays");
            answerResult(target.webView(), target.callback, false);
            return;
        }
        // Filed under the new name as the page sent it, so a rename to the same name keeps the book.
        self.contentDictionary().erase(name);
        self.contentDictionary()[newName] = *answer;
        self.savecontentDictionary();
        // The ids are read from the content the server returned, not from the list that was sent.
        // Entries without an "item_id" are passed over, and an answer without "book_content" gives
        // an empty array.
        Json ids = Json::array();
        if (const Json* content = platform::arrayForKey(*answer, "book_content"))
            for (const Json& entry : *content)
                if (entry.is_object())
                    if (const Json* id = platform::objectForKey(entry, "item_id")) ids.push_back(*id);
        const Json params = {{"ZelvoEventOperation", "Rename"},
                             {"ZelvoEventBookName", unescapedName(newName)},
                             {"ZelvoEventOldBookName", unescapedName(name)},
                             {"ZelvoEventItemIds", ids},
                             {"ZelvoEventBookID", platform::textForKey(*answer, "bookid")},
                             {"ZelvoEventBitlyID", platform::textForKey(*answer, "bitlyId")}};
        sendBookAnalytics(createBookAnalyticsDict(params));
        answerResult(target.webView(), target.callback, true);
        // The old index entry goes before the new one is made; the other way round, a rename to
        // the same name could remove the entry just written.
        ZLUserContentIndex::deleteBookIndex(name, platform::textForKey(*answer, "owner_id"));
        ZLUserContentIndex::indexBook(*answer);
    });
}

// Lets callers outside this file split an id list by the same rules addBook uses, including the
// empty result that removeItems and changeOrderOfItems refuse.
std::vector<std::string> ZLBookManager::splitItemIds(const std::optional<std::string>& items) { return splitItems(items); }
