// The media commands of template pages: the photo gallery a page asks for, the videos it plays
// (the video site natively or as a page, video files, players embedded in the page), closing the
// players, going back after a video, and the video and document events.
//
// Every decision is taken here; the players themselves are the media subsystem's.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentAnalyticsManager.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/InAppBrowserController.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "media/ALThumbsViewController.h"
#include "media/YouTubeTestController.h"
#include "media/ZVMoviePlayerView.h"
#include "media/ZVVideoAnalytics.h"
#include "media/ZVVideoPlayer.h"
#include "media/ZVVideoSiteParser.h"
#include "media/ZVYoutubePlayerView.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVGestureHost.h"
#include "networking/ZVFailureWords.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using platform::Json;

bool mediaTextContains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Empty pieces are kept, so "a##b##" split at "##" gives "a", "b" and "", and an empty text gives
// one empty piece. The separator must not be empty: the start position would then never advance
// and the loop would not end.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// Text that cannot be decoded is returned as it came, so a stray percent sign does not lose the
// value. An absent value stays absent, which lets callers tell it from an empty one.
std::optional<std::string> unescape(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return platform::removingPercentEncoding(*text).value_or(*text);
}

std::string escapedWhole(const std::string& text) {
    return platform::addingPercentEncoding(text, platform::CharacterSet::urlAllowed());
}

std::optional<std::string> Q(const platform::UrlRequest& request, const std::string& key) {
    return ZVUtilities::getValueForKey(key, request);
}

// Stricter than platform::boolValue, which other flags here go through: the value must be exactly
// "true", and an absent value counts as false.
bool isTrue(const std::optional<std::string>& text) { return text == "true"; }

// A toolbar flag: the value's truth when present, YES when absent.
bool flagOrYes(const std::optional<std::string>& text) { return text ? platform::boolValue(*text) : true; }

// The parking rule: while an article's redirect waits, what would be shown is handed to the
// application delegate instead. Answers whether it parks.
bool parks() { return ZVUtilities::getAppDelegate().isAppsUrlFinishRedirect(); }

// A local copy of a web picture: the image store first, then the documents a page stored for
// that address (named by its last path component, which must be one plain file name).
std::optional<std::string> localCopyOf(const std::string& url) {
    // Both answers are needed: if the store reports the picture but gives no path for it, the
    // search goes on with the stored documents.
    if (ZVCache::sharedCache().hasSplashImageForPath(url, 1))
        if (auto path = ZVCache::sharedCache().getLocalPathOfImage(url, 1)) return path;
    const std::string last = platform::Url(url).lastPathComponent();
    const auto name = platform::removingPercentEncoding(last);
    // A last component that is empty or cannot be decoded names no file, so there is nothing to
    // look up.
    if (!name || name->empty()) return std::nullopt;
    const auto stored = ZLDocumentManager().getFilePathFor(url, *name);
    if (!stored) return std::nullopt;
    std::string path = *stored;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    path = platform::removingPercentEncoding(path).value_or(path);
    // With an error code passed in, the check answers false instead of throwing. A stored path
    // whose file has gone, or which is a directory, therefore counts as no local copy.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

// A player's place in its page, as sent by the page. Fields start at zero, and a default frame is
// not usable.
struct Frame {
    double left = 0, top = 0, width = 0, height = 0;
    // The corner may lie at zero but not below it, and both sizes must be above zero: 0,0 320x180
    // passes, while 0,0 320x0 and -1,0 320x180 do not.
    bool usable() const { return top >= 0 && left >= 0 && width > 0 && height > 0; }
};

// The key names are passed in because the commands spell them differently, such as "videoLeft" and
// "pdfleft". An absent key is read as empty text, so the two cases give the same number; callers
// must still check usable().
Frame frameOf(const platform::UrlRequest& request, const char* left, const char* top, const char* width,
              const char* height) {
    const auto number = [&](const char* key) { return platform::doubleValue(Q(request, key).value_or("")); };
    return Frame{number(left), number(top), number(width), number(height)};
}

// The screen's own swipes and taps, off while a player is embedded in its page.
void setScreenGestures(platform::ViewController& screen, bool on) {
    // Leaves before view() is touched when the screen has no loaded view, as there are no gestures
    // to switch yet.
    if (!screen.isViewLoaded()) return;
    auto* host = dynamic_cast<ZVGestureHost*>(&screen.view());
    if (!host) return;
    if (on) {
        host->registerGesture();
    } else {
        host->removeGesture();
    }
}

// Text for the log, such as "10,20 320x180".
std::string describe(const Frame& f) {
    char text[128];
    std::snprintf(text, sizeof text, "%g,%g %gx%g", f.left, f.top, f.width, f.height);
    return text;
}

}  // namespace

