/*
 * Turns one page into one PDF through a chain of callbacks. A factory builds the converter and
 * starts it, which loads the page in a hidden web view and sets a time limit. When the page asks
 * for the finished address, the conversion is queued on the main loop, prints to a partial file
 * and moves that into place. Success and failure each remove the web view before telling the
 * delegate. Two flags keep the paths apart: `converting_` lets printing begin once, and
 * `reported_` lets one outcome through, whichever arrives first.
 */
#include "screens/NDHTMLtoPDF.h"

#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/Window.h"
#include "templates/NDHTMLtoPDFDelegate.h"
#include "templates/ZVViewController.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kFinished = "http://appsurl/finished";
constexpr const char* kErrorDomain = "NDHTMLtoPDFErrorDomain";

// Builds the errors raised here: code 2 for a page that ran out of time, code 3 for a file that
// could not be put in place. Load and print errors reach the delegate as they came.
platform::Error conversionError(long code, const std::string& reason, const std::string& path) {
    return platform::Error(kErrorDomain, code, {{"NSLocalizedDescription", reason}, {"NSFilePath", path}});
}

}  // namespace

std::shared_ptr<NDHTMLtoPDF> NDHTMLtoPDF::createPDFWithURL(const platform::Url& URL, const std::string& PDFpath,
                                                           NDHTMLtoPDFDelegate* delegate, platform::Size pageSize,
                                                           platform::EdgeInsets pageMargins) {
    auto converter = std::make_shared<NDHTMLtoPDF>(URL, "", delegate, PDFpath, pageSize, pageMargins);
    // Starting is a separate step because `start` takes a weak reference to the converter, which
    // exists only once a shared pointer owns it, so the constructor could not do this.
    converter->start();
    return converter;
}

std::shared_ptr<NDHTMLtoPDF> NDHTMLtoPDF::createPDFWithHTML(const std::string& HTML, const std::string& PDFpath,
                                                            NDHTMLtoPDFDelegate* delegate, platform::Size pageSize,
                                                            platform::EdgeInsets pageMargins) {
    auto converter = std::make_shared<NDHTMLtoPDF>(std::nullopt, HTML, delegate, PDFpath, pageSize, pageMargins);
    converter->start();
    return converter;
}

NDHTMLtoPDF::NDHTMLtoPDF(std::optional<platform::Url> url, std::string html, NDHTMLtoPDFDelegate* delegateIn,
                         std::string path, platform::Size size, platform::EdgeInsets margins)
    : URL(std::move(url)), HTML(std::move(html)), PDFpath(std::move(path)), pageSize(size), pageMargins(margins),
      delegate(delegateIn) {}

// The web view is shared and may outlive the converter, so its plain delegate pointer is cleared
// here; otherwise a late callback would reach a destroyed object.
NDHTMLtoPDF::~NDHTMLtoPDF() {
    if (finishTimer_) finishTimer_->invalidate();
    if (webview) webview->setDelegate(nullptr);
}

platform::Rect NDHTMLtoPDF::paperRect() const { return platform::Rect(0, 0, pageSize.width, pageSize.height); }

// For example, a 612 × 792 paper with margins of 36 on each side gives (36, 36, 540, 720).
platform::Rect NDHTMLtoPDF::printableRect() const {
    return platform::Rect(pageMargins.left, pageMargins.top, pageSize.width - pageMargins.left - pageMargins.right,
                          pageSize.height - pageMargins.top - pageMargins.bottom);
}

double NDHTMLtoPDF::finishTimeLimit() { return ZVViewController::openingTimeLimit(); }

std::string convertedPDFPath(const NDHTMLtoPDF& converter) { return converter.PDFpath; }

std::optional<platform::Error> conversionFailure(const NDHTMLtoPDF& converter) { return converter.failure; }

void NDHTMLtoPDF::loadView() {
    // A full-screen view whose web view lays the page out at that size.
    platform::ViewController::loadView();
    webview = platform::WebView::create(view().bounds());
    webview->setDelegate(this);
    view().addSubview(webview);
    // An address takes precedence over the HTML text, which is loaded with an empty base address.
    if (URL) webview->loadRequest(platform::UrlRequest(*URL));
    else webview->loadHTMLString(HTML, platform::Url());
}

void NDHTMLtoPDF::start() {
    // Called for its effect: the first use of the view runs `loadView`, which creates the web view
    // at full size and begins loading. It has to come before the shrinking below.
    view();
    if (auto window = ZVUtilities::getAppDelegate().window()) window->addSubview(viewShared());
    // Out of sight: the view shrinks to one point, the web view inside keeps its size.
    view().setFrame(platform::Rect(0, 0, 1, 1));
    // The web view is larger than its one-point parent and would be drawn beyond it without
    // clipping.
    view().setClipsToBounds(true);
    view().setAlpha(1);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    finishTimer_ = platform::MainLoop::main().scheduleTimer(finishTimeLimit(), false, [weak](platform::Timer&) {
        auto self = std::static_pointer_cast<NDHTMLtoPDF>(weak.lock());
        // The limit covers the wait for the page's report, not the printing, so a conversion
        // already under way is left alone.
        if (!self || self->converting_ || self->reported_) return;
        ZVLog("PDF page did not report finished within %.0f s", finishTimeLimit());
        self->fail(conversionError(2, "the page did not finish rendering in time", self->PDFpath));
    });
}

