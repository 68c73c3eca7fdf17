// Sharing the photo on screen: the share data from the page's values or from the context JSON, the
// tracked links (made on a worker when one asks for a short link), the share sheet or the app's own
// share panel with the compose sheets and the mail composer, pins, and the event of every finished
// share, which the screen below the gallery sends.

#include "media/ALThumbsViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSString+HTMLAdditions.h"
#include "core/NSURL+Addtions.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "engagement/OS_6_ShareViewController.h"
#include "engagement/PinterestClient.h"
#include "engagement/ZVActivityProvider.h"
#include "engagement/ZVShareActivities.h"
#include "media/ALPhotoSource.h"
#include "platform/Characters.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/TextReplace.h"
#include "platform/Url.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ShareSheet.h"
#include "templates/ZVViewController.h"
#include "networking/ZVFailureWords.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using platform::Json;

// The panel, the mail composer and the popover report here; the gallery owns it.
class ALThumbsViewController::ShareDelegate : public OS_6_ShareViewDelegate,
                                              public platform::MailComposerDelegate,
                                              public platform::PopoverControllerDelegate {
public:
    explicit ShareDelegate(ALThumbsViewController& gallery) : gallery_(gallery) {}
    // The messages listed here match the three panel methods overridden below. Keep the list and
    // the overrides in step when one is added or removed.
    bool respondsToSharePanel(Message message) const override {
        return message == Message::ShareDataForType || message == Message::PinIt ||
               message == Message::DissmissShareController;
    }
    void shareDataForType(int64_t type, const std::string& startTime) override { gallery_.shareDataForType(type, startTime); }
    void pinIt() override { gallery_.pinIt(); }
    void dissmissShareController() override { gallery_.dissmissShareController(); }
    void mailComposeControllerDidFinish(platform::MailComposer& composer, platform::MailComposeResult result,
                                        const std::optional<platform::Error>& error) override {
        gallery_.mailComposeController(composer, result, error);
    }
    void popoverControllerDidDismissPopover(platform::PopoverController& popover) override {
        gallery_.popoverControllerDidDismissPopover(popover);
    }

private:
    // A plain reference: the gallery holds this object through shareDelegate_, and a shared
    // pointer back would make the two keep each other alive. Nothing may call the delegate once
    // the gallery is gone.
    ALThumbsViewController& gallery_;
};

namespace {

// The numbers by which shareDataForType tells the targets apart. Twitter has no constant: it is 1
// there, and in shareContentOfType it is whatever differs from kFacebook.
constexpr int64_t kFacebook = 0;
constexpr int64_t kMail = 2;
// Twitter takes this many characters of a text.
constexpr size_t kTwitterTextLength = 117;

// A dictionary that was never filled is a null value rather than an object, so it is answered as
// having no text before any key is looked up.
std::optional<std::string> text(const Json& dict, const std::string& key) {
    if (!dict.is_object()) return std::nullopt;
    return platform::stringForKey(dict, key);
}

bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// The channel's value, else the default one.
std::optional<std::string> either(const Json& dict, const std::string& key, const std::string& fallback) {
    // A channel value that is present but empty still counts as its own. An empty "fbShareMesg"
    // therefore gives an empty message and does not fall back to "shareMesg".
    const auto own = text(dict, key);
    return own ? own : text(dict, fallback);
}

// Text that does not decode comes back unchanged, so a caption or link is never lost for failing
// to be percent-encoded.
std::string unescaped(const std::string& value) { return platform::removingPercentEncoding(value).value_or(value); }

// The scheme is compared in lower case, so HTTP passes as http does. A file address, which a
// gallery entry may hold for a local copy, fails here.
bool isWebAddress(const std::string& address) {
    const platform::Url url(address);
    const std::string scheme = platform::lowercaseScheme(url);
    return url.isValid() && (scheme == "http" || scheme == "https");
}


// A shared picture: only from the web (the cache's copy first), bounded as every picture download
// is. Blocks: a worker's call.
std::optional<platform::Image> sharePicture(const std::string& address) {
    if (!isWebAddress(address)) {
        ZVLog("[SHARE] a shared picture is taken only from the web; none is attached");
        return std::nullopt;
    }
    // The item can hold something other than a picture. That case becomes nullopt, and the callers
    // then show their sheet without an attachment.
    const platform::ActivityItem item = ZVActivityProvider::imageForAddress(address);
    if (const auto* image = std::get_if<platform::Image>(&item)) return *image;
    return std::nullopt;
}

// Kinds other than JPEG and GIF, an empty one included, are named png.
std::string extensionFor(const std::string& mimeType) {
    if (mimeType == "image/jpeg") return "jpg";
    if (mimeType == "image/gif") return "gif";
    return "png";
}

// A text item of the sheet: the message with the link after one blank.
std::optional<std::string> messageWithLink(const std::optional<std::string>& message, const std::optional<std::string>& link) {
    // The message decides whether there is a text at all: "Hi" with link L gives "Hi L", "Hi"
    // alone stays "Hi", and a link without a message gives nothing.
    if (!message) return std::nullopt;
    return link ? *message + " " + *link : *message;
}

// An absent value leaves the key as it was. It does not erase an older entry, so callers that must
// not inherit one start from a fresh dictionary.
void setIf(Json& dict, const std::string& key, const std::optional<std::string>& value) {
    if (value) dict[key] = *value;
}

}  // namespace

