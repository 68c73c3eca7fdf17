#pragma once
// The HTTP rules that say how long an answer may be reused without asking its server: what a
// response declares ("Cache-Control: max-age", "no-store", "no-cache", "private"), when it was
// sent ("Date") and what of it may be kept. Pure functions of the request and the response; the
// clock is an argument.

#include <optional>

#include "platform/URLCache.h"
#include "platform/UrlRequest.h"

namespace platform {

// The seconds of "Cache-Control: max-age" (above 0, and no "no-store", "no-cache" or "private"
// anywhere in the field, compared without case); nothing otherwise.
std::optional<double> maxAgeOf(const UrlResponse& response);

// Whether a network answer may be kept for reuse, and for how many seconds: only what the server
// declares reusable (maxAgeOf) of a GET answered with status 200.
std::optional<double> reusableFor(const UrlRequest& request, const UrlResponse& response);

// When a kept answer stops being fresh (seconds since 1970): its "Date" (else the time the cache
// stored it) plus its max-age; nothing without a max-age or without either time.
std::optional<double> expiryOf(const CachedURLResponse& cached);

// How many more seconds a kept answer may be served without asking its server, at `now`
// (seconds since 1970): without end for the program's own answers (no status: files it holds
// are as current as those files), until its expiry for a server's answer (negative once past),
// and 0 for a server's answer without an expiry.
double freshSecondsLeft(const CachedURLResponse& cached, double now);

}  // namespace platform
