#pragma once
// What the native video path asks of the video site: the id of a video in a link, a thumbnail
// request whose completion reports an error, and the H.264 stream addresses of a watch page keyed
// by quality ("hd720", "medium", "small", "live").
//
// The parser in use is process-wide (`shared()`); this build's own (`ZVLocalVideoSiteParser`) reads
// ids from the link's text and knows no stream source, so a native play ends with the
// unsupported-format alert. Tests put their own parser in place.
//
// The site's host (for the embed and watch pages) is the build setting "videoSiteHost" of the
// bundle's Info.plist; a host that is missing or not a plain host name gives kDefaultVideoSiteHost.
//
// Completions run on the main loop.

#include "platform/Error.h"
#include "platform/Values.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZVVideoSiteParser {
public:
    using ThumbnailCompletion = std::function<void(const std::optional<platform::Error>& error)>;
    using StreamsCompletion = std::function<void(const platform::Json& streamsByQuality)>;

    virtual ~ZVVideoSiteParser() = default;
    // The video id named by a link of the site; nullopt when it names none.
    virtual std::optional<std::string> videoIdForURL(const std::string& url) const = 0;
    // Asks for the thumbnail of a watch page (size code as the site numbers its sizes).
    virtual void thumbnailForWatchURL(const std::string& watchURL, int sizeCode, ThumbnailCompletion completion) = 0;
    // Asks for the H.264 stream addresses of a watch page.
    virtual void h264StreamsForWatchURL(const std::string& watchURL, StreamsCompletion completion) = 0;

    static ZVVideoSiteParser& shared();
    // Tests: the parser in use until the process state is reset (nil puts the local one back).
    static void setSharedForTesting(std::shared_ptr<ZVVideoSiteParser> parser);
};

// The parser of this build: ids from the link's text, no thumbnail failure, no streams.
class ZVLocalVideoSiteParser : public ZVVideoSiteParser {
public:
    std::optional<std::string> videoIdForURL(const std::string& url) const override;
    void thumbnailForWatchURL(const std::string& watchURL, int sizeCode, ThumbnailCompletion completion) override;
    void h264StreamsForWatchURL(const std::string& watchURL, StreamsCompletion completion) override;
};

inline constexpr const char* kDefaultVideoSiteHost = "www.youtube.com";

// The site's host name from the build settings.
std::string ZVVideoSiteHost();
// "http://<host>/embed/<id>" and "http://<host>/watch?v=<id>": the id enters as one escaped
// segment, so that nothing in it can change the address's path or query.
std::string ZVVideoEmbedAddress(const std::string& videoId);
std::string ZVVideoWatchAddress(const std::string& videoId);
