/*
 * Carries out commands that a web page sends to the app as URL requests: each handler compares the
 * command with the names it knows, reads the parameters from the request, does the native work
 * and, where the page gave a callback, answers by sending script to the web view. For most bool
 * handlers true means that the command was not theirs and false that it was consumed, which
 * includes refused and failed ones; the picture handler uses 0 and 1 instead. Lasting state sits
 * in shared stores such as the user defaults, the provider store, the cloud values and the toolbar
 * settings, which are read whole, changed and written back. Text from a page is measured, parsed
 * or checked against fixed lists and folders before it reaches those stores, the notification
 * center or the file system.
 */
#include "templates/ZLRequestHandler.h"

#include "accounts/ZVICloudManager.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSString+MD5Addition.h"
#include "core/NSURL+Addtions.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVPageKeyValueStore.h"
#include "core/ZVUtilities.h"
#include "documents/ZLBookManager.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/GenericUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/Dates.h"
#include "platform/DispatchQueue.h"
#include "platform/EventStore.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using platform::Json;

namespace {

// The provider entry that setAppContext writes and removes. setOAuthProvider takes its entry's
// name from the page, so it can address this same entry.
const std::string kDefaultProviderName = "DefaultProvider";
// User defaults key holding the name of the provider that counts as the default. Only the name is
// kept there; the token goes into the provider store.
const std::string kDefaultProviderKey = "defaultProvider";

platform::UserDefaults& requestHandlerDefaults() { return platform::UserDefaults::standardUserDefaults(); }

std::optional<std::string> R(const platform::UrlRequest& request, const std::string& key) { return valueForKey(request, key); }
// Nothing is unescaped here, so a caller that needs plain text, such as JSON or a picture's url,
// passes the result through unescaped itself.
std::optional<std::string> Q(const platform::UrlRequest& request, const std::string& key) {
    return ZVUtilities::getValueForKey(key, request);
}
std::optional<std::string> unescaped(const std::optional<std::string>& value) { return zvrouter::unescaped(value); }
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// A text from a page in a log line: at most its first bytes.
std::string logged(const std::string& text) {
    constexpr size_t kLimit = 256;
    // The limit counts bytes: a text of 256 bytes is logged whole, one of 257 is cut to its first
    // 256 and gets the ellipsis.
    return text.size() <= kLimit ? text : text.substr(0, kLimit) + "…";
}

bool isReachable() { return ZVUtilities::getAppDelegate().isReachable(); }

// "Yes" as the platform reads a text: a first character t, T, y, Y or a digit 1 to 9.
bool readsAsYes(const std::optional<std::string>& text) {
    if (!text || text->empty()) return false;
    // One character decides: "true", "Yes" and "10" read as yes, while "0", "no", "false" and "
    // yes" with a leading space do not.
    const char first = (*text)[0];
    return first == 't' || first == 'T' || first == 'y' || first == 'Y' || (first >= '1' && first <= '9');
}

// The JSON of a profile a page sent (still escaped): nullopt, with a log line, when it is not JSON.
std::optional<Json> profileFromPage(const std::optional<std::string>& escaped, const char* command) {
    const auto text = unescaped(escaped);
    // A missing profile gives nullopt without a log line. Callers turn both kinds of nullopt into
    // a JSON null, so the provider entry is still written.
    if (!text) return std::nullopt;
    auto profile = platform::parseJson(*text);
    if (!profile) ZVLog("[SIGN_IN] %s: the profile is not JSON; the entry keeps no profile", command);
    return profile;
}

// Every key with a null value removed, at the top and in each dictionary directly inside.
void removeNullEntries(Json& profile) {
    // A JSON null, which stands for a missing profile, is left as it is. Example:
    // {"a":null,"b":{"c":null,"d":{"e":null}}} becomes {"b":{"d":{"e":null}}}, because the
    // cleaning stops one level down. Lists are not entered.
    if (!profile.is_object()) return;
    // erase hands back the entry after the removed one, so the iterator is advanced only when the
    // entry stays. Advancing after an erase as well would skip an entry.
    for (auto it = profile.begin(); it != profile.end();) it = it->is_null() ? profile.erase(it) : std::next(it);
    for (auto& [key, value] : profile.items()) {
        (void)key;
        if (!value.is_object()) continue;
        for (auto it = value.begin(); it != value.end();) it = it->is_null() ? value.erase(it) : std::next(it);
    }
}

// The profile as the page reads it: a text as itself, anything else as compact JSON, "" for none.
std::string profileText(const Json* profile) {
    // An entry stored with a null profile reads the same as no entry at all.
    if (!profile || profile->is_null()) return "";
    if (profile->is_string()) return profile->get<std::string>();
    return ZVUtilities::getStringFromObject(*profile).value_or("");
}

// A file's real path lies inside one of the folders (both resolved, links followed).
bool liesInside(const std::string& file, const std::vector<std::string>& folders) {
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist, so such a file counts as outside. It also
    // resolves ".." and links, which a comparison of the raw text would miss.
    if (!::realpath(file.c_str(), resolved)) return false;
    const std::string real = resolved;
    for (const std::string& folder : folders) {
        char base[PATH_MAX];
        // A folder that is unnamed or does not exist yet, such as an image folder not made so far,
        // is passed over and the remaining folders still count.
        if (folder.empty() || !::realpath(folder.c_str(), base)) continue;
        // The closing slash makes the match end at a folder boundary: with the base /data/doc, the
        // file /data/doc/a.png lies inside and /data/docs/a.png does not.
        const std::string prefix = std::string(base) + "/";
        if (real.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

std::string parentFolder(const std::string& path) {
    // "/img/a.png" gives "/img". A path without a slash gives an empty text, which liesInside
    // skips.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The image types of the cache that saveImage looks in, in order: the image store, content
// images, ads.
constexpr int kSaveImageTypes[] = {ZVCacheImageURLCache, ZVCacheImageSplash, ZVCacheImageAd};

}  // namespace

// ---- content model -------------------------------------------------------------------------------

void ZLRequestHandler::processJsonRequest(const platform::UrlRequest& request, platform::WebView& webView) {
    const auto callback = R(request, "callback");
    if (!callback) {
        ZVLog("[BRIDGE] getjson/jsonObject without a callback; nothing answered");
        return;
    }
    const Json categories = ZVDataSourceManager::sharedInstance().dataSource();
    // No content on the device is a failure to tell, not a publication without categories.
    if (!categories.is_array() || categories.empty()) {
        // The failure goes through the same callback as the categories would, so the page is told
        // instead of being left waiting.
        ZVBridgeAnswer::answer(webView, *callback, ZVFailureWords::answerForPage(ZVFailureWords::wordsFor(ZVLocalFailure::ContentNotOnDevice)));
        return;
    }
    ZVBridgeAnswer::answer(webView, *callback, categories);
}

// ---- books ---------------------------------------------------------------------------------------

bool ZLRequestHandler::processBooksRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView) {
    // The result is false on every path, so a books command counts as consumed even when it is
    // unknown or refused for want of a network.
    const platform::UrlRequest& request = command.request();
    const auto& url = request.url;
    ZLBookManager& books = ZLBookManager::sharedManager();
    const auto callback = R(request, "callback");
    // The three reads answer from the store, also offline.
    if (command.names("books/getBooks")) {
        ZVLog("request=%s", ZVBridgeRouteTable::commandWordOf(url).c_str());
        // The callback is handed on even when it is absent, unlike the two reads below, which look
        // nothing up without one.
        books.getBooks(&webView, callback, boolForKey(request, "refresh"));
        return false;
    }
    if (command.names("books/getItems")) {
        if (callback) ZVBridgeAnswer::answer(webView, *callback, books.getItemsInBook(R(request, "name")));
        return false;
    }
    if (command.names("books/getBookNames")) {
        if (callback) ZVBridgeAnswer::answer(webView, *callback, books.getBooksNamesForItemId(R(request, "itemId")));
        return false;
    }
    // This gate stands between the reads and the changes. A command placed above it works offline;
    // one placed below is refused offline, and that includes an unknown command.
    if (!isReachable()) {
        ZLBookManager::refuseOffline(&webView, callback);
        return false;
    }
    const auto name = R(request, "name");
    if (command.names("books/add")) {
        // Adding passes the whole request on, while the other changes get their parameters already
        // picked out here.
        books.addBook(request, &webView);
    } else if (command.names("books/delete")) {
        books.deleteBook(name, callback, &webView);
    } else if (command.names("books/rename")) {
        books.renameBook(name, R(request, "newName"), callback, &webView);
    } else if (command.names("books/removeItems")) {
        books.removeItems(ZLBookManager::splitItemIds(R(request, "items")), name, callback, &webView);
    } else if (command.names("books/changeOrder")) {
        books.changeOrderOfItems(ZLBookManager::splitItemIds(R(request, "items")), name, callback, &webView);
    } else {
        ZVLog("[BOOKS] unknown books command %s; nothing done", ZVBridgeRouteTable::commandWordOf(url).c_str());
    }
    return false;
}

// ---- sign-in context -----------------------------------------------------------------------------

bool ZLRequestHandler::appContextRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView) {
    const platform::UrlRequest& request = command.request();
    if (command.names("http://appsurl/setAppContext")) {
        // The whole dictionary of providers is read, changed in one entry and written back, so the
        // entries of other providers survive. A missing store starts as an empty dictionary.
        Json providers = ZVUtilities::getOAuthProviderStore().value_or(Json::object());
        const auto token = Q(request, "token");
        // A call with a token always writes the entry. A call without one works on what is there:
        // it creates an entry with an empty token when none exists and removes the entry when one
        // does. So the same call without a token, sent twice to an empty store, first adds the
        // entry and then takes it away.
        if (present(token) || !providers.contains(kDefaultProviderName)) {
            Json entry = Json::object();
            // A profile that is missing or not JSON is stored as null, which getAppContext later
            // turns into an empty text.
            entry["profile"] = profileFromPage(Q(request, "value"), "setAppContext").value_or(Json());
            entry["access_token"] = token.value_or("");
            providers[kDefaultProviderName] = std::move(entry);
            requestHandlerDefaults().setObject(kDefaultProviderName, kDefaultProviderKey);
        } else {
            providers.erase(kDefaultProviderName);
        }
        // The tokens go to the keychain's store; neither they nor the profile are logged.
        ZVUtilities::setOAuthProviderStore(providers);
        requestHandlerDefaults().synchronize();
        ZVLog("[SIGN_IN] setAppContext: the page's sign-in context is kept");
        return false;
    }
    if (command.names("http://appsurl/setOAuthProvider")) {
        const auto name = Q(request, "name");
        // The name becomes the key of the entry, so an absent or empty one is turned away before
        // the store is read.
        if (!present(name)) {
            ZVLog("[SIGN_IN] setOAuthProvider without a provider name; nothing changed");
            return false;
        }
        Json providers = ZVUtilities::getOAuthProviderStore().value_or(Json::object());
        const auto token = Q(request, "token");
        // Follows the same rule as setAppContext, but for the provider the page names: a token
        // writes, no token creates a missing entry or removes an existing one.
        if (present(token) || !providers.contains(*name)) {
            Json profile = profileFromPage(Q(request, "profile"), "setOAuthProvider").value_or(Json());
            // Null entries are dropped before storing, at the top and one level down. The profile
            // from setAppContext is stored with its nulls.
            removeNullEntries(profile);
            providers[*name] = Json{{"profile", profile},
                                    {"access_token", token.value_or("")},
                                    {"state", Q(request, "state").value_or("")}};
            // The provider becomes the default only when the page asks for it, and only while its
            // entry is being written. Otherwise the default chosen earlier stays.
            if (readsAsYes(Q(request, "defaultProvider"))) requestHandlerDefaults().setObject(*name, kDefaultProviderKey);
        } else {
            providers.erase(*name);
        }
        ZVUtilities::setOAuthProviderStore(providers);
        requestHandlerDefaults().synchronize();
        ZVLog("[SIGN_IN] setOAuthProvider: the provider's entry is kept");
        return false;
    }
    if (command.names("http://appsurl/getAppContext")) {
        const auto entry = ZVUtilities::getOAuthProviderInfo();
        // The profile only: the entry's token never goes to a page this way.
        const std::string text = profileText(entry ? platform::objectForKey(*entry, "profile") : nullptr);
        if (const auto callback = Q(request, "callback"))
            ZVBridgeAnswer::send(webView, ZVBridgeAnswer::quotedTextCallbackScript(*callback, text));
        return false;
    }
    if (command.names("http://appsurl/reset")) {
        ZVUtilities::getAppDelegate().resetAndReLaunchApp();
        return false;
    }
    return true;
}

// ---- values pages keep ---------------------------------------------------------------------------

std::string ZLRequestHandler::getHashKeyFromRequest(const platform::UrlRequest& request) {
    // The key is whatever follows the last slash of the full URL: a URL ending in "/color" gives
    // "color", and one ending in a slash gives an empty key. A query would be part of the key, and
    // nothing is unescaped here.
    const std::string text = request.url.absoluteString();
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Adding takes key and value as parameters, while reading and deleting take the key from the end
// of the URL through getHashKeyFromRequest. The user defaults are synchronized only after a change
// that succeeded.
bool ZLRequestHandler::hashRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView) {
    const platform::UrlRequest& request = command.request();
    if (command.names(kAddHashKey)) {
        const auto key = Q(request, "key");
        const auto value = Q(request, "value");
        const auto callback = Q(request, "callback");
        bool stored = false;
        // Only a missing key or value stops here; an empty one goes on to the store, which
        // decides. The page gets 0 both for missing parameters and for a refusal.
        if (key && value) {
            stored = ZVPageKeyValueStore::setValueForKey(*value, *key);
            if (stored) {
                requestHandlerDefaults().synchronize();
            } else {
                // The key is the page's text: not logged.
                ZVLog("[BRIDGE] addhash refused: the key is one the app keeps, or the key or value is too long");
            }
        }
        if (present(callback)) ZVBridgeAnswer::answer(webView, *callback, stored ? 1 : 0);
        return false;
    }
    if (command.names(kGetHashKey)) {
        const auto value = ZVPageKeyValueStore::valueForKey(getHashKeyFromRequest(request));
        // A key without a value is answered with an empty text, so the page cannot tell it from a
        // key whose stored value is empty.
        ZVBridgeAnswer::send(webView, ZVBridgeAnswer::setHashScript(value.value_or("")));
        return false;
    }
    if (command.names(kDeleteHashKey)) {
        // Deleting sends nothing back to the page, whether or not the key was there.
        if (ZVPageKeyValueStore::removeValueForKey(getHashKeyFromRequest(request))) requestHandlerDefaults().synchronize();
        return false;
    }
    return true;
}

// ---- cloud values --------------------------------------------------------------------------------

bool ZLRequestHandler::iCloudRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView) {
    const platform::UrlRequest& request = command.request();
    // Set and append share one branch, and at most one of the two flags is true. They differ only
    // in whether the earlier value is put in front.
    const bool set = command.names("http://appsurl/setICloud");
    const bool append = !set && command.names("http://appsurl/appendICloud");
    auto& cloud = ZVICloudManager::shared();
    if (set || append) {
        const auto key = Q(request, "key");
        const auto value = Q(request, "value");
        const auto callback = Q(request, "callback");
        bool stored = false;
        if (key && value) {
            std::string text = *value;
            if (append) {
                // Appending joins with a comma: "a" stored and "b" sent gives "a,b". With nothing
                // stored, or a null, the new value stands alone; a stored empty text still counts
                // and gives ",b". A value that is not text is turned into text first.
                if (const auto before = cloud.get(*key); before && !before->is_null())
                    text = (before->is_string() ? before->get<std::string>() : platform::textOf(*before)) + "," + *value;
            }
            // The value is stored as JSON text and not parsed here; cloudValueForPage decides its
            // type when a page reads it back.
            stored = cloud.set(Json(text), *key);
        }
        if (present(callback)) ZVBridgeAnswer::answer(webView, *callback, stored ? 1 : 0);
        return false;
    }
    if (command.names("http://appsurl/getICloud")) {
        const auto key = Q(request, "key");
        const auto callback = Q(request, "callback");
        // Without a key the page gets no answer even if it gave a callback. A key with nothing
        // stored is answered with null.
        if (!key) return false;
        if (present(callback)) ZVBridgeAnswer::answer(webView, *callback, cloudValueForPage(cloud.get(*key)));
        return false;
    }
    return true;
}

Json ZLRequestHandler::cloudValueForPage(const std::optional<Json>& stored) {
    // Examples: the stored text "12" reaches the page as the number 12, "a,b" fails to parse and
    // stays a string, and a missing value becomes null.
    if (!stored) return Json();
    if (!stored->is_string()) return *stored;
    // A stored text that is JSON (a number, a list, a dictionary) reaches the page as that value;
    // any other text as a string. Either way it is encoded, never run.
    if (auto parsed = platform::parseJson(stored->get<std::string>())) return *parsed;
    return *stored;
}

// ---- custom analytics events ---------------------------------------------------------------------

Json ZLRequestHandler::customEventParameters(const std::optional<std::string>& jsonParam) {
    // The event is built in layers, each replacing entries of the same name from the one before:
    // the data source's analytics data, the page's entries, then the device values. The "default."
    // and "custom." rules run last, over the merged result.
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (!event.is_object()) event = Json::object();
    if (jsonParam) {
        if (const auto parsed = platform::parseJson(*jsonParam); parsed && parsed->is_object()) {
            for (const auto& [key, value] : parsed->items()) event[key] = value;
        } else {
            ZVLog("[ANALYTICS] the custom event's jsonParam is not a JSON dictionary; its entries are left out");
        }
    }
    // These six values are set after the page's entries and so win over entries of the same name.
    // An entry such as "custom.ZelvoEventNetId" is renamed further down and therefore wins over
    // them in turn.
    event["ZelvoEventNetId"] = ZVUtilities::getNetId().value_or("");
    event["ZelvoEventUniqueId"] = UIDevice::deviceUniqueIdentifier();
    event["ZelvoEventDeviceType"] = ZVUtilities::getDeviceType();
    event["ZelvoEventOSVersion"] = platform::Application::shared().systemVersion();
    event["ZelvoEventStartTime"] = ZVUtilities::getCurrentTimeString();
    event["ZelvoEventOrientation"] = std::to_string(ZVUtilities::getDeviceCurrentOrientaion());

    const auto& defaultKeys = ZVDataSource::returnDefaultKeys();
    // The keys are copied first because the loop below adds and removes entries, which must not
    // happen while iterating over the event itself.
    std::vector<std::string> keys;
    for (const auto& [key, value] : event.items()) {
        (void)value;
        keys.push_back(key);
    }
    for (const std::string& key : keys) {
        Json value = event[key];
        if (!value.is_null()) {
            // The text form serves only to look for the prefix. A number or a dictionary is
            // written back with its own type.
            const std::string text = value.is_string() ? value.get<std::string>() : platform::textOf(value);
            const std::string prefix = "default.";
            if (text.rfind(prefix, 0) == 0) {
                const std::string name = text.substr(prefix.size());
                // A value can point to another entry: with "city" among the default keys,
                // {"place":"default.city","city":"Rome"} gives "place" the value "Rome". If the
                // name is not a default key, or its entry is missing or null, the text
                // "default.city" stays.
                if (std::find(defaultKeys.begin(), defaultKeys.end(), name) != defaultKeys.end()) {
                    const Json* replacement = platform::objectForKey(event, name);
                    if (replacement && !replacement->is_null()) value = *replacement;
                }
            }
            event[key] = value;
        }
        // Runs after the replacement above, so "custom.place" with the value "default.city" can
        // end as "place" with "Rome". The 7 is the length of "custom.". The prefixed key is
        // removed in any case, so a null value leaves no entry behind.
        if (key.rfind("custom.", 0) == 0) {
            if (!value.is_null()) event[key.substr(7)] = value;
            event.erase(key);
        }
    }
    return event;
}

bool ZLRequestHandler::customEventRequest(const ZVBridgeCommandUrl& command, platform::WebView&) {
    const platform::UrlRequest& request = command.request();
    if (!command.names("http://appsurl/analytics/customEvent")) return true;
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) {
        ZVLog("analyticSender is nil");
        return false;
    }
    const std::string name = Q(request, "eventName").value_or("");
    // The page may escape its JSON twice.
    const auto jsonParam = unescaped(unescaped(Q(request, "jsonParam")));
    ZVLog("jsonParam=%s", logged(jsonParam.value_or("(null)")).c_str());
    // Built before the work is queued, so the start time and orientation are those of the moment
    // the command came in, not of the moment it is sent.
    Json event = customEventParameters(jsonParam);
    ZVLog("Custom event =%s params=%s", logged(name).c_str(), logged(event.dump()).c_str());
    // The task holds its own copies of the event and the name, since the locals are gone when it
    // runs. The sender is captured as a plain pointer and must outlive the task.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([sender, event, name]() mutable {
        sender->sendCustomEvent(event, name);
    });
    return false;
}

