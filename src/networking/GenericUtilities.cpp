/*
 * Turns a page's request into the parts a backend call needs and decides whether a stored answer
 * will do instead. The request URL is cut to a relative path and matched against the URL-mapping
 * table; the matched entry then feeds the request body and the refresh interval. The same relative
 * path, with its query filtered and sorted, is hashed into a store file name, and that file's
 * modification time gives the age of the answer. Bodies also carry header data built from stored
 * page credentials. Results depend on the shared managers, settings and stores that are read at
 * each call.
 */
#include "networking/GenericUtilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "core/NSString+MD5Addition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/GenericBackendHandler.h"
#include "networking/ZVShellSeam.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Regex.h"
#include "platform/TextReplace.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"

using platform::Json;

namespace {

// Seconds a stored answer stays fresh when its mapping entry gives no interval;
// refreshIntervalForRequest returns it negated.
constexpr double kDefaultRefreshInterval = 300.0;

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    return platform::replaceAll(text, from, to);
}

// Without a "?" find returns npos, and substr then keeps the whole text.
std::string patternUrlWithoutQuery(const std::string& text) { return text.substr(0, text.find('?')); }

// The type test comes first because a bare string or number is not "empty" for the JSON library,
// yet holds no entries to send.
bool hasEntries(const Json& value) { return (value.is_object() || value.is_array()) && !value.empty(); }

// The request context every platform POST carries ("context", "device_id").
Json requestContext() {
    Json body = ZVUtilities::getAppContextDict();
    // The callers add keys by name, which needs an object; any other kind of value is replaced by
    // an empty one.
    if (!body.is_object()) body = Json::object();
    return body;
}

// Reading, writing and deleting must all use this same service name. A changed suffix would leave
// the credentials already stored out of reach.
std::string credentialService() { return platform::Bundle::main().bundleIdentifier() + ".pagecredentials"; }

}  // namespace

std::string GenericUtilities::getExtBaseURL() { return ZVEndpoints::current().apiNetworkBase(); }

std::string GenericUtilities::getRelativePathFor(const std::string& text) {
    // The base ends with the network id and no slash, so the relative path keeps its leading "/".
    // Text without the base comes back unchanged.
    return replaceAll(text, getExtBaseURL(), "");
}

std::optional<Json> GenericUtilities::getpageInfo(const platform::UrlRequest& request) {
    const Json table = ZVDataSourceManager::sharedInstance().urlMapping();
    if (!table.is_array() || table.empty()) return std::nullopt;
    // The query is cut off before matching, since the table's paths are compared with the path
    // alone; parameters would defeat the substring pass.
    return getMatchedPattern(getRelativePathFor(patternUrlWithoutQuery(request.url.absoluteString())), table);
}

// Looser passes run only after the stricter ones have failed for the whole table, so a "*" entry
// near the top cannot hide a literal path further down. Each pass returns a copy of the entry with
// "pathParams" added and leaves the table as it was.
Json GenericUtilities::getMatchedPattern(const std::string& relativePath, const Json& table) {
    if (!table.is_array()) return Json::object();
    auto pathOf = [](const Json& entry) { return platform::stringForKey(entry, "path"); };

    // 1. An entry whose path holds the whole relative path.
    for (const Json& entry : table) {
        const auto path = pathOf(entry);
        // The search runs inside the entry's path, not the other way round: "/news" is found in
        // "/news/:id", while "/news/17" is not and goes on to the later passes.
        if (path && path->find(relativePath) != std::string::npos) {
            Json info = entry;
            info["pathParams"] = Json::object();
            return info;
        }
    }
    // 2. A "*" pattern whose stem begins the relative path; the rest is the parameter.
    for (const Json& entry : table) {
        const auto path = pathOf(entry);
        if (!path || path->empty() || path->back() != '*') continue;
        const std::string stem = path->substr(0, path->size() - 1);
        // A relative path shorter than the stem compares as different, so the substr below never
        // starts past its end.
        if (relativePath.compare(0, stem.size(), stem) != 0) continue;
        Json info = entry;
        // The rest after the stem is the parameter, a single character too ("/news/3").
        info["pathParams"] = stem.size() < relativePath.size() ? Json(relativePath.substr(stem.size())) : Json::object();
        return info;
    }
    // 3. ":name" parameters, each standing for a run of characters other than "/".
    static const auto parameter = platform::Regex::create(R"(\:(\w+))", platform::Regex::CaseInsensitive);
    for (const Json& entry : table) {
        const auto path = pathOf(entry);
        if (!path || !parameter) continue;
        // Each ":name" becomes one capturing group: "/users/:id/posts/:pid" turns into
        // "/users/([^\/]*)/posts/([^\/]*)". The rest of the path goes into the expression as it
        // stands.
        const auto pattern = parameter->replaceAll(*path, R"(([^\/]*))");
        if (!pattern) continue;
        const auto regex = platform::Regex::create(*pattern, platform::Regex::CaseInsensitive);
        if (!regex) continue;
        const auto match = regex->firstMatch(relativePath);
        if (!match) continue;
        Json params = Json::object();
        // The names come from the entry's path in the order of their groups, so name i belongs to
        // group i + 1; group 0 is the whole match. With the pattern above, "/users/5/posts/9"
        // gives id "5" and pid "9".
        const auto names = parameter->matches(*path);
        for (size_t i = 0; i < names.size(); ++i) {
            const size_t group = i + 1;
            params[names[i].text(1)] = match->hasGroup(group) ? match->text(group) : std::string();
        }
        Json info = entry;
        info["pathParams"] = std::move(params);
        return info;
    }
    return Json::object();
}

