// The screen as the delegate of the page-to-PDF converter it keeps.

#include "templates/ZVViewController.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr int kLoadingOverlayTag = 988;

void removeLoadingOverlay(platform::NavigationController* nav) {
    if (!nav) return;
    if (platform::View* overlay = nav->view().viewWithTag(kLoadingOverlayTag)) overlay->removeFromSuperview();
}

}  // namespace

void ZVViewController::HTMLtoPDFDidSucceed(NDHTMLtoPDF& /*converter*/) {
    removeLoadingOverlay(appNavigationController().get());
    ZVLog("pending: Native text and PDF output (the converted page opens in the previewer)");
    // Let go of the converter once its report has returned.
    auto done = std::move(PDFCreator);
    platform::MainLoop::main().post([done] {});
}

void ZVViewController::HTMLtoPDFDidFail(NDHTMLtoPDF& /*converter*/) {
    removeLoadingOverlay(appNavigationController().get());
    ZVLog("pending: Native text and PDF output (HTMLtoPDF did fail)");
    auto done = std::move(PDFCreator);
    platform::MainLoop::main().post([done] {});
}