// ---- the photo gallery --------------------------------------------------------------------------

void ZVViewController::loadPhotoGallery(const platform::UrlRequest& original) {
    // The flag is raised below and lowered on the last line, so a gallery request arriving in
    // between is dropped. A return added between those two points must lower it too, or every
    // later gallery request would be refused.
    if (isControllerCreated) {
        ZVLog("[BRIDGE] imageviewer: another screen is being made; the gallery request is dropped");
        return;
    }
    // "#" inside values would end the query: read the whole text.
    std::string text = original.url.absoluteString();
    // Each "#" becomes "%23", so "a.jpg##120" turns into "a.jpg%23%23120" and stays inside the
    // query. Decoding the list value brings the "##" separators back before the split. The search
    // resumes three characters on, past the text just put in.
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 3)) text.replace(at, 1, "%23");
    const auto request = platform::UrlRequest::withString(text);
    hideBannerAd();
    isControllerCreated = true;

    // The list alternates address and size: "a.jpg##120##b.jpg##300" gives four items and two
    // photos. Empty pieces are dropped before pairing, so a trailing "##" adds nothing.
    std::vector<std::string> list;
    for (std::string& item : split(unescape(Q(request, "list")).value_or(""), "##"))
        if (!item.empty()) list.push_back(std::move(item));
    std::vector<std::string> captions;
    // Captions are decoded as a whole, split at commas, then decoded one by one. A comma belonging
    // to a caption must survive the first pass: "%252C" becomes "%2C", is not split, and then
    // becomes ",". Empty captions are kept, unlike empty list items, so that later ones still
    // match their photos by position.
    if (const auto all = unescape(Q(request, "captions")))
        for (const std::string& caption : split(*all, ",")) captions.push_back(unescape(caption).value_or(caption));
    // The presence of the key decides; its value is not looked at.
    const bool showCaptionByDefault = Q(request, "defaultShowCaption").has_value();

    Json records = Json::array();
    // Photo k takes items 2k and 2k+1, and a last address without a size is left out. With five
    // items, k = 0 and 1 make records, and k = 2 stops because item 5 does not exist.
    for (size_t k = 0; list.size() >= 2 && 2 * k + 1 < list.size(); ++k) {
        const std::string& url = list[2 * k];
        Json record = Json::object();
        // The encoded web address is the starting value. It is replaced by a file address when a
        // local copy is found, and that is looked for just when the address begins with "http".
        // HttpUrl keeps the address as the page sent it in either case.
        record["FilePath"] = escapedWhole(url);
        if (url.rfind("http", 0) == 0)
            if (const auto local = localCopyOf(url)) record["FilePath"] = escapedWhole("file://" + *local);
        record["FileSize"] = list[2 * k + 1];
        // With fewer captions than photos, the later records have no FileCaption key at all rather
        // than an empty caption.
        if (k < captions.size()) record["FileCaption"] = captions[k];
        record["showCaptionByDefault"] = showCaptionByDefault;
        record["HttpUrl"] = url;
        records.push_back(std::move(record));
    }

    auto gallery = makeGalleryScreen();
    if (const auto caption = unescape(Q(request, "captionHtmlUrl")); caption && !caption->empty())
        gallery->downloadCaptionHTML(*caption);
    // With no photos the array is not set, but the gallery is still made and shown.
    if (!records.empty()) gallery->setImagePathArray(records);
    gallery->disableZoom = isTrue(Q(request, "disableZoom"));
    gallery->albumbTitle = unescape(Q(request, "title"));
    gallery->needToShowShare = platform::boolValue(Q(request, "enableShare").value_or(""));
    // The place for the share popover is read just when sharing is on; otherwise shareDict is left
    // untouched.
    if (gallery->needToShowShare) gallery->shareDict = getImageViewerShareInfoFromRequest(request);
    gallery->contextJson = unescape(Q(request, "contextJson"));
    // This is the text with "#" already replaced, not the original address, so it can be parsed
    // again without losing what follows a "#".
    gallery->queryString = text;
    gallery->isPinterestEnabled = isTrue(Q(request, "enablePinterest"));
    gallery->needToShowTopToolbar = flagOrYes(Q(request, "displayTopToolbar"));
    gallery->needToShowBottomToolbar = flagOrYes(Q(request, "displayBottomToolbar"));
    // Negative positions are outside the list as much as those past its end.
    const long long index = platform::integerValue(Q(request, "index").value_or(""));
    // The range is checked on the wide integer before it is narrowed to int. With three photos, 2
    // is kept, while 3 and -1 both start at 0; with no photos the result is 0. The count is that
    // of the records, not of the list items.
    gallery->centerIndex = index >= 0 && index < static_cast<long long>(records.size()) ? static_cast<int>(index) : 0;
    galleryController = gallery;

    // Asked once and kept, so that the log line and the branch below agree.
    const bool parked = parks();
    ZVLog("[BRIDGE] imageviewer: %zu photos, starting at %d%s", records.size(), gallery->centerIndex,
          parked ? ", parked for the redirect" : "");
    // Parking comes before any navigation. Otherwise the screen's own navigation controller is
    // preferred and the application's is the fallback; with neither, the gallery is not pushed,
    // yet the flag is still lowered.
    if (parked) {
        ZVUtilities::getAppDelegate().setRedirectController(gallery);
    } else if (platform::NavigationController* nav = navigationController()) {
        nav->pushViewController(gallery, true);
    } else if (auto appNav = appNavigationController()) {
        appNav->pushViewController(gallery, true);
    }
    // Nothing is being made any more: the next request is taken.
    isControllerCreated = false;
}

