// Mail and compose sheets of template screens: the article e-mail, the support mail with the log
// file, the e-mail of the share data, the Facebook and Twitter compose sheets for the share data,
// the loading veil while their pictures are fetched, and what becomes of every composer.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "templates/ZVBridgeAnswer.h"
#include "engagement/ZVActivityProvider.h"
#include "platform/Bundle.h"
#include "platform/Characters.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/TextReplace.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "networking/ZVFailureWords.h"

using platform::Json;

namespace {

// The veil is found again by this tag alone: showLoadingVeil sets it and removeLoadingVeil looks
// it up, with no pointer kept in between.
constexpr int kLoadingVeilTag = 19911;
// The one type value that is compared; shareContentOfType and composeSheetText treat any other
// value as Twitter.
constexpr int64_t kFacebook = 0;
// Twitter takes this many characters of a text, and this many of text, picture and link together.
constexpr size_t kTweetLength = 117;
constexpr size_t kTweetRoom = 160;
constexpr const char* kSendMailKey = "send_mail";
// The mail paths look for this marker only, while asksForShortLink, used for the compose sheets,
// accepts a second spelling as well.
constexpr const char* kShortLinkMarker = "shortenURL=true";

// The support mail shown now, whichever screen offered it.
std::weak_ptr<platform::MailComposer>& supportMail() {
    // Weak, so this record does not keep a composer alive; the screen's mailComposer member does.
    // Once that composer is gone, lock() gives null and a new support mail can be made.
    static std::weak_ptr<platform::MailComposer> composer;
    return composer;
}

// Share data that is not an object reads as having no keys, so callers can pass shareDict()
// without checking it first.
std::optional<std::string> text(const Json& share, const std::string& key) {
    if (!share.is_object()) return std::nullopt;
    return platform::stringForKey(share, key);
}

bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// The network's own key, else the common one.
std::optional<std::string> either(const Json& share, const std::string& own, const std::string& common) {
    // The fallback depends on presence, not content: an empty text returned for the network's own
    // key still wins over the common one.
    auto value = text(share, own);
    return value ? value : text(share, common);
}

bool asksForShortLink(const std::optional<std::string>& link) {
    return link && (link->find(kShortLinkMarker) != std::string::npos || link->find("zlShortenUrl=true") != std::string::npos);
}

void showNoMailAccountAlert() { ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::NoMailAccount), nullptr, 0, std::string("Ok")); }

// A shared picture: the cache's copy, else the download (web and the app's own folders only).
// Blocks: a worker's call.
std::optional<platform::Image> loadSharePicture(const std::string& address) {
    // The item is a variant; when it holds anything other than an image, the share goes on without
    // a picture.
    const platform::ActivityItem item = ZVActivityProvider::imageForAddress(address);
    if (const auto* image = std::get_if<platform::Image>(&item)) return *image;
    return std::nullopt;
}

// Names the attachment to match its type; a type other than JPEG or GIF gets the PNG name.
std::string pictureFileName(const platform::Image& picture) {
    if (picture.mimeType() == "image/jpeg") return "image.jpg";
    if (picture.mimeType() == "image/gif") return "image.gif";
    return "image.png";
}

// Null both when the screen is gone and when the controller is of another class, so one check
// covers the two cases.
std::shared_ptr<ZVViewController> screenOf(const std::weak_ptr<platform::ViewController>& weak) {
    return std::dynamic_pointer_cast<ZVViewController>(weak.lock());
}

// Short links and pictures come from servers: `fetch` runs on a worker, `then` gets its answer on
// the main thread while the screen lives.
template <class Fetch, class Then>
void fetchForScreen(ZVViewController& screen, Fetch fetch, Then then) {
    // The worker holds the screen weakly, so a slow download does not prolong its life. `fetch`
    // gets no screen and must work from its own captured values; `then` receives the screen, which
    // `live` keeps alive until it returns. If the screen has gone, the result is dropped and
    // `then` is not run.
    std::weak_ptr<platform::ViewController> weak = screen.weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([weak, fetch, then] {
        auto fetched = fetch();
        platform::runOnMain([weak, then, fetched = std::move(fetched)] {
            if (auto live = screenOf(weak)) then(*live, fetched);
        });
    });
}

}  // namespace

