/*
 * Formats and parses dates with ICU, between seconds as a double and text in a fixed pattern. The
 * DateFormatter constructor does all the checking and creates impl_ last, so a null impl_ marks an
 * invalid formatter, which the other methods test first. The free functions formatDate and
 * parseDate use a per-thread cache for named zones and a temporary formatter for the host's zone.
 */
#include "platform/Dates.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

// The const methods share one ICU formatter, so each use of it must hold this mutex.
struct DateFormatter::Impl {
    std::mutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

namespace {

icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

Error dateError(const std::string& what) {
    return Error("ZVDateErrorDomain", 1, {{"NSLocalizedDescription", what}});
}

}  // namespace

double currentTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

DateFormatter::DateFormatter(std::string_view pattern, std::string_view timeZone, std::string_view locale)
    : pattern_(pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc(std::string(locale).c_str());
    if (loc.isBogus()) {
        error_ = dateError("unknown locale \"" + std::string(locale) + "\"");
        return;
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), loc, status);
    if (U_FAILURE(status)) {
        error_ = dateError("invalid date pattern \"" + std::string(pattern) + "\": " + u_errorName(status));
        return;
    }
    icu::TimeZone* zone = timeZone.empty() ? icu::TimeZone::detectHostTimeZone()
                                           : icu::TimeZone::createTimeZone(fromUtf8(timeZone));
    // For an id it does not know, createTimeZone returns ICU's unknown zone, not null, so both
    // cases are tested. The zone is owned here until adoptTimeZone takes it, hence the delete on
    // this path alone.
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        delete zone;
        error_ = dateError("unknown time zone \"" + std::string(timeZone) + "\"");
        return;
    }
    format->adoptTimeZone(zone);
    // Strict parsing refuses a date such as 30 February and does not roll it over into March.
    format->setLenient(false);
    // ICU takes any pattern at construction; unknown pattern letters show when formatting.
    icu::UnicodeString probe;
    // The null iterator selects the overload that reports errors through status; the one used in
    // stringFromDate has no status argument.
    format->format(static_cast<UDate>(0), probe, static_cast<icu::FieldPositionIterator*>(nullptr), status);
    if (U_FAILURE(status)) {
        error_ = dateError("invalid date pattern \"" + std::string(pattern) + "\": " + u_errorName(status));
        return;
    }
    impl_ = std::make_unique<Impl>();
    impl_->format = std::move(format);
}

// Defaulted here, not in the header, because destroying the unique_ptr needs the complete Impl. A
// moved-from formatter has a null impl_ and behaves as an invalid one.
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

bool DateFormatter::isValid() const { return impl_ != nullptr; }

std::string DateFormatter::stringFromDate(double secondsSince1970) const {
    if (!impl_) return "";
    icu::UnicodeString out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // ICU counts in milliseconds: 1.5 seconds becomes 1500.
        impl_->format->format(static_cast<UDate>(secondsSince1970 * 1000.0), out);
    }
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
    if (!impl_ || text.empty()) return std::nullopt;
    icu::UnicodeString input = fromUtf8(text);
    icu::ParsePosition pos(0);
    UDate when = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        when = impl_->format->parse(input, pos);
    }
    // Parsing may stop early without an error: "2024-01-02x" with "yyyy-MM-dd" ends at index 10 of
    // 11, so the leftover character is refused here.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) return std::nullopt;
    return when / 1000.0;
}

namespace {

// Making a formatter costs far more than using it (a list of dates parsed one by one made one
// each). With a named zone it answers the same every time, so each thread keeps the ones it made,
// a few dozen at most; the host's zone is looked up afresh each time, as it may change.
const DateFormatter& keptFormatter(std::string_view pattern, std::string_view timeZone) {
    constexpr size_t kMostKept = 32;
    thread_local std::unordered_map<std::string, std::unique_ptr<const DateFormatter>> kept;
    std::string key(pattern);
    // The zero byte separates the two parts, so that different splits of the same characters do
    // not share a key.
    key += '\0';
    key += timeZone;
    if (auto found = kept.find(key); found != kept.end()) return *found->second;
    // Clearing destroys the kept formatters, so a reference returned by an earlier call may dangle
    // after this one; callers use it at once and do not store it.
    if (kept.size() >= kMostKept) kept.clear();
    // An invalid formatter is kept as well, so a bad pattern is not built again on each call.
    return *kept.emplace(std::move(key), std::make_unique<const DateFormatter>(pattern, timeZone)).first->second;
}

}  // namespace

std::string formatDate(double secondsSince1970, std::string_view pattern, std::string_view timeZone) {
    if (timeZone.empty()) return DateFormatter(pattern, timeZone).stringFromDate(secondsSince1970);
    return keptFormatter(pattern, timeZone).stringFromDate(secondsSince1970);
}

std::optional<double> parseDate(std::string_view text, std::string_view pattern, std::string_view timeZone) {
    if (timeZone.empty()) return DateFormatter(pattern, timeZone).dateFromString(text);
    return keptFormatter(pattern, timeZone).dateFromString(text);
}

}  // namespace platform
