/*
 * Reads query parameters from a request. The overloads for a plain request wrap it in an optional
 * and call their counterpart, and the unescaping and boolean readers both build on valueForKey.
 */
#include "templates/NSURLRequest+Additions.h"

#include "core/ZVUtilities.h"
#include "platform/Url.h"

std::optional<std::string> valueForKey(const std::optional<platform::UrlRequest>& request, const std::string& key) {
    // One reader for the whole bridge: the class function reads the query of the request's URL
    // text the same way.
    return ZVUtilities::getValueForKey(key, request);
}

std::optional<std::string> valueForKey(const platform::UrlRequest& request, const std::string& key) {
    // The explicit optional selects the other overload; passing `request` itself would call this
    // function again without end.
    return valueForKey(std::optional<platform::UrlRequest>(request), key);
}

std::optional<std::string> unEscapedValueForKey(const std::optional<platform::UrlRequest>& request,
                                                const std::string& key) {
    const auto value = valueForKey(request, key);
    if (!value) return std::nullopt;
    return platform::removingPercentEncoding(*value);
}

std::optional<std::string> unEscapedValueForKey(const platform::UrlRequest& request, const std::string& key) {
    return unEscapedValueForKey(std::optional<platform::UrlRequest>(request), key);
}

bool boolForKey(const std::optional<platform::UrlRequest>& request, const std::string& key) {
    const auto value = valueForKey(request, key);
    // Compares the still-escaped text with case: "True", "1" and "%74rue" all give false.
    return value && *value == "true";
}

bool boolForKey(const platform::UrlRequest& request, const std::string& key) {
    return boolForKey(std::optional<platform::UrlRequest>(request), key);
}
