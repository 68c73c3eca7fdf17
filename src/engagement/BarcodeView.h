#pragma once
// The barcode scanner ("http://appsurl/QRReader"). A desktop has no camera to point at a code, so
// the scanner reads pictures: "Open picture…" chooses one (the desktop's file chooser), the
// picture fills `livevideo` and its codes are read as a camera's reader reports them.
//
// Only QR codes are acted on: a web address (http or https with a host) closes the scanner and
// opens in the in-app browser; a vCard (the text holds "BEGIN:VCARD" and "END:VCARD") goes to a
// VcardImporter, which offers it for the address book; any other QR text gives "No valid VCard or
// URL received". Retail barcodes alone, or a picture without any code, give "Try scanning QR-Code
// only". A file that is no picture gives a message of its own. One message is shown at a time
// (`alertOpenAlready`, tag 9009); while it is open, reads that would show another show nothing.
//
// The interface file "BarcodeView" supplies `livevideo` (with the image view "pictureView"),
// `barcode`, `camCancelButton` and "openPictureButton". Made through the screen factory
// (ZVScreenKind::Barcode). Main thread.

#include "networking/ZVFailureWords.h"
#include "platform/BarcodeReader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePicker.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class Label;
class View;
}  // namespace platform

class VcardImporter;

// The template screen is already the delegate of its alerts and picture choosers.
class BarcodeView : public ZVViewController {
public:
    static constexpr int kScanMessageAlertTag = 9009;

    // Where codes come from: the picture the user opened. Running from viewDidLoad until a vCard
    // or web address is taken or the user cancels; pictures opened while it is stopped start it.
    struct CaptureSession {
        bool running = false;
        // The picture being read ("" before the first).
        std::string picturePath;
        void startRunning() { running = true; }
        void stopRunning() { running = false; }
    };

    explicit BarcodeView(std::string nibName = "BarcodeView");
    ~BarcodeView() override;
    std::string className() const override { return "BarcodeView"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Barcode; }
    bool followsPageToolbarSettings() const override { return false; }

    std::shared_ptr<platform::View> livevideo;
    std::shared_ptr<platform::Label> barcode;
    std::shared_ptr<platform::Button> camCancelButton;
    std::shared_ptr<platform::Button> openPictureButton;
    // The picture shown in `livevideo`.
    std::shared_ptr<platform::ImageView> pictureView;
    CaptureSession session;
    bool alertOpenAlready = false;
    // The importer of the last vCard taken (it keeps itself alive while its form is shown).
    std::weak_ptr<VcardImporter> importer;
    // The file chooser while it is shown.
    std::shared_ptr<platform::ImagePickerController> picturePicker;

    void viewDidLoad() override;
    // Sets the session up and starts it.
    void capture();
    // What the reader found in one picture (the camera's metadata output).
    void captureOutputDidOutputMetadataObjects(const std::vector<platform::Barcode>& codes);
    void camCancelButtonAction();
    // Shows the file chooser for a picture.
    void openPictureAction();
    // Reads the picture at `path` (the chooser's choice; tests hand a path).
    void scanPictureAtPath(const std::string& path);

    // The message alert's answer (tag 9009).
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
                                                    const platform::Image& image, const platform::Json& info) override;
    void imagePickerControllerDidFailPicking(platform::ImagePickerController& picker,
                                             const platform::Error& error) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

protected:
    void loadView() override;

private:
    // The alert of the scan's failure in the words table's words, unless one is on screen already.
    void showScanMessage(const ZVFailureText& words);
    // Closes the scanner (the session stopped first).
    void popScanner();
};