// Where the page sends no position, the fallback is used. Values stay text throughout: "1024-50"
// is passed on as written, and nothing here works out the difference.
Json ZVViewController::getImageViewerShareInfoFromRequest(const platform::UrlRequest& request) {
    const std::pair<const char*, const char*> keys[] = {
        {"x", "740"}, {"y", "1024-50"}, {"xLand", "1020"}, {"yLand", "768-50"}, {"arrow", "top"}};
    Json info = Json::object();
    for (const auto& [key, fallback] : keys) {
        // One key is renamed on the way: the page sends "arrow", and the result holds it as
        // "arrowDirection".
        const std::string name = std::string(key) == "arrow" ? "arrowDirection" : key;
        info[name] = Q(request, key).value_or(fallback);
    }
    return info;
}

// ---- videos -----------------------------------------------------------------------------------------

bool ZVViewController::shouldLoadVideoForRequest(const platform::UrlRequest& request) {
    // The address as written (an ad's label): no command is made; the route's probe asks the
    // command the page sent.
    return request.url.absoluteString().starts_with(kVideoViewerURLString);
}

// Takes what follows the first "v=" up to the next "&" or the end, so "watch?v=abc&t=5" gives
// "abc". Without "v=", an address containing "link=" gives its last path component. An address
// ending in "v=" gives an empty id, so callers must check for empty as well as absent.
std::optional<std::string> ZVViewController::getYoutubeIDForRequest(const std::optional<platform::UrlRequest>& request) {
    if (!request) return std::nullopt;
    const std::string text = request->url.absoluteString();
    if (const size_t v = text.find("v="); v != std::string::npos) {
        const size_t start = v + 2;
        const size_t end = text.find('&', start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    if (mediaTextContains(text, "link=")) return request->url.lastPathComponent();
    return std::nullopt;
}

// Works on a bare video address rather than a page command. With "v=" the query value is used;
// otherwise it is the text after the last slash, so "host/embed/abc" gives "abc". A trailing slash
// gives an empty id, which the embedding code refuses.
std::optional<std::string> ZVViewController::getYouTubeVideoIdFromYoutubeURLString(const std::string& url) {
    if (mediaTextContains(url, "v=")) return Q(platform::UrlRequest::withString(url), "v");
    const auto parts = split(url, "/");
    if (parts.empty()) return std::nullopt;
    return parts.back();
}

// Once the network is found reachable, there are three ways on. The bundle setting
// playYoutubeInWebView selects a web page; without it, an address whose video id is recognised is
// played natively, and the rest open in the in-app browser.
void ZVViewController::loadVideoInYoutubePlayer(const platform::UrlRequest& request) {
    if (!ZVDataSource::sharedInstance().isNetworkReachable()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::VideoServerUnreachable), nullptr, 0, std::string("OK"));
        return;
    }
    const platform::Json* webSetting = platform::Bundle::main().objectForInfoDictionaryKey("playYoutubeInWebView");
    if (webSetting && platform::boolValue(*webSetting)) {
        // While a video page is still held, a further request is ignored, so that a second page is
        // not put over the first.
        if (youTubeController) return;
        const auto id = getYoutubeIDForRequest(request);
        // Without an id, the page loads the address that was asked for instead of an embed
        // address.
        const std::string address = !id || id->empty() ? request.url.absoluteString() : ZVVideoEmbedAddress(*id);
        const bool parked = parks();
        ZVLog("[BRIDGE] video page %s%s", platform::WebView::commandWordOf(platform::Url(address)).c_str(),
              parked ? ", parked for the redirect" : "");
        auto page = std::make_shared<YouTubeTestController>();
        // The screen holds the page through youTubeController and the page holds this callback. A
        // strong reference here would close the circle and keep both alive.
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        page->didDismissYouTubePlayer = [weakSelf](YouTubeTestController&) {
            if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->didDismissYouTubePlayer();
        };
        page->loadViewWithURL(platform::Url(address));
        youTubeController = page;
        if (parked) {
            ZVUtilities::getAppDelegate().setRedirectController(page);
        } else {
            page->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
            if (auto nav = appNavigationController()) nav->presentViewController(page, true);
        }
        return;
    }
    if (!ZVUtilities::getAppDelegate().isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, nullptr, std::string("OK"), std::nullopt);
        return;
    }
    setStartVideoTime(ZVUtilities::getCurrentTimeString());
    const auto id = ZVVideoSiteParser::shared().videoIdForURL(request.url.absoluteString());
    if (id && !id->empty()) {
        // Kept in the member because createVideoEventDict() reads it when the video ends. It must
        // be set before playback.
        videoUrl = ZVVideoWatchAddress(*id);
        playVideo(videoUrl);
        return;
    }
    // Not a video the site names: the page opens in the in-app browser.
    auto browser = std::make_shared<InAppBrowserController>(ZVUtilities::getNibNameForKey("InAppBrowserController"));
    browser->appOrientation = static_cast<int64_t>(interfaceOrientation());
    browser->setWebRequest(request);
    browser->setDelegate(this);
    browser->favItemId.reset();
    browser->hideTopToolbar = false;
    browser->hideBottomToolbar = false;
    browser->inAppBrowserOrientation = 30;
    navigateTo(browser, appNavigationController().get());
}