// The query keys a page may set. getValuesForKeysFromRequest drops any other key, so a query
// cannot set "shareImage" or "shareSubj", for instance. A new query option has to be listed here
// before share() can read it.
const std::vector<std::string> ALThumbsViewController::keysArray = {
    "shareMesg",   "fbShareMesg", "twShareMesg", "emShareMesg",         "shareLink",       "fbShareLink",
    "twShareLink", "emShareLink", "disableShareOptions", "enablePinterest", "pinterestShareImage", "pinterestTitle"};

// ---- the share button ---------------------------------------------------------------------------

void ALThumbsViewController::createShareButton() {
    if (!needToShowShare) return;
    // An item with a picture of its own, as the back item, so that the window draws and presses it.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The handler holds the gallery weakly because the button ends up in the gallery's own
    // navigation item. A strong hold would keep the two alive through each other.
    auto button = std::make_shared<platform::BarButtonItem>(
        platform::Image::named("shareiOS7.png").value_or(platform::Image()), platform::BarButtonItemStyle::Plain,
        [weakSelf](platform::BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->share();
        });
    button->setWidth(40);
    button->setTag(kShareButtonTag);
    navigationItem().setRightBarButtonItem(button);
}

// ---- the share data -----------------------------------------------------------------------------

void ALThumbsViewController::getValuesForKeysFromRequest(const std::string& url) {
    // Starting afresh keeps values of an earlier query out of this share. It also wipes the GUID
    // stored here, so share() has to write the new one after this call.
    valuesDict = Json::object();
    // The query's values, the first one (after "?") too; a value keeps every "=" it holds.
    const size_t mark = url.find('?');
    // Text without a question mark is taken as a query from its first character.
    const std::string query = mark == std::string::npos ? url : url.substr(mark + 1);
    size_t start = 0;
    // The bound includes the size itself, and the loop ends because start moves one past the piece
    // just read. For "a=1&b=2", 7 characters long, start goes 0, 4, 8 and stops. An empty query
    // gives one empty piece, which is skipped for having no equals sign.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        start = end + 1;
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = piece.substr(0, equals);
        if (std::find(keysArray.begin(), keysArray.end(), key) == keysArray.end()) continue;
        // Decoding comes after the split, so an ampersand written as %26 inside a link stays in
        // its value. Decoding the whole query first would cut the link there. A key given twice
        // keeps its last value.
        valuesDict[key] = unescaped(piece.substr(equals + 1));
    }
}

