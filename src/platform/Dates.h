#pragma once
// Dates as seconds since 1970-01-01 00:00:00 UTC (double), and fixed-pattern texts for them.
//
// Patterns are ICU date patterns ("yyyy-MM-dd'T'HH:mm:ssZZZZZ", "yyyy-MM-dd hh:mm:ss", "dd MMM yyyy",
// "EEE, d MMM yyyy HH:mm:ss zzz" ...). The locale defaults to en_US_POSIX so that a fixed pattern
// means the same on every machine (English month names, Gregorian calendar, ASCII digits). Parsing is
// strict and must use up the whole text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace platform {

// Time-zone names for DateFormatter: "GMT" (the default), "" for the machine's local zone, or any
// zone id ICU knows ("America/Los_Angeles", "GMT-07:00").
inline constexpr std::string_view kTimeZoneGMT = "GMT";
inline constexpr std::string_view kTimeZoneLocal = "";
inline constexpr std::string_view kLocalePOSIX = "en_US_POSIX";

// Now, in seconds since 1970 (with sub-second precision).
double currentTime();

class DateFormatter {
public:
    explicit DateFormatter(std::string_view pattern, std::string_view timeZone = kTimeZoneGMT,
                           std::string_view locale = kLocalePOSIX);
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    // False when the pattern, zone or locale was refused; error() says why. An invalid formatter
    // formats "" and parses nothing.
    bool isValid() const;
    const std::optional<Error>& error() const { return error_; }
    const std::string& pattern() const { return pattern_; }

    std::string stringFromDate(double secondsSince1970) const;
    // nullopt when the text does not fit the pattern or leaves characters over.
    std::optional<double> dateFromString(std::string_view text) const;

private:
    struct Impl;  // the ICU formatter and its lock (ICU formatters are not thread-safe)
    std::string pattern_;
    std::unique_ptr<Impl> impl_;
    std::optional<Error> error_;
};

// One-off conveniences (a formatter made for the call).
std::string formatDate(double secondsSince1970, std::string_view pattern, std::string_view timeZone = kTimeZoneGMT);
std::optional<double> parseDate(std::string_view text, std::string_view pattern, std::string_view timeZone = kTimeZoneGMT);

}  // namespace platform
