/*
 * Works out what a share target receives once the user has picked it. item() chooses by the target
 * and by type_ between a link, a text, a picture and nothing, reading the texts from dataDict_.
 * Links pass through linkItem, which has appendMediuminUrl replace the tracking pairs, and
 * pictures through imageForAddress, which falls back to the address as text. The type and the data
 * have to be set before item() runs; create does both. Two flags limit the share notification and
 * the log line about a missing short link to once per provider.
 */
#include "engagement/ZVActivityProvider.h"

#include <filesystem>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSURL+Addtions.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "networking/LocalSubstitutionCache.h"
#include "networking/ZVDownloadGate.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/TextReplace.h"
#include "platform/Url.h"

using platform::ActivityItem;
using platform::Json;

// Doubles as a placeholder text: textOrImage compares the placeholder with it to learn that the
// provider should deliver pictures instead of texts.
const std::string kImageActivityProviderMarker = "imageActivityProvider";
const std::string kSharePopNotification = "sharePopNotification";

namespace {

// The address a link provider shows before a target is chosen; never shared.
constexpr const char* kPlaceholderLink = "http://localhost/";

// Takes pointers because an initializer list cannot hold references, and a list of strings would
// copy each constant.
bool isOneOf(const std::string& type, std::initializer_list<const std::string*> types) {
    for (const std::string* t : types)
        if (*t == type) return true;
    return false;
}

bool activityStartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool isWebAddress(const std::string& address) {
    const std::string scheme = platform::lowercaseScheme(platform::Url(address));
    return scheme == "http" || scheme == "https";
}

// The link without the tracking pairs a share adds (the sheet's links carry the sheet's own, which
// a target's would otherwise follow: "utm_medium" twice).
std::string withoutTrackingPairs(const std::string& link) {
    // For example "page?x=1&utm_medium=FB&y=2#top" becomes "page?x=1&y=2#top". When no pair is
    // left the question mark goes too, and a fragment is put back at the end.
    const size_t query = link.find('?');
    if (query == std::string::npos) return link;
    const size_t fragment = link.find('#', query);
    const std::string pairs = link.substr(query + 1, fragment == std::string::npos ? std::string::npos : fragment - query - 1);
    std::string kept;
    size_t start = 0;
    // The comparison includes the end itself, where find meets no further "&" and yields an empty
    // last pair. After that start lies past the end and the loop stops.
    while (start <= pairs.size()) {
        size_t end = pairs.find('&', start);
        if (end == std::string::npos) end = pairs.size();
        const std::string pair = pairs.substr(start, end - start);
        // The whole name is compared, so "utm_medium2=a" stays, while a bare "utm_medium" without
        // a value is dropped.
        const std::string name = pair.substr(0, pair.find('='));
        if (!pair.empty() && name != "utm_medium" && name != "utm_source" && name != "ZelvoShareGUID")
            kept += (kept.empty() ? "" : "&") + pair;
        start = end + 1;
    }
    return link.substr(0, query) + (kept.empty() ? "" : "?" + kept) +
           (fragment == std::string::npos ? "" : link.substr(fragment));
}

// Expects a path that is already resolved. The folder is resolved here in the same way, so links
// in either of them do not spoil the comparison of the texts.
bool isInside(const std::filesystem::path& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    const std::string root = std::filesystem::weakly_canonical(folder, error).string();
    if (error || root.empty()) return false;
    const std::string inner = path.string();
    // The slash after the root keeps a sibling out: "/data/cache2/a" starts with "/data/cache" but
    // is not inside it. The folder itself does not count as inside either.
    return inner.size() > root.size() + 1 && activityStartsWith(inner, root) && inner[root.size()] == '/';
}

}  // namespace

ZVActivityProvider::ZVActivityProvider(const std::string& placeholderItem)
    : platform::ActivityItemProvider(ActivityItem(placeholderItem)) {}

std::shared_ptr<ZVActivityProvider> ZVActivityProvider::initWithPlaceholderItem(const std::string& placeholderItem) {
    return std::make_shared<ZVActivityProvider>(placeholderItem);
}

std::shared_ptr<ZVActivityProvider> ZVActivityProvider::create(const std::string& placeholderItem, std::string type,
                                                               Json dataDict) {
    auto made = initWithPlaceholderItem(placeholderItem);
    made->setType(std::move(type));
    made->setDataDict(std::move(dataDict));
    return made;
}

// Carries only the kind of the later item, chosen by type_: an empty picture, the fixed link or an
// empty text.
ActivityItem ZVActivityProvider::activityViewControllerPlaceholderItem() const {
    if (type_ == "img" || type_ == "photo") return platform::Image();
    if (type_ == "url") return platform::Url(kPlaceholderLink);
    return std::string();
}

