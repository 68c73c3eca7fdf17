#pragma once
// Shared pieces of the generic backend: pages show and change data of other REST services by
// POSTing to the platform's v1.0 API, which calls the external service named by a URL-mapping
// entry. This class answers the backend's base URL, matches request paths against the
// URL-mapping table, writes request bodies and decides when a stored answer is too old.
//
// The class holds no state; every operation is a class operation.

#include <optional>
#include <string>
#include <vector>

#include "platform/UrlRequest.h"
#include "platform/Values.h"

class GenericUtilities {
public:
    using Json = platform::Json;

    // ZVAPIBaseURL immediately followed by the network id.
    static std::string getExtBaseURL();
    // The text with every occurrence of getExtBaseURL() removed ("/news/17").
    static std::string getRelativePathFor(const std::string& text);

    // The mapping entry matching the request's path (URL text up to "?", made relative), with
    // "pathParams"; nullopt when there is no mapping table, {} when nothing matches.
    static std::optional<Json> getpageInfo(const platform::UrlRequest& request);
    // Substring pass, then "*" prefix pass, then ":name" parameter pass (first entry wins in
    // each pass). {} when no pass matches.
    static Json getMatchedPattern(const std::string& relativePath, const Json& table);

    // A new request without the query parameter `name` (its raw value removed together with
    // "?name=value" or "&name=value"; the parameters after a first one keep the "?"); nullopt
    // when the parameter is absent.
    static std::optional<platform::UrlRequest> stripParam(const std::string& name, const platform::UrlRequest& request);
    // The request with every "http://appsurl/v1.0/" of its URL replaced by ZVAPIBaseURL.
    static platform::UrlRequest replaceAppsURLFromRequest(const platform::UrlRequest& request);

    // Body of a read call: request context, "url_mapping", "data" (the request's decoded query
    // value "data" as JSON, else the text "{}") and "headerData"; pretty-printed JSON text.
    static std::string httpBody(const platform::UrlRequest& request, const Json& urlMapping);
    // Body of an update call: request context, "url_mapping" (a copy of the entry with
    // mapping.httpmethod set when `httpMethod` is not empty; only for a non-empty entry), "data"
    // (the dictionary's "data", else the text "{}") and "headerData".
    static std::string httpBodyFromDict(const Json& dictionary, const Json& urlMapping, const std::string& httpMethod);
    // The "headerData" object sent with every generic call (see the .cpp for the sources).
    static Json headerData();

    // Whether the server must be asked: never offline; always for "refresh=true"; when nothing
    // is stored for the URL; else when the stored answer is stale.
    static bool serverCallRequiredForRequest(const platform::UrlRequest& request, const Json& pageInfo);
    // Minus the mapping's "mapping"."properties"."refreshInterval" (seconds, given as text);
    // -300 otherwise.
    static double refreshIntervalForRequest(const platform::UrlRequest& request, const Json& pageInfo);
    // Whether `date` (seconds since 1970) is earlier than now plus `refreshInterval` (negative).
    static bool isStale(double date, double refreshInterval);
    // The file's modification date (seconds since 1970); nullopt when there is no such file.
    static std::optional<double> lastUpdateDateForFileAtPath(const std::string& path);
    // The path of a store file name inside the store folder; nullopt for a name that would leave
    // the folder.
    static std::optional<std::string> filePathForRelativeUrl(const std::string& fileName);

    // Store file name of a URL: MD5 of its key text; "" for no URL.
    static std::string createFileNameFromUrl(const std::optional<std::string>& url);
    // Key text: the relative path, then "?" and the query parameters not listed in the app
    // setting "zelvoNativeParametersList", sorted by name, joined with "&".
    static std::string excludeParamsFromURL(const std::string& url);

    // ---- Credentials that pages store for the generic calls ----------------------------------
    // "apiKey", "username" and "headerData" are secrets of the user's account with another
    // service: they live in the keychain store, never in user defaults. A value still found in
    // user defaults (written before this rule) is moved to the keychain on first read.
    static std::optional<std::string> pageCredentialForKey(const std::string& key);
    static const std::vector<std::string>& pageCredentialKeys();
    static bool setPageCredentialForKey(const std::optional<std::string>& value, const std::string& key);
};
