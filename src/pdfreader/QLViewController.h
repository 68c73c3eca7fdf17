#pragma once
// The previewer for documents that must not be shared: no share or "Open with…" button, neither
// in the content nor in the navigation bar. Bar buttons that appear while the item loads are
// removed by a timer every 0.1 s, from creation until 5 s after the previewer first appeared, and
// by every layout pass after that.
//
// Main thread only.

#include "pdfreader/QLPreviewController.h"

#include <memory>
#include <optional>

namespace platform {
class Timer;
}

class QLViewController : public QLPreviewController {
public:
    static constexpr double kHideInterval = 0.1;
    static constexpr double kHideFor = 5.0;

    QLViewController();
    ~QLViewController() override;
    std::string className() const override { return "QLViewController"; }

    // The repeating timer that hides the right-hand bar buttons, while it runs.
    std::shared_ptr<platform::Timer> rightBtnDisableTimer;

    // Removes every right-hand bar button of the navigation item.
    void hideRightButton();
    // Stops the hiding timer and forgets it.
    void cancelTimer();
    // No page URL.
    std::optional<platform::Url> URL() const { return std::nullopt; }

    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

protected:
    bool offersOpenWith() const override { return false; }

private:
    bool appeared_ = false;
};
