#pragma once
// The application delegate's operations that the network layer calls and that the application
// shell provides (sign-in page, refresh progress, network-error display, template icons,
// background-fetch reports). The shell installs them when it starts; tests install recorders.
//
// Each call is made on the thread the caller chooses (the callers run anything the user sees on
// the main thread). A call that no one has installed does nothing but write a log line saying so,
// so a missing shell step is visible in the log, never a silent success.

#include <functional>
#include <optional>
#include <string>

#include "networking/ZVFailureWords.h"
#include "platform/HookTable.h"
#include "platform/Values.h"

struct ZVAppDelegateCalls : platform::HookTable<ZVAppDelegateCalls> {
    // Replaces the window's root by the sign-in page of this URL.
    std::function<void(const std::string& url)> showLoginPage;
    // Refresh progress: downloads of the batch ended, downloads started.
    std::function<void(int done, int total)> updateDownloadProgressLabel;
    // Caches the icons of the templates once all templates have arrived.
    std::function<void()> cacheTemplateIcons;
    // Shows the network-error alert of a failed refresh, or goes on from the cached content;
    // `failure`, when the caller knows it, is what failed (told once the cached home page shows).
    std::function<void(const std::optional<ZVFailure>& failure)> displayNetWorkErrorOnCleanRefresh;
    // One part of a background fetch ended well / failed.
    std::function<void()> bgFetchComplete;
    std::function<void()> bgFetchFailed;
    // Deletes the account's cached data and starts the launch again (online; offline it shows the
    // network alert). Its deletions are done when it returns.
    std::function<void()> resetAndReLaunchApp;
    // Starts the content again from the server, the cached design and content set aside as the
    // committed state until the new ones are whole (the shell's restart from scratch).
    std::function<void()> restartKeepingTheCacheAside;
    // Stores and announces the templates of an all-templates answer (a design bundle's).
    std::function<void(const platform::Json& answer, bool needToCache)> recievedAllTemplateInfo;
    // The launch cannot go on and it is known why: says so at once (an alert with its title and
    // message keys, and `detail`: what was asked and what came back) instead of the slow-network
    // alert's guess.
    std::function<void(const ZVFailureText& words)> launchFailed;
    // An answer the launch goes on without (the message table, the ads list) was refused: told over
    // the home page, with what is used in its place.
    std::function<void(const ZVFailure& failure, ZVShownInstead instead)> launchAnswerRefused;

    // Run the installed call, or log that the shell does not provide it.
    static void callShowLoginPage(const std::string& url);
    static void callUpdateDownloadProgressLabel(int done, int total);
    static void callCacheTemplateIcons();
    static void callDisplayNetWorkErrorOnCleanRefresh(const std::optional<ZVFailure>& failure = std::nullopt);
    static void callBgFetchComplete();
    static void callBgFetchFailed();
    static void callResetAndReLaunchApp();
    static void callRestartKeepingTheCacheAside();
    static void callRecievedAllTemplateInfo(const platform::Json& answer, bool needToCache);
    static void callLaunchFailed(const ZVFailureText& words);
    static void callLaunchAnswerRefused(const ZVFailure& failure, ZVShownInstead instead);
};