// Two lookups run one after the other: the thumbnail request must succeed before the streams are
// asked for, and its error ends the attempt without a message. Both callbacks hold the screen
// weakly, so it may go away while they are pending.
void ZVViewController::playVideo(const std::string& watchURL) {
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    ZVVideoSiteParser& parser = ZVVideoSiteParser::shared();
    parser.thumbnailForWatchURL(watchURL, 2, [weakSelf, watchURL](const std::optional<platform::Error>& error) {
        if (error || !weakSelf.lock()) return;
        ZVVideoSiteParser::shared().h264StreamsForWatchURL(watchURL, [weakSelf](const Json& streams) {
            auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
            if (!self) return;
            std::optional<std::string> stream;
            // The order is the preference, and the first quality present wins: with "small" and
            // "medium" on offer, "medium" is played. "live" is taken when none of the other three
            // is there.
            for (const char* quality : {"hd720", "medium", "small", "live"}) {
                if (const auto address = platform::stringForKey(streams, quality)) {
                    stream = address;
                    break;
                }
            }
            if (!stream) {
                ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::VideoFormatUnsupported), nullptr, 0, std::string("OK"));
                return;
            }
            // Replaces the start time set when the request came in, so the time spent on the two
            // lookups is not counted as viewing.
            self->setStartVideoTime(ZVUtilities::getCurrentTimeString());
            auto player = std::make_shared<ZVVideoPlayer>();
            player->setWebRequest(platform::UrlRequest::withString(*stream));
            std::weak_ptr<platform::ViewController> weakScreen = self;
            player->finishedHandler = [weakScreen] {
                if (auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock())) screen->dismissMoviePlayer();
            };
            // Parking is decided now that the player is ready, not when the video was asked for,
            // as the redirect may have started or finished during the lookups.
            if (parks()) {
                ZVUtilities::getAppDelegate().setRedirectController(player);
                self->videoLoaded();
                return;
            }
            self->presentViewController(player, true);
        });
    });
}

