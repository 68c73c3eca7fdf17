#pragma once
// URLs as the system handles them: the text exactly as given, with its parts read out of it.
//
// A `Url` keeps the text it was made from (`absoluteString()` answers it unchanged) and answers
// its parts as they stand in that text: nothing is percent-decoded except where a function says
// so (`fileSystemPath()`). Pages and the server compare URLs as text, look for words in them and
// read raw query values, so the text must survive untouched.
//
// A text that is not a well-formed URL (a blank, a non-ASCII character, a lone "%", a bad port,
// a second "#", brackets outside an IPv6 host, ...) gives an invalid Url: `isValid()` answers
// false, every part is empty and `absoluteString()` still answers the text. Nothing throws.
//
// Percent-escaping works with explicit character sets (`CharacterSet`): the standard sets for
// each URL part, alphanumerics, and sets of our own. Characters outside the ASCII range are
// always escaped, one escape per UTF-8 byte.

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A set of ASCII characters that may stay unescaped.
class CharacterSet {
public:
    CharacterSet() = default;
    // Exactly the characters of the text (ASCII only; other bytes are ignored).
    static CharacterSet fromCharacters(std::string_view characters);

    // The standard sets (RFC 3986 parts):
    // query and fragment: unreserved, sub-delims, ":", "@", "/", "?"
    static const CharacterSet& urlQueryAllowed();
    static const CharacterSet& urlFragmentAllowed();
    // path: unreserved, sub-delims except ";", ":", "@", "/"
    static const CharacterSet& urlPathAllowed();
    // host: unreserved, sub-delims, ":", "[", "]"
    static const CharacterSet& urlHostAllowed();
    // user and password: unreserved, sub-delims
    static const CharacterSet& urlUserAllowed();
    static const CharacterSet& urlPasswordAllowed();
    // Characters that may stand anywhere in a URL (RFC 2396 without "%" and "#"): what the
    // older whole-URL escaping keeps; it escapes blanks, quotes, "<>{}|\^`", "%", "#" and
    // everything outside ASCII.
    static const CharacterSet& urlAllowed();
    // ASCII letters and digits.
    static const CharacterSet& alphanumerics();

    bool contains(char c) const;
    CharacterSet adding(std::string_view characters) const;
    CharacterSet removing(std::string_view characters) const;

    bool operator==(const CharacterSet& other) const = default;

private:
    std::bitset<128> bits_;
};

// Every byte of the UTF-8 text that is not in `allowed` becomes "%XX" (upper-case hex).
std::string addingPercentEncoding(std::string_view text, const CharacterSet& allowed);
// Every "%XX" becomes its byte. nullopt when a "%" is not followed by two hex digits or the
// result is not valid UTF-8. "+" stays "+".
std::optional<std::string> removingPercentEncoding(std::string_view text);

class Url {
public:
    // An invalid, empty URL.
    Url() = default;
    // Parses the text as an absolute or relative URL reference.
    explicit Url(std::string text);
    // Resolves `relative` against `base` (RFC 3986 section 5); the result's absoluteString() is
    // the resolved text and baseUrl() answers the base. An invalid base or reference gives an
    // invalid Url.
    static Url withBase(std::string_view relative, const Url& base);
    // "file://" followed by the absolute path, escaped with the path set ("/a b" gives
    // "file:///a%20b"); a directory gets a trailing "/". A relative path is taken from the
    // current folder.
    static Url fileUrlWithPath(std::string_view path, bool isDirectory = false);

    bool isValid() const { return valid_; }
    // The text as given (or as resolved against a base). Also answered for an invalid Url.
    const std::string& absoluteString() const { return text_; }
    // The reference before resolution (the text given to withBase), else absoluteString().
    const std::string& relativeString() const { return relative_ ? *relative_ : text_; }
    // The base this URL was resolved against, nullptr when none.
    const Url* baseUrl() const { return base_.get(); }

    // Parts, raw as in the text. Absent parts are nullopt; present but empty parts are "".
    std::optional<std::string> scheme() const;
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // The host without the brackets of an IPv6 literal ("::1" for "http://[::1]:8080/").
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    // "host:port" as a server is named by it ("host" without a port, "[::1]:8080" for an IPv6
    // literal; "" without a host).
    std::string authority() const;
    // The path as written ("" when there is none: "http://host" or "http://host?q").
    std::string path() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;
    // Everything after "scheme:" (for "mailto:" and other opaque URLs).
    std::string resourceSpecifier() const;

    // Path pieces as the platform gives them: "/" first for an absolute path, then each
    // non-empty "/"-separated piece, raw: "/a/b/" gives ["/", "a", "b"]; "" gives [].
    std::vector<std::string> pathComponents() const;
    // The last of pathComponents() ("/" for "http://h/", "" when there is no path).
    std::string lastPathComponent() const;
    // The text after the last "." of the last component ("" when none, or only a leading ".").
    std::string pathExtension() const;
    // The URL with one more path piece: a "/" is added unless the path ends with one, the piece
    // is escaped with the path set ("%" too); query and fragment are kept. A directory gets a
    // trailing "/".
    Url appendingPathComponent(std::string_view component, bool isDirectory = false) const;
    // The URL without its last path piece (keeps the "/" before it); query and fragment go.
    Url deletingLastPathComponent() const;

    bool isFileUrl() const;
    // A valid http or https URL (the scheme in any case) with a host: an address on the web.
    bool isWebUrl() const;
    // The percent-decoded path of a file URL; nullopt for other URLs or undecodable paths.
    std::optional<std::string> fileSystemPath() const;

    // Same text (absoluteString).
    bool operator==(const Url& other) const { return text_ == other.text_; }
    bool operator!=(const Url& other) const { return text_ != other.text_; }

    // Offsets of the parts in absoluteString(); `npos` start means absent. Public so that the
    // parser can be tested part by part; callers use the accessors above.
    struct Range {
        size_t start = std::string::npos;
        size_t length = 0;
        bool present() const { return start != std::string::npos; }
    };
    struct Parts {
        Range scheme, user, password, host, port, path, query, fragment;
        bool hasAuthority = false;
    };

private:
    std::optional<std::string> part(const Range& r) const;

    std::string text_;
    std::optional<std::string> relative_;
    std::shared_ptr<const Url> base_;
    Parts parts_;
    bool valid_ = false;
};

// "scheme://host:port" with scheme and host in lower case and the scheme's default port filled in
// (80, or 443 for https); "" for a URL without a scheme or host. Two pages share an origin when
// these are equal.
std::string originOf(const Url& url);

}  // namespace platform