std::optional<std::string> ZVActivityProvider::value(const std::string& key) const {
    // Data that is not an object reads as if each key were missing, and item() then ends with an
    // empty item.
    if (!dataDict_.is_object()) return std::nullopt;
    return platform::stringForKey(dataDict_, key);
}

std::string ZVActivityProvider::channelWord(const std::string& activityType) {
    using namespace platform;
    if (activityType == kActivityTypePostToFacebook) return "FB";
    if (activityType == kActivityTypePostToTwitter) return "TW";
    if (activityType == kActivityTypeCopyToPasteboard) return "CopyToPasteboard";
    if (activityType == kActivityTypeAddToReadingList) return "AddToReadingList";
    if (activityType == kActivityTypeAirDrop) return "AirDrop";
    if (activityType == kActivityTypeMessage) return "Message";
    // The link for these targets still gets its "utm_medium=" pair, with nothing after the equals
    // sign.
    return "";  // mail and every other target
}

std::optional<std::string> ZVActivityProvider::appendMediuminUrl(const std::optional<std::string>& link,
                                                                 const std::string& activityType) {
    if (!link) return std::nullopt;
    const std::string medium = channelWord(activityType);
    if (link->empty()) return link;
    // The wish for a short link is part of the link itself, so it has to be read before the next
    // line removes it.
    const bool shorten = containsString(platform::Url(*link), "shortenURL=true");
    // Removing the mark can leave loose separators. "page?shortenURL=true&id=5" turns into
    // "page?&id=5" and then "page?id=5", and "page?shortenURL=true" ends as "page".
    std::string longLink = platform::replaceAll(*link, "shortenURL=true", "");
    longLink = platform::replaceAll(longLink, "?&", "?");
    if (!longLink.empty() && longLink.back() == '?') longLink.pop_back();
    longLink = withoutTrackingPairs(longLink);
    // Chosen only after the old tracking pairs are gone, since removing them can take the question
    // mark along. "page?utm_source=x" is "page" by now and needs "?", not "&".
    const std::string separator = containsString(platform::Url(longLink), "?") ? "&" : "?";
    std::string tracked = longLink + separator + "utm_medium=" + medium + "&utm_source=" + ZVUtilities::getDeviceType() +
                          "&ZelvoShareGUID=" + value("ZelvoShareGUID").value_or("");
    tracked = platform::replaceAll(tracked, "&&", "&");
    if (!shorten) return tracked;
    if (auto shortLink = ZVUtilities::bitlyShortUrlFromLongUrl(tracked)) return shortLink->absoluteString();
    // A share without its link would lose what the user meant to share: the long link goes instead.
    if (!loggedLongLink_) {
        loggedLongLink_ = true;
        ZVLog("[SHARE] no short link came back; the long link is shared");
    }
    return tracked;
}

bool ZVActivityProvider::isAllowedFileAddress(const std::string& address) {
    const platform::Url url(address);
    // Only the file scheme passes, and the host checked next has to be absent, empty or localhost.
    if (platform::lowercaseScheme(url) != "file" || !url.isValid()) return false;
    const auto host = url.host();
    if (host && !host->empty() && *host != "localhost") return false;
    // Decoded before the path is resolved, so that "%2e%2e" is treated as ".." and not as a folder
    // name.
    const std::string path = platform::removingPercentEncoding(url.path()).value_or("");
    if (path.empty() || path.front() != '/') return false;
    std::error_code error;
    // Resolves ".." and symbolic links, so the folder check below compares where the file really
    // lies. weakly_canonical also accepts a path whose last parts do not exist.
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    return isInside(resolved, platform::Paths::cachesDirectory()) ||
           isInside(resolved, platform::Paths::documentsDirectory());
}

// Each way of failing returns the address as text, so the target gets something to share. Files
// come first, then pictures of the local cache, then the web.
ActivityItem ZVActivityProvider::imageForAddress(const std::string& address) {
    if (address.empty()) return address;
    if (platform::lowercaseScheme(platform::Url(address)) == "file") {
        if (!isAllowedFileAddress(address)) {
            ZVLog("[SHARE] a picture outside the cache and documents folders is not read");
            return address;
        }
        const auto path = platform::removingPercentEncoding(platform::Url(address).path());
        if (path)
            if (auto image = platform::Image::withContentsOfFile(*path)) return *image;
        return address;
    }
    // A picture of the cache as a window page names it: read from its file.
    if (const auto file = LocalSubstitutionCache::localPictureFile(address)) {
        if (auto image = platform::Image::withContentsOfFile(*file)) return *image;
        return address;
    }
    // An address with any other scheme is shared as text and never fetched.
    if (!isWebAddress(address)) return address;
    if (auto cached = ZVCache::sharedCache().splashImageForURL(address)) return *cached;
    // The answer is used on the next line, so the calling thread waits here until the download has
    // ended.
    const ZVJudgedAnswer result = ZVDownloadGate::fetch(
        ZVDownloadKind::Picture, platform::UrlRequest(platform::Url(address)).setKind(platform::RequestKind::Image));
    if (result.accepted())
        if (auto image = platform::Image::withData(result.body())) return *image;
    ZVLog("[SHARE] the shared picture did not arrive; its address is shared");
    return address;
}