// ---- the article e-mail ----------------------------------------------------------------------------

void ZVViewController::sendEmail() {
    if (!ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kMailAlertTag, this, "cancel", "TryAgain");
        return;
    }
    displayMailComposer();
}

// Builds the article mail from answers the current page gives to scripts. The composer is then
// kept in mailComposer until mailComposeController reports its result.
void ZVViewController::displayMailComposer() {
    platform::WebView* page = currentPageWebView();
    const auto ask = [page](const platform::PageScript& script) {
        // Without a page every answer is empty, so the mail still opens, with no subject and only
        // the blank lines in its body.
        return page ? page->stringByEvaluatingJavaScript(script) : std::string();
    };
    const std::string body = ask(ZVBridgeAnswer::articleLinkScript()) + "\n\n" + ask(ZVBridgeAnswer::emailBodyScript());
    if (!platform::MailComposer::canSendMail()) {
        showNoMailAccountAlert();
        return;
    }
    auto composer = platform::MailComposer::create();
    composer->setMailComposeDelegate(this);
    // Text that cannot be unescaped becomes an empty subject; the body below is treated the same
    // way.
    composer->setSubject(zvrouter::unescaped(ask(ZVBridgeAnswer::emailSubjectScript())).value_or(""));
    composer->setMessageBody(zvrouter::unescaped(body).value_or(""), true);
    if (!mailRecipient.empty()) {
        composer->setToRecipients({mailRecipient});
        // The recipient serves one mail: cleared once used, it cannot address the next one.
        mailRecipient.clear();
    }
    mailComposer = composer;
    composer->present();
}

// ---- the support mail --------------------------------------------------------------------------------

void ZVViewController::displayMailComposerSheet() {
    // One support mail at a time across all screens. A composer that still exists but is no longer
    // visible does not block a new one.
    if (auto shown = supportMail().lock(); shown && shown->isVisible()) return;
    if (!platform::MailComposer::canSendMail()) {
        ZVLog("[MAIL] the support mail cannot be kept: the outbox cannot be made");
        return;
    }
    auto composer = platform::MailComposer::create();
    composer->setMailComposeDelegate(this);
    composer->setSubject("\"" + platform::Bundle::main().displayName() + "\" App logs from device: " +
                         UIDevice::deviceUniqueIdentifier());
    const std::string logs = ZVCache::sharedCache().getDownloadDataStoredPath() + "/logs.txt";
    if (auto contents = platform::readFile(logs)) composer->addAttachmentData(std::move(*contents), "text/plain", "logs.txt");
    else ZVLog("[MAIL] the support mail goes without its log file: none was written");
    composer->setMessageBody("Log file Attached!", false);
    // Recorded before the composer is presented, because mailComposeController tells the support
    // mail from an article mail by comparing against this record.
    supportMail() = composer;
    mailComposer = composer;
    composer->present();
}

// ---- the e-mail of the share data ----------------------------------------------------------------

std::string ZVViewController::shareMailBody(const std::optional<std::string>& message,
                                            const std::optional<std::string>& link,
                                            const std::optional<std::string>& shortLink) {
    // With the message "Read [[sharelink]]", a marked link and the short link S, the result is
    // "Read S", a newline, then S again: the link replaces the placeholder and is also appended.
    // Without a message only the link remains, and without a link only the message and its
    // newline.
    std::string body = message ? *message + "\n" : std::string();
    if (!link) return body;
    if (link->find(kShortLinkMarker) == std::string::npos) return body + *link;
    // The placeholder stands for the link: without a short link the long one (unmarked) takes it.
    const std::string shared = nonEmpty(shortLink) ? *shortLink : removeShortURLParam(*link);
    return platform::replaceAll(body, "[[sharelink]]", shared) + shared;
}