// ---- toolbar settings ----------------------------------------------------------------------------

bool ZLRequestHandler::handleUdateRegisterSettings(platform::WebView& webView, const platform::UrlRequest& request) {
    const auto escaped = Q(request, "registerSettings");
    // The limit is checked on the text as it arrived, before the work of unescaping and parsing is
    // spent on it.
    if (escaped && escaped->size() > kMaxSettingsLength) {
        ZVLog("[BRIDGE] registerSettings refused: %zu bytes, more than toolbar settings may hold", escaped->size());
        return false;
    }
    // Missing settings become an empty text, which then fails as JSON and is refused below with
    // the parser's reason.
    const std::string settings = unescaped(escaped).value_or("");
    ZVLog("Regestersettings=%s", logged(settings).c_str());
    const auto callback = Q(request, "callback");
    std::string reason;
    const auto list = platform::parseJson(settings, &reason);
    if (!list || !list->is_array()) {
        ZVLog("ERROR:: registerSettings is not a JSON list of toolbar settings (%s); nothing changed",
              list ? "not a list" : reason.c_str());
        return false;
    }
    if (list->empty()) ZVLog("ERROR:: the toolbar template doesnot contain any settings");
    auto& model = ZVDataSourceManager::sharedInstance();
    // Entries only replace toolbars that exist, matched by name; an entry without a name or
    // without a match is skipped and adds nothing. The rest of the list is still handled.
    for (const Json& entry : *list) {
        const Json* name = platform::objectForKey(entry, "name");
        if (!name || name->is_null()) continue;
        // Read afresh for each entry, so the copy written back contains the replacements made by
        // earlier entries of the same list.
        Json toolbars = model.toolBarTemplateSettings().value_or(Json::object());
        if (!toolbars.is_object()) continue;
        std::optional<std::string> match;
        for (const auto& [key, value] : toolbars.items()) {
            const Json* other = platform::objectForKey(value, "name");
            // The names are compared as JSON values, so the text "5" does not match the number 5.
            // The first toolbar that matches is taken.
            if (other && *other == *name) {
                match = key;
                break;
            }
        }
        if (!match) continue;
        // The new entry replaces the old one whole, under the old key. Settings that the page
        // leaves out are not carried over.
        toolbars[*match] = entry;
        model.setToolBarTemplateSettings(toolbars);
        // Called after the model holds the new settings, so whoever lays out the toolbar on this
        // call can already read them.
        ZLToolbarSettingsCalls::call(&ZLToolbarSettingsCalls::toolbarSettingsChanged,
                                     "[BRIDGE] registerSettings: no toolbar pages to lay out", *match);
        // Sent once for each replaced toolbar: a list of three entries with two matches triggers
        // the callback twice, and a list without matches never does.
        if (present(callback)) ZVBridgeAnswer::send(webView, ZVBridgeAnswer::triggerCallbackScript(*callback));
    }
    return false;
}