ActivityItem ZVActivityProvider::linkItem(const std::optional<std::string>& link, const std::string& activityType) {
    const auto shareLink = appendMediuminUrl(link, activityType);
    // A missing link, an empty one and one that makes no valid URL all give an empty item, which
    // leaves this provider out of the share.
    if (!shareLink || shareLink->empty()) return {};
    platform::Url url(*shareLink);
    if (!url.isValid()) return {};
    return url;
}

ActivityItem ZVActivityProvider::textOrImage(const std::optional<std::string>& v, const std::string& activityType) {
    using namespace platform;
    // Step 8: these targets always take the default value's picture.
    if (isOneOf(activityType, {&kActivityTypeSaveToCameraRoll, &kActivityTypeAssignToContact, &kActivityTypeMessage})) {
        const auto fallback = value(kDefaultData);
        if (!fallback) return {};
        return imageForAddress(*fallback);
    }
    // Null when the placeholder is not a text, which then counts as not asking for pictures.
    const auto* marker = std::get_if<std::string>(&placeholderItem());
    const bool images = marker && *marker == kImageActivityProviderMarker;
    if (!images) return v ? ActivityItem(*v) : ActivityItem();
    if (!v) return {};
    // AirDrop gets nothing from an "img" provider, while a "photo" provider still loads its
    // picture for it.
    if (type_ == "img" && activityType == kActivityTypeAirDrop) return {};
    return imageForAddress(*v);
}

ActivityItem ZVActivityProvider::item() {
    using namespace platform;
    const std::string a = activityType();
    // AirDrop is tested first, so it does not use up the flag. The exchange makes sure the
    // notification is posted once, however many targets ask for an item.
    if (a != kActivityTypeAirDrop && !notificationSent_.exchange(true))
        NotificationCenter::defaultCenter().post(kSharePopNotification, this);

    if (a == kActivityTypePrint) return {};
    if (a == kActivityTypeAirDrop && type_ == "msg") return {};
    // Must come before the link branch below, which would otherwise give a message the share link
    // in place of its text.
    if (type_ == "msg" && a == kActivityTypeMessage) {
        const auto text = value(kDefaultData);
        return text ? ActivityItem(*text) : ActivityItem();
    }
    const bool pictures = type_ == "img" || type_ == "photo";
    // For these targets the link comes from the app delegate and not from dataDict_. Providers of
    // pictures skip the branch and reach textOrImage at the end.
    if (!pictures && isOneOf(a, {&kActivityTypeAirDrop, &kActivityTypeMessage, &kActivityTypeCopyToPasteboard,
                                 &kActivityTypeAddToReadingList})) {
        const std::string link = ZVUtilities::getAppDelegate().airDropShareUrl();
        auto item = linkItem(link.empty() ? std::nullopt : std::optional<std::string>(link), a);
        // The host only: a share link carries the share's GUID and whatever the page put in it.
        if (const auto* url = std::get_if<Url>(&item))
            ZVLog("--->> activity received url: %s", url->host().value_or("").c_str());
        return item;
    }
    if (a == kActivityTypePostToFacebook || a == kActivityTypePostToTwitter) {
        const auto v = value(a == kActivityTypePostToFacebook ? kFacebookData : kTwitterData);
        // Returns even without a value, so a "url" provider lacking its Facebook or Twitter text
        // shares nothing. Other types go on to the default value.
        if (type_ == "url") return linkItem(v, a);
        if (v) return textOrImage(v, a);
    } else if (a == kActivityTypeMail) {
        const auto v = value(kEmailData);
        // A mail whose text carries the e-mail link takes no link item beside it: the same address
        // with other tracking pairs would stand in the message twice.
        if (v && type_ == "url") return {};
        if (v) return textOrImage(v, a);
    }
    // Reached by all remaining targets, and by mail, Facebook and Twitter when their own value is
    // missing and no branch above has returned.
    const auto v = value(kDefaultData);
    if (a == "com.zelvo.pinterestSharing") ZVLog("--->> reached com.zelvo.pinterestSharing");
    if (type_ == "url") return linkItem(v, a);
    return textOrImage(v, a);
}
