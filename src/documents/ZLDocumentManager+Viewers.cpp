// The document manager brings one document on screen: the pdf command, the download of a
// document to open, the viewer for each kind, the previewer's data, the reader, the loading
// overlay and the error alert, and the page-to-PDF conversion.

#include "documents/ZLDocumentManager.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSString+MD5Addition.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocSessionDownloader.h"
#include "documents/ZLDocumentBody.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "engagement/InAppBrowserController.h"
#include "networking/ZVFailureWords.h"
#include "pdfreader/PDFDocument.h"
#include "media/ALThumbsViewController.h"
#include "media/ZVVideoPlayer.h"
#include "pdfreader/QLViewController.h"
#include "platform/AudioPlayer.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/NDHTMLtoPDF.h"
#include "screens/ZVScreenFactory.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using platform::Json;

// In a stored file's name this text stands between the digest of the address and the name a reader
// sees. openDocInPreviewer cuts the name at it, and ZLDocumentManager.cpp keeps its own copy of
// the same text, so the two constants have to stay equal.
const std::string kMarker = "_@$#_";
// showSpinner looks for this tag to see whether a cover is already up, and removeLoading removes
// whatever view carries it. No other view under the navigation view may use the same number, or it
// would be taken for the cover.
constexpr int kLoadingTag = 988;
constexpr double kDeferredDownloadDelay = 0.2;
constexpr double kContentAlignmentDelay = 0.02;

std::string md5Of(const std::string& text) { return stringFromMD5(text).value_or(std::string()); }

// Trailing slashes go first, so "files/a.pdf/" gives "a.pdf". Text without a slash comes back
// whole, a query stays part of the result, and a lone "/" gives an empty string because the loop
// stops at one character.
std::string lastPathComponent(const std::string& text) {
    std::string path = text;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<platform::NavigationController> appNavigation() { return ZVUtilities::getAppDelegate().navController(); }

// Shows a screen the way every viewer is shown: parked for the article screen while a redirect
// completes, else pushed.
void presentViewer(const std::shared_ptr<platform::ViewController>& screen) {
    auto& app = ZVUtilities::getAppDelegate();
    // During a redirect the screen is only handed to the app delegate and nothing is pushed. Code
    // that adjusts the navigation bar after this call therefore has to test the same flag first,
    // as openDocInPreviewer does.
    if (app.isAppsUrlFinishRedirect()) {
        app.setRedirectController(screen);
        return;
    }
    if (auto nav = appNavigation()) nav->pushViewController(screen, true);
}

// The pdf command keeps its address decoded, so the address must be escaped again before it can
// become a request: a space in a file name turns back into %20.
std::string percentEscaped(const std::string& text) {
    return platform::addingPercentEncoding(text, platform::CharacterSet::urlQueryAllowed());
}

}  // namespace

// ---- the pdf command ---------------------------------------------------------------------------------

void ZLDocumentManager::processPDFRequest(const ZLPageRequest& bridgeRequest) {
    // Kept past this call because pdfInfo, downloadDocument and the offline branch of openDocument
    // read the page's parameters from it later. The overload below does not set it.
    request = bridgeRequest;
    processPDFRequest(bridgeRequest, true);
}