// ---- calendar query ------------------------------------------------------------------------------

bool ZLRequestHandler::handleNativeQuery(platform::WebView& webView, const platform::UrlRequest& request) {
    const auto from = Q(request, "from");
    const auto callback = Q(request, "callback");
    ZVLog("CallBack : %s", callback.value_or("(null)").c_str());
    const std::string whereText = unescaped(Q(request, "where")).value_or("");
    ZVLog("Json String : %s", logged(whereText).c_str());
    // A missing "from" also differs from "calendar", so it ends here too, without an answer to the
    // page.
    if (from != "calendar") return false;
    // Text that is not JSON becomes an empty dictionary, and the date check below then reports it
    // as missing dates.
    const Json where = platform::parseJson(whereText).value_or(Json::object());
    // Both dates are read in the device's time zone, the same one used to write the results, so
    // days do not shift between question and answer.
    const auto start = platform::parseDate(platform::textForKey(where, "startDate"), "yyyy-MM-dd", platform::kTimeZoneLocal);
    const auto end = platform::parseDate(platform::textForKey(where, "endDate"), "yyyy-MM-dd", platform::kTimeZoneLocal);
    if (!start || !end) {
        ZVLog("[BRIDGE] nativeQuery: the calendar query needs a startDate and an endDate as yyyy-MM-dd");
        return false;
    }
    std::optional<platform::Error> error;
    const auto found = platform::EventStore::shared().eventsBetween(*start, *end, error);
    // A read error is only logged. The page still gets a list with whatever was found, so an
    // unreadable calendar can look like an empty one.
    if (error) ZVLog("[BRIDGE] nativeQuery: the calendar cannot be read (%s)", error->localizedDescription().c_str());
    Json events = Json::array();
    for (const platform::CalendarEvent& event : found) {
        // The date is that of the start alone: an event from 23:00 to 01:00 the next day carries
        // the first day as its date and "01:00:00" as its endTime.
        events.push_back(Json{{"title", event.title},
                              {"date", platform::formatDate(event.startDate, "yyyy-MM-dd", platform::kTimeZoneLocal)},
                              {"startTime", platform::formatDate(event.startDate, "HH:mm:ss", platform::kTimeZoneLocal)},
                              {"endTime", platform::formatDate(event.endDate, "HH:mm:ss", platform::kTimeZoneLocal)}});
    }
    if (callback)
        ZVBridgeAnswer::send(webView,
                            ZVBridgeAnswer::quotedTextCallbackScript(*callback, ZVUtilities::getStringFromObject(events).value_or("[]")));
    return false;
}

