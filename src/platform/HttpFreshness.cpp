/*
 * Works out from a response's Cache-Control and Date headers how long it may be reused. The
 * lifetime read by maxAgeOf serves reusableFor directly, while expiryOf turns it into a moment
 * that freshSecondsLeft compares with now.
 */
#include "platform/HttpFreshness.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/Dates.h"

namespace platform {

namespace {

std::string lowerDirectiveText(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::optional<double> maxAgeOf(const UrlResponse& response) {
    const std::string control = lowerDirectiveText(response.valueForHTTPHeaderField("Cache-Control").value_or(""));
    if (control.find("no-store") != std::string::npos || control.find("no-cache") != std::string::npos ||
        control.find("private") != std::string::npos) {
        return std::nullopt;
    }
    const auto at = control.find("max-age=");
    if (at == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const std::string digits = control.substr(at + 8);
    // Parsing stops at the first non-numeric character, so "max-age=3600, public" gives 3600.
    const double seconds = std::strtod(digits.c_str(), &end);
    // The negated test refuses NaN as well as zero and negatives.
    if (end == digits.c_str() || !(seconds > 0)) return std::nullopt;
    return seconds;
}

std::optional<double> reusableFor(const UrlRequest& request, const UrlResponse& response) {
    if (request.httpMethod != "GET" || response.statusCode != 200) return std::nullopt;
    return maxAgeOf(response);
}

std::optional<double> expiryOf(const CachedURLResponse& cached) {
    const auto maxAge = maxAgeOf(cached.response);
    if (!maxAge) return std::nullopt;
    std::optional<double> sent;
    if (auto date = cached.response.valueForHTTPHeaderField("Date")) {
        static const DateFormatter httpDate("EEE, dd MMM yyyy HH:mm:ss zzz");
        sent = httpDate.dateFromString(*date);
    }
    // A missing or unparsable Date falls back to the storing time.
    if (!sent) sent = cached.storedAt;
    if (!sent) return std::nullopt;
    return *sent + *maxAge;
}

double freshSecondsLeft(const CachedURLResponse& cached, double now) {
    // Status 0 counts as never expiring.
    if (cached.response.statusCode == 0) return std::numeric_limits<double>::infinity();
    const auto expiry = expiryOf(cached);
    // Expiry 1060 at now 1045 leaves 15, at 1070 gives -10; no usable lifetime gives 0.
    return expiry ? *expiry - now : 0;
}

}  // namespace platform
