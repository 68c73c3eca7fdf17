/*
 * Shows the scanner screen and decides what happens with the codes of a chosen picture. A picture
 * goes from the file chooser through scanPictureAtPath, which reads it, to
 * captureOutputDidOutputMetadataObjects, which picks the importer, the browser or a message. The
 * session's running flag gates that last step: codes that arrive while it is stopped are dropped.
 * Messages share one flag that stays set until their alert is answered, and paths that close the
 * screen hold a shared pointer to it until they are done.
 */
#include "engagement/BarcodeView.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "engagement/VcardImporter.h"
#include "networking/ZVFailureWords.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {


// The log line of each kind read.
const char* readLogFormat(platform::BarcodeType type) {
    // The result is used as a log format with the code's text as its one argument, so a new entry
    // needs exactly one %s. The line after the switch serves values outside the listed kinds.
    switch (type) {
        case platform::BarcodeType::EAN13: return "Read EAN13 %s";
        case platform::BarcodeType::UPCE: return "Read UPC-E %s";
        case platform::BarcodeType::EAN8: return "Read EAN8 %s";
        case platform::BarcodeType::QRCode: return "Read QRCode %s";
    }
    return "Read %s";
}

}  // namespace

BarcodeView::BarcodeView(std::string nibName) : ZVViewController(std::move(nibName)) {}

BarcodeView::~BarcodeView() {
    // The chooser was given this screen as its delegate and may be held elsewhere too, so it must
    // not call a screen that is gone.
    if (picturePicker) picturePicker->setDelegate(nullptr);
}

void BarcodeView::loadView() {
    auto file = nibName().empty() ? std::nullopt : platform::InterfaceFile::load(nibName());
    // The outlet "livevideo" decides whether the file's view is used at all. Without it the
    // template makes the view and every part below is built in code; with it, just the missing
    // parts are.
    if (file && file->outlet<platform::View>("livevideo")) {
        setView(file->view);
        livevideo = file->outlet<platform::View>("livevideo");
        pictureView = file->outlet<platform::ImageView>("pictureView");
        barcode = file->outlet<platform::Label>("barcode");
        camCancelButton = file->outlet<platform::Button>("camCancelButton");
        openPictureButton = file->outlet<platform::Button>("openPictureButton");
    } else {
        ZVViewController::loadView();
    }
    // Without the file (or a part of it) the same views are made plainly.
    const platform::Rect bounds = view().bounds();
    // The lowest 120 points stay free for the label and buttons. In a view 1024 high the picture
    // area ends at 904, the label spans 914 to 954 and the buttons 964 to 1008.
    if (!livevideo) {
        livevideo = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.size.width, bounds.size.height - 120});
        view().addSubview(livevideo);
    }
    if (!pictureView) {
        pictureView = std::make_shared<platform::ImageView>(livevideo->bounds());
        pictureView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                         platform::ViewAutoresizingFlexibleHeight);
        livevideo->addSubview(pictureView);
    }
    if (!barcode) {
        barcode = std::make_shared<platform::Label>(platform::Rect{20, bounds.size.height - 110, bounds.size.width - 40, 40});
        view().addSubview(barcode);
    }
    const auto makeButton = [this](const char* title, double x, double width) {
        auto button = std::make_shared<platform::Button>();
        button->setFrame(platform::Rect{x, view().bounds().size.height - 60, width, 44});
        button->setTitle(std::string(title));
        view().addSubview(button);
        return button;
    };
    // Two equal buttons with margins and a gap of 20 each: at a width of 768 each is 354 wide, the
    // first from 20 to 374, the second from 394 to 748.
    const double half = (bounds.size.width - 60) / 2;
    if (!openPictureButton) openPictureButton = makeButton("Open picture…", 20, half);
    if (!camCancelButton) camCancelButton = makeButton("Cancel", 40 + half, half);
    pictureView->setContentMode(platform::ContentMode::ScaleAspectFit);

    // The screen owns the buttons, so a strong pointer in their actions would keep the screen
    // alive for good. Locking the weak one also holds the screen while an action runs, which
    // matters for Cancel, since it closes the screen.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    const auto on = [weak](void (BarcodeView::*action)()) {
        return [weak, action](platform::Control&) {
            if (auto self = std::dynamic_pointer_cast<BarcodeView>(weak.lock())) ((*self).*action)();
        };
    };
    camCancelButton->addAction(on(&BarcodeView::camCancelButtonAction), platform::ControlEventTouchUpInside);
    openPictureButton->addAction(on(&BarcodeView::openPictureAction), platform::ControlEventTouchUpInside);
}

void BarcodeView::viewDidLoad() {
    ZVViewController::viewDidLoad();
    setTitle("Scan a code");
    capture();
}

// Logs the kinds the reader recognises and sets the running flag; the reading itself starts when a
// picture is chosen.
void BarcodeView::capture() {
    // The picture takes the camera's place: there is always an input, the file chooser.
    const auto& types = platform::BarcodeReader::recognisedTypes();
    ZVLog("%lu", static_cast<unsigned long>(types.size()));
    for (platform::BarcodeType type : types) ZVLog("%s", platform::BarcodeReader::typeName(type));
    session.startRunning();
}

void BarcodeView::openPictureAction() {
    // A second press while the chooser is open must not replace it, or the open one would lose its
    // owner here.
    if (picturePicker && picturePicker->isVisible()) return;
    picturePicker = platform::ImagePickerController::create();
    picturePicker->setDelegate(this);
    picturePicker->present(true);
}

