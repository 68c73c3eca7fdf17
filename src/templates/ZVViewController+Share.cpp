// The share command of template screens: the share sheet with its texts, tracked links and
// pictures per target, the app's own targets, what happens when the sheet finishes, and pins.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/PinterestClient.h"
#include "engagement/ZVActivityProvider.h"
#include "engagement/ZVShareActivities.h"
#include "networking/ZVFailureWords.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/TextReplace.h"
#include "platform/Url.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ShareSheet.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "networking/ZVFailureWords.h"

using platform::Json;

namespace {

// Anything that is not a JSON object, such as a share the page never filled, reads as having no
// value, so the callers below can ask for keys without checking the type first.
std::optional<std::string> shareText(const Json& share, const std::string& key) {
    if (!share.is_object()) return std::nullopt;
    return platform::stringForKey(share, key);
}

// A missing value and an empty one count the same here; code that must tell them apart tests the
// optional itself.
bool shareNonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// The exact text "true" switches a flag on. A missing key, "1" or "TRUE" reads as off.
bool shareFlagIsTrue(const Json& share, const std::string& key) { return shareText(share, key).value_or("") == "true"; }

// Set when a link asked for a short one and was shared long; the share's links log it once.
thread_local bool tShortLinkMissed = false;

// The share links of the sheet, tracked per network (and shortened where they ask for it).
struct ShareLinks {
    // fb, tw and email hold the network's own link or, failing that, the general one; other comes
    // from shareLink alone and has no value when that is missing or empty.
    std::optional<std::string> fb, tw, email, other;
};

// displayActivityView uses this answer to choose the thread: one marker in one of the four links
// is enough to move the building of all links to a worker. The markers are the same two that
// appendMediuminUrl acts on, so the two places must change together.
bool shareAsksForShortLink(const Json& share) {
    for (const char* key : {"shareLink", "fbShareLink", "twShareLink", "emShareLink"}) {
        const std::string link = shareText(share, key).value_or("");
        if (link.find("shortenURL=true") != std::string::npos || link.find("zlShortenUrl=true") != std::string::npos)
            return true;
    }
    return false;
}

// May run on the main thread or on a worker, so it touches no view and works from the share passed
// in.
ShareLinks buildShareLinks(const Json& share) {
    const auto shareLink = shareText(share, "shareLink");
    // A network's own link wins if it has text. With fbShareLink "" and shareLink "page?id=5",
    // Facebook gets "page?id=5", still tracked under its own medium.
    const auto pick = [&](const char* key) {
        const auto own = shareText(share, key);
        return shareNonEmpty(own) ? own : shareLink;
    };
    ShareLinks links;
    // Worker threads are reused, so a miss left by an earlier share must be cleared before the
    // four calls below, which can set it. The flag is per thread, so a share built elsewhere at
    // the same time cannot disturb it.
    tShortLinkMissed = false;
    links.fb = ZVViewController::appendMediuminUrl(pick("fbShareLink"), "Facebook", share);
    links.tw = ZVViewController::appendMediuminUrl(pick("twShareLink"), "Twitter", share);
    links.email = ZVViewController::appendMediuminUrl(pick("emShareLink"), "Email", share);
    if (shareNonEmpty(shareLink)) links.other = ZVViewController::appendMediuminUrl(shareLink, "Other", share);
    if (tShortLinkMissed) ZVLog("[SHARE] no short link came back; the long links are shared");
    return links;
}

// Without a value the dictionary is left as it was: no null or empty entry is added, and a value
// already under the key stays.
void setIf(Json& dict, const std::string& key, const std::optional<std::string>& value) {
    if (value) dict[key] = *value;
}

void showShareFailure(ZVLocalFailure failure) {
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(failure), nullptr, 0, std::string("OK"));
}