// The value is looked up first because the text to cut out is rebuilt from name and value.
// Stripping "refresh" from "/list?refresh=true&page=2" gives "/list?page=2"; from
// "/list?page=2&refresh=true" it also gives "/list?page=2". The rest of the request is copied
// unchanged.
std::optional<platform::UrlRequest> GenericUtilities::stripParam(const std::string& name,
                                                                 const platform::UrlRequest& request) {
    const auto value = ZVUtilities::getValueForKey(name, request);
    if (!value) return std::nullopt;
    const std::string text = request.url.absoluteString();
    std::string shortened;
    if (const std::string first = "?" + name + "=" + *value; text.find(first) != std::string::npos) {
        // The parameters after it keep their "?": without it they would become part of the path.
        shortened = replaceAll(replaceAll(text, first + "&", "?"), first, "");
    } else if (const std::string later = "&" + name + "=" + *value; text.find(later) != std::string::npos) {
        shortened = replaceAll(text, later, "");
    } else {
        return std::nullopt;
    }
    platform::UrlRequest stripped = request;
    stripped.url = platform::Url(shortened);
    return stripped;
}

platform::UrlRequest GenericUtilities::replaceAppsURLFromRequest(const platform::UrlRequest& request) {
    platform::UrlRequest replaced = request;
    // The replaced prefix includes its final "/", so the separator before the rest of the path has
    // to come from ZVAPIBaseURL.
    replaced.url = platform::Url(replaceAll(request.url.absoluteString(), "http://appsurl/v1.0/", ZVAPIBaseURL.value()));
    return replaced;
}

std::string GenericUtilities::httpBody(const platform::UrlRequest& request, const Json& urlMapping) {
    Json body = requestContext();
    body["url_mapping"] = urlMapping;
    // This default is a JSON string holding two braces, not an empty object; parsed page data
    // replaces it with a real JSON value.
    Json data = "{}";
    if (const auto raw = ZVUtilities::getValueForKey("data", request)) {
        const auto decoded = platform::removingPercentEncoding(*raw);
        // A "data" value that is not JSON is sent as no data at all rather than guessed at.
        if (auto parsed = decoded ? platform::parseJson(*decoded) : std::nullopt) data = std::move(*parsed);
        else ZVLog("[GENERIC_BACKEND] the page's data parameter is not JSON; sending {}");
    }
    body["data"] = std::move(data);
    body["headerData"] = headerData();
    return platform::toPrettyJsonText(body);
}

std::string GenericUtilities::httpBodyFromDict(const Json& dictionary, const Json& urlMapping,
                                               const std::string& httpMethod) {
    Json body = requestContext();
    if (hasEntries(urlMapping)) {
        // Works on a copy, so that setting the method does not change the caller's mapping entry.
        Json mapping = urlMapping;
        if (!httpMethod.empty() && mapping.is_object()) {
            // Indexing by key needs an object, so a missing or differently typed "mapping" is
            // replaced before "httpmethod" is written into it.
            if (!mapping.contains("mapping") || !mapping["mapping"].is_object()) mapping["mapping"] = Json::object();
            mapping["mapping"]["httpmethod"] = httpMethod;
        }
        body["url_mapping"] = std::move(mapping);
    }
    if (hasEntries(dictionary)) {
        if (const Json* data = platform::objectForKey(dictionary, "data")) body["data"] = *data;
    } else {
        body["data"] = "{}";
    }
    body["headerData"] = headerData();
    return platform::toPrettyJsonText(body);
}

// The page's own header text (percent-encoded JSON) wins; else an account given as user name
// and API key; else nothing.
Json GenericUtilities::headerData() {
    if (const auto text = pageCredentialForKey("headerData")) {
        const auto decoded = platform::removingPercentEncoding(*text);
        if (auto parsed = decoded ? platform::parseJson(*decoded) : std::nullopt) return *parsed;
        ZVLog("[GENERIC_BACKEND] the stored headerData is not JSON; sending {}");
        // Stored header text that cannot be parsed ends the search here; the user name and API key
        // are not tried as a substitute.
        return Json::object();
    }
    const auto apiKey = pageCredentialForKey("apiKey");
    const auto username = pageCredentialForKey("username");
    // Both halves of the account are needed; one alone gives an empty object.
    if (apiKey && username)
        return Json{{"username", *username}, {"apikey", *apiKey}, {"Content-Type", "application/json"}};
    return Json::object();
}

