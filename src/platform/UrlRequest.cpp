/*
 * Supplies the limits and log names of request kinds, keeps header fields in a plain vector, and
 * turns an answer's headers into its description. Lookups scan that vector through sameName, and
 * set and add reuse a matching field, so no two fields differ only in case. The UrlResponse
 * constructor takes over the headers first and then asks them for the type, the encoding and the
 * length. The type goes through parseContentType, while the length counts only after the encoding
 * check.
 */
#include "platform/UrlRequest.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has, and would run past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lowerTrimmed(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    std::string out;
    // Blank or empty input gives an empty string. Past this test e is valid too: " UTF-8 " has b =
    // 1 and e = 5, so five characters are kept and lowered to "utf-8".
    if (b == std::string_view::npos) return out;
    for (char c : s.substr(b, e - b + 1)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The long long type matters: 4096 * kMegabyte is 4294967296, which does not fit a 32-bit int.
constexpr long long kMegabyte = 1024 * 1024;

}  // namespace

// ---- request kinds ------------------------------------------------------------------------------

// Sizes are generous for what each kind really is (settings are a few kilobytes, a large
// publication's content JSON a few megabytes). The settings and status deadlines together stay
// below the launch's 40 s alert, so that a trickling server leaves time to start from the cache.
RequestLimits limitsForRequestKind(RequestKind kind) {
    switch (kind) {
        case RequestKind::Settings: return {4 * kMegabyte, 15};
        case RequestKind::Status: return {16 * kMegabyte, 15};
        case RequestKind::ContentJson: return {128 * kMegabyte, 300};
        case RequestKind::Template: return {32 * kMegabyte, 300};
        case RequestKind::Resource: return {64 * kMegabyte, 300};
        case RequestKind::Image: return {64 * kMegabyte, 300};
        case RequestKind::Document: return {4096 * kMegabyte, 3600};
        // Leaves the switch for the fallback below. Without a default label, a compiler that
        // checks enum switches can point out a kind added without limits.
        case RequestKind::Unspecified: break;
    }
    return {256 * kMegabyte, 600};
}

const char* requestKindName(RequestKind kind) {
    switch (kind) {
        case RequestKind::Settings: return "settings";
        case RequestKind::Status: return "cache status";
        case RequestKind::ContentJson: return "content JSON";
        case RequestKind::Template: return "template";
        case RequestKind::Resource: return "resource";
        case RequestKind::Image: return "image";
        case RequestKind::Document: return "document";
        case RequestKind::Unspecified: break;
    }
    return "plain";
}

// ---- HttpHeaders ------------------------------------------------------------------------------

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    for (const auto& [n, v] : fields_)
        if (sameName(n, name)) return v;
    return std::nullopt;
}

bool HttpHeaders::contains(std::string_view name) const { return value(name).has_value(); }

void HttpHeaders::set(std::string_view name, std::string_view value) {
    for (auto& field : fields_) {
        if (sameName(field.first, name)) {
            field.second = std::string(value);
            return;
        }
    }
    fields_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::add(std::string_view name, std::string_view value) {
    for (auto& field : fields_) {
        if (sameName(field.first, name)) {
            field.second += ", ";
            field.second += value;
            return;
        }
    }
    fields_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return sameName(f.first, name); });
}

Json HttpHeaders::toJson() const {
    Json out = Json::object();
    // Names are unique without regard to case, so no field overwrites another here.
    for (const auto& [n, v] : fields_) out[n] = v;
    return out;
}

// ---- Content-Type -----------------------------------------------------------------------------

std::pair<std::string, std::optional<std::string>> parseContentType(std::string_view value) {
    size_t semi = value.find(';');
    // Without a semicolon semi is npos: substr takes the whole value and the loop is skipped.
    std::string type = lowerTrimmed(value.substr(0, semi));
    std::optional<std::string> charset;
    while (semi != std::string_view::npos) {
        size_t next = value.find(';', semi + 1);
        // In "text/html; charset=utf-8" semi is 9 and next is npos, so param is " charset=utf-8"
        // and the loop ends after it.
        std::string_view param = value.substr(semi + 1, next == std::string_view::npos ? std::string_view::npos : next - semi - 1);
        size_t eq = param.find('=');
        if (eq != std::string_view::npos && lowerTrimmed(param.substr(0, eq)) == "charset") {
            std::string v = lowerTrimmed(param.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            // A charset of two bare quotes is empty by now and leaves an earlier one in place; a
            // later one with text replaces it.
            if (!v.empty()) charset = v;
        }
        semi = next;
    }
    return {type, charset};
}

// ---- UrlResponse ------------------------------------------------------------------------------

UrlResponse::UrlResponse(Url u, int status, HttpHeaders headers)
    : url(std::move(u)), statusCode(status), allHeaderFields(std::move(headers)) {
    // Reads the member, since the headers parameter has been moved from.
    if (auto type = allHeaderFields.value("Content-Type")) {
        auto [mime, charset] = parseContentType(*type);
        mimeType = mime;
        textEncodingName = charset;
    }
    // The length of an encoded (gzip, deflate) body says nothing about the decoded bytes.
    auto encoding = allHeaderFields.value("Content-Encoding");
    bool encoded = encoding && !lowerTrimmed(*encoding).empty() && lowerTrimmed(*encoding) != "identity";
    if (auto length = allHeaderFields.value("Content-Length"); length && !encoded) {
        std::string digits = lowerTrimmed(*length);
        // At most 18 digits always fit a long long, so stoll cannot overflow. A sign or a joined
        // value such as "10, 10" fails the digit test and leaves the length at -1.
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), ::isdigit) && digits.size() < 19)
            expectedContentLength = std::stoll(digits);
    }
}

UrlResponse UrlResponse::local(Url u, std::string mime, long long expectedLength,
                               std::optional<std::string> encoding) {
    // Starts from the default constructor, so the status stays 0 and the MIME type is kept as
    // given, not lowered.
    UrlResponse r;
    r.url = std::move(u);
    r.mimeType = std::move(mime);
    r.expectedContentLength = expectedLength;
    r.textEncodingName = std::move(encoding);
    return r;
}

}  // namespace platform