// Builds and shows the sheet once the links are known (main thread).
void presentShareSheet(ZVViewController& screen, Json share, const ShareLinks& links) {
    // Views are touched from here on, so this belongs to the main thread. The share is taken by
    // value because it is changed here and then handed to the screen.
    auto& delegate = ZVUtilities::getAppDelegate();
    // Must come before emShareLink is read for the mail text below; otherwise the mail would carry
    // the link without its tracking.
    setIf(share, "emShareLink", links.email);
    // shareSheetDidFinish looks at this address when the sheet ends, and shows a failure for
    // AirDrop if it is empty.
    if (links.other) delegate.setAirDropShareUrl(*links.other);

    const std::string guid = share.value("CustomParamEvents", Json::object()).value("ZelvoShareGUID", "");
    Json texts = Json::object();
    setIf(texts, kFacebookData, shareText(share, "fbShareMesg"));
    setIf(texts, kTwitterData, shareText(share, "twShareMesg"));
    const auto emailLink = shareText(share, "emShareLink");
    // Each [[sharelink]] in the message becomes the plain link, and the same link follows once
    // more as an anchor: "Read [[sharelink]]" with link L gives "Read L" and then the clickable L.
    // With no message the body is the anchor alone, and with neither there is no mail entry.
    if (const auto message = shareText(share, "emShareMesg")) {
        const std::string link = emailLink.value_or("");
        texts[kEmailData] = "<html><body>" + platform::replaceAll(*message, "[[sharelink]]", link) + "<a href=" + link +
                            ">" + link + "</a></body></html>";
    } else if (emailLink) {
        texts[kEmailData] = "<html><body><a href=" + *emailLink + ">" + *emailLink + "</a></body></html>";
    }
    setIf(texts, kDefaultData, shareText(share, "shareMesg"));
    // Every provider carries the share's GUID: a text provider also hands out links (Copy, Message).
    texts["ZelvoShareGUID"] = guid;

    Json images = Json::object();
    setIf(images, kFacebookData, shareText(share, "fbShareImage"));
    setIf(images, kTwitterData, shareText(share, "twShareImage"));
    setIf(images, kEmailData, shareText(share, "emShareImage"));
    setIf(images, kDefaultData, shareText(share, "shareImage"));
    images["ZelvoShareGUID"] = guid;

    // These come from the tracked links, not from the share's own keys, so each network reports
    // its own medium.
    Json linkData = Json::object();
    setIf(linkData, kFacebookData, links.fb);
    setIf(linkData, kTwitterData, links.tw);
    setIf(linkData, kDefaultData, links.other);
    // The mail's text carries its own link (above): the links provider says so, and a mail gets no
    // second, differently tracked copy of it.
    setIf(linkData, kEmailData, links.email);
    // The print link is passed on as the page gave it, without medium or GUID.
    setIf(linkData, "printLink", shareText(share, "printLink"));
    linkData["ZelvoShareGUID"] = guid;

    std::vector<std::shared_ptr<platform::ActivityItemProvider>> items = {
        ZVActivityProvider::create("", "msg", texts),
        ZVActivityProvider::create(kImageActivityProviderMarker, "img", images),
        ZVActivityProvider::create("links", "url", linkData)};

    // Starts from what the page disabled; the reading list is hidden on top of that for every
    // share.
    std::vector<std::string> hidden = excludedActivityTypesForShareOptions(shareText(share, "disableShareOptions").value_or(""));
    hidden.push_back(platform::kActivityTypeAddToReadingList);
    std::vector<std::shared_ptr<platform::Activity>> activities;
    // If the page disabled printing, the type is already in the list and no print target appears
    // at all. Otherwise the system's print entry is hidden and the app's own takes its place, so
    // the reader does not see two.
    if (std::find(hidden.begin(), hidden.end(), platform::kActivityTypePrint) == hidden.end()) {
        hidden.push_back(platform::kActivityTypePrint);
        activities.push_back(std::make_shared<PrintActivity>());
    }
    // These three are off unless the page asks for them.
    if (shareFlagIsTrue(share, "enablePinterest")) activities.push_back(std::make_shared<PinterestActivity>());
    if (shareFlagIsTrue(share, "enablePdf")) activities.push_back(std::make_shared<PdfActivity>());
    if (shareFlagIsTrue(share, "enableLinkedIn")) activities.push_back(std::make_shared<LinkedInActivity>());

    auto sheet = platform::ShareSheet::create(std::move(items), std::move(activities));
    sheet->setSubject(shareText(share, "shareSubj").value_or(""));
    sheet->setExcludedActivityTypes(hidden);
    // The screen keeps the sheet in activityVC, so a strong pointer in the sheet's handler would
    // make the two keep each other alive. If the screen has gone, the handler does nothing.
    std::weak_ptr<platform::ViewController> weak = screen.weak_from_this();
    sheet->setCompletionHandler([weak](const std::string& type, bool completed) {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) self->shareSheetDidFinish(type, completed);
    });
    // Stored before the sheet is presented, because shareSheetDidFinish reads its links and texts
    // from shareDict(). The stored share includes the tracked mail link and the default subject.
    // It is moved from here, so nothing below may read the local one.
    screen.setShareDict(std::move(share));
    screen.activityVC = sheet;
    sheet->present();
}