// Gathers the data of one share into shareDict and then shows the targets. A gallery with a
// context goes to shareCustom instead. Otherwise the photo gives the texts and picture, the
// query's values go on top, and the links are tracked either at once or on a worker. Both of these
// ways end in shareLinksDidArrive, so the targets never show before the links are in.
void ALThumbsViewController::share() {
    if (contextJson && !contextJson->empty()) {
        shareCustom();
        return;
    }
    if (!shareDict.is_object()) shareDict = Json::object();
    const auto photo = photoSource() ? std::dynamic_pointer_cast<ALPhoto>(photoSource()->photoAtIndex(mCurrentIndex)) : nullptr;
    const std::optional<std::string> caption =
        photo && photo->getCaption() ? std::optional<std::string>(unescaped(*photo->getCaption())) : std::nullopt;
    // The photo's own text and picture: an earlier photo's never stand in for them.
    shareDict.erase("shareMesg");
    shareDict.erase("shareImage");
    if (caption) shareDict["shareMesg"] = *caption;
    // The album's title comes first and the photo's caption stands in when the title is missing or
    // empty. With neither, the subject erased below stays absent.
    const std::optional<std::string> subject = albumbTitle && !albumbTitle->empty() ? albumbTitle : caption;
    shareDict.erase("shareSubj");
    if (subject) shareDict["shareSubj"] = *subject;
    if (photo && photo->httpUrl) shareDict["shareImage"] = unescaped(*photo->httpUrl);

    // The query is read after the photo so that a "shareMesg" in it replaces the caption set
    // above. The channel messages come from the query alone.
    getValuesForKeysFromRequest(queryString.value_or(""));
    for (const char* key : {"shareMesg", "fbShareMesg", "twShareMesg", "emShareMesg"})
        if (const auto value = text(valuesDict, key)) shareDict[key] = *value;

    // Each share has a GUID of its own, which its links and its event carry.
    const std::string guid = UIDevice::GUID();
    // The GUID is stored twice for two readers: the two-argument appendMediumInUrl takes it from
    // valuesDict to put in the links, and displayActivityView takes it from shareDict for the
    // sheet's providers.
    valuesDict["ZelvoShareGUID"] = guid;
    shareDict["CustomParamEvents"] = Json{{"ZelvoShareGUID", guid}};

    // The links to track: (key in the share data, link, channel word).
    struct Pending {
        std::string key, link, medium;
    };
    std::vector<Pending> pending;
    const auto shareLink = text(valuesDict, "shareLink");
    if (shareLink) pending.push_back({"shareLink", *shareLink, ""});
    // A channel without a link of its own borrows the general one. A query holding just
    // shareLink=L therefore gives four entries for L: one without a channel word, and one each for
    // FB, TW and Email, so that every channel's link can be told apart later.
    for (const auto& [key, medium] : {std::pair<const char*, const char*>{"fbShareLink", "FB"},
                                      {"twShareLink", "TW"},
                                      {"emShareLink", "Email"}}) {
        const auto link = either(valuesDict, key, "shareLink");
        if (link) pending.push_back({key, *link, medium});
    }

    if (const auto options = text(valuesDict, "disableShareOptions")) shareDict["disableShareOptions"] = *options;
    shareDict["x"] = "730";
    shareDict["y"] = "30";
    shareDict["xLand"] = "985";
    shareDict["yLand"] = "30";
    shareDict["arrowDirection"] = "top";
    // These three keys are written even when the query lacks them, so an earlier share's choice
    // does not carry over. Pinterest is off unless the query asks for it.
    shareDict["enablePinterest"] = text(valuesDict, "enablePinterest").value_or("false");
    shareDict["pinterestShareImage"] = text(valuesDict, "pinterestShareImage").value_or("");
    shareDict["pinterestTitle"] = text(valuesDict, "pinterestTitle").value_or("");

    // The number marks this share. Should the user press again while a worker is still making
    // links, shareLinksDidArrive sees the older number and drops that result.
    const uint64_t thisShare = ++shareCount_;
    bool wantsShortLinks = false;
    // A single link with the marker sends the whole batch to the worker, since the targets need
    // all the links together.
    for (const auto& p : pending) wantsShortLinks = wantsShortLinks || containsString(platform::Url(p.link), "shortenURL=true");
    if (!wantsShortLinks) {
        std::vector<std::pair<std::string, std::string>> links;
        // This form of appendMediumInUrl reads valuesDict and writes shareDict, so it belongs on
        // the main thread. The worker below uses the form that takes the GUID as an argument and
        // touches no member.
        for (const auto& p : pending) links.emplace_back(p.key, appendMediumInUrl(p.link, p.medium));
        shareLinksDidArrive(thisShare, links);
        return;
    }
    // A short link comes from a server: the links are made on a worker, the wheel turns meanwhile,
    // and the targets show when they are in.
    if (isViewLoaded()) ZVUtilities::getAppDelegate().setActivityViewForView(view());
    // The gallery may be closed before the server answers. A weak pointer lets it go, and the
    // result is then dropped on arrival.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([weakSelf, pending, guid, thisShare] {
        std::vector<std::pair<std::string, std::string>> links;
        for (const auto& p : pending) links.emplace_back(p.key, appendMediumInUrl(p.link, p.medium, guid));
        // shareDict and the screen are touched on the main thread only, so the worker hands back
        // finished links rather than storing them itself.
        platform::runOnMain([weakSelf, links, thisShare] {
            if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock()))
                self->shareLinksDidArrive(thisShare, links);
        });
    });
}

void ALThumbsViewController::shareLinksDidArrive(uint64_t thisShare,
                                                 const std::vector<std::pair<std::string, std::string>>& links) {
    if (thisShare != shareCount_) return;  // a later share took its place
    // Links replace the entries of the same name, and keys that are not in the batch stay as they
    // were.
    for (const auto& [key, link] : links) shareDict[key] = link;
    ZVLog("PhotoShare dictionary: %s", platform::toJsonText(shareDict).c_str());
    displayActivityView();
}

// Fills shareDict from the photo and then from the page's context. Unlike share(), it passes no
// link through appendMediumInUrl, so these links get no channel word or GUID here, and with no
// server to wait for, the targets show in the same call.
void ALThumbsViewController::shareCustom() {
    if (!shareDict.is_object()) shareDict = Json::object();
    const auto photo = photoSource() ? std::dynamic_pointer_cast<ALPhoto>(photoSource()->photoAtIndex(mCurrentIndex)) : nullptr;
    shareDict.erase("shareMesg");
    shareDict.erase("shareImage");
    if (photo && photo->getCaption()) shareDict["shareMesg"] = unescaped(*photo->getCaption());
    // The picture's address is also given to the app delegate as the AirDrop address.
    // shareSheetDidFinish looks at that address later: while it is empty, choosing AirDrop or the
    // reading list brings up an alert.
    if (photo && photo->httpUrl) {
        const std::string image = unescaped(*photo->httpUrl);
        shareDict["shareImage"] = image;
        ZVUtilities::getAppDelegate().setAirDropShareUrl(image);
    }
    // A context that is no JSON, or whose "share" is no object, adds nothing: the photo is shared.
    const auto context = platform::parseJson(contextJson.value_or(""));
    // A missing "share" becomes a null value, which the object test below turns away together with
    // text, numbers and arrays.
    const Json shareObject = context && context->is_object() ? context->value("share", Json()) : Json();
    if (!shareObject.is_object()) {
        ZVLog("[SHARE] the gallery's context gives no share object; the photo is shared as it is");
    } else {
        // The context spells its keys differently from the share data, so each pair maps one to
        // the other. A key the context lacks leaves the existing entry alone.
        for (const auto& [from, to] : {std::pair<const char*, const char*>{"fbShareMsg", "fbShareMesg"},
                                       {"twShareMsg", "twShareMesg"},
                                       {"emailBody", "emShareMesg"}})
            if (const auto value = text(shareObject, from)) shareDict[to] = unescaped(*value);
        if (const auto subject = text(shareObject, "emailSubject")) {
            shareDict.erase("shareSubj");
            shareDict["shareSubj"] = unescaped(*subject);
        }
        // One text serves both networks, but Twitter's copy is decoded once more. For "a%2526b",
        // Facebook gets "a%26b" and Twitter gets "a&b".
        if (const auto links = text(shareObject, "shareLinks")) {
            shareDict["fbShareLink"] = unescaped(*links);
            shareDict["twShareLink"] = unescaped(unescaped(*links));
        }
    }
    displayActivityView();
}

