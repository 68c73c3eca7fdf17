#pragma once
// The newer version the cache status's "appInfo" announces: the store-upgrade prompt, or, before
// the app has launched, the announcement kept until the home page is shown.
//
// One instance per process. Versions are compared as floats, as the platform writes them (so
// "2.10" reads as 2.1). The prompt shows on the main thread; callers on other threads wait until
// it is shown.

#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

class ZLAppVersionUpdater : public platform::AlertViewDelegate {
public:
    static ZLAppVersionUpdater& shared();

    // The announcement P of a cache status (null: nothing). Only a version strictly greater than
    // the app's prompts; before launch P is kept for `updateAppIfPending`. A mandatory prompt
    // raised while a return to the foreground is handled sets `ignoreRefresh`.
    void versionUpdate(const platform::Json& announcement);
    // Replays a kept announcement once (the home page was pushed).
    void updateAppIfPending();
    // Index 0 of the prompt (tag 1): the store page opens on the desktop (http or https only).
    // Every answer ends the prompt and the foreground refresh it held back.
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;

    std::optional<platform::Json> appVersionInfo() const;
    std::string appStoreURL() const;
    bool updateAlertDisplayed() const { return mUpdateAlertDisplayed.load(); }
    bool ignoreRefresh() const { return mIgnoreRefresh.load(); }
    void setIgnoreRefresh(bool value) { mIgnoreRefresh.store(value); }

    // Tests: the fields cleared.
    void resetForTesting();

private:
    ZLAppVersionUpdater() = default;
    mutable std::mutex mutex_;
    std::optional<platform::Json> mAppVersionInfo;
    std::string mAppStoreURL;
    std::atomic<bool> mUpdateAlertDisplayed{false};
    std::atomic<bool> mIgnoreRefresh{false};
};