// The query set leaves the separators of an address (":", "/", "?", "&", "=") alone, so a whole
// address can be passed in; a space becomes %20.
std::string escapedForQuery(const std::string& value) {
    return platform::addingPercentEncoding(value, platform::CharacterSet::urlQueryAllowed());
}

}  // namespace

// ---- the share command ----------------------------------------------------------------------------

void ZVViewController::share(int64_t target) {
    auto& delegate = ZVUtilities::getAppDelegate();
    // The wheel goes and touches come back before the target is looked at, so a number with no
    // case below still leaves a usable screen.
    delegate.removeActivityView(view());
    enableUserInteraction();
    // Targets 1 and 2 are one higher than the type shareContentOfType takes: target 1 shares type
    // 0, target 2 type 1.
    switch (target) {
        case 0: displayActivityView(); break;
        case 1: shareContentOfType(0); break;
        case 2: shareContentOfType(1); break;
        case 3: displayMailComposerInIos6(); break;
        default: break;
    }
}

// The numbers here are not those of share(): mail is 2 here and 3 there, and 0 and 1 pass through
// unshifted. The start time is stored first, whatever the type.
void ZVViewController::shareDataForType(int64_t type, const std::string& startTime) {
    setStartUPTime(startTime);
    if (type == 0 || type == 1) shareContentOfType(type);
    else if (type == 2) displayMailComposerInIos6();
}

void ZVViewController::dissmissShareController() {
    // Moving the pointer out empties the member before the teardown starts, so a second call finds
    // nothing to close, and presentSharePanel sees that no panel is shown.
    if (auto panel = std::move(iPhoneShareViewController)) {
        // The view is asked for only if it was loaded; otherwise there is nothing on screen to
        // remove.
        if (panel->isViewLoaded()) panel->view().removeFromSuperview();
        if (panel->actionSheetView) panel->actionSheetView->removeFromSuperview();
    }
    if (auto popover = std::move(iPadSharePopOver)) {
        // The delegate is cleared first so that this dismissal is not reported back to the screen.
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(false);
    }
}

// The page sends one point per orientation as text. In portrait, x "120" and y "40" give a
// rectangle at (120, 40) with no size, so the popover points at a single spot; in landscape the
// same is read from xLand and yLand.
platform::Rect ZVViewController::sharePopoverAnchor(const Json& share, bool portrait) {
    const auto coordinate = [&](const char* key) {
        return static_cast<double>(platform::intValue(shareText(share, key).value_or("")));
    };
    return portrait ? platform::Rect(coordinate("x"), coordinate("y"), 0, 0)
                    : platform::Rect(coordinate("xLand"), coordinate("yLand"), 0, 0);
}

// "bottom" maps to the down arrow; a missing or unknown word gives the up arrow.
unsigned ZVViewController::sharePopoverArrowDirection(const Json& share) {
    const std::string arrow = shareText(share, "arrowDirection").value_or("");
    if (arrow == "bottom") return platform::PopoverArrowDirectionDown;
    if (arrow == "right") return platform::PopoverArrowDirectionRight;
    if (arrow == "left") return platform::PopoverArrowDirectionLeft;
    return platform::PopoverArrowDirectionUp;
}