// Fills docInfo from the page's parameters, then shows the stored copy or starts a download. The
// flag does not make the call wait, it chooses the route: true goes through the user defaults,
// documentStored and downloadSyncDocument, false goes straight to the previewer or to the download
// manager.
void ZLDocumentManager::processPDFRequest(const ZLPageRequest& bridgeRequest, bool isSyncronous) {
    auto document = std::make_shared<ZLDocument>();
    const auto link = unEscapedValueForKey(bridgeRequest, "pdfLink");
    if (!link || link->empty()) {
        ZVLog("---> no pdfLink url...");
        return;
    }
    // Decoded before anything is derived from it, so "a%20b.pdf" and "a b.pdf" give the same
    // digest and share one stored file. An address that cannot be decoded is used as it came.
    document->urlString = platform::removingPercentEncoding(*link).value_or(*link);
    const auto name = unEscapedValueForKey(bridgeRequest, "name");
    const auto viewer = valueForKey(bridgeRequest, "viewer");
    document->viewerType = document->calculateViewerType(viewer ? &*viewer : nullptr);
    // openDocument has no case for the None type and would show nothing, so a document of
    // undecided kind goes to the previewer.
    if (document->viewerType == ZLViewerTypeNone) document->viewerType = ZLViewerTypeDocument;
    document->hideShare = boolForKey(bridgeRequest, "disableShare");
    const std::string digest = md5Of(document->urlString);
    // Only a missing name is replaced by the digest. An empty one stays empty here and is filled
    // in by downloadDocument from the file path.
    document->name = name ? *name : digest;
    // docInfo and the local pointer share one object, so the file path set further down shows
    // through docInfo as well.
    docInfo = document;

    // This folder, named by the digest alone, is the one generatePdfForRequest writes its PDFs to.
    // The fetched document does not go inside it but beside it, in the document folder itself.
    const std::string folder = path() + "/" + digest;
    if (!platform::isDirectory(folder)) platform::createDirectories(folder);
    // The stored name comes from the address: it must stay one entry of the document folder.
    const std::string stored = plainBaseName(lastPathComponent(document->urlString), document->urlString);
    // An address ending in "files/report.pdf" is stored as the digest, the marker and
    // "report.pdf". The parent folder is compared as well, so a joined path that ends up in a
    // subfolder is refused along with one that cannot be joined.
    const auto filePath = platform::safeJoin(path(), digest + kMarker + stored);
    if (!filePath || fs::path(*filePath).parent_path() != fs::path(path())) {
        ZVLog("[DOCUMENTS] the pdf command's address gives no file name of the document folder");
        // docInfo was set before the path was known. Left in place, it would offer later calls a
        // document with no file path.
        docInfo.reset();
        return;
    }
    document->filePath = *filePath;

    // A copy kept by an earlier version may be an error page or empty: it is fetched again.
    if (platform::isRegularFile(document->filePath) && !ZLDocumentBody::refusalOf(document->filePath, document->filePath, "").empty()) {
        ZVLog("[DOCUMENTS] the kept copy of the pdf command's document is no such document; fetched again");
        // With the file gone the next test fails and control falls through to the download below.
        std::remove(document->filePath.c_str());
    }
    if (platform::isRegularFile(document->filePath)) {
        if (isSyncronous) {
            auto& defaults = platform::UserDefaults::standardUserDefaults();
            // Both keys are written before documentStored runs, because that method removes them
            // again when it opens the document itself. In the other order they would outlive the
            // opening.
            defaults.setObject(Json(document->filePath), "PDFFilePath");
            defaults.setBool(true, "openPDF");
            defaults.synchronize();
            // Left for the article screen whose redirect ran the command; with none waiting, a
            // document already held opens now, as a freshly fetched one does, online or not.
            if (!ZVUtilities::getAppDelegate().isAppsUrlFinishRedirect()) documentStored(document);
        } else {
            // This route uses the previewer whatever viewerType says. Only the way through
            // documentStored and openDocument chooses a viewer by kind.
            openDocInPreviewer(document->filePath);
        }
        return;
    }
    if (isSyncronous) {
        // The closure owns the manager, so the manager survives the wait even if its caller lets
        // go of it. This needs a manager that is already held by a shared_ptr.
        auto self = shared_from_this();
        platform::MainLoop::main().postAfter(kDeferredDownloadDelay, [self] { self->downloadSyncDocument(); });
    } else {
        downloadDocument();
    }
}

