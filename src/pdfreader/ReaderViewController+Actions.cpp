// The viewer's toolbar actions that reach beyond the reader: bookmarks that make the document's
// article a favourite, sharing, export to another program, printing, mail, and the reader's two
// analytics events.

#include <fstream>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentAnalyticsManager.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "pdfreader/ReaderTexts.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UrlRequest.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/WebView.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"
#include "networking/ZVFailureWords.h"

namespace {

using platform::Json;

const std::string kZelvoEventTotalPages = "ZelvoEventTotalPages";
const std::string kZelvoEventCurrentPage = "ZelvoEventCurrentPage";
const std::string kZelvoEventDocumentViewerURL = "ZelvoEventDocumentViewerURL";
const std::string kZelvoEventOperation = "ZelvoEventOperation";

// The item id as one query value: whatever it holds, it cannot add keys to the favourite request.
std::string queryValue(const std::string& text) {
    // An id of "a&b=1" becomes "a%26b%3D1", so its separators stay inside the value.
    return platform::addingPercentEncoding(text, platform::CharacterSet::alphanumerics().adding("-._~"));
}

}  // namespace

// ---- bookmarks and favourites ---------------------------------------------------------------------------

platform::UrlRequest ReaderViewController::favoriteRequest(const std::string& command) const {
    const std::string itemId = platform::textForKey(pdfInfo, "item_id");
    return platform::UrlRequest(platform::Url("http://appsurl/" + command + "?item_id=" + queryValue(itemId)));
}

void ReaderViewController::dismissPrintPanel() {
    // The controller is kept after its panel closes, so having one does not mean that a panel is
    // showing.
    if (printInteraction_ && printInteraction_->isPresented()) printInteraction_->dismissAnimated(true);
}

void ReaderViewController::tappedInToolbarMarkButton(ReaderMainToolbar&, platform::Button&) {
    dismissPrintPanel();
    // Pages count from 1; a lower value means there is no page to mark.
    if (currentPage_ < 1) return;
    auto& marks = document_->bookmarks();
    // Read before the set changes, because the toolbar state and the event's word both depend on
    // what the page was before the tap.
    const bool wasMarked = marks.count(currentPage_) > 0;
    if (wasMarked) marks.erase(currentPage_);
    else marks.insert(currentPage_);
    if (mainToolbar_) mainToolbar_->setBookmarkState(!wasMarked);
    sendAnalyticsForBookmark(wasMarked ? "Remove" : "Add");
    // The article is a favourite while the document has bookmarks: the first one adds it (and so
    // does a removal that leaves exactly one), the last one gone removes it.
    if (marks.size() == 1) markItFavorite();
    else if (marks.empty()) markItUnfavorite();
}

// The favourite is kept through the topmost template screen. Without one this just logs: the
// bookmark made by the tap stays, and the favourite is left as it was.
void ReaderViewController::markItFavorite() {
    auto top = zvscreens::topMostZVViewController();
    if (!top) {
        ZVLog("[READER] no template screen to keep the favourite");
        return;
    }
    ZVLog("[READER] favourite request addFav for item %s", platform::textForKey(pdfInfo, "item_id").c_str());
    top->addToFavoritesWithRequest(favoriteRequest("addFav"), nullptr);
}

void ReaderViewController::markItUnfavorite() {
    auto top = zvscreens::topMostZVViewController();
    if (!top) {
        ZVLog("[READER] no template screen to remove the favourite");
        return;
    }
    ZVLog("[READER] favourite request removeFav for item %s", platform::textForKey(pdfInfo, "item_id").c_str());
    top->deleteFavoritesWithRequest(favoriteRequest("removeFav"), nullptr);
}

// ---- share -------------------------------------------------------------------------------------------------

void ReaderViewController::tappedInToolbarShareButton(ReaderMainToolbar&, platform::Button&) {
    const Json* given = platform::objectForKey(pdfInfo, "shareParams");
    // Works on a copy, so the texts filled in below do not end up in pdfInfo. Anything but an
    // object counts as no parameters at all.
    Json share = given && given->is_object() ? *given : Json::object();
    // A page that gives no share texts or link still shares the document: its title (else its
    // file's name) and its web address, so that Copy, Open in Browser and Mail have something.
    const auto missing = [&share](const char* key) {
        // A value that is not a string, or an empty one, counts as missing just like an absent
        // key, and the fallback then replaces it.
        const Json* value = platform::objectForKey(share, key);
        return !value || !value->is_string() || value->get<std::string>().empty();
    };
    if (missing("shareMesg")) {
        std::string title = platform::textForKey(pdfInfo, "item_title");
        if (title.empty() && document_) title = document_->fileName();
        if (!title.empty()) share["shareMesg"] = title;
    }
    if (missing("shareLink")) {
        const std::string link = platform::textForKey(pdfInfo, "pdfUrl");
        if (!link.empty()) share["shareLink"] = link;
    }
    // Set last, so it replaces whatever the page gave under this key.
    share["CustomParamEvents"] = Json{{"ZelvoShareGUID", UIDevice::GUID()}};
    auto top = zvscreens::topMostZVViewController();
    if (!top) {
        ZVLog("[READER] no template screen to share from");
        return;
    }
    // The dictionary has to be in place first, since displayActivityView() takes no arguments and
    // gets nothing else from here.
    top->setShareDict(std::move(share));
    top->displayActivityView();
}