// The two devices treat a repeated request differently: on a tablet it closes the popover and
// stops, on a phone the old panel is replaced by a new one. The anchor and the arrow matter to the
// tablet alone.
void ZVViewController::presentSharePanel(const char* phoneInterface, const char* tabletInterface, bool pinterest,
                                         platform::View* phoneView, platform::View* tabletView,
                                         const platform::Rect& anchor, unsigned arrowDirection) {
    const bool tablet = ZVUtilities::isIpadApp();
    if (tablet) {
        // A second request while the panel shows closes it.
        if (dismissSharePopoverIfVisible()) return;
    } else if (iPhoneShareViewController) {
        // One panel at a time: one still shown goes first.
        dissmissShareController();
    }
    // Callers may pass a null view, for example when there is no navigation controller; the
    // request then ends with a log line.
    platform::View* view = tablet ? tabletView : phoneView;
    if (!view) {
        ZVLog("[SHARE] share panel not shown: no view to show it over");
        return;
    }
    const char* interfaceFile = tablet ? tabletInterface : phoneInterface;
    auto panel = OS_6_ShareViewController::initWithNibName(interfaceFile);
    panel->setIsPinterestEnabled(pinterest);
    panel->setDelegate(sharedScreen());
    if (tablet) {
        auto popover = std::make_shared<platform::PopoverController>(panel);
        popover->setDelegate(this);
        // The popover takes its size from the panel's own view, so the interface file decides it.
        popover->setPopoverContentSize(panel->view().frame().size);
        popover->presentPopoverFromRect(anchor, view, arrowDirection, true);
        // The local pointer ends with this block, so the member keeps the popover alive until
        // dissmissShareController or its replacement lets it go.
        iPadSharePopOver = std::move(popover);
    } else {
        panel->presentControllerOnTheView(view, true);
        iPhoneShareViewController = std::move(panel);
    }
    ZVLog("[SHARE] share panel shown (%s)", interfaceFile);
}

void ZVViewController::displayActivityView() {
    ZVUtilities::getAppDelegate().removeActivityView(view());
    // Works on a copy: the default subject added below reaches the screen's share later, when
    // presentShareSheet stores it. A share that is not an object becomes an empty one, because the
    // key writes that follow need an object.
    Json share = shareDict();
    if (!share.is_object()) share = Json::object();
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    const std::string sheetStyle =
        settings && settings->is_object() ? platform::stringForKey(*settings, "enableIOS7Share").value_or("true") : "true";
    // Missing settings or a missing key count as "true", so the sheet is the default; the older
    // panel appears if the setting is exactly "false" or isIOS7() says no.
    if (sheetStyle == "false" || !Zelvo_IPadAppDelegate::isIOS7()) {
        // On a phone the panel goes over the navigation controller's view, on a tablet the popover
        // is anchored in this screen's view.
        auto nav = appNavigationController();
        const bool portrait = platform::isPortrait(platform::Application::shared().statusBarOrientation());
        presentSharePanel(OS_6_ShareViewController::kPhoneInterface, OS_6_ShareViewController::kTabletInterface,
                          shareFlagIsTrue(share, "enablePinterest"), nav ? &nav->view() : nullptr, &view(),
                          sharePopoverAnchor(share, portrait), sharePopoverArrowDirection(share));
        return;
    }
    // Tests for the key, not for text: a page that sends an empty subject on purpose keeps it.
    if (!share.contains("shareSubj"))
        if (const auto message = shareText(share, "shareMesg")) share["shareSubj"] = *message;

    if (!shareAsksForShortLink(share)) {
        // The links must be built before the share is moved into the call below.
        const ShareLinks links = buildShareLinks(share);
        presentShareSheet(*this, std::move(share), links);
        return;
    }
    // Short links come from a server: they are made on a worker, the sheet opens when they are in.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The worker has its own copy of the share, so a new share command meanwhile cannot mix its
    // texts with these links. Presenting goes back to the main thread, and if the screen has gone
    // by then the links are dropped.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([weak, share] {
        ShareLinks links = buildShareLinks(share);
        platform::runOnMain([weak, share, links] {
            if (auto self = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) presentShareSheet(*self, share, links);
        });
    });
}

// ---- tracked links --------------------------------------------------------------------------------