// ---- tracked links ------------------------------------------------------------------------------

std::string ALThumbsViewController::appendMediumInUrl(const std::string& link, const std::string& medium) {
    // The GUID is the one share() left in valuesDict, or empty when no share has set one. Because
    // members are read and written here, call this form from the main thread.
    const std::string guid = text(valuesDict, "ZelvoShareGUID").value_or("");
    if (!shareDict.is_object()) shareDict = Json::object();
    // The event of this share names the GUID its links carry.
    if (!link.empty()) shareDict["CustomParamEvents"] = Json{{"ZelvoShareGUID", guid}};
    return appendMediumInUrl(link, medium, guid);
}

std::string ALThumbsViewController::appendMediumInUrl(const std::string& link, const std::string& medium,
                                                      const std::string& guid) {
    // An empty link stays empty. Adding the parameters would turn it into a bare query that leads
    // nowhere.
    if (link.empty()) return link;
    // A link without a channel word, as the general "shareLink" is, is counted under "unknown".
    const std::string channel = medium.empty() ? "unknown" : medium;
    // The marker has to be looked for before the next line removes it. It is an instruction to the
    // app and does not belong in the link that people receive.
    const bool shorten = containsString(platform::Url(link), "shortenURL=true");
    std::string longLink = platform::replaceAll(link, "shortenURL=true", "");
    // Removing the marker can leave loose punctuation. "p?shortenURL=true&id=5" becomes "p?&id=5"
    // and here "p?id=5", while "p?shortenURL=true" becomes "p?" and loses its question mark on the
    // next line. The separator below is chosen from this tidied form.
    longLink = platform::replaceAll(longLink, "?&", "?");
    if (!longLink.empty() && longLink.back() == '?') longLink.pop_back();
    const std::string separator = containsString(platform::Url(longLink), "?") ? "&" : "?";
    // A marker at the end of the query leaves an ampersand behind: "p?id=5&shortenURL=true" gives
    // "p?id=5&", and adding "&utm_medium=FB" doubles it. The outer replacement brings that back to
    // one.
    const std::string tracked =
        platform::replaceAll(longLink + separator + "utm_medium=" + channel + "&ZelvoShareGUID=" + guid, "&&", "&");
    // Links without the marker end here and never wait for a server, which is why share() can make
    // them on the main thread.
    if (!shorten) return tracked;
    if (auto shortLink = ZVUtilities::bitlyShortUrlFromLongUrl(tracked)) return shortLink->absoluteString();
    // Without a short link the long one is shared: the share keeps its link.
    ZVLog("[SHARE] no short link came back; the long link is shared");
    return tracked;
}

// ---- showing the targets ------------------------------------------------------------------------