// Presents at once when neither a short link nor a picture has to be fetched; otherwise a worker
// fetches them first and the composer is presented from the main thread. Each way of presenting
// goes through presentMailComposerControllerAnimated, which also takes the veil down.
void ZVViewController::displayMailComposerInIos6() {
    const Json share = shareDict();
    // Nothing is fetched for a mail that cannot be kept.
    if (!platform::MailComposer::canSendMail()) {
        showNoMailAccountAlert();
        return;
    }
    // For the message, link and picture, the mail's own "em" keys go before the common ones.
    const auto message = either(share, "emShareMesg", "shareMesg");
    const auto link = either(share, "emShareLink", "shareLink");
    const auto image = either(share, "emShareImage", "shareImage");
    auto composer = platform::MailComposer::create();
    composer->setMailComposeDelegate(this);
    composer->setSubject(text(share, "shareSubj").value_or(""));
    if (!mailRecipient.empty()) {
        composer->setToRecipients({mailRecipient});
        mailRecipient.clear();
    }
    // The same test as in shareMailBody, so a short link is fetched exactly when the body would
    // use it.
    const bool shortens = link && link->find(kShortLinkMarker) != std::string::npos;
    if (!nonEmpty(image) && !shortens) {
        composer->setMessageBody(shareMailBody(message, link, std::nullopt), true);
        presentMailComposerControllerAnimated(composer, true);
        return;
    }
    if (nonEmpty(image)) showLoadingVeil();
    // The cache is asked here first, so a picture already held needs no download and may avoid the
    // worker altogether.
    const auto cached = nonEmpty(image) ? ZVCache::sharedCache().splashImageForURL(*image) : std::nullopt;
    // The lambda shares ownership of the composer, which no member holds yet; this keeps it alive
    // while the worker runs.
    const auto attachAndPresent = [composer, message, link](ZVViewController& screen, const std::optional<std::string>& shortLink,
                                                            const std::optional<platform::Image>& picture) {
        composer->setMessageBody(shareMailBody(message, link, shortLink), true);
        // A picture without bytes is left out rather than attached as an empty file.
        if (picture && !picture->data().empty())
            composer->addAttachmentData(picture->data(), picture->mimeType(), pictureFileName(*picture));
        screen.presentMailComposerControllerAnimated(composer, true);
    };
    // The worker is skipped only when no short link is wanted and the picture is either cached or
    // not asked for.
    if (!shortens && (cached || !nonEmpty(image))) {
        attachAndPresent(*this, std::nullopt, cached);
        return;
    }
    fetchForScreen(
        *this,
        [link, image, cached, shortens] {
            std::optional<std::string> shortLink;
            // The marker is taken off before shortening. If no short link comes back, shortLink
            // stays unset and shareMailBody falls back to the long link.
            if (shortens)
                if (auto url = ZVUtilities::bitlyShortUrlFromLongUrl(removeShortURLParam(*link))) shortLink = url->absoluteString();
            // Cached copy first, then the blocking load, and no picture at all when the share
            // names none.
            auto picture = cached ? cached : nonEmpty(image) ? loadSharePicture(*image) : std::nullopt;
            return std::make_pair(shortLink, picture);
        },
        [attachAndPresent](ZVViewController& screen, const auto& fetched) {
            attachAndPresent(screen, fetched.first, fetched.second);
        });
}

void ZVViewController::presentMailComposerControllerAnimated(std::shared_ptr<platform::MailComposer> composer, bool) {
    // Also called when no veil was shown; it then finds no tagged view and does nothing.
    removeLoadingVeil();
    mailComposer = std::move(composer);
    mailComposer->present();
}

// ---- compose sheets ----------------------------------------------------------------------------------