void BarcodeView::imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
                                                             const platform::Image&, const platform::Json& info) {
    // The chooser is closed first, because handling the picture may show an alert or close this
    // screen. Without a "path" string in the info nothing more happens.
    picker.dismiss(true);
    const platform::Json* path = platform::objectForKey(info, "path");
    if (path && path->is_string()) scanPictureAtPath(path->get<std::string>());
}

void BarcodeView::imagePickerControllerDidFailPicking(platform::ImagePickerController& picker,
                                                      const platform::Error& error) {
    picker.dismiss(true);
    showScanMessage(ZVFailureWords::wordsFor(ZVSystemFailure::PictureNotScanned, error.localizedDescription()));
}

// Cancelling the chooser leaves the session and the last picture as they were.
void BarcodeView::imagePickerControllerDidCancel(platform::ImagePickerController&) {}

void BarcodeView::scanPictureAtPath(const std::string& path) {
    // Choosing a picture is pointing the camera again.
    if (!session.running) session.startRunning();
    session.picturePath = path;
    std::optional<platform::Error> error;
    auto codes = platform::BarcodeReader::readPicture(path, error);
    // No value means the file could not be read. An empty list is a picture without codes: it goes
    // on and gets the message for a missing QR code.
    if (!codes) {
        ZVLog("[SCANNER] the picture is not read: %s", error->localizedDescription().c_str());
        // Clears the former picture, so it does not stand beside a message about another file. The
        // view is checked because a path can be handed in before the screen has loaded its views.
        if (pictureView) pictureView->setImage(std::nullopt);
        showScanMessage(ZVFailureWords::wordsFor(ZVSystemFailure::PictureNotScanned, error->localizedDescription()));
        return;
    }
    if (pictureView) pictureView->setImage(platform::Image::withContentsOfFile(path));
    // Kept as the last step: it may close the scanner, so nothing of this object should be used
    // after it.
    captureOutputDidOutputMetadataObjects(*codes);
}

void BarcodeView::captureOutputDidOutputMetadataObjects(const std::vector<platform::Barcode>& codes) {
    // After a vCard or web address is taken, further codes have no effect until the session runs
    // again.
    if (!session.running) return;
    std::string text;
    bool holdsQRCode = false;
    for (const auto& code : codes) {
        ZVLog(readLogFormat(code.type), code.text.c_str());
        text = code.text;
        if (code.type == platform::BarcodeType::QRCode) {
            if (barcode) barcode->setText(code.text);
            holdsQRCode = true;
        }
    }
    // One QR code among several codes is enough to go on. An empty list ends here as well, since
    // the loop never sets the flag.
    if (!holdsQRCode) {
        showScanMessage(ZVFailureWords::wordsFor(ZVLocalFailure::ScanNotQRCode));
        return;
    }
    ZVLog("--->> QRCode received: %s", text.c_str());
    if (text.find("BEGIN:VCARD") != std::string::npos && text.find("END:VCARD") != std::string::npos) {
        // Stopped before the import, so that codes arriving while the importer works are ignored.
        session.stopRunning();
        auto vcardImporter = VcardImporter::create();
        if (vcardImporter->importVcard(text)) {
            // The member is a weak pointer; the strong one held here ends with this method.
            importer = vcardImporter;
            return;
        }
        // The importer refused the text, so the scanner goes back to accepting codes before it
        // shows the message.
        session.startRunning();
        showScanMessage(ZVFailureWords::wordsFor(ZVLocalFailure::ScanNothingUsable));
        return;
    }
    // Only a web address opens: nothing else a code says is handed to the browser.
    const platform::Url url(text);
    if (url.isWebUrl()) {
        // Popping may release the last owner of this screen, and the method still has to open the
        // browser.
        std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
        // Must come before the browser opens: popScanner removes the scanner just when it is on
        // top, so a browser shown over it in the same stack would leave it there.
        popScanner();
        ZVUtilities::getAppDelegate().loadInAppBrowserWithRequest(text);
        return;
    }
    ZVLog("--->> scan: invalid url...");
    showScanMessage(ZVFailureWords::wordsFor(ZVLocalFailure::ScanNothingUsable));
}

void BarcodeView::showScanMessage(const ZVFailureText& words) {
    // Dropped, not queued: a message that comes while another is open is not shown later.
    if (alertOpenAlready) return;
    alertOpenAlready = true;
    ZVFailureWords::showAlert(words, this, kScanMessageAlertTag, std::string("OK"));
}

void BarcodeView::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    // The answer to the scan message frees the flag for the next one. Alerts with other tags
    // belong to the template screen.
    if (alert.tag() == kScanMessageAlertTag) {
        alertOpenAlready = false;
        return;
    }
    ZVViewController::clickedButtonAtIndex(alert, buttonIndex);
}

void BarcodeView::camCancelButtonAction() {
    // Keeps the screen alive until popScanner has returned, as the pop may drop its last owner.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    popScanner();
}

void BarcodeView::popScanner() {
    session.stopRunning();
    // Closes an open chooser too, so it does not outlive the screen it reports to.
    if (picturePicker && picturePicker->isVisible()) picturePicker->dismiss(false);
    platform::NavigationController* nav = navigationController();
    // Pops just when this screen is on top; otherwise the call would remove some other screen.
    // Without a navigation controller nothing is popped.
    if (nav && nav->topViewController() == this) nav->popViewControllerAnimated(false);
}