void ALThumbsViewController::displayActivityView() {
    // Shows the targets for whatever shareDict holds, as the share panel or as the sheet. The
    // wheel that share() may have started is taken down first, on either path.
    auto& app = ZVUtilities::getAppDelegate();
    if (isViewLoaded()) app.removeActivityView(view());
    if (!shareDict.is_object()) shareDict = Json::object();
    // Made once and kept in a member, because the popover and the mail composer are given a bare
    // pointer to it.
    if (!shareDelegate_) shareDelegate_ = std::make_shared<ShareDelegate>(*this);
    const std::string pinterestFlag = text(shareDict, "enablePinterest").value_or("");
    // The sheet is the default: a missing setting, or any text other than exactly "false", keeps
    // it.
    std::string sheetStyle = "true";
    if (const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict(); settings && settings->is_object())
        if (const auto value = platform::stringForKey(*settings, "enableIOS7Share")) {
            ZVLog("enableIOS7Share:%s", value->c_str());
            sheetStyle = *value;
        }

    if (!Zelvo_IPadAppDelegate::isIOS7() || sheetStyle == "false") {
        const bool tablet = ZVUtilities::isIpadApp();
        // Pressing share while the popover is open closes it and stops there, so the button works
        // as a switch. A caller that wants the popover shown again has to close it beforehand, as
        // resetShareButtonFrame does.
        if (tablet && dismissSharePopoverIfVisible()) {
            ZVLog("Crash Fixed");
            return;
        }
        auto panel = OS_6_ShareViewController::initWithNibName(tablet ? OS_6_ShareViewController::kTabletInterface
                                                                       : OS_6_ShareViewController::kPhoneInterface);
        panel->setIsPinterestEnabled(isPinterestEnabled);
        panel->setDelegate(shareDelegate_);
        // On a phone the panel is laid over the navigation controller's view, with the
        // application's controller standing in when the gallery has none. The member keeps the
        // panel alive after this method returns, until dissmissShareController lets it go.
        if (!tablet) {
            platform::NavigationController* nav = navigationController();
            if (!nav) nav = app.navController().get();
            panel->presentControllerOnTheView(nav ? &nav->view() : nullptr, true);
            iPhoneShareViewController = panel;
            return;
        }
        auto popover = std::make_shared<platform::PopoverController>(panel);
        popover->setDelegate(shareDelegate_.get());
        popover->setPopoverContentSize(panel->view().frame().size);
        // The anchor point and arrow as the template screens read them from the share data.
        const bool portrait = ZVUtilities::getDeviceCurrentOrientaion() == 1;
        // The member keeps the popover alive while it is open and lets
        // popoverControllerDidDismissPopover recognise it by address.
        iPadSharePopOver = popover;
        popover->presentPopoverFromRect(ZVViewController::sharePopoverAnchor(shareDict, portrait), &view(),
                                        ZVViewController::sharePopoverArrowDirection(shareDict), true);
        return;
    }

    // The sheet: the picture, then the text (the message with its link) per target.
    Json texts = Json::object();
    // Each channel's text needs a message of that channel. Nothing falls back to "shareMesg" here,
    // as either() does for the compose sheets; the general message is passed under its own key,
    // kDefaultData.
    setIf(texts, kFacebookData, messageWithLink(text(shareDict, "fbShareMesg"), text(shareDict, "fbShareLink")));
    setIf(texts, kTwitterData, messageWithLink(text(shareDict, "twShareMesg"), text(shareDict, "twShareLink")));
    setIf(texts, kEmailData, messageWithLink(text(shareDict, "emShareMesg"), text(shareDict, "emShareLink")));
    setIf(texts, kDefaultData, messageWithLink(text(shareDict, "shareMesg"), text(shareDict, "shareLink")));
    Json images = Json::object();
    for (const auto& [target, key] : {std::pair<const std::string*, const char*>{&kFacebookData, "fbShareImage"},
                                      {&kTwitterData, "twShareImage"},
                                      {&kEmailData, "emShareImage"},
                                      {&kDefaultData, "shareImage"}}) {
        const auto address = text(shareDict, key);
        // Pictures come only from the web.
        if (address && isWebAddress(*address)) images[*target] = *address;
        else if (nonEmpty(address)) ZVLog("[SHARE] a shared picture is taken only from the web; %s is left out", key);
    }
    // Both providers get the same GUID, so picture and text belong to one share. When the share
    // data holds none, it is empty.
    const Json custom = shareDict.value("CustomParamEvents", Json::object());
    const std::string guid = text(custom, "ZelvoShareGUID").value_or("");
    texts["ZelvoShareGUID"] = guid;
    images["ZelvoShareGUID"] = guid;

    std::vector<std::shared_ptr<platform::Activity>> activities;
    // The sheet goes by the text flag in the share data, whereas the panel above is given the
    // member isPinterestEnabled.
    if (pinterestFlag == "true") activities.push_back(std::make_shared<PinterestActivity>());
    auto sheet = platform::ShareSheet::create({ZVActivityProvider::create(kImageActivityProviderMarker, "photo", images),
                                               ZVActivityProvider::create("", "msg", texts)},
                                              std::move(activities));
    sheet->setSubject(text(shareDict, "shareSubj").value_or(""));
    sheet->setExcludedActivityTypes(excludedActivityTypesForShareOptions(text(shareDict, "disableShareOptions").value_or("")));
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The gallery holds the sheet in activityVC and the sheet holds this handler, so a strong
    // pointer to the gallery would close a circle and free none of them.
    sheet->setCompletionHandler([weakSelf](const std::string& type, bool completed) {
        if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock()))
            self->shareSheetDidFinish(type, completed);
    });
    // Stored before the sheet is presented because shareSheetDidFinish clears it. In the other
    // order, a handler that ran during the call would leave a finished sheet in the member.
    activityVC = sheet;
    // The sheet is the desktop's own dialog on every device: no popover holds it.
    sheet->present();
}

