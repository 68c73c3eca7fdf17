/*
 * Shows one PDF file in a web view and passes the taps on its bar to the delegate. loadView takes
 * the views from the named interface file or from plainInterface, which fills the same structure,
 * so the wiring that follows is shared; viewDidLoad then requests mPath. bindAction turns action
 * names into calls of sharePdfTapped and doneTapped and remembers the done item, which
 * ownWayBackControl later looks for in the view tree. The delegate is locked at each use, so taps
 * do nothing once it is gone.
 */
#include "screens/ZVPDFViewController.h"

#include <filesystem>

#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/UrlRequest.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Toolbar.h"

namespace {

constexpr double kBarHeight = 44;

// The views of the interface file, made plainly when the file does not load: a bar with done at
// its left and share at its right, the web view below it.
platform::InterfaceFile plainInterface() {
    platform::InterfaceFile plain;
    const platform::Size screen = ZVUtilities::screenSize();
    plain.view = std::make_shared<platform::View>(platform::Rect{{0, 0}, screen});
    plain.view->setBackgroundColor(platform::Color::whiteColor());
    auto bar = std::make_shared<platform::Toolbar>(platform::Rect(0, 0, screen.width, kBarHeight));
    bar->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    auto done = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Done);
    auto share = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Action);
    // The flexible space takes up the free width between the two buttons, which is what pushes
    // share to the far end.
    bar->setItems({done, std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FlexibleSpace), share});
    plain.view->addSubview(bar);
    // On a screen of 320 by 480 this is 320 by 436 at y = 44, so the bar covers no part of the
    // document.
    auto web = platform::WebView::create(platform::Rect(0, kBarHeight, screen.width, screen.height - kBarHeight));
    web->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    plain.view->addSubview(web);
    // These names must stay equal to the ones loadView looks up and bindAction compares.
    plain.outlets["pdfWebView"] = web;
    plain.barItems["shareButton"] = share;
    plain.barActions = {{done, "doneTapped:"}, {share, "sharePdfTapped:"}};
    return plain;
}

}  // namespace

// The title is read from mPath because pdfPath has already been moved from; "/docs/news.pdf" gives
// "news.pdf".
ZVPDFViewController::ZVPDFViewController(std::string nibName, std::string pdfPath)
    : platform::ViewController(std::move(nibName)), mPath(std::move(pdfPath)) {
    // Named after the document it shows, as the previewer names a file (the engine's viewer gives
    // the page no title): the window then tells the PDF from the article it was made of.
    setTitle(std::filesystem::path(mPath).filename().string());
}

std::shared_ptr<ZVPDFViewController> ZVPDFViewController::initWithNibName(const std::string& nibName,
                                                                         const std::string& pdfPath) {
    return std::make_shared<ZVPDFViewController>(nibName, pdfPath);
}

void ZVPDFViewController::loadView() {
    auto file = nibName().empty() ? std::nullopt : platform::InterfaceFile::load(nibName());
    // A file without the web view outlet is replaced as a whole, so the views and the actions
    // bound below come from one source.
    if (!file || !file->outlet<platform::WebView>("pdfWebView")) {
        if (file) ZVLog("[PDF] the interface file %s has no web view", nibName().c_str());
        file = plainInterface();
    }
    setView(file->view);
    pdfWebView = file->outlet<platform::WebView>("pdfWebView");
    shareButton = file->barItem("shareButton");
    for (const auto& [item, action] : file->barActions) bindAction(*item, action);
}

void ZVPDFViewController::bindAction(platform::BarButtonItem& item, const std::string& action) {
    // A shared pointer in the action would make a cycle, since the controller holds shareButton
    // and the button holds its action. The object must already be owned by a shared_ptr here, so
    // binding cannot move into the constructor.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    auto tapped = action == "sharePdfTapped:" ? &ZVPDFViewController::sharePdfTapped
                  : action == "doneTapped:"   ? &ZVPDFViewController::doneTapped
                                              : nullptr;
    if (!tapped) {
        ZVLog("[PDF] unknown action %s", action.c_str());
        return;
    }
    if (tapped == &ZVPDFViewController::doneTapped) doneItem_ = item.weak_from_this();
    item.setAction([weak, tapped](platform::BarButtonItem&) {
        // The cast is sound because weak was taken from this very object. self also keeps the
        // screen alive until the call returns, even if the delegate lets go of it in closePDF.
        if (auto self = std::static_pointer_cast<ZVPDFViewController>(weak.lock())) ((*self).*tapped)();
    });
}

void ZVPDFViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // Runs after each load of the view, so a view made anew after an unload gets the document
    // again from mPath.
    if (pdfWebView) pdfWebView->loadRequest(platform::UrlRequest(platform::Url::fileUrlWithPath(mPath)));
}

void ZVPDFViewController::viewDidUnload() {
    platform::ViewController::viewDidUnload();
    // Loading is stopped while the pointer is still held; after the reset there is no way to reach
    // the web view from here.
    if (pdfWebView) pdfWebView->stopLoading();
    pdfWebView.reset();
    shareButton.reset();
}

void ZVPDFViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    platform::ViewController::didRotateFromInterfaceOrientation(fromOrientation);
    if (auto listener = delegate.lock()) listener->resetPDFPopoverIfVisible();
}

void ZVPDFViewController::sharePdfTapped() {
    if (auto listener = delegate.lock()) listener->displayPDFActivityView();
}

void ZVPDFViewController::doneTapped() {
    if (auto listener = delegate.lock()) listener->closePDF();
}

namespace {

// Searches depth first for the toolbar that holds the item, compared by address. The result is a
// plain pointer into the view tree and is valid only as long as the tree keeps that bar.
platform::Toolbar* barHolding(platform::View& view, const platform::BarButtonItem* item) {
    if (auto* bar = dynamic_cast<platform::Toolbar*>(&view)) {
        for (const auto& shown : bar->items())
            if (shown.get() == item) return bar;
    }
    for (const auto& sub : view.subviews())
        if (auto* bar = barHolding(*sub, item)) return bar;
    return nullptr;
}

}  // namespace

platform::View* ZVPDFViewController::ownWayBackControl() {
    auto done = doneItem_.lock();
    // Checked before view() is called, since the view loads on first use and a mere question
    // should not load it.
    if (!done || !isViewLoaded()) return nullptr;
    return barHolding(view(), done.get());
}

bool ZVPDFViewController::leaveByOwnControl() {
    // Done goes to the screen that opened this one; without it the navigation takes the screen back.
    if (!delegate.lock()) return false;
    // Goes through doneTapped so that this way back and a tap on done end in the same closePDF
    // call.
    doneTapped();
    return true;
}