// Asks the web page of the topmost template screen for its share data by running the script named
// in pdfInfo, then spreads the answer over the keys of the separate share targets. Returns nothing
// when there is no page, no script can be made from the provider's name, or the answer is not a
// JSON object.
std::optional<Json> ReaderViewController::populateShareInfofmation() {
    const std::string provider = platform::textForKey(pdfInfo, "shareParamsProvider");
    auto top = zvscreens::topMostZVViewController();
    platform::WebView* page = top ? top->currentPageWebView() : nullptr;
    const auto script = ZVBridgeAnswer::callbackScriptWithoutValue(provider);
    if (!page || !script) return std::nullopt;
    const auto answer = platform::parseJson(page->stringByEvaluatingJavaScript(*script));
    if (!answer || !answer->is_object()) return std::nullopt;

    Json share = Json::object();
    // These keys have the same names in the answer and in the result. A null is treated as absent,
    // which leaves room for the title below.
    for (const std::string* key : {&kShareSubject, &kShareTextMessage, &kEmailShareMessage})
        if (const Json* value = platform::objectForKey(*answer, *key); value && !value->is_null()) share[*key] = *value;
    // The title sets both social messages outright, but stands in for the text message and the
    // subject only where the loop above found none. That is why it must come after the loop.
    if (const Json* title = platform::objectForKey(*answer, "title"); title && !title->is_null()) {
        share[kFbShareMessage] = *title;
        share[kTwShareMessage] = *title;
        if (!share.contains(kShareTextMessage)) share[kShareTextMessage] = *title;
        if (!share.contains(kShareSubject)) share[kShareSubject] = *title;
    }
    if (const Json* file = platform::objectForKey(*answer, "fileUrl"); file && file->is_string()) {
        // The flag is added before the link is handed out, so the four link keys and AirDrop get
        // the same text. "a.pdf" becomes "a.pdf?shortenURL=true", and "a.pdf?v=2" becomes
        // "a.pdf?v=2&shortenURL=true".
        std::string link = file->get<std::string>();
        if (const Json* shorten = platform::objectForKey(*answer, "shortenURL"); shorten && platform::boolValue(*shorten))
            link += std::string(link.find('?') == std::string::npos ? "?" : "&") + "shortenURL=true";
        for (const std::string* key : {&kEmailShareURLLink, &kTwShareURLLink, &kFbShareURLLink, &kShareURLLink})
            share[*key] = link;
        ZVUtilities::getAppDelegate().setAirDropShareUrl(link);
    }
    share["CustomParamEvents"] = Json{{"ZelvoShareGUID", UIDevice::GUID()}};
    share["x"] = "740";
    share["y"] = "30";
    share["xLand"] = "1020";
    share["yLand"] = "30";
    share["arrowDirection"] = "bottom";
    ZVLog("Article Share dictionary: %s", share.dump().c_str());
    return share;
}

// ---- export, print, mail ----------------------------------------------------------------------------------

void ReaderViewController::tappedInToolbarExportButton(ReaderMainToolbar&, platform::Button& button) {
    dismissPrintPanel();
    // The earlier controller is cut off before it is replaced, so it can no longer call back into
    // this viewer.
    if (documentInteraction_) documentInteraction_->setDelegate(nullptr);
    documentInteraction_ = platform::DocumentInteractionController::interactionControllerWithURL(document_->fileURL());
    if (!documentInteraction_) return;
    documentInteraction_->setDelegate(this);
    // When no menu comes up there will be no dismissal to clean up after, so the controller is let
    // go at once.
    if (!documentInteraction_->presentOpenInMenuFromRect(button.bounds(), button, true)) {
        documentInteraction_->setDelegate(nullptr);
        documentInteraction_.reset();
    }
}

