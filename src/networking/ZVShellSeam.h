#pragma once
// What the network layer reads and writes of the application shell's state, and the shell's
// launch timer that it stops. The shell provides them (src/appshell/ZVShellSeams.cpp); the shell's
// operations that the network layer asks for go through ZVAppDelegateCalls. Any thread.

#include <optional>
#include <string>

#include "platform/Values.h"

struct ZVFailure;

namespace ZVShellSeam {

// Network reachability as the shell last saw it; a request that finds no connection clears it.
bool isReachable();
void setIsReachable(bool reachable);
// A background fetch runs (cache paths then use the staging folders).
bool bgFetch();
// A content or design refresh or a restart runs.
bool refreshInProgress();
// A refresh started from the background runs.
bool isBackgroundRefreshIsInProgress();
// The clean-refresh failure alert is on screen.
bool isRefreshAlertDisplayed();
// The app launched from the cached content.
bool launchedWithExistingCache();
void setIsTimeStampFetchFailed(bool failed);
void setShouldDeleteTemplateResources(bool value);
void setHomePageURLString(std::string url);
// The launch's app settings have arrived (the launch record is made when there is none yet).
void markAppSettingsReceived();
// Stops the launch timer (from any thread).
void destroyAppLaunchTimer();
// A refresh that failed: the page that asked hears it in the failure's words (from any thread;
// on the main loop).
void tellRefreshFailure(const std::optional<ZVFailure>& failure);

// Image preloading (main thread).
// The launch's ads step has ended (ads done in the launch record).
bool launchAdsDone();
// The template resources of the design have all been cached once with image preloading on.
bool isQUollTemplateCachingFinished();
// The rotating sync icon of a preload run.
void runSpinAnimationOnView(bool show);
// The internet connection as the shell sees it (reachability monitor).
bool isInternetAvailable();
// The home page is in the window (the launch has ended).
bool isAppLaunched();
// When the top screen downloads an issue: its flag is cleared and its downloaded category ids
// returned; nothing otherwise.
std::optional<platform::Json> takeIssueDownloadOfTopScreen();

}  // namespace ZVShellSeam