// Fetches docInfo's document on a background queue and brings the verdict back to the main loop.
// The worker uses only what it captured; alerts, user defaults and changes to docInfo wait for the
// main loop.
void ZLDocumentManager::downloadSyncDocument() {
    // The call comes after a delay, and docInfo may have been cleared in the meantime.
    if (!docInfo) return;
    if (!ZVUtilities::getAppDelegate().isReachable()) {
        docInfo.reset();
        return;
    }
    // The fetch keeps its own pointer, so a later command that replaces docInfo does not change
    // what is being stored, and the end of the fetch can tell whether its document is still the
    // current one.
    auto document = docInfo;
    auto self = shared_from_this();
    auto fetch = platform::UrlRequest::withString(percentEscaped(document->urlString));
    fetch.setKind(platform::RequestKind::Document);
    // Off the main thread; the answer lands beside the file and takes its place only when it is a
    // complete 2xx body of the document's kind. Anything else leaves no file, so that the next
    // request fetches again.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::Default).async([self, document, fetch]() mutable {
        // The partial body lies in the same folder as its target, so putting it in place never has
        // to cross from one file system to another.
        const std::string partPath = document->filePath + ZLDocSessionDownloader::kPartialSuffix;
        platform::SendOptions options;
        options.destinationPath = partPath;
        ZLDocumentBody::boundTransfer(fetch, options, document->filePath);
        const ZVJudgedAnswer answer =
            ZVDownloadGate::fetchToFile(ZVDownloadKind::Document, fetch, options, document->filePath);
        bool stored = false;
        if (answer.accepted()) {
            stored = platform::movePath(partPath, document->filePath);
            if (!stored) ZVLog("[DOCUMENTS] the downloaded file could not be put in place");
        }
        // Runs on every path. After a successful move there is nothing left under this name and
        // the call has no effect; after a refusal or a failed move it deletes the body that must
        // not stay.
        std::remove(partPath.c_str());
        // Copied out as plain values because the answer belongs to the worker's call, which may be
        // over by the time the main loop runs the closure.
        const ZVFailure failure = answer.failure();
        const std::string reason = answer.reason();
        const bool accepted = answer.accepted();
        platform::MainLoop::main().post([self, document, failure, reason, accepted, stored] {
            const std::string word = platform::WebView::commandWordOf(platform::Url(document->urlString));
            // The person asked for the document and waits for it: a failure is told, in words that
            // name it (a transfer stopped by the run's end is no failure of the document).
            if (failure.transportError) {
                ZVLog("[DOCUMENTS] %s not fetched: %s", word.c_str(), failure.transportError->localizedDescription().c_str());
                if (failure.transportError->code != platform::URLErrorCancelled) self->showFailure(failure);
            } else if (!accepted) {
                ZVLog("[DOCUMENTS] %s refused: %s; nothing stored", word.c_str(), reason.c_str());
                self->showFailure(failure);
            } else if (!stored) {
                // The body was accepted but could not be moved into place, so the alert needs a
                // failure of its own. It carries the status of the answer and no transport error.
                self->showFailure(ZVFailure{ZVDownloadKind::Document, std::nullopt, failure.status, ZVRefusal::NotItsKind});
            } else {
                auto& defaults = platform::UserDefaults::standardUserDefaults();
                defaults.setObject(Json(document->filePath), "PDFFilePath");
                defaults.setBool(true, "openPDF");
                defaults.synchronize();
                self->documentStored(document);
                // Leaves before the reset below: documentStored has already decided about docInfo,
                // and a previewer it opened still reads the path from there.
                return;
            }
            // Compared by identity, so the late failure of an old fetch does not clear the
            // document of a newer command.
            if (self->docInfo == document) self->docInfo.reset();
        });
    });
}

