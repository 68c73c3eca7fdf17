#pragma once
// The generated PDF screen as the template screens see it: what its buttons ask of the screen that
// opened it, and how that screen makes one. The screen factory makes it (its class lives with the
// screens); the base screen never names its class.
//
// Main thread only.

#include <memory>
#include <string>

namespace platform {
class ViewController;
}

// What the PDF screen hands to the screen that opened it. Every call is optional: a delegate
// that does not take one leaves the tap without effect.
class ZVPDFViewControllerDelegate {
public:
    virtual ~ZVPDFViewControllerDelegate() = default;
    // The share button: the PDF share panel.
    virtual void displayPDFActivityView() {}
    // The done button: the PDF screen goes.
    virtual void closePDF() {}
    // After a rotation: a visible share panel follows the new orientation.
    virtual void resetPDFPopoverIfVisible() {}
    // The window's print command over the PDF screen.
    virtual void previewPressed() {}
};

// The interface file of the PDF screen.
inline constexpr const char* kPDFScreenInterfaceFile = "ZVPDFViewController";

// A new PDF screen showing the file at `pdfPath`, its views from the interface file `nibName`,
// reporting to `delegate`, which it does not keep alive. Defined by the screen factory.
std::shared_ptr<platform::ViewController> makePDFScreen(const std::string& nibName, const std::string& pdfPath,
                                                        std::weak_ptr<ZVPDFViewControllerDelegate> delegate);