// ---- page events ---------------------------------------------------------------------------------

bool ZLRequestHandler::isSystemNotificationName(const std::string& name) {
    // Observers of these names expect them to come from the app, so a page must not post them. The
    // match is exact, including case, and a name the app starts using for itself has to be added
    // here for publish to refuse it. The list is built on the first call, when the constants it
    // copies are ready.
    static const std::vector<std::string> names = {
        kCancelOperationNotification,
        kAppEnterForegroundNotification,
        ZVAllTemplatesDownloaded,
        ZVDataSourceDidAvailable,
        ZVJSONImagesPreloaded,
        ZVJsonDataAvailable,
        ZVStyleSheetDataDidAvailable,
        ZVLeftSwipNotification,
        ZVRightSwipNotification,
        KBackupPageRenderComplete,
        KPreviousPageDidCompleteRendering,
        kNextArticleLoaded,
        kNextArticlesLoaded,
        kPreviousArticleLoaded,
        kPreviousArticlesLoaded,
        "ZLAppCachingCompletionNotification",
        "DownloadProgressNotification",
        "delayedBackNavigation",
        "sharePopNotification",
        "LaunchNotification",
        "kNetworkReachabilityChangedNotification",
        "UIDeviceOrientationDidChangeNotification",
        "UIKeyboardWillShowNotification",
        "UIKeyboardDidShowNotification",
        "UIKeyboardWillHideNotification",
        "UIKeyboardDidHideNotification",
        KAdsDidLoad,
        kAnimatemageViewer,
        kClearCache,
        platform::kApplicationWillResignActiveNotification,
        platform::kApplicationWillTerminateNotification,
    };
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool ZLRequestHandler::handlePublish(platform::WebView& webView, const platform::UrlRequest& request) {
    // Unescaped before the checks, so the name compared with the app's own names is exactly the
    // one that is posted.
    const auto event = unEscapedValueForKey(request, kPubSubEventName);
    const auto params = unEscapedValueForKey(request, "paramsJson");
    const auto callback = R(request, "callback");
    if (!present(event)) {
        ZVLog("[BRIDGE] publish without an event name; nothing sent");
        return false;
    }
    if (isSystemNotificationName(*event)) {
        ZVLog("[BRIDGE] publish refused: \"%s\" is the name of one of the app's own notifications", event->c_str());
        return false;
    }
    // Here the limit applies to the unescaped text, while registerSettings measures its text still
    // escaped.
    if (params && params->size() > kMaxPublishLength) {
        ZVLog("[BRIDGE] publish refused: %zu bytes of parameters", params->size());
        return false;
    }
    Json userInfo = Json{{"event", *event}};
    // The parameters go through a script run in the page, and its result is what observers
    // receive. Without a result, or with an empty one, they get the event name alone.
    const auto data = ZVBridgeAnswer::run(webView, ZVBridgeAnswer::publishDataScript(*event, params));
    if (data && !data->empty()) userInfo[kEventParameter] = *data;
    platform::NotificationCenter::defaultCenter().postNotificationName(*event, nullptr, userInfo);
    if (callback) ZVBridgeAnswer::answerWithoutValue(webView, *callback);
    return false;
}

// ---- network status and execute ------------------------------------------------------------------

bool ZLRequestHandler::randomAppsUrlRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView) {
    const platform::UrlRequest& request = command.request();
    if (command.names("http://appsurl/networkStatus")) {
        if (const auto callback = Q(request, "callback"))
            ZVBridgeAnswer::send(webView, ZVBridgeAnswer::networkStatusScript(*callback, isReachable()));
        return false;
    }
    if (command.names("http://appsurl/execute")) {
        const Json parameters = ZVUtilities::getQueryStringParametersForURL(request.url);
        // No type starts any native work here; this one leaves a log line, and the command counts
        // as consumed either way.
        if (platform::textForKey(parameters, "type") == "digimarc")
            ZVLog("ZLDigiMarc library is not enabled, please check pch file");
        return false;
    }
    return true;
}