std::string ZVViewController::composeSheetText(int64_t type, std::string text, const std::string& link,
                                               const std::optional<std::string>& imageAddress) {
    // Facebook text passes unchanged. For Twitter, a 117-character text with a 30-character link
    // and a 40-character picture address has 160 - 70 = 90 characters left, so it is cut to 89; a
    // text of 90 or fewer stays whole.
    if (type == kFacebook) return text;
    text = platform::firstCharacters(text, kTweetLength);
    const size_t taken = platform::characterCount(link) + (nonEmpty(imageAddress) ? platform::characterCount(*imageAddress) : 0);
    // Must come before the subtraction: the sizes are unsigned, so a larger `taken` would wrap
    // round to a huge limit. Past this line the limit is at least 1, which keeps limit - 1 from
    // wrapping too.
    if (taken >= kTweetRoom) return text;
    const size_t limit = kTweetRoom - taken;
    return platform::characterCount(text) > limit ? platform::firstCharacters(text, limit - 1) : text;
}

// Fills a sheet for one network and presents it, at once or after a worker has fetched the link
// and picture. The result arrives later in the completion handler, where only Done is reported as
// a share.
void ZVViewController::shareContentOfType(int64_t type) {
    const bool facebook = type == kFacebook;
    auto sheet = platform::ComposeSheet::composeViewControllerForServiceType(facebook ? platform::kServiceTypeFacebook
                                                                                      : platform::kServiceTypeTwitter);
    if (!sheet) return;
    // The screen owns the sheet and the sheet owns its handler, so a strong capture here would
    // form a cycle that keeps both alive.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    sheet->setCompletionHandler([weak, facebook](platform::ComposeSheetResult result) {
        auto screen = screenOf(weak);
        if (!screen) return;
        if (result == platform::ComposeSheetResult::Done) {
            screen->sendShareAnalytics(facebook ? "FB" : "TW", "article");
            platform::AlertView::create("", ZVLocalizedString("ShoutsMsg"), nullptr, ZVLocalizedString("OK"))->show();
        }
        // Moving the pointer out empties the member before the sheet is dismissed, while the local
        // copy keeps the sheet alive until dismiss() has returned.
        if (auto shown = std::move(screen->composeSheet); shown && shown->isVisible()) shown->dismiss();
    });
    const Json share = shareDict();
    const std::string message = either(share, facebook ? "fbShareMesg" : "twShareMesg", "shareMesg").value_or("");
    const auto link = either(share, facebook ? "fbShareLink" : "twShareLink", "shareLink");
    const auto image = either(share, facebook ? "fbShareImage" : "twShareImage", "shareImage");
    // Runs on the main thread on both paths. The capture of `sheet` keeps it alive until
    // presentControllerAnimated stores it in composeSheet.
    const auto fill = [sheet, type, message, image](ZVViewController& screen, const std::optional<std::string>& tracked,
                                                    const std::optional<platform::Image>& picture) {
        if (picture) sheet->addImage(*picture);
        if (nonEmpty(tracked)) sheet->addURL(platform::Url(*tracked));
        // The text is measured against the final link, after tracking or shortening, so it can be
        // set only once that link is known.
        sheet->setInitialText(composeSheetText(type, message, tracked.value_or(""), image));
        screen.presentControllerAnimated(sheet, true);
    };
    if (nonEmpty(image)) showLoadingVeil();
    const auto cached = nonEmpty(image) ? ZVCache::sharedCache().splashImageForURL(*image) : std::nullopt;
    // A link that asks for shortening goes to the worker even when the picture is cached, since
    // appendMediuminUrl may then have to wait for a server.
    if (!asksForShortLink(link) && (cached || !nonEmpty(image))) {
        fill(*this, appendMediuminUrl(link, "", share), cached);
        return;
    }
    fetchForScreen(
        *this,
        [link, image, cached, share] {
            auto picture = cached ? cached : nonEmpty(image) ? loadSharePicture(*image) : std::nullopt;
            return std::make_pair(appendMediuminUrl(link, "", share), picture);
        },
        [fill](ZVViewController& screen, const auto& fetched) { fill(screen, fetched.first, fetched.second); });
}