bool NDHTMLtoPDF::shouldStartLoad(platform::WebView&, const platform::UrlRequest& request, platform::NavigationType) {
    const std::string address =
        platform::removingPercentEncoding(request.url.absoluteString()).value_or(request.url.absoluteString());
    ZVLog("PDF Request: %s", platform::WebView::commandWordOf(request.url).c_str());
    if (address == kFinished) {
        // Run after the engine has its answer: the conversion removes the web view.
        std::weak_ptr<platform::ViewController> weak = weak_from_this();
        platform::MainLoop::main().post([weak] {
            if (auto self = std::static_pointer_cast<NDHTMLtoPDF>(weak.lock())) self->generatePDF();
        });
        return false;
    }
    return true;
}

void NDHTMLtoPDF::didFailLoad(platform::WebView& webView, const platform::Error& error) {
    ZVLog("In didFailLoadWithError PDF");
    // An error that arrives while the web view is still loading does not end the conversion; the
    // time limit still covers a page that never reports.
    if (webView.isLoading() || converting_ || reported_) return;
    fail(error);
}

void NDHTMLtoPDF::generatePDF() {
    // A repeated finished report, or one that arrives after the web view was removed, does
    // nothing.
    if (converting_ || reported_ || !webview) return;
    converting_ = true;
    if (finishTimer_) finishTimer_->invalidate();
    // The partial file sits beside the target, so putting it in place is a move within one folder.
    const std::string partial = PDFpath + ".partial";
    platform::WebView::PdfPageSetup setup;
    setup.width = pageSize.width;
    setup.height = pageSize.height;
    setup.top = pageMargins.top;
    setup.left = pageMargins.left;
    setup.bottom = pageMargins.bottom;
    setup.right = pageMargins.right;
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    webview->printToPDF(setup, partial, [weak, partial](const std::optional<platform::Error>& error) {
        // The print callback can come after the converter has gone. Nobody is left to tell then,
        // so the partial file is just removed.
        auto self = std::static_pointer_cast<NDHTMLtoPDF>(weak.lock());
        if (!self) {
            platform::removePath(partial);
            return;
        }
        if (error) {
            platform::removePath(partial);
            self->fail(*error);
            return;
        }
        // Only a complete, non-empty file takes the place of the one asked for.
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(partial, sizeError);
        // The error code has to be checked as well as the size: for a missing file `file_size`
        // returns the largest possible value, not zero. The move comes last, so it is tried only
        // on a file that passed the other checks.
        if (sizeError || size == 0 || platform::writeFailsForTesting(self->PDFpath) ||
            !platform::movePath(partial, self->PDFpath)) {
            platform::removePath(partial);
            self->fail(conversionError(3, "the PDF file could not be written", self->PDFpath));
            return;
        }
        self->succeed();
    });
}

// Can be called more than once: the web view is released at the end and skipped next time. Asking
// `isViewLoaded` first avoids creating a view merely to remove it.
void NDHTMLtoPDF::terminateWebTask() {
    if (webview) {
        webview->stopLoading();
        webview->setDelegate(nullptr);
        webview->removeFromSuperview();
    }
    if (isViewLoaded()) view().removeFromSuperview();
    webview.reset();
}

// The error is taken by value, so it stays valid after the web view that reported it is released.
void NDHTMLtoPDF::fail(platform::Error error) {
    if (reported_) return;
    // Set before the teardown and the delegate call, so a callback that arrives during either
    // cannot report a second outcome.
    reported_ = true;
    if (finishTimer_) finishTimer_->invalidate();
    ZVLog("HTML to PDF failed for %s: %s", PDFpath.c_str(), error.localizedDescription().c_str());
    // Stored before the delegate is called, so `conversionFailure` already gives the reason when
    // it hears.
    failure = std::move(error);
    terminateWebTask();
    // The delegate may let go of the converter while it hears.
    auto self = shared_from_this();
    if (delegate) delegate->HTMLtoPDFDidFail(*this);
}

// Reached from the print callback once the file is in place. The timer needs no stopping here
// because `generatePDF` has already done it.
void NDHTMLtoPDF::succeed() {
    if (reported_) return;
    reported_ = true;
    terminateWebTask();
    auto self = shared_from_this();
    if (delegate) delegate->HTMLtoPDFDidSucceed(*this);
}