std::string ZVViewController::removeShortURLParam(std::string link) {
    // Cutting the marker can leave separators behind, which the next steps tidy:
    // "page?a=1&shortenURL=true&b=2" leaves "&&", which becomes one "&"; "page?shortenURL=true"
    // leaves a final "?", which is dropped.
    link = platform::replaceAll(link, "shortenURL=true", "");
    link = platform::replaceAll(link, "&&", "&");
    if (!link.empty() && link.back() == '?') link.pop_back();
    if (!link.empty() && link.back() == '&') link.pop_back();
    return link;
}

std::optional<std::string> ZVViewController::appendMediuminUrl(const std::optional<std::string>& link,
                                                               const std::string& medium, const Json& shareDict) {
    // A missing or empty link comes back as it is, so no address made of tracking parameters alone
    // can arise.
    if (!link || link->empty()) return link;
    // Both markers are read from the original link, because the next steps cut them out.
    const bool shortenByService = link->find("shortenURL=true") != std::string::npos;
    const bool shortenByPlatform = link->find("zlShortenUrl=true") != std::string::npos;
    std::string longLink = platform::replaceAll(*link, "shortenURL=true", "");
    longLink = platform::replaceAll(longLink, "zlShortenUrl=true", "");
    // For "page?shortenURL=true&id=5" the cut leaves "page?&id=5", and this makes it "page?id=5".
    // With nothing after the marker, the "?" left at the end is dropped below, so the choice of
    // separator starts clean.
    longLink = platform::replaceAll(longLink, "?&", "?");
    if (!longLink.empty() && longLink.back() == '?') longLink.pop_back();
    // Both levels are checked to be objects. Without a GUID the parameter is still written, with
    // an empty value.
    const Json custom = shareDict.is_object() ? shareDict.value("CustomParamEvents", Json::object()) : Json::object();
    const std::string guid = custom.is_object() ? custom.value("ZelvoShareGUID", "") : "";
    // "page?id=5" for Facebook with GUID G1 becomes
    // "page?id=5&utm_medium=Facebook&ZelvoShareGUID=G1"; "page" alone gets a "?" first.
    std::string tracked = longLink + (longLink.find('?') != std::string::npos ? "&" : "?") + "utm_medium=" + medium +
                          "&ZelvoShareGUID=" + guid;
    // A marker cut from the end of a query leaves "page?id=5&", and the "&" added above doubles
    // it; this makes it one again.
    tracked = platform::replaceAll(tracked, "&&", "&");
    std::optional<std::string> shortLink;
    // The tracked link is what gets shortened, so medium and GUID survive behind the short
    // address. If a link carries both markers, shortenURL wins.
    if (shortenByService) {
        if (auto url = ZVUtilities::bitlyShortUrlFromLongUrl(tracked)) shortLink = url->absoluteString();
    } else if (shortenByPlatform) {
        shortLink = ZVUtilities::genarateZLShortURL(tracked);
    } else {
        return tracked;
    }
    if (shareNonEmpty(shortLink)) return shortLink;
    // Without a short link the long one is shared: the share keeps its link (logged by the share).
    tShortLinkMissed = true;
    return tracked;
}

// ---- the sheet's end ------------------------------------------------------------------------------