bool GenericUtilities::serverCallRequiredForRequest(const platform::UrlRequest& request, const Json& pageInfo) {
    // Being offline is tested before "refresh=true", so even a forced refresh falls back on what
    // is stored.
    if (!ZVShellSeam::isReachable()) return false;
    if (ZVUtilities::getValueForKey("refresh", request) == std::optional<std::string>("true")) return true;
    const auto path = filePathForRelativeUrl(createFileNameFromUrl(request.url.absoluteString()));
    const auto date = path ? lastUpdateDateForFileAtPath(*path) : std::nullopt;
    // No usable path and no file count the same: there is nothing to show without asking the
    // server.
    if (!date) return true;
    return isStale(*date, refreshIntervalForRequest(request, pageInfo));
}

double GenericUtilities::refreshIntervalForRequest(const platform::UrlRequest&, const Json& pageInfo) {
    const Json* mapping = platform::dictionaryForKey(pageInfo, "mapping");
    const Json* properties = mapping ? platform::dictionaryForKey(*mapping, "properties") : nullptr;
    const auto interval = properties ? platform::stringForKey(*properties, "refreshInterval") : std::nullopt;
    // The sign is turned because isStale adds the interval to the current time: "600" becomes
    // -600.
    return interval ? -platform::doubleValue(*interval) : -kDefaultRefreshInterval;
}

// With an interval of -300 and a file dated 1000, the answer is still fresh at 1200, as 1000 is
// not below 900, and stale at 1301, as 1000 is below 1001. A positive interval would make a file
// written just now stale.
bool GenericUtilities::isStale(double date, double refreshInterval) {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return date < now + refreshInterval;
}

std::optional<double> GenericUtilities::lastUpdateDateForFileAtPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // Whole seconds and nanoseconds are joined into one number, on the same scale isStale uses for
    // the current time.
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

std::optional<std::string> GenericUtilities::filePathForRelativeUrl(const std::string& fileName) {
    return platform::safeJoin(GenericBackendHandler::folderPath(), fileName);
}

std::string GenericUtilities::createFileNameFromUrl(const std::optional<std::string>& url) {
    if (!url) return "";
    return stringFromMD5(excludeParamsFromURL(*url)).value_or("");
}

// Two URLs share a stored answer exactly when this key is equal, so a change to its format orphans
// the files already stored. With "refresh" listed, "/news?b=2&refresh=true&a=1" gives
// "/news?a=1&b=2"; if it were not listed, the forced refresh would have a key of its own.
std::string GenericUtilities::excludeParamsFromURL(const std::string& url) {
    const std::string relative = getRelativePathFor(patternUrlWithoutQuery(url));
    std::vector<std::string> excluded;
    const Json listed = ZVAppSettingsManager::sharedInstance().getObjectForKey("zelvoNativeParametersList");
    if (listed.is_array() && !listed.empty())
        for (const Json& name : listed)
            if (name.is_string()) excluded.push_back(name.get<std::string>());

    std::vector<std::pair<std::string, std::string>> kept;
    const Json params = ZVUtilities::getQueryStringParametersForURL(platform::Url(url));
    for (const auto& [name, value] : params.items())
        if (std::find(excluded.begin(), excluded.end(), name) == excluded.end())
            kept.emplace_back(name, platform::textOf(value));
    // With no parameter left the "?" is dropped too, so the URL shares its key with the bare path.
    if (kept.empty()) return relative;
    // Any fixed order gives one key per set of parameters; names sorted is the simplest.
    std::sort(kept.begin(), kept.end());
    std::string key = relative + "?";
    for (size_t i = 0; i < kept.size(); ++i) key += (i ? "&" : "") + kept[i].first + "=" + kept[i].second;
    return key;
}

const std::vector<std::string>& GenericUtilities::pageCredentialKeys() {
    static const std::vector<std::string> keys = {"apiKey", "username", "headerData"};
    return keys;
}

std::optional<std::string> GenericUtilities::pageCredentialForKey(const std::string& key) {
    auto& keychain = platform::Keychain::shared();
    if (auto stored = keychain.passwordForAccount(key, credentialService())) return stored;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto legacy = defaults.stringForKey(key);
    if (!legacy) return std::nullopt;
    // The old copy is removed only once the keychain has taken the value. If that write fails, the
    // value stays in user defaults, is still returned, and the next read tries the move again.
    if (keychain.setPassword(*legacy, key, credentialService())) {
        defaults.removeObjectForKey(key);
        defaults.synchronize();
        ZVLog("[GENERIC_BACKEND] moved the page credential \"%s\" from user defaults to the keychain", key.c_str());
    }
    return legacy;
}

bool GenericUtilities::setPageCredentialForKey(const std::optional<std::string>& value, const std::string& key) {
    auto& keychain = platform::Keychain::shared();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The old copy has to go on deletion as well: otherwise pageCredentialForKey would find it in
    // user defaults and bring the deleted credential back.
    if (defaults.objectForKey(key)) {
        defaults.removeObjectForKey(key);
        defaults.synchronize();
    }
    if (!value) return keychain.deletePassword(key, credentialService());
    return keychain.setPassword(*value, key, credentialService());
}
