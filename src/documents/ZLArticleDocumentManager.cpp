/*
 * Works out which files an article needs for offline reading and describes each one as a record.
 * parseFileUrlsFromArticle leads: it has the item read under the "keysToDownload" table, where a
 * spec's type picks the reader, then drops addresses by extension, and last lets setFileInfo turn
 * the rest into records keyed by address. The readers return no value instead of an empty list, so
 * append can join their results without further tests. prepareArrayOfDownloadableFiles works on a
 * finished entry and picks the records still to be fetched.
 */
#include "documents/ZLArticleDocumentManager.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDatabaseManager.h"
#include "platform/Log.h"
#include "platform/Regex.h"
#include "platform/Url.h"

#include <algorithm>
#include <cctype>

namespace {

using platform::Json;
using Addresses = ZLArticleDocumentManager::Addresses;

// An address as a whole value: scheme, host (with a port, which the platform's own pattern leaves
// out although servers on a port are common), path segments and a query.
const char* const kWholeAddressPattern =
    "https?://[A-Za-z0-9.-]+(:[0-9]{1,5})?(/[A-Za-z0-9-_. ]+)*/?(\\?[A-Za-z0-9&=;+ !'()*-._~%]+)?";

// The result is a pointer, not a copy, so the caller has to keep `restrictions` alive while it
// uses the entry.
const Json* restrictionsEntry(const Json& restrictions, const char* key) {
    const Json* inner = platform::objectForKey(restrictions, "documentDownloadRestrictions");
    if (!inner || !inner->is_object()) return nullptr;
    return platform::objectForKey(*inner, key);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void append(Addresses& into, const std::optional<Addresses>& more) {
    if (more) into.insert(into.end(), more->begin(), more->end());
}

std::optional<Addresses> nothingWhenEmpty(Addresses addresses) {
    return addresses.empty() ? std::nullopt : std::optional<Addresses>(std::move(addresses));
}

// The scheme is compared in lower case, so "HTTPS" passes as well; an address without a scheme is
// refused.
bool isWebAddress(const std::string& address) {
    const auto scheme = platform::Url(address).scheme();
    return scheme && (lowerCase(*scheme) == "http" || lowerCase(*scheme) == "https");
}

}  // namespace

bool ZLArticleDocumentManager::isValidString(const Json& value) { return value.is_string() && !value.get<std::string>().empty(); }

std::optional<std::string> ZLArticleDocumentManager::urlFrom(const Json& value) {
    return isValidString(value) ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
}

std::optional<Addresses> ZLArticleDocumentManager::urlFromRichtext(const Json& text) {
    if (!isValidString(text)) return std::nullopt;
    const auto found = ZVUtilities::getHttpURLsForString(text.get<std::string>());
    Addresses addresses;
    for (const auto& address : found.value_or(Addresses()))
        if (!address.empty()) addresses.push_back(address);
    return nothingWhenEmpty(std::move(addresses));
}

std::optional<Addresses> ZLArticleDocumentManager::urlsFromDictionary(const Json& dictionary, const Json& keys) {
    if (!dictionary.is_object() || !keys.is_array()) return std::nullopt;
    // Compiled once, on the first call. Should that fail, the test below sends each value through
    // urlFromRichtext instead.
    static const auto wholeAddress = platform::Regex::create(kWholeAddressPattern, platform::Regex::CaseInsensitive);
    Addresses addresses;
    for (const auto& key : keys) {
        if (!isValidString(key)) continue;
        const Json* value = platform::objectForKey(dictionary, key.get<std::string>());
        if (!value || !isValidString(*value)) continue;
        const std::string text = value->get<std::string>();
        // The whole value is tried first because the text search would lose a port: a plain
        // address on port 8080 is taken unchanged here, while a sentence with an address in it
        // fails the match and is searched.
        if (wholeAddress && wholeAddress->matchesWhole(text))
            addresses.push_back(text);
        else
            append(addresses, urlFromRichtext(*value));
    }
    return nothingWhenEmpty(std::move(addresses));
}

std::optional<Addresses> ZLArticleDocumentManager::urlsFromArrayOfDictionary(const Json& array, const Json& keys) {
    if (!array.is_array()) return std::nullopt;
    Addresses addresses;
    for (const auto& element : array) append(addresses, urlsFromDictionary(element, keys));
    return nothingWhenEmpty(std::move(addresses));
}

std::optional<Addresses> ZLArticleDocumentManager::addressesUnderKeySpecs(const Json& dictionary, const char* tableName) {
    // Held in a local because `table` and the specs in the loop are reached through pointers and
    // references into it.
    const Json restrictions = ZVAppSettingsManager::sharedInstance().documentDownloadRestrictions();
    const Json* table = restrictionsEntry(restrictions, tableName);
    if (!table || !table->is_object() || !dictionary.is_object()) return std::nullopt;
    Addresses addresses;
    // Stands in for a key the item lacks. Each reader refuses null, so such a key adds nothing and
    // needs no branch of its own.
    static const Json kNoValue;
    static const Json kNoKeys = Json::array();
    for (const auto& [key, spec] : table->items()) {
        if (!spec.is_object()) continue;
        const Json* found = platform::objectForKey(dictionary, key);
        const Json& value = found ? *found : kNoValue;
        const Json* innerKeys = platform::objectForKey(spec, "key");
        const std::string type = platform::textForKey(spec, "type");
        // A "url" value is taken as it is, with no pattern test; what is not http or https is
        // turned away later by setFileInfo. A type not named in this chain adds nothing.
        if (type == "url") {
            if (auto address = urlFrom(value)) addresses.push_back(*address);
        } else if (type == "object") {
            append(addresses, urlsFromDictionary(value, innerKeys ? *innerKeys : kNoKeys));
        } else if (type == "array") {
            append(addresses, urlsFromArrayOfDictionary(value, innerKeys ? *innerKeys : kNoKeys));
        } else if (type == "richText") {
            append(addresses, urlFromRichtext(value));
        }
    }
    return nothingWhenEmpty(std::move(addresses));
}

std::optional<Addresses> ZLArticleDocumentManager::allDownloadURLFromArticleDict(const Json& article) const {
    return addressesUnderKeySpecs(article, "keysToDownload");
}

void ZLArticleDocumentManager::filterOutUnwantedUrls(Addresses& urls) const {
    const Json restrictions = ZVAppSettingsManager::sharedInstance().documentDownloadRestrictions();
    const Json* inner = platform::objectForKey(restrictions, "documentDownloadRestrictions");
    // Without a restrictions object the list stays untouched. With one that has no
    // "allowedMimeTypes" object, `types` stays empty and every address is erased.
    if (!inner || !inner->is_object()) return;
    const Json* allowed = platform::objectForKey(*inner, "allowedMimeTypes");
    std::vector<std::string> types;
    // The keys are the extensions; the values under them are not used.
    if (allowed && allowed->is_object())
        for (const auto& [type, mimes] : allowed->items()) types.push_back(lowerCase(type));
    std::erase_if(urls, [&](const std::string& address) {
        // The query is cut off first, so an address ending in photo.JPG?w=200 is judged by
        // photo.JPG and matches an allowed "jpg". An address without an extension is erased.
        const auto extension = fileExtension(address.substr(0, address.find('?')), std::nullopt);
        return !extension || std::find(types.begin(), types.end(), lowerCase(*extension)) == types.end();
    });
}

void ZLArticleDocumentManager::setFileInfo(const Json& info, Json& target) const {
    const std::string address = platform::textForKey(info, kZLFileUrlKey);
    if (!isWebAddress(address)) {
        ZVLog("[ZLArticleDocumentManager] not kept offline: %s is no http or https address", address.c_str());
        return;
    }
    auto record = fileInfoDictForFileUrl(address);
    if (!record) {
        ZVLog("[ZLArticleDocumentManager] not kept offline: %s names no file that can be stored", address.c_str());
        return;
    }
    (*record)[kZLFileArtIdKey] = platform::integerValue(info.value("articleId", Json(0)));
    (*record)[kZLFileCatIdKey] = platform::integerValue(info.value("categoryId", Json(0)));
    // The address is the key, so one that was found under two item keys still gives a single
    // record.
    target[address] = std::move(*record);
}

Json ZLArticleDocumentManager::parseFileUrlsFromArticle(const std::optional<Json>& article) const {
    Json entry = {{kZLDownloadStatusNameKey, ZLDatabaseManager::downloadedStatusStringForStatus(ZLDownloadStatusDownloading)}};
    // This test must come before the item.value calls below, which throw on anything but an
    // object. The caller then gets an entry with a status and no "files".
    if (!article || !article->is_object()) return entry;
    const Json& item = *article;
    if (const Json* added = platform::objectForKey(item, "item_addDateTime"); added && !added->is_null())
        entry["createdAt"] = platform::textOf(*added);
    entry["categoryId"] = item.value("category_id", Json(nullptr));

    Addresses addresses = allDownloadURLFromArticleDict(item).value_or(Addresses());
    filterOutUnwantedUrls(addresses);
    Json files = Json::object();
    // The records take both ids through integerValue, with 0 when the item has none, while the
    // entry above keeps the category as the item gives it, or null.
    const Json itemCategory = platform::integerValue(item.value("category_id", Json(0)));
    const Json itemId = platform::integerValue(item.value("item_id", Json(0)));
    for (const auto& address : addresses)
        setFileInfo(Json{{"categoryId", itemCategory}, {"articleId", itemId}, {kZLFileUrlKey, address}}, files);
    if (!files.empty()) entry["files"] = std::move(files);
    return entry;
}

std::vector<Json*> ZLArticleDocumentManager::prepareArrayOfDownloadableFiles(Json& entry) {
    std::vector<Json*> pending;
    if (!entry.is_object()) return pending;
    auto files = entry.find("files");
    if (files == entry.end() || !files->is_object()) return pending;
    for (auto it = files->begin(); it != files->end(); ++it) {
        // A reference, not a copy: its address is handed out, so a status set through the pointer
        // shows in the entry itself.
        Json& record = it.value();
        if (!record.is_object()) continue;
        // Anything but "succeeded" counts as pending, so a file whose download was begun but not
        // finished is offered again.
        if (platform::textForKey(record, kZLDownloadStatusNameKey) != "succeeded") pending.push_back(&record);
    }
    return pending;
}