// ---- saving a picture ----------------------------------------------------------------------------

int ZLRequestHandler::handleImageSaveRequest(const ZVBridgeCommandUrl& command, platform::WebView&) {
    const platform::UrlRequest& request = command.request();
    // 0 means that the command is another one. 1 means that it was handled, also when nothing was
    // saved; the page gets no answer in either case, so the log is the only trace of a failure.
    if (!command.names("http://appsurl/saveImage")) return 0;
    const auto url = unescaped(Q(request, "url"));
    if (!present(url)) {
        ZVLog("[BRIDGE] saveImage without a url; nothing saved");
        return 1;
    }
    // Only the document folder and the cache's image folders may be read: whatever a page names,
    // the file must lie inside one of them.
    ZLDocumentManager documents;
    auto& cache = ZVCache::sharedCache();
    std::vector<std::string> folders = {ZLDocumentManager::documentFolderPath()};
    // The cache is asked for the path of a made-up picture name only to learn which folder it uses
    // for each type; the name itself is dropped by parentFolder.
    for (int type : kSaveImageTypes)
        if (const auto sample = cache.getLocalPathOfImage(std::string("saveImage"), type)) folders.push_back(parentFolder(*sample));

    std::optional<std::string> file;
    // The document folder is tried first. The cache types follow in their listed order only if no
    // regular file was found there, and the first hit ends the search.
    const auto document = documents.getFilePathFor(*url, platform::Url(*url).lastPathComponent());
    if (document && platform::isRegularFile(*document)) file = document;
    for (int type : kSaveImageTypes) {
        if (file) break;
        if (!cache.hasSplashImageForPath(*url, type)) continue;
        const auto local = cache.getLocalPathOfImage(*url, type);
        if (local && platform::isRegularFile(*local)) file = local;
    }
    if (!file) {
        ZVLog("[BRIDGE] saveImage: the picture is neither downloaded nor cached; nothing saved");
        return 1;
    }
    // Checked on the path that was found and before the file is opened, because the page's url
    // helped to form that path.
    if (!liesInside(*file, folders)) {
        ZVLog("[BRIDGE] saveImage refused: the file lies outside the document and image folders");
        return 1;
    }
    // Decoding doubles as a check of the content: a file that lies in an allowed folder but is no
    // picture never reaches the photo album.
    const auto image = platform::Image::withContentsOfFile(*file);
    if (!image) {
        ZVLog("[BRIDGE] saveImage: the file is not a picture; nothing saved");
        return 1;
    }
    platform::PhotoAlbum::saveImage(*image);
    return 1;
}

