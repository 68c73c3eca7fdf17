/*
 * Finds the video id in a link, builds the embed and watch addresses from an id, and keeps the
 * parser that the process shares. `shared` makes the local parser when none is set, and a reset or
 * a test can replace it. The local parser works from the link's text alone and answers its two
 * requests with fixed results, posted to the main loop. Text from the bundle or from a link is
 * checked for its characters before it is used as a host or returned as an id.
 */
#include "media/ZVVideoSiteParser.h"

#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"
#include "platform/UrlRequest.h"

#include <algorithm>
#include <cctype>

namespace {

// The static is built on the first call, so it is ready whenever another file's start-up code asks
// for it. The reference lets callers replace the pointer as well as read it.
std::shared_ptr<ZVVideoSiteParser>& current() {
    static std::shared_ptr<ZVVideoSiteParser> parser;
    return parser;
}

// Exists for its initialiser, which registers the reset at start-up. The reset empties the
// pointer, and the next `shared` makes a new local parser.
[[maybe_unused]] const bool kRegistered =
    platform::SharedInstances::registerReset("ZVVideoSiteParser", platform::ResetStage::Model, [] { current().reset(); });

// A host name, optionally with a port ("127.0.0.1:8089"): nothing that would add a path or a query.
bool isPlainHost(const std::string& setting) {
    const size_t colon = setting.find(':');
    const std::string host = setting.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = setting.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char ch) { return std::isdigit(ch); }))
            return false;
    }
    if (host.empty() || host.size() > 253) return false;
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char ch) { return std::isalnum(ch) || ch == '.' || ch == '-'; });
}

// A video id is short and made of the site's id characters; anything else names no video.
bool isPlausibleId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char ch) {
               return std::isalnum(ch) || ch == '-' || ch == '_';
           });
}

std::string segment(const std::string& text) {
    // With these characters taken out of the allowed set they are escaped too: "a/b?c" becomes
    // "a%2Fb%3Fc" and stays one segment.
    return platform::addingPercentEncoding(text, platform::CharacterSet::urlPathAllowed().removing("/;?#%"));
}

}  // namespace

ZVVideoSiteParser& ZVVideoSiteParser::shared() {
    if (!current()) current() = std::make_shared<ZVLocalVideoSiteParser>();
    return *current();
}

void ZVVideoSiteParser::setSharedForTesting(std::shared_ptr<ZVVideoSiteParser> parser) { current() = std::move(parser); }

std::optional<std::string> ZVLocalVideoSiteParser::videoIdForURL(const std::string& url) const {
    const platform::Url link(url);
    // "watch?v=<id>" and other query forms.
    if (const auto v = ZVUtilities::getValueForKey("v", platform::UrlRequest{link})) {
        // A "v" value decides alone: if it is no plausible id the answer is nullopt, and the path
        // is not tried.
        const auto id = platform::removingPercentEncoding(*v);
        if (id && isPlausibleId(*id)) return id;
        return std::nullopt;
    }
    // "/embed/<id>", "/v/<id>" and the short links' "/<id>".
    std::string path = link.path();
    while (!path.empty() && path.back() == '/') path.pop_back();
    // With trailing slashes gone, "/embed/abc/" splits into the parent "/embed" and the id "abc".
    // A path of slashes alone is empty by now and names no video.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto id = platform::removingPercentEncoding(path.substr(slash + 1));
    const std::string parent = path.substr(0, slash);
    // A lone segment such as "/about" looks like an id, so it counts only on the short-link host.
    const bool shortLink = parent.empty() && link.host().value_or("").find("youtu.be") != std::string::npos;
    const bool embedLink = parent.ends_with("/embed") || parent.ends_with("/v");
    if (id && isPlausibleId(*id) && (shortLink || embedLink)) return id;
    return std::nullopt;
}

void ZVLocalVideoSiteParser::thumbnailForWatchURL(const std::string&, int, ThumbnailCompletion completion) {
    // Posted, not called here, so the caller has returned before its completion runs.
    platform::MainLoop::main().post([completion = std::move(completion)] {
        if (completion) completion(std::nullopt);
    });
}

void ZVLocalVideoSiteParser::h264StreamsForWatchURL(const std::string&, StreamsCompletion completion) {
    // No stream source: the answer names no quality.
    platform::MainLoop::main().post([completion = std::move(completion)] {
        if (completion) completion(platform::Json::object());
    });
}

std::string ZVVideoSiteHost() {
    const platform::Json* value = platform::Bundle::main().objectForInfoDictionaryKey("videoSiteHost");
    if (value && value->is_string() && isPlainHost(value->get<std::string>())) return value->get<std::string>();
    return kDefaultVideoSiteHost;
}

std::string ZVVideoEmbedAddress(const std::string& videoId) {
    return "http://" + ZVVideoSiteHost() + "/embed/" + segment(videoId);
}

std::string ZVVideoWatchAddress(const std::string& videoId) {
    return "http://" + ZVVideoSiteHost() + "/watch?v=" + segment(videoId);
}
