#pragma once
// Turns a web page (by its address, or HTML text) into a PDF file. It loads the page in a web view
// of its own, kept out of sight in a 1 × 1 view on top of the window, waits for the page to load
// "http://appsurl/finished" (the address exactly), lays the page out on pages of the given paper
// size and margins and writes them to the file, then tells its delegate.
//
// The file is written to "<path>.partial" and renamed over the path only once it is complete, so
// a reader never sees half a PDF and a failed write leaves any earlier file in place. A page that
// fails to load, a write that fails and a page that does not report "finished" within the page
// finish time-out (and a margin) all end in HTMLtoPDFDidFail, with the web view and its view
// removed. The caller keeps the converter until its delegate has heard.
//
// Main thread only.

#include "platform/Error.h"
#include "platform/Url.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <optional>
#include <string>

class NDHTMLtoPDFDelegate;
namespace platform {
class Timer;
}

class NDHTMLtoPDF : public platform::ViewController, public platform::WebViewDelegate {
public:
    // Creates a converter and starts it at once. The delegate is not retained.
    static std::shared_ptr<NDHTMLtoPDF> createPDFWithURL(const platform::Url& URL, const std::string& PDFpath,
                                                         NDHTMLtoPDFDelegate* delegate, platform::Size pageSize,
                                                         platform::EdgeInsets pageMargins);
    static std::shared_ptr<NDHTMLtoPDF> createPDFWithHTML(const std::string& HTML, const std::string& PDFpath,
                                                          NDHTMLtoPDFDelegate* delegate, platform::Size pageSize,
                                                          platform::EdgeInsets pageMargins);
    NDHTMLtoPDF(std::optional<platform::Url> URL, std::string HTML, NDHTMLtoPDFDelegate* delegate,
                std::string PDFpath, platform::Size pageSize, platform::EdgeInsets pageMargins);
    ~NDHTMLtoPDF() override;
    std::string className() const override { return "NDHTMLtoPDF"; }

    // The paper (0, 0, W, H) and the printable area inside the margins, in points.
    platform::Rect paperRect() const;
    platform::Rect printableRect() const;

    // Lays out and writes the file, then reports.
    void generatePDF();
    // Stops and removes the web view and the converter's view.
    void terminateWebTask();
    // Seconds the page has to report "finished" before the conversion fails.
    static double finishTimeLimit();

    std::optional<platform::Url> URL;
    std::string HTML;
    std::string PDFpath;
    platform::Size pageSize;
    platform::EdgeInsets pageMargins;
    NDHTMLtoPDFDelegate* delegate = nullptr;
    std::shared_ptr<platform::WebView> webview;
    // Why the conversion failed, once it has.
    std::optional<platform::Error> failure;

    // Web view delegate.
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType type) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;

protected:
    void loadView() override;

private:
    void start();
    void fail(platform::Error error);
    void succeed();

    std::shared_ptr<platform::Timer> finishTimer_;
    bool converting_ = false;
    bool reported_ = false;
};