void ZVViewController::presentControllerAnimated(std::shared_ptr<platform::ComposeSheet> sheet, bool) {
    removeLoadingVeil();
    composeSheet = std::move(sheet);
    composeSheet->present();
}

// ---- the loading veil ----------------------------------------------------------------------------------

void ZVViewController::showLoadingVeil() {
    auto nav = appNavigationController();
    // Without a navigation controller no veil is shown, and removeLoadingVeil returns early in the
    // same case.
    if (!nav) return;
    platform::View& over = nav->view();
    const platform::Size size = over.frame().size;
    auto veil = std::make_shared<platform::View>(platform::Rect(0, 0, size.width, size.height));
    veil->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                              platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    veil->setBackgroundColor(platform::Color::blackColor());
    veil->setAlpha(0.6);
    veil->setTag(kLoadingVeilTag);
    auto wheel = std::make_shared<platform::ActivityIndicatorView>(ZVUtilities::isIpadApp()
                                                                       ? platform::ActivityIndicatorViewStyle::WhiteLarge
                                                                       : platform::ActivityIndicatorViewStyle::White);
    wheel->setFrame(platform::Rect(size.width / 2 - 32, size.height / 2 - 32, 32, 32));
    wheel->startAnimating();
    veil->addSubview(wheel);
    // Added to the navigation controller's view rather than this screen's, so it lies over
    // whichever screen is on top, and any screen under the same controller can remove it.
    over.addSubview(veil);
}

void ZVViewController::removeLoadingVeil() {
    auto nav = appNavigationController();
    if (!nav) return;
    if (platform::View* veil = nav->view().viewWithTag(kLoadingVeilTag)) veil->removeFromSuperview();
}

// ---- what becomes of a composer --------------------------------------------------------------------------

void ZVViewController::mailComposeController(platform::MailComposer& composer, platform::MailComposeResult result,
                                             const std::optional<platform::Error>& error) {
    using platform::MailComposeResult;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The support mail is told by the composer itself, not by the flag: an article mail sent while
    // the flag is up is still the article's share.
    const auto support = supportMail().lock();
    // With no support mail alive, `support` is null and cannot equal the address of a real
    // composer, so the mail counts as an ordinary one.
    const bool isSupportMail = support.get() == &composer;
    if (isSupportMail) supportMail().reset();
    // Cancelling lowers the flag for either kind of mail; sending lowers it only for the support
    // mail.
    if (result == MailComposeResult::Cancelled) {
        defaults.setBool(false, kSendMailKey);
        defaults.synchronize();
    } else if (result == MailComposeResult::Sent) {
        initStartUpTime();
        if (isSupportMail) {
            defaults.setBool(false, kSendMailKey);
            defaults.synchronize();
        } else {
            // Only a mail that was sent and is not the support mail counts as a share; the flag is
            // left as it is.
            sendShareAnalytics("Email", "article");
        }
    } else if (const auto notHandedOver = ZVFailureWords::wordsForMailHandOver(error)) {
        // Kept, but no mail program opened it: told, and not counted as sent.
        ZVFailureWords::showAlert(*notHandedOver, nullptr, 0, std::string("Ok"));
    } else if (result == MailComposeResult::Failed) {
        // Nothing is lost silently: the user hears that the message could not be kept.
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVSystemFailure::MailNotSent, error ? error->localizedDescription() : std::string()), nullptr,
                                  0, std::string("Ok"));
    }
    // Released only if it is still the composer that finished; a newer one stored in the meantime
    // stays.
    if (mailComposer.get() == &composer) mailComposer.reset();
    pdfMailDidFinish(composer);
}
