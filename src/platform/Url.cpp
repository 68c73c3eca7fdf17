/*
 * Parses URL text once, in the constructor, into offsets for its parts, and the accessors then cut
 * those parts out of the unchanged text. Operations that alter a URL build a new text and parse it
 * again, so offsets and text stay in step. Resolving a reference against a base mixes raw parts of
 * both and removes dot segments from merged paths. Percent-escaping runs on ASCII bit sets and
 * serves the builders for file URLs and appended pieces. The lenient reader retries a rejected
 * text after escaping the bytes that cannot stand where they are.
 */
#include "platform/Url.h"

#include "platform/LenientUrl.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace platform {

namespace {

constexpr std::string_view kAlnum =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kUnreserved = "-._~";
constexpr std::string_view kSubDelims = "!$&'()*+,;=";

// The common ground of the URL part sets: letters, digits and the unreserved marks, plus what the
// caller names. "%" is not among them, so a set built from this escapes a "%" unless it is added
// explicitly.
CharacterSet unreservedWith(std::string_view extra) {
    return CharacterSet::fromCharacters(kAlnum).adding(kUnreserved).adding(extra);
}

// Answers 0 to 15, or -1 for anything that is not a hex digit; callers test for a negative value
// before they combine two digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes each sequence to its code point instead of checking bit patterns alone, because overlong
// forms and surrogates have well-formed bytes and show only in the value. Empty text is valid.
bool isValidDecodedUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        unsigned int cp;
        if (c < 0x80) { ++i; continue; }
        // The high bits of the lead byte tell how many continuation bytes follow, and the mask
        // keeps its payload bits. A stray continuation byte (10xxxxxx) matches none of the
        // patterns and fails.
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        for (size_t k = 1; k <= extra; ++k) {
            // The text ends in the middle of a sequence.
            if (i + k >= s.size()) return false;
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: for C3 A9, 3 becomes 3 * 64 + 0x29 = 233,
            // which is U+00E9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
            (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Plain ASCII ranges, so the answer does not depend on the locale as isalpha's would.
bool isSchemeStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSchemeChar(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Characters that may appear anywhere in URL text (brackets only in a host, checked later).
bool isUrlTextChar(char c) {
    // Bytes of 0x80 and above are refused whether char is signed or not: as negative values they
    // fall under the first test, as large ones under the second.
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return false;
        default:
            return true;
    }
}

// Splits the text into its parts (RFC 3986 appendix B, with the checks that make it a URL).
std::optional<Url::Parts> parseParts(const std::string& s) {
    // Empty text is no URL by itself; withBase handles the empty reference before it parses
    // anything.
    if (s.empty()) return std::nullopt;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!isUrlTextChar(s[i])) return std::nullopt;
        // An escape needs two more characters, so for a "%" at i the last index read is i + 2.
        // Checking this first means every "%" in an accepted text starts a complete escape.
        if (s[i] == '%' && (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 ||
                            hexValue(s[i + 2]) < 0))
            return std::nullopt;
    }
    Url::Parts p;
    size_t pos = 0;
    // scheme
    size_t colon = s.find(':');
    // A colon ends a scheme only when it comes before any "/", "?" or "#": "a/b:c" has no scheme
    // and is read as a relative path.
    size_t firstDelim = s.find_first_of("/?#");
    if (colon != std::string::npos && colon > 0 && (firstDelim == std::string::npos || colon < firstDelim) &&
        isSchemeStart(s[0])) {
        bool ok = true;
        for (size_t i = 1; i < colon; ++i) ok = ok && isSchemeChar(s[i]);
        // A prefix that fails the scheme check is no error; pos stays 0 and the text is read as a
        // reference without a scheme.
        if (ok) {
            p.scheme = {0, colon};
            pos = colon + 1;
        }
    }
    // authority
    if (s.compare(pos, 2, "//") == 0) {
        p.hasAuthority = true;
        size_t start = pos + 2;
        size_t end = s.find_first_of("/?#", start);
        if (end == std::string::npos) end = s.size();
        size_t hostStart = start;
        // The last "@" before the end of the authority separates the user part from the host, so
        // an earlier "@" belongs to the user part. One found before the authority or after it does
        // not count.
        size_t at = s.rfind('@', end == 0 ? 0 : end - 1);
        if (at != std::string::npos && at >= start && at < end) {
            // The first colon splits the user part: "u:p:q@h" gives user "u" and password "p:q".
            size_t userColon = s.find(':', start);
            if (userColon != std::string::npos && userColon < at) {
                p.user = {start, userColon - start};
                p.password = {userColon + 1, at - userColon - 1};
            } else {
                p.user = {start, at - start};
            }
            hostStart = at + 1;
        }
        size_t hostEnd;
        // A bracketed host is read up to its "]" before any port is looked for, since its own
        // colons would otherwise be taken for the port's.
        if (hostStart < end && s[hostStart] == '[') {
            size_t close = s.find(']', hostStart);
            if (close == std::string::npos || close >= end) return std::nullopt;
            for (size_t i = hostStart + 1; i < close; ++i) {
                char c = s[i];
                if (!(hexValue(c) >= 0 || c == ':' || c == '.' || c == '%' || c == 'v' || c == 'V'))
                    return std::nullopt;
            }
            // The range leaves the brackets out. The bracket check at the end and authorityText
            // both find the opening one again at host.start - 1.
            p.host = {hostStart + 1, close - hostStart - 1};
            hostEnd = close + 1;
            if (hostEnd < end && s[hostEnd] != ':') return std::nullopt;
        } else {
            size_t portColon = s.find(':', hostStart);
            hostEnd = (portColon != std::string::npos && portColon < end) ? portColon : end;
            p.host = {hostStart, hostEnd - hostStart};
        }
        if (hostEnd < end) {  // ":" port
            size_t portStart = hostEnd + 1;
            // At most five digits are let through, which also keeps the stol below from
            // overflowing.
            if (end - portStart > 5) return std::nullopt;
            for (size_t i = portStart; i < end; ++i)
                if (s[i] < '0' || s[i] > '9') return std::nullopt;
            if (end > portStart) {
                if (std::stol(s.substr(portStart, end - portStart)) > 65535) return std::nullopt;
                p.port = {portStart, end - portStart};
            }
        }
        pos = end;
    }
    // path
    size_t pathEnd = s.find_first_of("?#", pos);
    if (pathEnd == std::string::npos) pathEnd = s.size();
    // The path range is set even when it is empty, so in a valid Url path.start marks the place
    // where a path stands or would be inserted. Appending, trimming and authorityText rely on
    // that.
    p.path = {pos, pathEnd - pos};
    pos = pathEnd;
    if (pos < s.size() && s[pos] == '?') {
        // Further "?" characters belong to the query; it ends at the first "#". A bare "?" gives a
        // query that is present and empty.
        size_t qEnd = s.find('#', pos + 1);
        if (qEnd == std::string::npos) qEnd = s.size();
        p.query = {pos + 1, qEnd - pos - 1};
        pos = qEnd;
    }
    if (pos < s.size() && s[pos] == '#') {
        if (s.find('#', pos + 1) != std::string::npos) return std::nullopt;
        p.fragment = {pos + 1, s.size() - pos - 1};
    }
    // Brackets belong to an IPv6 host only.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '[' && s[i] != ']') continue;
        bool ipv6 = p.host.present() && p.host.start > 0 && s[p.host.start - 1] == '[';
        bool bracketOfHost = ipv6 && (i + 1 == p.host.start || i == p.host.start + p.host.length);
        if (!bracketOfHost) return std::nullopt;
    }
    return p;
}

