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
// ZVPageLoad::of, which asks the web view whose page it is (the one rule of our page with what the
// screen declared for its view); sentBy is its command. So a command from a page that is not ours
// is never made, and handlers and screens, which are handed this value, never see one. Nothing
// else reads the rule: a screen that needs to know whether a load is its page's to route asks
// ZVPageLoad about that load. The only other sender is the natively drawn page, the program's own,
// for its own reports (ZLNativeUIView::reportOf).

#include "platform/UrlRequest.h"
#include "platform/ui/WebView.h"

#include <optional>
#include <string>
#include <string_view>

class ZLNativeUIView;
class ZVPageLoad;

class ZVBridgeCommandUrl {
public:
    static constexpr std::string_view kPrefix = "http://appsurl/";

    // The command `page` sends with this request; nullopt when its URL is no bridge command or
    // the page now shown may not send it (see the top of this file).
    static std::optional<ZVBridgeCommandUrl> sentBy(const platform::WebView& page, const platform::UrlRequest& request);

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
    friend class ZVPageLoad;
    friend class ::ZLNativeUIView;                 // the natively drawn page's own reports
    friend struct ZVBridgeCommandUrlTestAccess;    // handlers' own tests (tests/support)
    // A command spelled so, whoever sent it: only the senders above make one.
    static std::optional<ZVBridgeCommandUrl> spelled(const platform::UrlRequest& request);
    explicit ZVBridgeCommandUrl(platform::UrlRequest request) : request_(std::move(request)) {}
    platform::UrlRequest request_;
};

// What the one rule of our page says of a load a page asks for: the command it sends (one it may
// send), and whether the load is its screen's to route (the page is ours) or, from an outside page,
// loads as it is or is refused as a bridge address. The web view's rule is read here and by the web
// views themselves, nowhere else.
class ZVPageLoad {
public:
    static ZVPageLoad of(const platform::WebView& page, const platform::UrlRequest& request);

    // The bridge command the page sends and may send; nullopt for any other load.
    const std::optional<ZVBridgeCommandUrl>& command() const { return command_; }
    // The page now shown is ours: the load is its screen's to route (its rows decide).
    bool byOurPage() const { return ourPage_; }
    // The program asked for the load itself (it loads what a screen was given), no page did.
    bool byProgram() const { return program_; }

private:
    ZVPageLoad(std::optional<ZVBridgeCommandUrl> command, bool ourPage, bool program)
        : command_(std::move(command)), ourPage_(ourPage), program_(program) {}
    std::optional<ZVBridgeCommandUrl> command_;
    bool ourPage_ = false;
    bool program_ = false;
};

namespace zvbridge_detail {
// The one spelling pages use, read from the parsed parts as well as the text (a URL the parser
// reads another way is no command); the address is a bridge address by the web view's one rule.
inline bool spellsCommand(const platform::Url& url) {
    if (!url.absoluteString().starts_with(ZVBridgeCommandUrl::kPrefix) || !platform::WebView::isBridgeUrl(url)) return false;
    return url.scheme() == "http" && url.host() == "appsurl" && !url.user() && !url.password() && !url.port();
}
}  // namespace zvbridge_detail

inline ZVPageLoad ZVPageLoad::of(const platform::WebView& page, const platform::UrlRequest& request) {
    const bool accepted = page.acceptsCommand(request.url);
    return ZVPageLoad(accepted ? ZVBridgeCommandUrl::spelled(request) : std::nullopt, page.showsOwnPage(),
                      page.decidingProgramLoad());
}

inline std::optional<ZVBridgeCommandUrl> ZVBridgeCommandUrl::sentBy(const platform::WebView& page,
                                                                    const platform::UrlRequest& request) {
    return ZVPageLoad::of(page, request).command();
}

inline std::optional<ZVBridgeCommandUrl> ZVBridgeCommandUrl::spelled(const platform::UrlRequest& request) {
    if (!zvbridge_detail::spellsCommand(request.url)) return std::nullopt;
    return ZVBridgeCommandUrl(request);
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
