// The network alert: the offline device's and the slow launch's words from the words table.

#include <memory>
#include <vector>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/MainLoop.h"
#include "platform/ui/AlertView.h"
#include "networking/ZVFailureWords.h"

namespace {

struct AlertButtons {
    std::optional<std::string> cancel;
    std::vector<std::string> others;
};

AlertButtons networkAlertButtons(const std::optional<std::string>& title1, const std::optional<std::string>& title2) {
    if (title1 && title2) return {ZVLocalizedString(*title1), {ZVLocalizedString(*title2)}};
    if (title2) return {ZVLocalizedString(*title2), {}};
    if (title1) return {ZVLocalizedString(*title1), {}};
    return {ZVLocalizedString("Try Again"), {}};
}

}  // namespace

void ZVUtilities::displayInternetAlertMessageWithTag(int tag, platform::AlertDelegateRef delegateRef,
                                                     const std::optional<std::string>& title1,
                                                     const std::optional<std::string>& title2) {
    // The slow-network alert of the launch is shown whatever reachability says.
    if (tag != 1 && getAppDelegate().isReachable()) return;

    const bool slowNetwork = tag == 1;
    const ZVFailureText words = ZVFailureWords::wordsFor(slowNetwork ? ZVLocalFailure::SlowNetwork : ZVLocalFailure::NoConnection);
    std::string title = ZVLocalizedString(words.titleKey());
    std::string message = ZVFailureWords::alertMessage(words);
    AlertButtons buttons = networkAlertButtons(title1, title2);

    // The application delegate's one-alert-at-a-time flag is tested and set on the main thread only,
    // so calls from several threads cannot both get past it.
    platform::runOnMain([tag, delegateRef = std::move(delegateRef), title = std::move(title), message = std::move(message),
                         buttons = std::move(buttons)]() mutable {
        platform::AlertViewDelegate* delegate = delegateRef.lock();
        // Only the application delegate's alerts are one at a time; other delegates get a new alert
        // on every call.
        if (auto* appDelegate = dynamic_cast<Zelvo_IPadAppDelegate*>(delegate)) {
            if (appDelegate->isAlertBeingDisplayed()) {
                appDelegate->resetAppLaunchTimer(false);
                return;
            }
            appDelegate->setIsAlertBeingDisplayed(true);
        }
        auto alert = platform::AlertView::create(std::move(title), std::move(message), delegate, std::move(buttons.cancel),
                                                 std::move(buttons.others));
        if (tag != 0) alert->setTag(tag);
        alert->show();
    });
}