// The end of a natively played video runs in steps: the event is built and sent at once, the page
// alignment script follows after 0.02 seconds, and the step back after 0.2.
void ZVViewController::dismissMoviePlayer() {
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(0.02, [] {
        // The top screen is looked up when the delay is over, not when it is scheduled. If it is
        // not a ZVViewController, nothing is called.
        const auto nav = ZVUtilities::getAppDelegate().navController();
        if (auto* top = nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr)
            top->callJSForWebViewContentAlignMent();
    });
    // Must come before the delayed step back: the event is built from the screen on top of the
    // navigation stack, and going back can change which one that is.
    sendVideoAnalytics();
    platform::MainLoop::main().postAfter(0.2, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock()))
            self->nagivateBackAfterDelayForVideoPlayEnd();
    });
}

// backIndex is read from this screen's own request, not from the video's address. One less than
// the value is handed on, so 3 calls navigateBack(2).
void ZVViewController::nagivateBackAfterDelayForVideoPlayEnd() {
    const long long count = platform::integerValue(valueForKey(webRequest(), "backIndex").value_or(""));
    // Also guards the unsigned conversion below: a count of 0 would give -1, which turns into a
    // huge number of steps.
    if (count < 2) return;
    ZVUtilities::getAppDelegate().setPopControllerAnimation(true);
    navigateBack(static_cast<uint64_t>(count - 1));
}

void ZVViewController::loadVideoInMoviePlayer(const platform::UrlRequest& request) {
    // The member is set just for the length of this method and released on its last line. It stops
    // a second call made while the player is being put up, and afterwards leaves the next request
    // free to start.
    if (videoPlayer) return;
    hideBannerAd();
    const std::string file = platform::WebView::commandWordOf(request.url);
    const bool parked = parks();
    ZVLog("[BRIDGE] video file %s%s", file.c_str(), parked ? ", parked for the redirect" : "");
    videoPlayer = std::make_shared<ZVVideoPlayer>();
    videoPlayer->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    videoPlayer->setWebRequest(request);
    if (parked) {
        ZVUtilities::getAppDelegate().setRedirectController(videoPlayer);
    } else if (auto nav = appNavigationController()) {
        nav->presentViewController(videoPlayer, false);
        // Playback starts here if the presentation really took place. A parked player is handed
        // over with its request set but is not started here.
        if (videoPlayer->presentingViewController()) videoPlayer->playVideo();
    }
    // The screen gives up its share, so from here the player lives as long as whoever received it
    // keeps it.
    videoPlayer.reset();
}