std::string ALThumbsViewController::channelForActivityType(const std::string& type) {
    using namespace platform;
    // The words on the right go into the share event as they stand, so changing one changes what
    // the reports count. A type that is not known ends as "Others".
    static const std::pair<const std::string*, const char*> channels[] = {
        {&kActivityTypeMail, "Email"},
        {&kActivityTypePostToFacebook, "FB"},
        {&kActivityTypePostToTwitter, "TW"},
        {&kActivityTypeSaveToCameraRoll, "SaveToCameraRoll"},
        {&kActivityTypeAssignToContact, "AssignToContact"},
        {&kActivityTypeAddToReadingList, "AddToReadingList"},
        {&kActivityTypeCopyToPasteboard, "CopyToPasteboard"},
        {&kActivityTypeAirDrop, "AirDrop"},
        {&kActivityTypeMessage, "Message"},
        {&kActivityTypePostToFlickr, "PostToFlickr"},
    };
    for (const auto& [known, channel] : channels)
        if (*known == type) return channel;
    if (type == "com.zelvo.pinterestSharing") return "Pinterest";
    return "Others";
}

// Cleans up after the sheet, whether the share was completed or cancelled. Overlay and sheet go
// first, so that a pin or an alert that follows does not appear beneath them.
void ALThumbsViewController::shareSheetDidFinish(const std::string& type, bool completed) {
    auto& app = ZVUtilities::getAppDelegate();
    app.removeOverlayView();
    // addOverLayer dims a tablet through the app delegate and a phone through shareOverlay_. Both
    // are taken down here without asking which was used.
    if (shareOverlay_) {
        shareOverlay_->removeFromSuperview();
        shareOverlay_.reset();
    }
    activityVC.reset();
    ZVLog(" activityType: %s", type.c_str());
    ZVLog(" completed: %i", completed ? 1 : 0);
    // A pin is reported by pinIt's own callback. Returning here keeps it from being counted a
    // second time by the event below.
    if (type == "com.zelvo.pinterestSharing") {
        pinIt();
        return;
    }
    if (completed) sendShareEvent(channelForActivityType(type));
    using namespace platform;
    if (app.airDropShareUrl().empty()) {
        if (type == kActivityTypeAddToReadingList)
            ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::ReadingListShareMissing), nullptr, 0, std::string("OK"));
        if (type == kActivityTypeAirDrop)
            ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::AirDropShareMissing), nullptr, 0, std::string("OK"));
    }
    // These two targets take the picture itself, so without one the user is told. The test looks
    // at the type alone and not at completed, so the alert appears after a cancelled attempt too.
    if (!nonEmpty(text(shareDict, "shareImage")) && (type == kActivityTypeAssignToContact || type == kActivityTypeSaveToCameraRoll))
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::ShareWithoutPicture), nullptr, 0, std::string("OK"));
}

void ALThumbsViewController::sendShareEvent(const std::string& channel) {
    // The event is sent by the page under the gallery. When the screen below is of another kind,
    // the share itself has gone through and just the report is left out.
    auto below = std::dynamic_pointer_cast<ZVViewController>(screenBelow());
    if (!below) {
        ZVLog("[SHARE] no page screen lies below the gallery; the %s share is not reported", channel.c_str());
        return;
    }
    below->sendShareAnalytics(channel, "photo");
}

// ---- the share panel and its targets ------------------------------------------------------------

void ALThumbsViewController::shareDataForType(int64_t type, const std::string&) {
    // Types 0 and 1 open a compose sheet and 2 opens the mail composer. Any other number does
    // nothing.
    if (type == kFacebook || type == 1) shareContentOfType(type);
    else if (type == kMail) displayMailComposerInIos6();
}

void ALThumbsViewController::dissmissShareController() {
    // The panel is moved out of the member before its views are removed, so the gallery no longer
    // counts it as open. A panel whose view was never loaded has nothing to take down.
    if (auto panel = std::move(iPhoneShareViewController); panel && panel->isViewLoaded()) {
        panel->view().removeFromSuperview();
        // The sheet of buttons lies beside the dimming view, not in it.
        if (panel->actionSheetView) panel->actionSheetView->removeFromSuperview();
    }
    // Emptying the member first means a dismissal reported back during this call finds no popover
    // to match and changes nothing.
    if (auto popover = std::move(iPadSharePopOver)) popover->dismissPopoverAnimated(false);
    platform::NavigationController* nav = navigationController();
    // This applies when the gallery's view lies directly in the navigation view, where the panel
    // was laid over it. Bringing it forward puts the gallery on top again.
    if (nav && isViewLoaded() && view().superview() == &nav->view()) nav->view().bringSubviewToFront(&view());
}

