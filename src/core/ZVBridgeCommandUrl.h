#pragma once
// A bridge command: the URL a page of ours loads to ask native code for something,
// "http://appsurl/<command>?…". A URL is a command only when its text begins with exactly
// "http://appsurl/": scheme http, host "appsurl", no user part, no port. Another site's address
// that carries such text in its path or query ("https://ads.example/?u=http://appsurl/reset"), an
// https or upper-case spelling, or a host that merely begins or ends with "appsurl" names no
// command.
//
// The value is made here only, once per load (the router's context holds it), and handlers and
// route rows tell which command a page sent from it alone: they are handed this value, never the
// raw URL, so no command can be found by looking for its text somewhere in an address.

#include "platform/UrlRequest.h"
#include "platform/ui/WebView.h"

#include <optional>
#include <string>
#include <string_view>

class ZVBridgeCommandUrl {
public:
    static constexpr std::string_view kPrefix = "http://appsurl/";

    // The command the request names; nullopt when its URL is no bridge command.
    static std::optional<ZVBridgeCommandUrl> parse(const platform::UrlRequest& request);
    static std::optional<ZVBridgeCommandUrl> parse(const platform::Url& url);
    // Whether the URL is a bridge command that names `command` (see names()).
    static bool isCommand(const platform::Url& url, std::string_view command);

    // Whether the command begins with `command`: a full command URL ("http://appsurl/reset") or
    // the part after "http://appsurl/" ("books/add", "update?registerSettings"). A word is matched
    // whole: where `command` ends inside the path, the page's word ends there too ("addhash" names
    // "addhash?key=k" and "addhash/k", never "addhashx?key=k").
    bool names(std::string_view command) const;
    // The text after "http://appsurl/" as the page wrote it: path, query and fragment.
    std::string_view rest() const;

    const platform::UrlRequest& request() const { return request_; }
    const platform::Url& url() const { return request_.url; }
    const std::string& text() const { return request_.url.absoluteString(); }

private:
    explicit ZVBridgeCommandUrl(platform::UrlRequest request) : request_(std::move(request)) {}
    platform::UrlRequest request_;
};

inline std::optional<ZVBridgeCommandUrl> ZVBridgeCommandUrl::parse(const platform::UrlRequest& request) {
    const platform::Url& url = request.url;
    // A command is a bridge address (the web view's one rule, which its guard applies) in the one
    // spelling pages use. The text's prefix says it; the parsed parts must agree (a URL the parser
    // reads another way is no command).
    if (!url.absoluteString().starts_with(kPrefix) || !platform::WebView::isBridgeUrl(url)) return std::nullopt;
    if (url.scheme() != "http" || url.host() != "appsurl" || url.user() || url.password() || url.port()) return std::nullopt;
    return ZVBridgeCommandUrl(request);
}

inline std::optional<ZVBridgeCommandUrl> ZVBridgeCommandUrl::parse(const platform::Url& url) {
    return parse(platform::UrlRequest(url));
}

inline bool ZVBridgeCommandUrl::isCommand(const platform::Url& url, std::string_view command) {
    const auto parsed = parse(url);
    return parsed && parsed->names(command);
}

inline bool ZVBridgeCommandUrl::names(std::string_view command) const {
    if (command.starts_with(kPrefix)) command.remove_prefix(kPrefix.size());
    const std::string_view text = rest();
    if (command.empty() || !text.starts_with(command)) return false;
    // A command that reaches into the query or fragment, or ends with its path's "/", ends its
    // word itself.
    if (command.find_first_of("?#") != std::string_view::npos || command.back() == '/') return true;
    return text.size() == command.size() || std::string_view("/?#").find(text[command.size()]) != std::string_view::npos;
}

inline std::string_view ZVBridgeCommandUrl::rest() const { return std::string_view(text()).substr(kPrefix.size()); }