// Embeds a player in the page's container. Each call adds one to youTubePlayers and leaves those
// already there in place, unlike the overlay, which is replaced. Without a video id or a usable
// frame it stops before the gestures are touched.
void ZVViewController::putYoutubePlayerViewInView(platform::View& container, const platform::UrlRequest& request,
                                                  bool animated) {
    const auto link = unescape(Q(request, "videoURL"));
    const Frame frame = frameOf(request, "videoLeft", "videoTop", "videoWidth", "videoHeight");
    const auto id = link ? getYouTubeVideoIdFromYoutubeURLString(*link) : std::nullopt;
    if (!id || id->empty() || !frame.usable()) {
        ZVLog("[BRIDGE] embedded video: %s; nothing is embedded", !id || id->empty() ? "no video id" : "no usable frame");
        return;
    }
    ZVLog("[BRIDGE] embedded video %s at %s%s", ZVVideoEmbedAddress(*id).c_str(), describe(frame).c_str(),
          animated ? ", animated" : "");
    setScreenGestures(*this, false);
    auto player = std::make_shared<ZVYoutubePlayerView>(platform::Rect{frame.left, frame.top, frame.width, frame.height});
    player->setShouldEnableWebViewBounce(false);
    player->setYoutubeURL(ZVVideoEmbedAddress(*id));
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The player passes itself, so with several embedded in the page closeYouTubePlayer() can find
    // the one that was closed.
    player->closeHandler = [weakSelf](ZVYoutubePlayerView& closed) {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->closeYouTubePlayer(&closed);
    };
    if (animated) {
        player->playYoutubeVideoInView(container);
    } else {
        player->playYoutubeVideoInViewWithoutAnimation(container);
    }
    youTubePlayers.push_back(player);
}

// Puts up the single overlay player. The address is loaded as the page gave it, with no video id
// taken from it, and the screen's gestures are not changed.
void ZVViewController::putPDFPlayerViewInView(platform::View& container, const platform::UrlRequest& request,
                                              bool animated) {
    const Frame frame = frameOf(request, "pdfleft", "pdftop", "pdfwidth", "pdfheight");
    const auto url = unescape(Q(request, "url"));
    if (!frame.usable() || !url) return;
    const bool closeButton = platform::boolValue(Q(request, "enableCloseButton").value_or(""));
    ZVLog("[BRIDGE] overlay video at %s%s", describe(frame).c_str(), closeButton ? " with its close button" : "");
    auto player = std::make_shared<ZVYoutubePlayerView>(platform::Rect{frame.left, frame.top, frame.width, frame.height});
    player->setShouldEnableWebViewBounce(true);
    player->hideYouTubeButton(!closeButton);
    player->setYoutubeURL(*url);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    player->closeHandler = [weakSelf](ZVYoutubePlayerView&) {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->youTubeVideoClosed();
    };
    // The former overlay leaves its view before the new one goes in; the assignment at the end
    // then drops the reference to it.
    if (youTubeOverlayView) youTubeOverlayView->removeFromSuperview();
    if (animated) {
        player->playYoutubeVideoInView(container);
    } else {
        player->playYoutubeVideoInViewWithoutAnimation(container);
    }
    youTubeOverlayView = player;
}