void ALThumbsViewController::shareContentOfType(int64_t type) {
    const bool facebook = type == kFacebook;
    auto sheet = platform::ComposeSheet::composeViewControllerForServiceType(facebook ? platform::kServiceTypeFacebook
                                                                                      : platform::kServiceTypeTwitter);
    if (!sheet) {
        ZVLog("[SHARE] no compose sheet for this network");
        return;
    }
    std::string message = either(shareDict, facebook ? "fbShareMesg" : "twShareMesg", "shareMesg").value_or("");
    const auto link = either(shareDict, facebook ? "fbShareLink" : "twShareLink", "shareLink");
    const auto image = either(shareDict, facebook ? "fbShareImage" : "twShareImage", "shareImage");
    // The limit is for the message alone, as the link is added separately. A text of 200
    // characters keeps its first 117; Facebook's message is not cut.
    if (!facebook) message = platform::firstCharacters(message, kTwitterTextLength);
    sheet->setInitialText(message);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    sheet->setCompletionHandler([weakSelf, type](platform::ComposeSheetResult result) {
        if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->composeSheetDidFinish(type, result);
    });
    // The function captures nothing, so copies of it can travel through the worker to the main
    // thread without tying the gallery to them.
    const auto addLink = [](platform::ComposeSheet& to, const std::optional<std::string>& address) {
        if (nonEmpty(address)) to.addURL(platform::Url(*address));
    };
    // With no picture to fetch there is nothing to wait for, and the sheet shows within this call.
    if (!nonEmpty(image)) {
        addLink(*sheet, link);
        presentControllerAnimated(sheet, true);
        return;
    }
    // The picture may need a download: a worker fetches it, the sheet shows with what came.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([weakSelf, sheet, link, image, addLink] {
        // A failed or refused picture comes back empty, and the sheet still opens with its text
        // and link.
        auto picture = sharePicture(*image);
        platform::runOnMain([weakSelf, sheet, link, picture = std::move(picture), addLink] {
            // If the gallery closed during the download, the sheet is dropped without being shown,
            // since no one would be left to take its result.
            auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock());
            if (!self) return;
            if (picture) sheet->addImage(*picture);
            addLink(*sheet, link);
            self->presentControllerAnimated(sheet, true);
        });
    });
}

void ALThumbsViewController::presentControllerAnimated(std::shared_ptr<platform::ComposeSheet> sheet, bool) {
    // The member keeps the sheet alive while it is on screen; composeSheetDidFinish empties it
    // again.
    composeSheet = std::move(sheet);
    composeSheet->present();
}

void ALThumbsViewController::composeSheetDidFinish(int64_t type, platform::ComposeSheetResult result) {
    // The event and the thanks to the user depend on Done. Any other result is just logged, so a
    // cancelled post is not counted as a share.
    if (result == platform::ComposeSheetResult::Done) {
        sendShareEvent(type != kFacebook ? "TW" : "FB");
        platform::AlertView::create("", ZVLocalizedString("FaceBookMsgSuccess"), nullptr, ZVLocalizedString("OK"))->show();
    } else {
        ZVLog("\nOperation Get Cancelled\n");
    }
    // The member is empty from here on, whichever way the sheet ended, and a sheet that has
    // already closed itself is not dismissed twice.
    if (auto sheet = std::move(composeSheet); sheet && sheet->isVisible()) sheet->dismiss();
}

void ALThumbsViewController::displayMailComposerInIos6() {
    const auto message = either(shareDict, "emShareMesg", "shareMesg");
    // The message and the link stand on separate lines: "Hi" with link L gives "Hi", a line break
    // and L. Without a message the body is the link alone, and with neither it is empty.
    std::string body = message ? *message + "\n" : std::string();
    if (const auto link = either(shareDict, "emShareLink", "shareLink")) body += *link;
    // Asked before a composer is made, so a device that cannot send mail shows an alert and does
    // not download the picture in vain.
    if (!platform::MailComposer::canSendMail()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::NoMailAccount), nullptr, 0, std::string("Ok"));
        return;
    }
    // The composer gets a bare pointer, so the delegate must already sit in its member when the
    // pointer is handed over.
    if (!shareDelegate_) shareDelegate_ = std::make_shared<ShareDelegate>(*this);
    auto composer = platform::MailComposer::create();
    composer->setMailComposeDelegate(shareDelegate_.get());
    composer->setSubject(text(shareDict, "shareSubj").value_or(""));
    composer->setMessageBody(body, true);
    const auto image = either(shareDict, "emShareImage", "shareImage");
    if (!nonEmpty(image)) {
        presentMailComposerControllerAnimated(composer, true);
        return;
    }
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([weakSelf, composer, image] {
        // The download blocks, so it stays on the worker. The composer is merely carried along
        // there and is changed only after the return to the main thread.
        auto picture = sharePicture(*image);
        platform::runOnMain([weakSelf, composer, picture = std::move(picture)] {
            auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock());
            if (!self) return;
            // The picture as it came, named after its kind.
            if (picture && !picture->data().empty())
                composer->addAttachmentData(picture->data(), picture->mimeType(), "image." + extensionFor(picture->mimeType()));
            self->presentMailComposerControllerAnimated(composer, true);
        });
    });
}

void ALThumbsViewController::presentMailComposerControllerAnimated(std::shared_ptr<platform::MailComposer> composer, bool) {
    mailComposer = std::move(composer);
    mailComposer->present();
}

void ALThumbsViewController::mailComposeController(platform::MailComposer& composer, platform::MailComposeResult result,
                                                   const std::optional<platform::Error>& error) {
    using platform::MailComposeResult;
    // Kept for the mail program or handed to it: either way the message goes out from there.
    if (result == MailComposeResult::Sent || result == MailComposeResult::Saved) {
        ZVLog("Sent");
        sendShareEvent("Email");
    } else if (result == MailComposeResult::Failed) {
        // Nothing is lost silently: the user hears that the message could not be kept.
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVSystemFailure::MailNotSent, error ? error->localizedDescription() : std::string()), nullptr,
                                  0, std::string("Ok"));
    }
    // The comparison keeps a late report of an older composer from dropping the current one. The
    // reset may destroy the very object the reference names, so nothing after this line may use
    // composer.
    if (mailComposer.get() == &composer) mailComposer.reset();
}

