// The screen as the delegate of the page-to-PDF converter it keeps, and of the PDF screen it
// opens for the converted page: the PDF dictionary, printing, mail and closing.

#include "templates/ZVViewController.h"

#include <filesystem>
#include <system_error>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/PrintInteractionController.h"
#include "templates/ZVRouterBridgeHandlers.h"

using platform::Json;

namespace {

// removeLoading finds the overlay by this tag in the navigation controller's view, so the code
// that adds the overlay there has to use the same number.
constexpr int kLoadingOverlayTag = 988;
// A PDF larger than this is not read into a mail.
constexpr std::uintmax_t kMaximumMailFileSize = 15728640;

// The PDF dictionary of a converted page: its file's name, and what the page's share data says of
// printing and mail ("print" allows it unless the page says otherwise).
Json pdfDictionaryFor(const std::string& path, const Json& share) {
    Json dictionary = Json::object();
    // Only the last extension goes: "/tmp/Report.v2.pdf" gives "Report.v2". previewPressed uses
    // the name as the print job's name, and emailPressed puts ".pdf" back for the attachment.
    dictionary["name"] = std::filesystem::path(path).stem().string();
    const auto print = platform::stringForKey(share, "print");
    // The permission is kept as text. previewPressed compares it with exactly "true", so "TRUE" or
    // "yes" from the page refuses printing just as "false" does.
    dictionary["print"] = print.value_or("true");
    for (const char* key : {"emailSubj", "emailBody"})
        if (const auto value = platform::stringForKey(share, key)) dictionary[key] = *value;
    return dictionary;
}

}  // namespace

// ---- the converter's reports ----------------------------------------------------------------------

void ZVViewController::removeLoading() {
    // Both reports of the converter call this first, so the overlay goes whether the conversion
    // succeeded or failed. Without a navigation controller, or with no view under the tag, nothing
    // happens.
    auto nav = appNavigationController();
    if (!nav) return;
    if (platform::View* overlay = nav->view().viewWithTag(kLoadingOverlayTag)) overlay->removeFromSuperview();
}

// The path is set first because the dictionary and the PDF screen are both built from it. Path and
// dictionary stay in the screen afterwards: previewPressed and emailPressed work from these two
// members and not from the converter.
void ZVViewController::HTMLtoPDFDidSucceed(NDHTMLtoPDF& converter) {
    removeLoading();
    setStartDocumentViewerTime(ZVUtilities::getCurrentTimeString());
    mPDFFilePath = convertedPDFPath(converter);
    pDFDictionary = pdfDictionaryFor(mPDFFilePath, shareDict());
    pdfViewController =
        makePDFScreen(kPDFScreenInterfaceFile, mPDFFilePath, std::weak_ptr<ZVPDFViewControllerDelegate>(sharedScreen()));
    if (auto nav = appNavigationController(); nav && pdfViewController) nav->pushViewController(pdfViewController, true);
    // Let go of the converter once its report has returned.
    auto done = std::move(PDFCreator);
    // The task has an empty body and works through its capture: the copy keeps the converter alive
    // until the main loop has run it. Freeing the converter here would destroy the object whose
    // call is still on the stack.
    platform::MainLoop::main().post([done] {});
}

// The path, the dictionary and the PDF screen of an earlier conversion are left as they were. The
// reason is read from the converter before it is given up.
void ZVViewController::HTMLtoPDFDidFail(NDHTMLtoPDF& converter) {
    removeLoading();
    const auto failure = conversionFailure(converter);
    ZVLog("HTMLtoPDF did fail (%s)", failure ? failure->localizedDescription().c_str() : "no reason given");
    auto done = std::move(PDFCreator);
    platform::MainLoop::main().post([done] {});
}

// ---- the PDF screen's buttons ---------------------------------------------------------------------

void ZVViewController::displayPDFActivityView() {
    ZVUtilities::getAppDelegate().removeActivityView(view());
    // The panel stands over the PDF screen (a tablet's popover points at its share button).
    platform::View* pdfView = pdfViewController ? &pdfViewController->view() : nullptr;
    // The popover's anchor is an empty rectangle at y 30, with x 748 in portrait and 1004 in
    // landscape. previewPressed anchors the print panel with the same numbers, so change them
    // together.
    const bool portrait = platform::isPortrait(platform::Application::shared().statusBarOrientation());
    presentSharePanel(OS_6_ShareViewController::kPDFPhoneInterface, OS_6_ShareViewController::kPDFTabletInterface,
                      false, pdfView, pdfView, platform::Rect(portrait ? 748 : 1004, 30, 0, 0),
                      platform::PopoverArrowDirectionUp);
}

