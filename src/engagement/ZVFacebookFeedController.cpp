/*
 * A posting sheet that passes its text to a delegate and closes. The "postFeed:" action leads to
 * postFeed; the rest comes from ZVPostingTextScreen.
 */
#include "engagement/ZVFacebookFeedController.h"

#include "platform/ui/NavigationController.h"

ZVFacebookFeedController::ZVFacebookFeedController(std::string nibName, std::string text,
                                                   std::weak_ptr<ZVPostingDelegate> delegate)
    : ZVPostingTextScreen(std::move(nibName), std::move(text), std::move(delegate)) {
    // The window is named after it, as after the other posting sheet.
    setTitle("New post");
}

void ZVFacebookFeedController::viewWillAppear(bool animated) {
    ZVPostingTextScreen::viewWillAppear(animated);
    // Shown without animation, and skipped when the screen is in no navigation controller.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void ZVFacebookFeedController::postFeed() {
    // The screen stays alive while its delegate posts.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // Without a live delegate nothing is posted, yet the sheet still closes; without a text view
    // the delegate gets empty text.
    if (auto listener = liveDelegate()) listener->postFeed(postTextView ? postTextView->text() : std::string());
    dismissViewController(true);
}

bool ZVFacebookFeedController::performAction(const std::string& action) {
    if (action == "postFeed:") {
        postFeed();
        return true;
    }
    return ZVPostingTextScreen::performAction(action);
}