// Absent and empty both give "" here; where the difference matters, as with queries in withBase,
// the optional accessors are used instead.
std::string rangeText(const std::string& s, const Url::Range& r) {
    return r.present() ? s.substr(r.start, r.length) : std::string();
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view in) {
    std::string input(in), output;
    while (!input.empty()) {
        if (input.rfind("../", 0) == 0) input.erase(0, 3);
        else if (input.rfind("./", 0) == 0) input.erase(0, 2);
        else if (input.rfind("/./", 0) == 0) input.erase(0, 2);
        else if (input == "/.") input = "/";
        else if (input.rfind("/../", 0) == 0 || input == "/..") {
            // The slash after the dots is kept as the start of the next piece: "/../c" becomes
            // "/c", and a final "/.." becomes "/" so that the result still ends in a slash.
            input = input.size() == 3 ? std::string("/") : input.substr(3);
            size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") input.clear();
        else {
            // The search skips a leading "/", so one piece is a slash with the name after it, up
            // to but not including the next slash.
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

// Gives the user part, host and port exactly as written, without the leading "//", for copying
// into a resolved URL. Url::authority() differs: it leaves the user part out and rebuilds the port
// from its number.
std::string authorityText(const std::string& s, const Url::Parts& p) {
    // From the first part of the authority to the end of the port (or host).
    size_t start = p.user.present() ? p.user.start : p.host.start;
    if (p.host.present() && start > p.host.start) start = p.host.start;
    size_t end = p.port.present() ? p.port.start + p.port.length : p.path.start;
    if (start == std::string::npos) return std::string();
    // An IPv6 host starts at its bracket.
    if (!p.user.present() && start > 0 && s[start - 1] == '[') --start;
    return s.substr(start, end - start);
}

}  // namespace

// ---- CharacterSet ---------------------------------------------------------------------------

CharacterSet CharacterSet::fromCharacters(std::string_view characters) {
    CharacterSet set;
    for (char c : characters)
        if (static_cast<unsigned char>(c) < 128) set.bits_.set(static_cast<size_t>(c));
    return set;
}

const CharacterSet& CharacterSet::urlQueryAllowed() {
    // Built at the first call and kept for the rest of the run; the language makes that first
    // initialisation safe between threads, and the returned reference stays valid.
    static const CharacterSet set = unreservedWith(kSubDelims).adding(":@/?");
    return set;
}
const CharacterSet& CharacterSet::urlFragmentAllowed() { return urlQueryAllowed(); }
const CharacterSet& CharacterSet::urlPathAllowed() {
    // Since ";" is taken out, a semicolon in a path piece is escaped as "%3B".
    static const CharacterSet set = unreservedWith(kSubDelims).removing(";").adding(":@/");
    return set;
}
const CharacterSet& CharacterSet::urlHostAllowed() {
    static const CharacterSet set = unreservedWith(kSubDelims).adding(":[]");
    return set;
}
const CharacterSet& CharacterSet::urlUserAllowed() {
    static const CharacterSet set = unreservedWith(kSubDelims);
    return set;
}
const CharacterSet& CharacterSet::urlPasswordAllowed() { return urlUserAllowed(); }
const CharacterSet& CharacterSet::urlAllowed() {
    static const CharacterSet set = unreservedWith(kSubDelims).adding(":@/?");
    return set;
}
const CharacterSet& CharacterSet::alphanumerics() {
    static const CharacterSet set = fromCharacters(kAlnum);
    return set;
}

bool CharacterSet::contains(char c) const {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 128 && bits_.test(u);
}

CharacterSet CharacterSet::adding(std::string_view characters) const {
    CharacterSet set = *this;
    set.bits_ |= fromCharacters(characters).bits_;
    return set;
}

CharacterSet CharacterSet::removing(std::string_view characters) const {
    CharacterSet set = *this;
    set.bits_ &= ~fromCharacters(characters).bits_;
    return set;
}

// The text is treated as not yet escaped: with a set that lacks "%", "a%20b" becomes "a%2520b".
// Escape a piece once, before it is joined to a URL.
std::string addingPercentEncoding(std::string_view text, const CharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (allowed.contains(c)) {
            out += c;
        } else {
            // The unsigned copy matters: a negative char would shift to a negative index into the
            // digits. The byte C3 gives "%C3".
            unsigned char u = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits, so decoded bytes are not looked at again: "%2541" gives "%41", not
        // "A".
        i += 2;
    }
    // Checked on the whole result, because one character may be spread over several escapes:
    // "%C3%A9" passes while "%C3" alone fails.
    if (!isValidDecodedUtf8(out)) return std::nullopt;
    return out;
}

// ---- Url ------------------------------------------------------------------------------------

Url::Url(std::string text) : text_(std::move(text)) {
    // Parsing reads text_, not the parameter, which has been moved from by now. On failure the
    // parts stay absent while the text is kept.
    if (auto p = parseParts(text_)) {
        parts_ = *p;
        valid_ = true;
    }
}

// A text that already parses is returned unchanged, so existing escapes are not escaped twice.
Url urlReadLeniently(std::string_view text) {
    Url url{std::string(text)};
    if (url.isValid() || text.empty()) return url;
    // Escapes what keeps the text from being a URL, as a browser engine's reader does (blanks,
    // quotes, "\", "^", "|", braces, a "%" without two hex digits, a second "#", brackets past
    // the host, bytes outside ASCII); the rest of the text stays as it was, so the parts read the
    // same.
    const size_t slashes = text.find("://");
    const size_t authorityEnd =
        slashes == std::string_view::npos ? 0 : std::min(text.find_first_of("/?#", slashes + 3), text.size());
    std::string escaped;
    escaped.reserve(text.size() + 16);
    bool inFragment = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the "%" itself is escaped, and the characters after it are judged on their own:
        // "100% a" becomes "100%25%20a".
        const bool loneEscape =
            c == '%' && (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0);
        const bool secondHash = c == '#' && inFragment;
        const bool strayBracket = (c == '[' || c == ']') && i >= authorityEnd;
        // Set after secondHash is worked out, so the first "#" still opens the fragment: "a#b#c"
        // becomes "a#b%23c".
        if (c == '#') inFragment = true;
        if (loneEscape || secondHash || strayBracket || (c != '%' && !isUrlTextChar(c))) {
            static const char* const kHex = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    // The result can still be invalid, for instance with port 99999, which no escaping cures;
    // callers have to check isValid().
    return Url(std::move(escaped));
}

Url Url::withBase(std::string_view relative, const Url& base) {
    if (relative.empty()) {
        // The empty reference is the base itself, without its fragment.
        const std::string& b = base.text_;
        // fragment.start is the character after the "#", so cutting at start - 1 drops the "#" as
        // well.
        Url same(base.parts_.fragment.present() ? b.substr(0, base.parts_.fragment.start - 1) : b);
        if (!base.valid_) same.valid_ = false;
        // The result owns a copy of the base, so it may outlive the caller's object; copies of the
        // result share that one base.
        same.base_ = std::make_shared<const Url>(base);
        same.relative_ = std::string();
        return same;
    }
    Url ref{std::string(relative)};
    if (!ref.valid_) return ref;
    // A reference with its own scheme is already absolute. Its text is kept as given and the base
    // is merely recorded.
    if (ref.parts_.scheme.present()) {
        ref.base_ = std::make_shared<const Url>(base);
        ref.relative_ = std::string(relative);
        return ref;
    }
    // Without a scheme in the base there is nothing absolute to resolve to. The answer is invalid
    // but still carries the reference as its text.
    if (!base.valid_ || !base.parts_.scheme.present()) {
        Url bad;
        bad.text_ = std::string(relative);
        return bad;
    }
    const std::string& r = ref.text_;
    const std::string& b = base.text_;
    const Parts& rp = ref.parts_;
    const Parts& bp = base.parts_;
    std::string out = rangeText(b, bp.scheme) + ":";
    std::string path;
    std::optional<std::string> query;
    // A reference such as "//other/x" takes just the scheme from the base.
    if (rp.hasAuthority) {
        out += "//" + authorityText(r, rp);
        path = removeDotSegments(rangeText(r, rp.path));
        query = ref.query();
    } else {
        if (bp.hasAuthority) out += "//" + authorityText(b, bp);
        std::string refPath = rangeText(r, rp.path);
        if (refPath.empty()) {
            path = rangeText(b, bp.path);
            query = rp.query.present() ? ref.query() : base.query();
        } else {
            if (refPath[0] == '/') {
                path = removeDotSegments(refPath);
            } else {
                std::string basePath = rangeText(b, bp.path);
                std::string merged;
                if (bp.hasAuthority && basePath.empty()) {
                    merged = "/" + refPath;
                } else {
                    // The reference replaces what follows the last slash of the base path: "/a/b"
                    // with "../c" merges to "/a/../c", which then reduces to "/c".
                    size_t slash = basePath.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : basePath.substr(0, slash + 1)) + refPath;
                }
                path = removeDotSegments(merged);
            }
            query = ref.query();
        }
    }
    out += path;
    // Tests presence, not length, so a reference ending in a bare "?" keeps it.
    if (query) out += "?" + *query;
    if (auto f = ref.fragment()) out += "#" + *f;
    // Parsed anew because the ranges of the reference and the base do not fit the joined text.
    Url result(out);
    result.base_ = std::make_shared<const Url>(base);
    result.relative_ = std::string(relative);
    return result;
}

Url Url::fileUrlWithPath(std::string_view path, bool isDirectory) {
    std::string absolute(path);
    if (absolute.empty() || absolute[0] != '/') {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        absolute = (cwd / std::filesystem::path(std::string(path))).string();
    }
    // The absolute path brings the third slash, which leaves the host empty. Escaping covers "?"
    // and "#" too, so a file name containing them cannot open a query or fragment.
    std::string text = "file://" + addingPercentEncoding(absolute, CharacterSet::urlPathAllowed());
    if (isDirectory && text.back() != '/') text += '/';
    return Url(text);
}

// The single gate for the text accessors: an invalid Url answers nothing, and a present range of
// length 0 gives "" rather than nullopt.
std::optional<std::string> Url::part(const Range& r) const {
    if (!valid_ || !r.present()) return std::nullopt;
    return text_.substr(r.start, r.length);
}

std::optional<std::string> Url::scheme() const { return part(parts_.scheme); }
std::optional<std::string> Url::user() const { return part(parts_.user); }
std::optional<std::string> Url::password() const { return part(parts_.password); }
std::optional<std::string> Url::host() const { return part(parts_.host); }
std::optional<int> Url::port() const {
    auto text = part(parts_.port);
    if (!text) return std::nullopt;
    // The parser let through one to five digits with a value up to 65535, so stoi cannot throw.
    // Leading zeros vanish: "00080" gives 80.
    return std::stoi(*text);
}
std::string Url::authority() const {
    std::string authority = host().value_or(std::string());
    if (authority.empty()) return authority;
    // An IPv6 literal keeps its brackets, or its colons would read as the port's.
    if (authority.find(':') != std::string::npos) authority = "[" + authority + "]";
    if (auto p = port()) authority += ":" + std::to_string(*p);
    return authority;
}
std::string Url::path() const { return part(parts_.path).value_or(std::string()); }
std::optional<std::string> Url::query() const { return part(parts_.query); }
std::optional<std::string> Url::fragment() const { return part(parts_.fragment); }

std::string Url::resourceSpecifier() const {
    if (!valid_) return std::string();
    // A scheme starts at index 0, so its length plus one skips the colon: "mailto:a@b" gives
    // "a@b". A text without a scheme is given whole.
    return parts_.scheme.present() ? text_.substr(parts_.scheme.length + 1) : text_;
}

std::vector<std::string> Url::pathComponents() const {
    std::vector<std::string> out;
    std::string p = path();
    if (p.empty()) return out;
    if (p[0] == '/') out.emplace_back("/");
    size_t i = 0;
    while (i < p.size()) {
        size_t next = p.find('/', i);
        if (next == std::string::npos) next = p.size();
        // Skips the empty pieces that a leading, doubled or final slash leaves: "/a//b/" gives
        // "/", "a" and "b".
        if (next > i) out.push_back(p.substr(i, next - i));
        i = next + 1;
    }
    return out;
}

std::string Url::lastPathComponent() const {
    auto parts = pathComponents();
    return parts.empty() ? std::string() : parts.back();
}

std::string Url::pathExtension() const {
    std::string last = lastPathComponent();
    size_t dot = last.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" gives "", "a.tar.gz" gives
    // "gz".
    if (last == "/" || dot == std::string::npos || dot == 0) return std::string();
    return last.substr(dot + 1);
}

Url Url::appendingPathComponent(std::string_view component, bool isDirectory) const {
    if (!valid_) return *this;
    std::string p = path();
    bool needsSlash = p.empty() ? parts_.hasAuthority : p.back() != '/';
    std::string piece = addingPercentEncoding(component, CharacterSet::urlPathAllowed());
    if (needsSlash && !piece.empty() && piece[0] == '/') needsSlash = false;
    std::string newPath = p + (needsSlash ? "/" : "") + piece;
    if (isDirectory && (newPath.empty() || newPath.back() != '/')) newPath += '/';
    // Only the path range is replaced, which keeps what stands before and after it. The new Url is
    // parsed from text and has no base.
    return Url(text_.substr(0, parts_.path.start) + newPath +
               text_.substr(parts_.path.start + parts_.path.length));
}

Url Url::deletingLastPathComponent() const {
    if (!valid_) return *this;
    std::string p = path();
    // There is nothing to take off at the root, yet the query and fragment are still dropped, as
    // in the general case.
    if (p.empty() || p == "/") return Url(text_.substr(0, parts_.path.start) + p);
    std::string trimmed = p;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // Final slashes are gone by now, so "/a/b" and "/a/b/" both give "/a/". A single relative
    // piece such as "b" leaves an empty path.
    size_t slash = trimmed.rfind('/');
    std::string newPath = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
    return Url(text_.substr(0, parts_.path.start) + newPath);
}

bool Url::isWebUrl() const {
    if (!valid_ || host().value_or("").empty()) return false;
    std::string lower = scheme().value_or("");
    // Lowers ASCII letters alone, independent of the locale; 32 is the distance from "A" to "a".
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower == "http" || lower == "https";
}

bool Url::isFileUrl() const {
    auto s = scheme();
    if (!s || s->size() != 4) return false;
    std::string lower;
    for (char c : *s) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower == "file";
}

std::optional<std::string> Url::fileSystemPath() const {
    if (!isFileUrl()) return std::nullopt;
    // Decoding comes after the URL was split, so a "%23" in a file name returns as "#" and is not
    // taken for a fragment. Final slashes are then trimmed, except for the root.
    auto decoded = removingPercentEncoding(path());
    if (!decoded) return std::nullopt;
    while (decoded->size() > 1 && decoded->back() == '/') decoded->pop_back();
    return decoded;
}

std::string originOf(const Url& url) {
    auto scheme = url.scheme();
    auto host = url.host();
    if (!scheme || !host || host->empty()) return {};
    std::string lowerScheme = *scheme, lowerHost = *host;
    for (auto& c : lowerScheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : lowerHost) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int port = url.port().value_or(lowerScheme == "https" ? 443 : 80);
    return lowerScheme + "://" + lowerHost + ":" + std::to_string(port);
}

}  // namespace platform