// The common end of both synchronous routes, a copy already held and a download just finished. It
// must run on the main loop because it opens screens.
void ZLDocumentManager::documentStored(const std::shared_ptr<ZLDocument>& document) {
    if (ZVUtilities::getAppDelegate().isAppsUrlFinishRedirect()) {
        // The article screen completing its redirect shows it once its page has finished.
        if (docInfo == document) docInfo.reset();
        // Returns before the keys are removed, so PDFFilePath and openPDF stay set for the screen
        // that is waiting.
        return;
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The document opens right here, so the keys must not stay behind as if it were still waiting
    // to be shown.
    defaults.removeObjectForKey("PDFFilePath");
    defaults.removeObjectForKey("openPDF");
    defaults.synchronize();
    // docInfo may have been cleared or replaced while the file was on its way, and openDocument
    // works from docInfo alone.
    docInfo = document;
    openDocument();
    // The previewer keeps its document until it goes; the other viewers are done with it.
    if (docInfo == document && document->viewerType != ZLViewerTypeDocument) docInfo.reset();
}

// Gathers what the reader is told about the document from the kept request. A key is present only
// if the page sent its value, and item_title only if the data source knows the article, so a
// receiver must expect gaps; without a request the object is empty.
Json ZLDocumentManager::pdfInfo() const {
    Json info = Json::object();
    if (!request) return info;
    const auto artId = unEscapedValueForKey(*request, "artId");
    const auto catId = unEscapedValueForKey(*request, "catId");
    if (artId) info["item_id"] = *artId;
    if (catId) info["category_id"] = *catId;
    // Arrives as text and is passed on as a parsed value. Text that does not parse leaves the key
    // out.
    if (const auto share = unEscapedValueForKey(*request, "shareParams"))
        if (const auto parsed = ZVUtilities::objectFromString(*share)) info["shareParams"] = *parsed;
    if (const auto back = valueForKey(*request, "backIndex")) {
        // Only a positive index is passed on: "3" gives 3, while "0" and "-1" leave backIndex out.
        const long long index = platform::integerValue(Json(*back));
        if (index > 0) info["backIndex"] = index;
    }
    if (const auto url = unEscapedValueForKey(*request, "url"); url && !url->empty()) info["pdfUrl"] = *url;
    const auto article = artId ? ZVDataSourceManager::sharedInstance().getArticleItem(*artId) : std::nullopt;
    if (article) {
        if (const Json* title = platform::objectForKey(*article, "item_title")) info["item_title"] = *title;
    }
    return info;
}

// ---- single-document download ------------------------------------------------------------------------

void ZLDocumentManager::downloadDocument() {
    // Hands docInfo to a download manager, which reports back through the delegate methods of this
    // class; downloadSucceeded then opens the document. One download runs at a time, and the
    // router's flag, set while the reported state is 1, 2 or 3, is what tells.
    auto& router = ZLDocumentRequestHandler::sharedHandler();
    if (router.downloadIsInProgress()) {
        // The page hears from the router that another download is running. This document will not
        // be fetched, so docInfo goes too.
        if (request) router.callBackForMultipleDownloadCallBlock(*request);
        docInfo.reset();
        return;
    }
    if (!docInfo) return;
    if (!ZVUtilities::getAppDelegate().isReachable()) {
        // A page that named a failure callback gets the answer in its script; otherwise the person
        // sees an alert.
        if (request && valueForKey(*request, "failureCallback")) {
            offlineCallback(*request);
        } else {
            ZVFailure offline{ZVDownloadKind::Document, std::nullopt};
            offline.offline = true;
            ZVFailureWords::showAlert(ZVFailureWords::wordsFor(offline), nullptr, 0, std::string("OK"));
        }
    }
    showSpinner();
    // The fallback is the stored entry name, so it contains the digest and the marker as well as
    // the visible name.
    if (docInfo->name.empty()) docInfo->name = lastPathComponent(docInfo->filePath);
    // Besides describing the file to the download manager, this object is the data that
    // getCallbackScript sends to the pages in states 3 and 4. The previewer type matters most: a
    // value that is not null makes downloadSucceeded open the document.
    dictionary = Json{{kZLFileUrlKey, docInfo->urlString},         {kZLFileNameKey, docInfo->name},
                      {kZLFileIdKey, md5Of(docInfo->urlString)},   {kZLFilePathKey, docInfo->filePath},
                      {kZLFileCatIdKey, nullptr},                  {kZLFileArtIdKey, nullptr},
                      {kZLFilePreviewerTypeKey, docInfo->viewerType}};
    // The delegate is passed as a weak pointer because this manager owns the download manager; a
    // strong one would keep both alive for good. allResourceDownloaded lets go of it.
    downloadManager = ZLDocumentDownloadManager::initWithDelegate(weak_from_this());
    downloadManager->downloadResources(Json::array({dictionary}));
}

// ---- opening -----------------------------------------------------------------------------------------

namespace {

// A downloaded video, full screen over the navigation; its end goes to the top screen.
void playVideoFile(const std::string& path) {
    const auto nav = ZVUtilities::getAppDelegate().navController();
    if (!nav) return;
    auto player = std::make_shared<ZVVideoPlayer>();
    player->setWebRequest(platform::UrlRequest{platform::Url::fileUrlWithPath(path)});
    player->finishedHandler = [] {
        // Looked up again when the video ends, since another screen may be on top by then and a
        // pointer kept from the start could be dead. A top screen of another class makes the cast
        // null and is left alone.
        const auto navigation = ZVUtilities::getAppDelegate().navController();
        if (auto* top = navigation ? dynamic_cast<ZVViewController*>(navigation->topViewController()) : nullptr)
            top->dismissMoviePlayer();
    };
    if (auto* top = dynamic_cast<ZVViewController*>(nav->topViewController()))
        top->setStartVideoTime(ZVUtilities::getCurrentTimeString());
    nav->presentViewController(player, true);
}

}  // namespace

// Chooses the viewer by viewerType. The PDF reader and the previewer return with docInfo still
// set, since the previewer reads its path from there; the other four kinds break out of the switch
// and docInfo is cleared at the end.
void ZLDocumentManager::openDocument() {
    if (!docInfo) return;
    // A second owner keeps the document alive for the whole call, whatever a viewer does to
    // docInfo.
    const auto document = docInfo;
    switch (document->viewerType) {
        case ZLViewerTypePDF:
            openPDFViewer(document->filePath);
            return;
        case ZLViewerTypeDocument:
            openDocInPreviewer(document->filePath);
            return;
        case ZLViewerTypePhoto:
            openPhotoGallery(*document);
            break;
        case ZLViewerTypeAudio:
            playAudio(document->filePath);
            break;
        case ZLViewerTypeVideo:
            playVideoFile(document->filePath);
            break;
        case ZLViewerTypeBrowser:
            // The browser loads the address and not the stored file, so this is the one kind that
            // needs the network at the moment of opening.
            if (ZVUtilities::getAppDelegate().isReachable()) {
                auto browser = std::make_shared<InAppBrowserController>(ZVUtilities::getNibNameForKey("InAppBrowserController"));
                browser->setWebRequest(platform::UrlRequest::withString(percentEscaped(document->urlString)));
                if (auto nav = appNavigation()) nav->pushViewController(browser, true);
            } else if (request) {
                offlineCallback(*request);
            }
            break;
        // A kind without a viewer changes nothing, docInfo included.
        default:
            return;
    }
    docInfo.reset();
}

// Opens the gallery with a list of one picture. The entry carries the local file as an escaped
// file address and the web address as it is kept in the document.
void ZLDocumentManager::openPhotoGallery(const ZLDocument& document) {
    if (document.filePath.empty() || !platform::isRegularFile(document.filePath)) {
        ZVLog("[DOCUMENTS] the picture %s is not stored; no gallery opens", fs::path(document.filePath).filename().c_str());
        return;
    }
    platform::Json entry = platform::Json::object();
    entry["FilePath"] = platform::addingPercentEncoding("file://" + document.filePath, platform::CharacterSet::urlAllowed());
    entry["HttpUrl"] = document.urlString;
    presentViewer(ZVScreenFactory::galleryScreen(platform::Json::array({entry})));
}

// Shows a stored file under its visible name by copying it into a folder of its own: the stored
// "report.pdf" with digest and marker in front becomes ".preview-XXXXXX/report.pdf", with letters
// in place of the X's. A failure up to and including the copy leaves docInfo and an earlier
// display copy as they were.
void ZLDocumentManager::openDocInPreviewer(const std::string& storedPath) {
    if (storedPath.empty() || !platform::isRegularFile(storedPath)) return;
    const std::string fileName = fs::path(storedPath).filename().string();
    const auto marker = fileName.find(kMarker);
    if (marker == std::string::npos) return;
    // With "abc_@$#_report.pdf" the marker is found at 3 and is 5 long, so the visible name starts
    // at 8: "report.pdf".
    const std::string shownName = fileName.substr(marker + kMarker.size());
    // The visible name becomes a path component of its own here. A slash cannot occur, since the
    // text comes from filename(), but an empty name, the dot names and a backslash still have to
    // be turned away.
    if (shownName.empty() || shownName == "." || shownName == ".." || shownName.find('\\') != std::string::npos) return;
    // A fresh folder per preview, so an older file of the same name is never what shows.
    std::string folderTemplate = (fs::path(storedPath).parent_path() / ".preview-XXXXXX").string();
    // mkdtemp writes the letters it chose over the six X's in place, so afterwards folderTemplate
    // holds the name of the real folder.
    if (!::mkdtemp(folderTemplate.data())) {
        ZVLog("[DOCUMENTS] no folder for the display copy of %s", shownName.c_str());
        return;
    }
    const auto copy = platform::safeJoin(folderTemplate, shownName);
    std::error_code copyError;
    if (!copy || !fs::copy_file(storedPath, *copy, copyError)) {
        ZVLog("[DOCUMENTS] no display copy of %s", shownName.c_str());
        platform::removePath(folderTemplate);
        return;
    }
    // The previous copy goes only once the new one exists, so a failed attempt does not take away
    // the file another preview may be showing.
    if (!mDisplayCopyFolder.empty()) platform::removePath(mDisplayCopyFolder);
    mDisplayCopyFolder = folderTemplate;
    // The data source methods read the path from docInfo, so one must exist even when the caller
    // had none.
    if (!docInfo) docInfo = std::make_shared<ZLDocument>();
    // From here on docInfo names the display copy and no longer the stored file. The previewer
    // asks for this path through previewItemAtIndex.
    docInfo->filePath = *copy;
    // Read by previewControllerWillDismiss, which passes it to the analytics as the start of the
    // viewing.
    startTimeString = ZVUtilities::getCurrentTimeString();
    std::shared_ptr<QLPreviewController> previewer;
    if (docInfo->hideShare) previewer = std::make_shared<QLViewController>();
    else previewer = std::make_shared<QLPreviewController>();
    // Data source and delegate are set from a plain this, so owner holds a shared pointer that
    // keeps the manager alive as long as the previewer.
    previewer->dataSource = this;
    previewer->delegate = this;
    previewer->owner = shared_from_this();
    previewer->currentPreviewItemIndex = 0;
    previewer->view().setBackgroundColor(platform::Color::whiteColor());
    presentViewer(previewer);
    // A parked previewer is not on screen yet, so the bar of the present screen is left as it is.
    // The opaque bar set here is undone in previewControllerDidDismiss.
    if (auto nav = appNavigation(); nav && !ZVUtilities::getAppDelegate().isAppsUrlFinishRedirect()) {
        if (!Zelvo_IPadAppDelegate::isIOS7()) nav->setNavigationBarHidden(false);
        nav->navigationBar().setTranslucent(false);
    }
}

long ZLDocumentManager::numberOfPreviewItemsInPreviewController(QLPreviewController&) { return 1; }

std::string ZLDocumentManager::previewItemAtIndex(QLPreviewController&, long) {
    // This is the path of the display copy, or empty text once docInfo has been cleared.
    return docInfo ? docInfo->filePath : std::string();
}

void ZLDocumentManager::previewControllerWillDismiss(QLPreviewController&) {
    // The event reads the navigation stack, so it is made here, on the main thread.
    docAnalyticsManager.sendDocumentViewerAnalytics(startTimeString);
}

void ZLDocumentManager::previewControllerDidDismiss(QLPreviewController&) {
    if (auto nav = appNavigation()) nav->navigationBar().setTranslucent(true);
    if (auto top = zvscreens::topMostZVViewController()) {
        std::weak_ptr<ZVViewController> weak = top;
        // The screen is held weakly during the delay: if it has gone by then, nothing is called
        // and nothing kept it alive.
        platform::MainLoop::main().postAfter(kContentAlignmentDelay, [weak] {
            if (auto screen = weak.lock()) screen->callJSForWebViewContentAlignMent();
        });
    }
    // Only what this preview made goes.
    if (!mDisplayCopyFolder.empty()) platform::removePath(mDisplayCopyFolder);
    // Emptied along with the folder, so the next preview does not try to remove it again.
    mDisplayCopyFolder.clear();
    docInfo.reset();
}

// Opens the stored file itself in the reader, without a display copy. The screen is made first,
// and only a reader that exists leads to the turn to portrait and the push.
void ZLDocumentManager::openPDFViewer(const std::string& storedPath) {
    auto& application = platform::Application::shared();
    // Read before the device is turned to portrait below, so the reader is told the orientation of
    // the screen it covers.
    const auto previous = application.statusBarOrientation();
    ZVScreenFactory::ReaderRequest readerRequest;
    readerRequest.filePath = storedPath;
    readerRequest.pdfInfo = pdfInfo();
    readerRequest.lastScreenInterfaceOrientation = static_cast<long long>(previous);
    readerRequest.delegate = shared_from_this();
    platform::Error error;
    auto reader = ZVScreenFactory::readerScreen(readerRequest, &error);
    if (!reader) {
        // A null reader has two causes. Only where a reader screen can be made at all does it
        // point to the file, and only then is there an alert.
        if (ZVScreenFactory::canMakeReaderScreen()) {
            ZVLog("[DOCUMENTS] %s does not open in the reader: %s", fs::path(storedPath).filename().c_str(),
                  error.localizedDescription().c_str());
            showErrorMsg(&error);
        }
        return;
    }
    // Comes after the last way out, so a file that does not open leaves the orientation alone.
    application.setDeviceOrientation(platform::DeviceOrientation::Portrait);
    presentViewer(reader);
}

void ZLDocumentManager::dismissReaderViewController() {
    if (auto nav = appNavigation()) nav->popViewControllerAnimated(true);
}

void ZLDocumentManager::playAudio(const std::string& path) {
    // The player keeps itself until the sound has ended.
    platform::AudioPlayer::playFile(path);
}

// ---- overlay and alert -------------------------------------------------------------------------------

void ZLDocumentManager::showSpinner() {
    auto nav = appNavigation();
    // A second call while the cover is up does nothing, so calls need not be counted and one
    // removeLoading ends them all.
    if (!nav || nav->view().viewWithTag(kLoadingTag)) return;
    auto cover = std::make_shared<platform::View>(ZVUtilities::getMainViewFrame());
    cover->setTag(kLoadingTag);
    cover->setBackgroundColor(platform::Color::rgba(0, 0, 0, 0.6));
    // Flexible size lets the cover follow the navigation view when the device turns. The wheel
    // gets flexible margins only, so it stays centred and keeps its own size.
    cover->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight |
                               platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                               platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    auto wheel = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    wheel->setCenter(platform::Point(cover->bounds().size.width / 2, cover->bounds().size.height / 2));
    wheel->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                               platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    wheel->startAnimating();
    cover->addSubview(wheel);
    // Added to the navigation view and not to the top screen, so a push or pop underneath does not
    // take it away.
    nav->view().addSubview(cover);
}

void ZLDocumentManager::removeLoading() {
    // Does nothing when no cover is up. That is needed, as downloadSucceeded and
    // allResourceDownloaded may both call it for one download.
    auto nav = appNavigation();
    if (!nav) return;
    while (platform::View* cover = nav->view().viewWithTag(kLoadingTag)) cover->removeFromSuperview();
}

void ZLDocumentManager::showFailure(const ZVFailure& failure) {
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(failure), nullptr, 0, std::string("Ok"));
}