void ZVViewController::addMoviePlayerInView(platform::View& container, const platform::UrlRequest& request) {
    const Frame frame = frameOf(request, "videoLeft", "videoTop", "videoWidth", "videoHeight");
    const auto url = unescape(Q(request, "liveTVURL"));
    if (!frame.usable() || !url) return;
    ZVLog("[BRIDGE] inline movie at %s", describe(frame).c_str());
    // Must come before the gestures are switched off, because removeMoviePlayer() switches them on
    // again. In the other order they would stay active over the new player.
    if (moviePlayerView) removeMoviePlayer();
    setScreenGestures(*this, false);
    auto player = ZVMoviePlayerView::create(platform::Rect{frame.left, frame.top, frame.width, frame.height}, *url);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The player stores this handler, so capturing it strongly would make it keep itself alive.
    // The weak copy also lets the handler compare it with the current player.
    std::weak_ptr<platform::View> weakPlayer = player;
    player->removeHandler = [weakSelf, weakPlayer] {
        auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
        // Only the screen's current player is removed by its end.
        if (self && self->moviePlayerView && self->moviePlayerView == weakPlayer.lock()) self->removeMoviePlayer();
    };
    moviePlayerView = player;
    container.addSubview(player);
}

// Closes whichever overlay is current, and does nothing if there is none.
void ZVViewController::youTubeVideoClosed() {
    if (youTubeOverlayView) youTubeOverlayView->removeFromSuperview();
    youTubeOverlayView.reset();
}

void ZVViewController::removeMoviePlayer() {
    if (!moviePlayerView) return;
    setScreenGestures(*this, true);
    // The member is emptied before the player is taken down, so a call back into this method finds
    // nothing left to remove. The local reference keeps the player alive until the last line.
    auto player = std::move(moviePlayerView);
    moviePlayerView.reset();
    // Cleared first, so that stopping the player does not report its end to the screen once more.
    player->removeHandler = nullptr;
    player->removeMoviePlayer();
    player->removeFromSuperview();
}

void ZVViewController::clsoseAllYoutubeVideoPlayer() {
    // Taken into a local first: a close handler running during the removal then finds an empty
    // list instead of changing the one being walked, and the players live until the loop is done.
    const auto players = std::move(youTubePlayers);
    youTubePlayers.clear();
    for (const auto& player : players)
        if (player) player->removeFromSuperview();
}

void ZVViewController::closeYouTubePlayer(platform::View* player) {
    if (!player) return;
    setScreenGestures(*this, true);
    // Matched by identity, not by address or frame, since the same video may be embedded twice. A
    // player that is not in the list is left alone.
    const auto it = std::find_if(youTubePlayers.begin(), youTubePlayers.end(),
                                 [player](const std::shared_ptr<platform::View>& held) { return held.get() == player; });
    if (it == youTubePlayers.end()) return;
    // Erasing the entry may drop the last reference in the list, so this copy keeps the player
    // alive while it is taken out of its view.
    const auto held = *it;
    youTubePlayers.erase(it);
    held->removeFromSuperview();
}

// ---- events -----------------------------------------------------------------------------------------

void ZVViewController::sendVideoAnalytics() {
    // The navigation stack is read here, on the main thread; only the sending leaves it.
    ZVVideoAnalytics::send(createVideoEventDict());
}

// Joins the start time and videoUrl kept by the playing methods with the screen on top at this
// moment. Without a navigation controller, a null screen is passed.
Json ZVViewController::createVideoEventDict() const {
    const auto nav = ZVUtilities::getAppDelegate().navController();
    return ZVVideoAnalytics::eventDict(startVideoTime(), videoUrl, nav ? nav->topViewController() : nullptr);
}

// An empty start time is passed on as absent, so the manager can tell "no start recorded" from a
// real time.
Json ZVViewController::createDocumentEventDict() const {
    const std::string start = startDocumentViewerTime();
    return ZLDocumentAnalyticsManager().documentAnalyticsEventDict(start.empty() ? std::nullopt
                                                                                 : std::optional<std::string>(start));
}