// ---- pins ---------------------------------------------------------------------------------------

void ALThumbsViewController::pinIt() {
    // One client is made at the first pin and kept for later ones.
    if (!pinterest) pinterest = PinterestClient::create();
    if (!pinterest->canPinWithSDK()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::NoPinterest), nullptr, 0, std::string("OK"));
        return;
    }
    const auto photo = photoSource() ? std::dynamic_pointer_cast<ALPhoto>(photoSource()->photoAtIndex(mCurrentIndex)) : nullptr;
    // A photo without a web address has nothing to pin, and the request ends without a message to
    // the user.
    if (!photo || !photo->httpUrl) return;
    // The pin site fetches the picture itself: only a web picture is pinned.
    if (!isWebAddress(*photo->httpUrl)) {
        ZVLog("[SHARE] only a web picture is pinned");
        return;
    }
    const std::string caption = photo->getCaption().value_or("");
    // Tags are stripped before entities are decoded. A caption that spells out "&lt;b&gt;" keeps
    // it as the visible text "<b>"; in the other order it would be removed as a tag. An empty
    // caption is sent as a single blank.
    const std::string description = caption.empty() ? " " : stringByDecodingHTMLEntities(stringByStrippingHTML(caption));
    const platform::Url address(*photo->httpUrl);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The photo's one web address fills both address arguments. The callback holds the gallery
    // weakly, so an answer that comes after it has closed is not reported.
    pinterest->createPinWithImageURL(address, address, description, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->sendShareEvent("Pinterest");
    });
}

// ---- the overlay while the sheet prepares, popovers ---------------------------------------------

void ALThumbsViewController::receiveShareNotification() { platform::runOnMainAndWait([this] { addOverLayer(); }); }

void ALThumbsViewController::addOverLayer() {
    ZVLog("--->> addOverLayer from all thumbs");
    // No dimming is added from iOS 8 on. shareSheetDidFinish copes with that, as it removes
    // shareOverlay_ only when there is one.
    if (Zelvo_IPadAppDelegate::isIOS8()) return;
    // A tablet uses the overlay of the whole application. The early return leaves shareOverlay_
    // empty there, so each device has one overlay at most.
    if (ZVUtilities::isIpadApp()) {
        ZVUtilities::getAppDelegate().addOverlayView();
        return;
    }
    // The sheet is the desktop's dialog: the dimming covers the gallery under it.
    if (shareOverlay_ || !isViewLoaded()) return;
    shareOverlay_ = std::make_shared<platform::View>(view().bounds());
    shareOverlay_->setBackgroundColor(platform::Color::blackColor());
    shareOverlay_->setAlpha(0.6);
    auto wheel = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    wheel->setCenter(platform::Point{view().bounds().width() / 2, view().bounds().height() / 2});
    shareOverlay_->addSubview(wheel);
    wheel->startAnimating();
    view().addSubview(shareOverlay_);
}

void ALThumbsViewController::startObservingSharePop() {
    // A second registration would overwrite the only token of the first, which could then no
    // longer be removed, and each notice would arrive twice.
    if (sharePopToken_) return;
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // Providers post from the sheet's worker: the gallery is reached on the main thread only, and
    // without waiting for it (a main thread that stops observing waits for this call to end).
    sharePopToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        kSharePopNotification, nullptr, [weakSelf](const platform::Notification&) {
            platform::runOnMain([weakSelf] {
                if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->receiveShareNotification();
            });
        });
}

void ALThumbsViewController::stopObservingSharePop() {
    if (!sharePopToken_) return;
    platform::NotificationCenter::defaultCenter().removeObserver(*sharePopToken_);
    // Clearing the token lets startObservingSharePop register again; with the old one in place it
    // would return at once.
    sharePopToken_.reset();
}

void ALThumbsViewController::popoverControllerDidDismissPopover(platform::PopoverController& popover) {
    // An older popover may report its end after a new one has opened. Comparing addresses leaves
    // the new one in place.
    if (iPadSharePopOver.get() == &popover) iPadSharePopOver.reset();
}

bool ALThumbsViewController::dismissSharePopoverIfVisible() {
    if (!iPadSharePopOver || !iPadSharePopOver->isPopoverVisible()) return false;
    // Taken out of the member before it is dismissed, so code that runs during the dismissal
    // already sees no popover. The result tells the caller that one was open, which
    // displayActivityView uses to stop and resetShareButtonFrame to open a new one.
    auto closing = std::move(iPadSharePopOver);
    closing->dismissPopoverAnimated(true);
    return true;
}

void ALThumbsViewController::resetShareButtonFrame() {
    // An open popover is closed and shown again so that it takes its anchor from the current
    // layout. Closing empties iPadSharePopOver, so displayActivityView does not mistake the call
    // for a second press. With no popover open, or on a phone, nothing happens.
    if (ZVUtilities::isIpadApp() && dismissSharePopoverIfVisible()) displayActivityView();
}