// ---- taking a photo ------------------------------------------------------------------------------

bool ZLRequestHandler::handlePhotoCaptureRequest(const ZVBridgeCommandUrl& command, platform::WebView&) {
    const platform::UrlRequest& request = command.request();
    if (!command.names("http://appsurl/capture")) return true;
    auto navigation = ZVUtilities::getAppDelegate().navController();
    // The cast gives null when the screen on top is of another kind, so a missing navigation
    // controller and an unsuitable screen end in the same refusal.
    auto* top = navigation ? dynamic_cast<ZVViewController*>(navigation->topViewController()) : nullptr;
    if (!top) {
        ZVLog("[BRIDGE] capture: no template screen on top to show the picker; nothing taken");
        return false;
    }
    // Set before the picker is shown, so the callback is in place when a photo is taken. A request
    // without a callback clears the one left by an earlier request.
    top->cameraCaptureCallBack = R(request, "callback").value_or("");
    top->presentImagePickerForCapture();
    return false;
}

// Claims no command: true leaves each request to other handling.
bool ZLRequestHandler::workSpaceAppsUrlRequest(const platform::UrlRequest&, platform::WebView&) { return true; }

// ---- photo slots ---------------------------------------------------------------------------------

std::string ZLRequestHandler::photoSlotFolder() {
    return ZVCache::sharedCache().getJSONDataStoredPathBase() + "/tempImgFolder";
}

