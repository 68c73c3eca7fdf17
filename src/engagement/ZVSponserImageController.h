#pragma once
// The sponsor screen: the cached sponsor image full screen with a close button. A touch anywhere
// opens the sponsor's link in the in-app browser; the close button goes back to the page that
// opened it. Only http and https links open; anything else is ignored.
//
// The view comes from the interface file "ZVSponserImageController": the image view
// "sponserImageView" and the button "closeButton" (action "close:"). Without the file the same
// views are made plainly.
//
// Made through the screen factory (ZVScreenKind::Sponsor) by the template screen that opens a
// sponsor URL. Main thread only.

#include "templates/ZVViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class ImageView;
}  // namespace platform

class InAppBrowserController;

class ZVSponserImageController : public ZVViewController {
public:
    explicit ZVSponserImageController(std::string nibName = "ZVSponserImageController");
    std::string className() const override { return "ZVSponserImageController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Sponsor; }
    bool followsPageToolbarSettings() const override { return false; }

    std::shared_ptr<platform::ImageView> sponserImageView;
    // The sponsor's link; nil: touches do nothing.
    std::optional<std::string> urlString;
    std::shared_ptr<platform::Button> closeButton;
    // The browser opened for the link while it is shown.
    std::shared_ptr<InAppBrowserController> browserController;

    // Keeps the link and shows the cached sponsor image.
    void loadSponserImageViewWithURLString(const std::optional<std::string>& link) override;
    void showSponserCloseButton() override;
    // Opens the link in the in-app browser (the no-internet alert when offline).
    void loadSponserPageLink();
    // Back to the page that opened the screen.
    void close();
    // The way back (platform/ui/WayBack.h): the close button.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override {
        close();
        return true;
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

protected:
    void loadView() override;
};