// The member is emptied whether or not anything is popped, so a second call finds no screen and
// does nothing. The local pointer keeps the screen alive during the pop, and the test for the top
// screen prevents popping another one that stands above it.
void ZVViewController::closePDF() {
    auto screen = std::move(pdfViewController);
    auto nav = appNavigationController();
    if (nav && screen && nav->topViewController() == screen.get()) nav->popViewControllerAnimated(true);
}

// ---- print ----------------------------------------------------------------------------------------

void ZVViewController::previewPressed() {
    const std::string name = platform::textForKey(pDFDictionary, "name");
    if (platform::textForKey(pDFDictionary, "print") != "true") {
        ZVLog("[PDF] the page does not allow printing %s", name.c_str());
        return;
    }
    if (!platform::PrintInteractionController::isPrintingAvailable()) return;
    // The file is looked up again at each press, since it may have been removed after the
    // conversion.
    if (mPDFFilePath.empty() || !platform::isRegularFile(mPDFFilePath)) {
        ZVLog("[PDF] %s is gone: nothing to print", name.c_str());
        return;
    }
    const platform::Url fileURL = platform::Url::fileUrlWithPath(mPDFFilePath);
    // The print controller is a shared one, so the info, the item and the page range are all set
    // anew before it is presented.
    printInteraction = platform::PrintInteractionController::sharedPrintController();
    if (!platform::PrintInteractionController::canPrintURL(fileURL)) {
        ZVLog("[PDF] %s cannot be printed", name.c_str());
        return;
    }
    platform::PrintInfo info;
    info.duplex = platform::PrintInfoDuplex::LongEdge;
    info.outputType = platform::PrintInfoOutputType::General;
    info.jobName = name;
    printInteraction->printInfo = info;
    printInteraction->printingItem = fileURL;
    printInteraction->showsPageRange = true;
    // A print the reader cancels arrives as not completed and without an error, and is passed over
    // in silence; only a real error is logged.
    auto done = [](platform::PrintInteractionController&, bool completed, const std::optional<platform::Error>& error) {
        if (!completed && error)
            ZVLog("FAILED! due to error in domain %s with error code %u", error->domain.c_str(),
                  static_cast<unsigned>(error->code));
    };
    if (!ZVUtilities::isIpadApp()) {
        printInteraction->presentAnimated(true, done);
        return;
    }
    // The share panel's popover is closed first, because the print panel opens as a popover at the
    // same place.
    dismissSharePopoverIfVisible();
    const double x = ZVUtilities::getDeviceCurrentOrientaion() == 1 ? 748 : 1004;
    platform::View& anchor = pdfViewController ? pdfViewController->view() : view();
    printInteraction->presentFromRect(platform::Rect(x, 30, 0, 0), anchor, true, done);
}

// ---- mail -----------------------------------------------------------------------------------------

void ZVViewController::emailPressed() {
    const std::string name = platform::textForKey(pDFDictionary, "name");
    std::error_code failed;
    // The overload with an error code reports a missing file through "failed" instead of throwing.
    // An empty path skips the call and leaves "failed" clear, which is why the next test asks for
    // the empty path again.
    const std::uintmax_t size = mPDFFilePath.empty() ? 0 : std::filesystem::file_size(mPDFFilePath, failed);
    if (mPDFFilePath.empty() || failed) {
        ZVLog("[PDF] %s is gone: nothing to mail", name.c_str());
        return;
    }
    // The limit itself is still allowed: 15728640 bytes (15 * 1024 * 1024) pass, 15728641 do not.
    // Testing here avoids reading a large file into memory.
    if (size > kMaximumMailFileSize) {
        ZVLog("[PDF] %s is too large to mail (%ju bytes)", name.c_str(), size);
        return;
    }
    if (!zvrouter::mailAccountAvailable()) return;
    auto data = platform::readFile(mPDFFilePath);
    // The size is tested again on the bytes read, as the file may have changed since it was
    // measured.
    if (!data || data->size() > kMaximumMailFileSize) {
        ZVLog("[PDF] %s could not be read for mail", name.c_str());
        return;
    }
    // The composer being replaced may still report, so it is cut off from this screen before the
    // pointer to it is overwritten.
    if (mPDFMailComposer) mPDFMailComposer->setMailComposeDelegate(nullptr);
    mPDFMailComposer = platform::MailComposer::create();
    mPDFMailComposer->setMailComposeDelegate(this);
    mPDFMailComposer->addAttachmentData(std::move(*data), "application/pdf", name + ".pdf");
    mPDFMailComposer->setSubject(platform::textForKey(pDFDictionary, "emailSubj"));
    mPDFMailComposer->setMessageBody(platform::textForKey(pDFDictionary, "emailBody"), true);
    mPDFMailComposer->present();
}

// The comparison keeps the current composer when the report comes from another one.
void ZVViewController::pdfMailDidFinish(platform::MailComposer& composer) {
    // Its result was handled as every composer's of the screen.
    if (mPDFMailComposer.get() == &composer) mPDFMailComposer.reset();
}
