/*
 * Shows a cached picture and turns touches on it into opening a link in the in-app browser. The
 * link may arrive before or after the views exist: loadSponserImageViewWithURLString stores it and
 * fills the image view if there is one, and viewDidLoad fills it otherwise. touchesBegan separates
 * touches on the close button from the rest, which go to loadSponserPageLink. browserController
 * remembers the opened browser so that further touches do not stack a second one, and it is
 * dropped when this screen appears again or closes.
 */
#include "engagement/ZVSponserImageController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "engagement/ZVAdsLinks.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

ZVSponserImageController::ZVSponserImageController(std::string nibName) : ZVViewController(std::move(nibName)) {}

void ZVSponserImageController::loadView() {
    auto file = nibName().empty() ? std::nullopt : platform::InterfaceFile::load(nibName());
    // An interface file without the image view counts as no file at all, since the code below uses
    // sponserImageView without a null check.
    if (file && file->outlet<platform::ImageView>("sponserImageView")) {
        setView(file->view);
        sponserImageView = file->outlet<platform::ImageView>("sponserImageView");
        closeButton = file->outlet<platform::Button>("closeButton");
    } else {
        ZVViewController::loadView();
        sponserImageView = std::make_shared<platform::ImageView>(view().bounds());
        sponserImageView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        view().addSubview(sponserImageView);
    }
    // Covers both paths: the views made by hand and an interface file that lacks the button. It is
    // added after the image view and so lies above it.
    if (!closeButton) {
        closeButton = std::make_shared<platform::Button>();
        // A width of 768 puts the button at x = 718 to 758, 10 points from the right edge.
        closeButton->setFrame(platform::Rect{view().bounds().size.width - 50, 20, 40, 40});
        closeButton->setTitle(std::string("X"));
        view().addSubview(closeButton);
    }
    sponserImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    // With interaction off, a touch over the picture goes to the view behind it and on to this
    // controller's touchesBegan.
    sponserImageView->setUserInteractionEnabled(false);
    // The button is owned by this screen, so its action holds the screen weakly to avoid a cycle.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    closeButton->addAction(
        [weak](platform::Control&) {
            if (auto self = std::dynamic_pointer_cast<ZVSponserImageController>(weak.lock())) self->close();
        },
        platform::ControlEventTouchUpInside);
}

void ZVSponserImageController::viewDidLoad() {
    ZVViewController::viewDidLoad();
    // The window is named after what it shows; the sponsor's picture has no name of its own.
    setTitle("Sponsor");
    // A link set before the view was loaded is enough to ask the cache for the picture; without
    // one the cache must report that it has an image.
    if (urlString || ZVCache::sharedCache().isSponserImagePresent())
        sponserImageView->setImage(ZVCache::sharedCache().getSponserPageImage());
}

void ZVSponserImageController::viewWillAppear(bool animated) {
    ZVViewController::viewWillAppear(animated);
    // Back from the browser: the next touch opens the link again.
    browserController.reset();
}

void ZVSponserImageController::loadSponserImageViewWithURLString(const std::optional<std::string>& link) {
    urlString = link;
    // Before the view is loaded there is no image view to fill; the stored link makes viewDidLoad
    // fetch the picture later.
    if (sponserImageView) sponserImageView->setImage(ZVCache::sharedCache().getSponserPageImage());
}

void ZVSponserImageController::showSponserCloseButton() {
    if (closeButton) closeButton->setHidden(false);
}

void ZVSponserImageController::loadSponserPageLink() {
    if (!urlString) return;
    if (!ZVUtilities::getAppDelegate().isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, nullptr, std::string("OK"), std::nullopt);
        return;
    }
    // While the browser is on the stack the touch opens nothing; once the user came back from it,
    // the link opens again.
    if (browserController && browserController->navigationController()) return;
    browserController = zvads::openInBrowser(*this, urlString);
}

void ZVSponserImageController::close() {
    // Popping can release the last other owner of this screen, and browserController is still used
    // after it; the local pointer keeps the object alive until the method ends.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (auto nav = ZVUtilities::getAppDelegate().navController()) nav->popViewControllerAnimated(true);
    browserController.reset();
}

void ZVSponserImageController::touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    // A touch on the close button closes the screen; it opens no link on the way.
    const bool onCloseButton = std::any_of(touches.begin(), touches.end(), [this](const platform::Touch& touch) {
        // A hidden button does not count, so a touch at its place opens the link like a touch
        // elsewhere.
        if (!closeButton || closeButton->isHidden()) return false;
        const platform::View* view = touch.viewPtr();
        // A touch counts as on the button when its view is the button or lies inside it, or when
        // its position falls within the button's bounds, whatever view received it.
        return (view && view->isDescendantOfView(closeButton.get())) ||
               closeButton->bounds().contains(touch.locationInView(closeButton.get()));
    });
    if (!onCloseButton) loadSponserPageLink();
    // The base class gets the touches in both cases, including those on the close button.
    ZVViewController::touchesBegan(touches, event);
}

bool ZVSponserImageController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const { return true; }

unsigned ZVSponserImageController::supportedInterfaceOrientations() const { return platform::InterfaceOrientationMaskAll; }

platform::View* ZVSponserImageController::ownWayBackControl() {
    // A hidden close button is not offered as a way back.
    return closeButton && !closeButton->isHidden() ? closeButton.get() : nullptr;
}