void ZVViewController::shareSheetDidFinish(const std::string& t, bool completed) {
    // Called for a cancelled sheet too. The app's own targets come first and return, so they do
    // not reach the channel analytics further down and are not counted twice.
    auto& delegate = ZVUtilities::getAppDelegate();
    delegate.removeOverlayView();
    if (activityVC) activityVC.reset();
    const Json share = shareDict();
    if (t == "com.zelvo.pdfSharing") {
        sendShareAnalytics("PDF Share", "article");
        const auto link = shareText(share, "pdfLink");
        if (!shareNonEmpty(link)) {
            ZVLog("[SHARE] the page names no page to make a PDF of");
            return;
        }
        std::make_shared<ZLDocumentManager>()->generatePdfForRequest(*link);
        return;
    }
    // A type starting with "com.linkedin" opens the web page in one case: not completed, on an
    // iPad. Completed, it falls through and is counted as "LinkedIn" below; not completed on a
    // phone, it leads neither to the page nor to analytics. The app's own LinkedIn target opens
    // the page either way.
    const bool linkedIn = t == "com.zelvo.LinkedInSharing" ||
                          (t.rfind("com.linkedin", 0) == 0 && !(completed || !ZVUtilities::isIpadApp()));
    if (linkedIn) {
        sendShareAnalytics("LinkedIn", "article");
        // Title and summary go in as plain text; the whole address is escaped once, when it is
        // handed to the browser.
        const std::string page = "https://" + ZVLinkedInHost.value() + "/shareArticle?mini=true&url=" +
                                 shareText(share, "shareLink").value_or("") + "&title=" + shareText(share, "shareSubj").value_or("") +
                                 "&summary=" + shareText(share, "shareMesg").value_or("") + "&source=Zelvo";
        delegate.loadInAppBrowserWithRequest(escapedForQuery(page));
        return;
    }
    if (t == "com.zelvo.Print") {
        sendShareAnalytics("Print", "article");
        const auto printLink = shareText(share, "printLink");
        if (!shareNonEmpty(printLink)) {
            ZVLog("[SHARE] the page names no page to print");
            return;
        }
        delegate.loadInAppBrowserWithRequest(escapedForQuery(*printLink));
        return;
    }
    if (t == "com.zelvo.pinterestSharing") {
        // No analytics here: pinIt sends them from the pin's own callback.
        pinIt();
        return;
    }
    using namespace platform;
    // A cancelled sheet sends no channel. Types with a fixed name are compared whole, those of
    // other apps by how they start, and whatever matches none stays "Others".
    if (completed) {
        std::string channel = "Others";
        if (t == kActivityTypeMail) channel = "Email";
        else if (t == kActivityTypePostToFacebook) channel = "FB";
        else if (t == kActivityTypePostToTwitter) channel = "TW";
        else if (t == kActivityTypeSaveToCameraRoll) channel = "SaveToCameraRoll";
        else if (t == kActivityTypeAssignToContact) channel = "AssignToContact";
        else if (t == kActivityTypeAddToReadingList) channel = "AddToReadingList";
        else if (t == kActivityTypeCopyToPasteboard) channel = "CopyToPasteboard";
        else if (t == kActivityTypeAirDrop) channel = "AirDrop";
        else if (t == kActivityTypeMessage) channel = "Message";
        else if (t.rfind("com.linkedin", 0) == 0) channel = "LinkedIn";
        else if (t.rfind("pinterest", 0) == 0) channel = "Pinterest";
        else if (t.rfind("com.tumblr", 0) == 0) channel = "Tumblr";
        sendShareAnalytics(channel, "article");
    }
    // This check and the next stand outside the completed test, so the reader also learns why a
    // choice that did not go through had nothing to share.
    if (delegate.airDropShareUrl().empty()) {
        if (t == kActivityTypeAddToReadingList) showShareFailure(ZVLocalFailure::ReadingListShareMissing);
        if (t == kActivityTypeAirDrop) showShareFailure(ZVLocalFailure::AirDropShareMissing);
    }
    if (!shareNonEmpty(shareText(share, "shareImage")) && (t == kActivityTypeAssignToContact || t == kActivityTypeSaveToCameraRoll))
        showShareFailure(ZVLocalFailure::ShareWithoutPicture);
}

// ---- pins -----------------------------------------------------------------------------------------

void ZVViewController::pinIt() {
    // The client is made at the first pin and kept for later ones.
    if (!pinterest) pinterest = PinterestClient::create();
    if (!pinterest->canPinWithSDK()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::NoPinterest), nullptr, 0, std::string("OK"));
        return;
    }
    const Json share = shareDict();
    const auto image = shareText(share, "pinterestShareImage");
    // Without a picture there is nothing to pin, and the call ends without a message.
    if (!shareNonEmpty(image)) return;
    const platform::Url imageUrl(*image);
    // The screen owns the client, so the callback holds the screen weakly; the pin is counted when
    // the callback runs and the screen still exists.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    pinterest->createPinWithImageURL(imageUrl, imageUrl, shareText(share, "pinterestTitle").value_or(""), [weak] {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) self->sendShareAnalytics("Pinterest", "article");
    });
}