void ReaderViewController::documentInteractionControllerDidDismissOpenInMenu(
    platform::DocumentInteractionController& controller) {
    // A dismissal from a controller that has since been replaced must not release the current one.
    if (documentInteraction_.get() != &controller) return;
    // Comes before the reset, which may destroy the object that `controller` refers to.
    controller.setDelegate(nullptr);
    documentInteraction_.reset();
}

void ReaderViewController::tappedInToolbarPrintButton(ReaderMainToolbar&, platform::Button& button) {
    const platform::Url fileURL = document_->fileURL();
    // Both tests come before the shared controller is touched, so a refused file leaves its
    // settings as they were.
    if (!platform::PrintInteractionController::isPrintingAvailable() ||
        !platform::PrintInteractionController::canPrintURL(fileURL)) {
        ZVLog("[READER] %s cannot be printed", document_->fileName().c_str());
        return;
    }
    // This controller is shared by the whole program, so the job's info, item and page range are
    // set anew for each print.
    printInteraction_ = platform::PrintInteractionController::sharedPrintController();
    platform::PrintInfo info;
    info.duplex = platform::PrintInfoDuplex::LongEdge;
    info.outputType = platform::PrintInfoOutputType::General;
    // The document's own name, not the name it is kept under.
    info.jobName = ReaderDocumentNameForFileName(document_->fileName());
    printInteraction_->printInfo = info;
    printInteraction_->printingItem = fileURL;
    printInteraction_->showsPageRange = true;
    // Captures nothing, so it does not depend on the viewer still being there when printing ends.
    // Without an error it stays silent, whatever the completion flag says.
    auto done = [](platform::PrintInteractionController&, bool, const std::optional<platform::Error>& error) {
        if (!error) return;
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVSystemFailure::PrintFailed, error->localizedDescription()), nullptr, 0,
                                  std::string("OK"));
    };
    // On a tablet the panel is anchored to the button; elsewhere it needs no anchor.
    if (isTablet_) printInteraction_->presentFromRect(button.bounds(), button, true, done);
    else printInteraction_->presentAnimated(true, done);
}

// Takes the same path as a tap on a print button and answers whether a panel is up afterwards. On
// a bar 1024 wide the anchor starts at 980.
bool ReaderViewController::printCommand() {
    if (!mainToolbar_) return false;
    // No print button on the bar: the panel is anchored at the bar's right end.
    platform::Button anchor(platform::Rect(mainToolbar_->bounds().maxX() - 44, 0, 44, kToolbarHeight));
    tappedInToolbarPrintButton(*mainToolbar_, anchor);
    return printInteraction_ && printInteraction_->isPresented();
}

void ReaderViewController::tappedInToolbarEmailButton(ReaderMainToolbar&, platform::Button&) {
    if (!platform::MailComposer::canSendMail()) return;
    dismissPrintPanel();
    const std::uint64_t size = document_->fileSize();
    // The recorded size turns away a large file before it is opened. A file of exactly the limit
    // is refused too, in line with the test after the read.
    if (size >= kMaximumMailFileSize) {
        ZVLog("[READER] %s is too large to mail (%llu bytes)", document_->fileName().c_str(),
              static_cast<unsigned long long>(size));
        return;
    }
    std::ifstream file(document_->filePath(), std::ios::binary);
    if (!file) {
        ZVLog("[READER] %s could not be read for mail", document_->fileName().c_str());
        return;
    }
    // Read no further than the limit: the file may have grown since its record was made.
    std::string data(kMaximumMailFileSize, '\0');
    // The buffer is as long as the limit, so a normal file ends early. That sets eofbit and
    // failbit, which is why the test below asks bad(), and gcount() tells how much really came.
    file.read(data.data(), std::streamsize(data.size()));
    data.resize(size_t(file.gcount()));
    // A full buffer cannot tell a file that ends at the limit from one that goes on, so it is
    // refused rather than mailed cut short.
    if (file.bad() || data.size() >= kMaximumMailFileSize) {
        ZVLog("[READER] %s could not be read for mail", document_->fileName().c_str());
        return;
    }
    // Detached before it is replaced, so an earlier composer cannot report to this viewer any
    // more.
    if (mailComposer_) mailComposer_->setMailComposeDelegate(nullptr);
    mailComposer_ = platform::MailComposer::create();
    const std::string fileName = document_->fileName();
    mailComposer_->addAttachmentData(std::move(data), "application/pdf", fileName);
    mailComposer_->setSubject(fileName);
    // Set before presenting, so that the end of the mail is heard and the composer released.
    mailComposer_->setMailComposeDelegate(this);
    mailComposer_->present();
}