void ZLDocumentManager::showErrorMsg(const platform::Error* openError) {
    // A null error is allowed and gets the general words at the end. Of the three reader codes,
    // Locked keeps its own words, while Damaged and NotPDF share those for a damaged file.
    if (openError && openError->domain == kReaderPDFErrorDomain &&
        (openError->code == ReaderPDFErrorLocked || openError->code == ReaderPDFErrorDamaged || openError->code == ReaderPDFErrorNotPDF)) {
        // It was downloaded: what failed is the file itself.
        const ZVFailure failure{ZVDownloadKind::Document, std::nullopt, 200,
                                openError->code == ReaderPDFErrorLocked ? ZVRefusal::Locked : ZVRefusal::Damaged};
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(failure), nullptr, 0, std::string("Ok"));
        return;
    }
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::DocumentNotOpened), nullptr, 0, std::string("Ok"));
}

// ---- page to PDF -------------------------------------------------------------------------------------

std::shared_ptr<NDHTMLtoPDF> ZLDocumentManager::generatePdfForRequest(const std::string& urlString) {
    // The top screen supplies the wished file name, is handed to the converter and stores it, so
    // without such a screen there is no conversion.
    auto top = zvscreens::topMostZVViewController();
    if (!top) {
        ZVLog("[DOCUMENTS] no screen to convert %s for", platform::WebView::commandWordOf(platform::Url(urlString)).c_str());
        return nullptr;
    }
    const std::string digest = md5Of(urlString);
    const std::string asked = platform::textForKey(top->shareDict(), "pdfFileName");
    // A page that asks for "Invoice" gets "Invoice.pdf" in the digest's folder. With no wish, or
    // one that cannot be a file name, the digest is used instead.
    const std::string name = plainBaseName(asked.empty() ? digest : asked, urlString);
    showSpinner();
    const std::string folder = path() + "/" + digest;
    if (!platform::isDirectory(folder)) platform::createDirectories(folder);
    const auto file = platform::safeJoin(folder, name + ".pdf");
    if (!file) {
        // No converter exists on this path to end the wait, so the cover must come off here. On
        // success it is still up when the method returns.
        removeLoading();
        ZVLog("[DOCUMENTS] no PDF file name for %s", name.c_str());
        return nullptr;
    }
    const bool landscape = platform::isLandscape(platform::Application::shared().statusBarOrientation());
    // A4 paper in points: 210 mm is about 595 and 297 mm about 842, swapped when the status bar is
    // in landscape.
    const platform::Size size = landscape ? platform::Size{842, 595} : platform::Size{595, 842};
    auto creator = NDHTMLtoPDF::createPDFWithURL(platform::Url(urlString), *file, top.get(), size,
                                                 platform::EdgeInsets{10, 5, 10, 5});
    // The converter got the screen as a plain pointer, and the screen in turn holds the converter;
    // the caller receives the same object.
    top->setPDFCreator(creator);
    return creator;
}
