#pragma once
// Reading the parameters of a bridge request ("http://appsurl/<command>?name=value&…").
//
// Values are answered as they travel in the URL, still percent-escaped; names are compared
// exactly; the first pair with a name wins; a pair without "=" counts as missing and "name="
// gives the empty text. The fragment is no part of the query. Every bridge command reads its
// parameters through these functions (or their twin ZVUtilities::getValueForKey, which reads the
// same way), so a page sees the same answer wherever it sends a command.

#include "platform/UrlRequest.h"

#include <optional>
#include <string>

// The still-escaped value of the first query pair named `key`; nullopt when the request, its
// query or such a pair is missing.
std::optional<std::string> valueForKey(const platform::UrlRequest& request, const std::string& key);
std::optional<std::string> valueForKey(const std::optional<platform::UrlRequest>& request, const std::string& key);

// valueForKey with its percent escapes replaced (UTF-8; "+" stays "+"); nullopt when the value is
// missing or an escape is malformed or not UTF-8.
std::optional<std::string> unEscapedValueForKey(const platform::UrlRequest& request, const std::string& key);
std::optional<std::string> unEscapedValueForKey(const std::optional<platform::UrlRequest>& request,
                                                const std::string& key);

// True only when the value is exactly "true".
bool boolForKey(const platform::UrlRequest& request, const std::string& key);
bool boolForKey(const std::optional<platform::UrlRequest>& request, const std::string& key);