void ReaderViewController::mailComposeControllerDidFinish(platform::MailComposer& composer,
                                                          platform::MailComposeResult result,
                                                          const std::optional<platform::Error>& error) {
    if (error) ZVLog("[READER] the mail of %s: %s", document_->fileName().c_str(), error->localizedDescription().c_str());
    (void)result;
    // The alert comes before the identity test, so a failure is shown whichever composer reports
    // it.
    if (const auto notHandedOver = ZVFailureWords::wordsForMailHandOver(error))
        ZVFailureWords::showAlert(*notHandedOver, nullptr, 0, std::string("Ok"));
    // Only the current composer is released. Its delegate is cleared before the reset, which may
    // destroy the object `composer` refers to.
    if (mailComposer_.get() != &composer) return;
    composer.setMailComposeDelegate(nullptr);
    // The composer is gone from the screen when its delegate hears it; the viewer only lets go.
    mailComposer_.reset();
}

// ---- analytics ---------------------------------------------------------------------------------------------

Json ReaderViewController::commonPageAnalyticsParams() const {
    Json params = Json::object();
    auto put = [&](const std::string& key, const char* field) {
        // Values keep their JSON type, and absent or null ones leave no key behind. The article
        // lookup further down takes the two ids as text instead.
        if (const Json* value = platform::objectForKey(pdfInfo, field); value && !value->is_null()) params[key] = *value;
    };
    put(kZelvoEventArticleId, "item_id");
    put(kZelvoEventCategoryId, "category_id");
    put(kZelvoEventDocumentViewerURL, "pdfUrl");
    const std::string itemId = platform::textForKey(pdfInfo, "item_id");
    const std::string categoryId = platform::textForKey(pdfInfo, "category_id");
    // The titles come from the article's own record, and finding that takes both ids. If either is
    // empty, or no article matches, the event goes out without titles.
    if (!itemId.empty() && !categoryId.empty()) {
        if (const auto found = article(ZVDataSourceManager::sharedInstance(), itemId, categoryId)) {
            if (const Json* title = platform::objectForKey(*found, "category_title"); title && !title->is_null())
                params[kZelvoEventCategoryTitle] = *title;
            if (const Json* title = platform::objectForKey(*found, "item_title"); title && !title->is_null())
                params[kZelvoEventArticleTitle] = *title;
        }
    }
    return params;
}

Json ReaderViewController::pageChangeAnalyticsParams() const {
    Json params = ZVDataSource::getAnalyticsDataDict();
    params[kZelvoEventTotalPages] = maximumPage_;
    params[kZelvoEventCurrentPage] = currentPage_;
    // Kept in a named value because items() refers to the object it is called on; a temporary
    // could be gone before the loop ends.
    const Json document = commonPageAnalyticsParams();
    // Later writes win: the document's values replace general ones under the same key, and the
    // start time, written last, is the time of this call.
    for (const auto& [key, value] : document.items()) params[key] = value;
    params[kZelvoEventStartTime] = ZVUtilities::getCurrentTimeString();
    return params;
}

Json ReaderViewController::bookmarkAnalyticsParams(const std::string& operation) const {
    Json params = ZVDataSource::getAnalyticsDataDict();
    params[kZelvoEventCurrentPage] = currentPage_;
    const Json document = commonPageAnalyticsParams();
    for (const auto& [key, value] : document.items()) params[key] = value;
    // Written after the merge, so no value of the document can replace the operation, "Add" or
    // "Remove".
    params[kZelvoEventOperation] = operation;
    params[kZelvoEventStartTime] = ZVUtilities::getCurrentTimeString();
    return params;
}

void ReaderViewController::sendAnalyticsForPageChange() { sendPdfEvent("ZelvoContentView", pageChangeAnalyticsParams()); }

// The parameters are built during this call, so they hold the page that is current at the tap even
// if the reader turns it before the event is sent.
void ReaderViewController::sendAnalyticsForBookmark(const std::string& operation) {
    sendPdfEvent("ZelvoPDFBookmark", bookmarkAnalyticsParams(operation));
}

// Hands the event to a background queue so the main thread does not wait for the sender. The block
// holds its own copy of the name and the parameters and does not refer to the viewer, which may be
// gone by then. The sender is held as a plain pointer, so it must outlive the block. Without a
// sender the event is dropped.
void ReaderViewController::sendPdfEvent(const std::string& event, Json params) {
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    // Made here on the main thread and not touched again: the sender gets it finished.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([sender, event, params = std::move(params)]() mutable { sender->sendPdfPageScrollEvent(event, params); });
}