std::string ZLRequestHandler::photoSlotPath(int slot) {
    // The name depends on the slot number alone, for slot 1 the MD5 of "001", so a new photo in a
    // slot overwrites the old file.
    return photoSlotFolder() + "/" + stringFromMD5("00" + std::to_string(slot)).value_or("") + ".png";
}

// Keeps at most three photos. A slot whose file has no date counts as free and is taken at once;
// with all three filled, the one written longest ago is reused. Dates of 30, 10 and 20 for slots 1
// to 3 give slot 2, and with equal dates the lower slot wins.
int ZLRequestHandler::nextPhotoSlot() {
    int oldest = 1;
    std::optional<double> oldestDate;
    for (int slot = 1; slot <= 3; ++slot) {
        const auto date = GenericUtilities::lastUpdateDateForFileAtPath(photoSlotPath(slot));
        if (!date) return slot;
        if (!oldestDate || *date < *oldestDate) {
            oldest = slot;
            oldestDate = date;
        }
    }
    return oldest;
}

// Returns the path of the written file, or nullopt with the cause in reason, which may be null
// when the caller does not want it. The path is not lasting: later photos reuse the slot and put
// another picture under the same name.
std::optional<std::string> ZLRequestHandler::storePhoto(const std::string& pngBytes, std::string* reason) {
    std::string why;
    // Comes before the write, which needs the folder to exist.
    if (!platform::createDirectories(photoSlotFolder(), &why)) {
        if (reason) *reason = "the photo folder cannot be made: " + why;
        return std::nullopt;
    }
    const std::string path = photoSlotPath(nextPhotoSlot());
    // An atomic write replaces the slot's file only once the new bytes are complete, so a failed
    // write leaves the earlier photo there intact.
    if (!platform::writeFileAtomically(path, pngBytes, &why)) {
        if (reason) *reason = "the photo cannot be written: " + why;
        return std::nullopt;
    }
    return path;
}
