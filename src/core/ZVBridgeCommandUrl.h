#pragma once
// A bridge command: the URL a page of ours loads to ask native code for something,
// "http://appsurl/<command>?…". A URL is a command only when its text begins with exactly
// "http://appsurl/": scheme http, host "appsurl", no user part, no port. Another site's address
// that carries such text in its path or query ("https://ads.example/?u=http://appsurl/reset"), an
// https or upper-case spelling, or a host that merely begins or ends with "appsurl" names no
// command.
//
// The value is made in one place for every page, every screen and every road a command takes
// (the page's own load, or the program routing a toolbar's or a menu's command to a page):
// sentBy, which asks the web view whose page it is (WebView::acceptsCommand, the one rule of our
// page with what the screen declared for its view). So a command from a page that is not ours is
// never made, and handlers and screens, which are handed this value, never see one. The program's
// own commands, which no page sends, are made by ofProgram. isCommand only reads a URL's spelling
// (settings, toolbars' addresses): it makes no command.

#include "platform/UrlRequest.h"
#include "platform/ui/WebView.h"

#include <optional>
#include <string>
#include <string_view>

class ZVBridgeCommandUrl {
public:
    static constexpr std::string_view kPrefix = "http://appsurl/";

    // The command `page` sends with this request; nullopt when its URL is no bridge command or
    // the page now shown may not send it (see the top of this file).
    static std::optional<ZVBridgeCommandUrl> sentBy(const platform::WebView& page, const platform::UrlRequest& request);
    // A command the program sends itself, which no web page sent (a push's pop-up, a natively
    // drawn page's report).
    static std::optional<ZVBridgeCommandUrl> ofProgram(const platform::UrlRequest& request);
    // Whether the URL is spelled as a bridge command that names `command` (see names(); an empty
    // `command` or the prefix alone: any command). Reads the address only; what a page sent is
    // asked through sentBy.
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

namespace zvbridge_detail {
// The one spelling pages use, read from the parsed parts as well as the text (a URL the parser
// reads another way is no command); the address is a bridge address by the web view's one rule.
inline bool spellsCommand(const platform::Url& url) {
    if (!url.absoluteString().starts_with(ZVBridgeCommandUrl::kPrefix) || !platform::WebView::isBridgeUrl(url)) return false;
    return url.scheme() == "http" && url.host() == "appsurl" && !url.user() && !url.password() && !url.port();
}
}  // namespace zvbridge_detail

inline std::optional<ZVBridgeCommandUrl> ZVBridgeCommandUrl::sentBy(const platform::WebView& page,
                                                                    const platform::UrlRequest& request) {
    if (!zvbridge_detail::spellsCommand(request.url) || !page.acceptsCommand(request.url)) return std::nullopt;
    return ZVBridgeCommandUrl(request);
}

inline std::optional<ZVBridgeCommandUrl> ZVBridgeCommandUrl::ofProgram(const platform::UrlRequest& request) {
    if (!zvbridge_detail::spellsCommand(request.url)) return std::nullopt;
    return ZVBridgeCommandUrl(request);
}

inline bool ZVBridgeCommandUrl::isCommand(const platform::Url& url, std::string_view command) {
    if (!zvbridge_detail::spellsCommand(url)) return false;
    return command.empty() || command == kPrefix || ZVBridgeCommandUrl(platform::UrlRequest(url)).names(command);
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
