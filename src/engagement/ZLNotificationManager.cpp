/*
 * Registers the device for push, sorts incoming payloads by kind and carries out what they ask
 * for, and answers the pages' notification commands. The entry with a completion handler looks for
 * a background fetch first; when fetching is switched off or the push is not a silent one, it
 * hands the payload to the plain entry. That one tries the newsstand icon, then the reviews and
 * the store, and last acts on the application state. A stored payload is announced to the open
 * pages through the callback each page names in its own HTML. Network requests run on a worker
 * queue, and the icon work checks alive_ before it touches anything on the main thread.
 */
#include "engagement/ZLNotificationManager.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "accounts/ZLUserReviewManager.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "engagement/ZLNotificationDataManager.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/LogSecrets.h"
#include "platform/ui/PushTransport.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "screens/ZVCustomWebPage.h"
#include "templates/ZVBridgeAnswer.h"
#include "core/ZVBridgeCommandUrl.h"
#include "templates/ZVViewController.h"

using platform::Json;

namespace {

// Pictures past this are not icons.
constexpr long long kMaximumIconBytes = 4 * 1024 * 1024;
constexpr double kIconDeadline = 30;
// Only the start of the push server's answer is logged.
constexpr size_t kLoggedAnswerBytes = 200;

platform::UserDefaults& notificationDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// Null for a payload that is not an object as well as for one without the dictionary, so callers
// test the result before they look up a key in it.
const Json* params(const Json& payload) {
    return payload.is_object() ? platform::dictionaryForKey(payload, "params") : nullptr;
}

// A missing dictionary and a missing key both read as false. What counts as true in a value that
// is there is left to platform::boolValue.
bool paramIsTrue(const Json& payload, std::string_view key) {
    const Json* p = params(payload);
    const Json* value = p ? platform::objectForKey(*p, key) : nullptr;
    return value && platform::boolValue(*value);
}

// "aps"."alert" when it is a text that is not empty.
std::optional<std::string> alertText(const Json& payload) {
    const Json* aps = payload.is_object() ? platform::dictionaryForKey(payload, "aps") : nullptr;
    const Json* alert = aps ? platform::objectForKey(*aps, "alert") : nullptr;
    // Push payloads may also carry the alert as a dictionary with title and body. That form gives
    // nullopt here, and so no in-app banner.
    if (!alert || !alert->is_string() || alert->get<std::string>().empty()) return std::nullopt;
    return alert->get<std::string>();
}

std::optional<std::pair<double, double>> knownLocation() {
    const std::string info = ZVUtilities::getAppDelegate().locationInfo();
    if (info.empty()) return std::nullopt;
    double latitude = 0, longitude = 0;
    // Both numbers must be read: "12.5,-3" gives the pair 12.5 and -3, while "12.5" alone converts
    // one value and counts as no location. Text after the second number is ignored.
    if (std::sscanf(info.c_str(), "%lf,%lf", &latitude, &longitude) != 2) return std::nullopt;
    return std::make_pair(latitude, longitude);
}

}  // namespace

ZLNotificationManager::ZLNotificationManager() = default;

// The value turns false first. Then the member itself is released, which expires the weak pointer
// that the icon work locks before it goes on.
ZLNotificationManager::~ZLNotificationManager() { *alive_ = false; }

// ---- registration -----------------------------------------------------------------------------------

void ZLNotificationManager::registerForPushNotifications() {
    auto& app = platform::Application::shared();
    auto& transport = platform::PushTransport::shared();
    // Clears whatever badge is showing, including the 1 that a new newsstand icon sets.
    app.setApplicationIconBadgeNumber(0);
    // The desktop has user-notification settings: badge, sound and alert.
    transport.registerUserNotificationSettings(platform::PushTransport::Badge | platform::PushTransport::Sound |
                                               platform::PushTransport::Alert);
    transport.registerForRemoteNotifications();
}

std::string ZLNotificationManager::tokenDescription(const std::string& tokenBytes) {
    static const char* digits = "0123456789abcdef";
    std::string out = "<";
    for (size_t i = 0; i < tokenBytes.size(); ++i) {
        // The blank goes in front of bytes 4, 8, 12 and so on, never at the start or the end. A
        // token of 32 bytes becomes 64 digits with 7 blanks.
        if (i > 0 && i % 4 == 0) out += ' ';
        // Without the unsigned cast a byte such as 0xF3 could be a negative char, and the shift
        // below would index in front of the digit table.
        const auto c = static_cast<unsigned char>(tokenBytes[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// An empty token has the description "<>", which becomes an empty text here. The registration
// relies on that to notice that there is nothing to send.
std::string ZLNotificationManager::tokenText(const std::string& description) {
    std::string text;
    for (char c : description)
        if (c != '<' && c != '>' && c != ' ') text += c;
    return text;
}

void ZLNotificationManager::applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application& /*app*/,
                                                                                       const std::string& deviceToken) {
    const std::string token = tokenText(tokenDescription(deviceToken));
    const std::string deviceId = UIDevice::deviceUniqueIdentifier();
    // Both identify the device to anyone who reads the log.
    platform::keepOutOfLog(token);
    // Both values are announced to the log filter before the two log lines that follow, since the
    // first prints the token and the second an address built from both.
    platform::keepOutOfLog(deviceId);
    ZVLog("Device registered with APNS generating devToken - %s", token.c_str());
    // Without a token the push server has nothing to address, so no request is made.
    if (token.empty()) return;
    // The address, with the location when one is known, is put together on the calling thread. The
    // worker then needs nothing but its own copy of the request.
    const std::string url = ZVEndpoints::current().pushRegistration(token, deviceId, knownLocation());
    ZVLog("Registering device with Zelvo server for sending push notifications %s", url.c_str());
    platform::UrlRequest request{platform::Url(url)};
    request.setKind(platform::RequestKind::Settings);
    // The work captures only the request and never this object, so it may outlast the manager
    // without a check of alive_.
    platform::DispatchQueue::global().async([request] {
        const ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::PushRegistration, request);
        // Registered only when the push server says so; nothing is stored and nothing repeated.
        if (!result.accepted()) {
            ZVLog("Not registered with zelvo apn server - %s", ZVFailureWords::wordsFor(result.failure()).detail().c_str());
            return;
        }
        // An answer shorter than the limit is taken whole, because substr stops at the end of the
        // text.
        const std::string answer = result.body().substr(0, kLoggedAnswerBytes);
        ZVLog("Registered with zelvo apn server - %s", answer.c_str());
    });
}

void ZLNotificationManager::applicationDidFailToRegisterForRemoteNotificationsWithError(platform::Application& /*app*/,
                                                                                       const platform::Error& error) {
    ZVLog("remote notification error %s", error.localizedDescription().c_str());
}

// ---- payloads -----------------------------------------------------------------------------------------

int ZLNotificationManager::remoteNotificationTypeFromNotificationPayload(const Json& payload) {
    // An empty object counts as no payload, the same as a value that is no object at all.
    if (!payload.is_object() || payload.empty()) return NoPayload;
    if (!params(payload)) return Plain;
    // Tested before the deep link, so a payload with both "newsstand" true and a "deeplink" is
    // type 3 and its link is not followed.
    if (paramIsTrue(payload, "newsstand")) return Newsstand;
    // Dereferencing is allowed here because a payload without the dictionary has already left as
    // Plain.
    const Json* deeplink = platform::objectForKey(*params(payload), "deeplink");
    // A single character such as "/" is no deep link, and neither is a value that is not text.
    // Such a payload can still be a background fetch or Other.
    if (deeplink && deeplink->is_string() && deeplink->get<std::string>().size() > 1) return DeepLink;
    if (paramIsTrue(payload, "bgFetch")) return BackgroundFetch;
    return Other;
}

void ZLNotificationManager::handlePushNotifcation(const Json& payload) {
    // Acts on deep links alone. Icons, reviews and the store are handled by
    // applicationDidReceiveRemoteNotification, which this does not call.
    if (remoteNotificationTypeFromNotificationPayload(payload) == DeepLink) processDeeplinkingPushNotification(payload);
}

void ZLNotificationManager::applicationDidReceiveRemoteNotificationFetchCompletionHandler(
    platform::Application& app, const Json& userInfo, std::function<void(platform::BackgroundFetchResult)> completionHandler) {
    // Every path ends in exactly one call of the handler: the system waits for it.
    auto complete = [&completionHandler](platform::BackgroundFetchResult result) {
        if (!completionHandler) return;
        // The handler is moved to a local and the parameter set to null before the call, because a
        // moved-from std::function has no specified state. A second complete then finds null and
        // does nothing.
        auto call = std::move(completionHandler);
        completionHandler = nullptr;
        call(result);
    };
    ZVLog("Push Notification Payload: %s", platform::toJsonText(userInfo).c_str());
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    const Json* fetch = settings && settings->is_object() ? platform::dictionaryForKey(*settings, "iOS7backgroundFetch") : nullptr;
    const Json* enable = fetch ? platform::objectForKey(*fetch, "enable") : nullptr;
    // The setting has to be the text "true". A JSON boolean, a missing key or missing settings all
    // count as switched off, and the payload takes the plain path.
    if (!enable || !enable->is_string() || enable->get<std::string>() != "true") {
        applicationDidReceiveRemoteNotification(app, userInfo);
        return complete(platform::BackgroundFetchResult::NoData);
    }
    ZVLog("didReceiveRemoteNotification:fetchCompletionHandler:");
    const Json* aps = userInfo.is_object() ? platform::dictionaryForKey(userInfo, "aps") : nullptr;
    const Json* available = aps ? platform::objectForKey(*aps, "content-available") : nullptr;
    // Only a push marked with the number 1 here is a silent one. An ordinary push is handled like
    // one received without a completion handler and reports NoData.
    if (!available || platform::integerValue(*available) != 1) {
        applicationDidReceiveRemoteNotification(app, userInfo);
        return complete(platform::BackgroundFetchResult::NoData);
    }
    const Json* p = params(userInfo);
    const Json* bgFetch = p ? platform::objectForKey(*p, "bgFetch") : nullptr;
    // A silent push that does not ask for a fetch ends here. It does not reach the plain entry, so
    // it is neither stored nor announced to the pages.
    if (!bgFetch || platform::integerValue(*bgFetch) != 1) return complete(platform::BackgroundFetchResult::NoData);
    ZVLog("Bg Fecth from silent Push");
    auto& delegate = ZVUtilities::getAppDelegate();
    // Set before the fetch starts. doBgFetch then takes over the handler, so the local complete
    // must not be used after that call.
    if (delegate.isInForeground()) delegate.setForegroundBGFetch(true);
    // The fetch answers the handler once, when it ends.
    delegate.doBgFetch(std::move(completionHandler));
}

void ZLNotificationManager::applicationDidReceiveRemoteNotification(platform::Application& app, const Json& userInfo) {
    if (!userInfo.is_object()) return;
    // A newsstand payload is used up here even when its icon cannot be fetched. It is not stored,
    // starts no review fetch and opens nothing.
    if (downloadAndUpdateIconForNewsstandIssueForNotif(userInfo)) return;
    // Looks at the flag and not at the payload type, so a payload can refresh the reviews and
    // still be stored and open a deep link below.
    if (paramIsTrue(userInfo, "rating")) {
        // A synchronous fetch of every review: never on the main thread.
        platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([] {
            ZVLog("[PUSH] reviews changed; fetching them");
            ZLUserReviewManager::sharedManager().getAllReviewsFromServerSyncronously();
        });
    }
    if (ZLNotificationDataManager::isNotificationStoreEnabled()) {
        // Stored before the pages are told, because notifyNewNotification asks the store for the
        // count it passes on.
        ZLNotificationDataManager::storeNotificationPayload(userInfo);
        notifyNewNotification();
    }
    switch (app.applicationState()) {
        case platform::ApplicationState::Inactive: {
            notificationDefaults().setString("Notification", kLaunchSource);
            // The refresh is marked as pending only when the app had already been launched and the
            // payload really is a deep link.
            if (remoteNotificationTypeFromNotificationPayload(userInfo) == DeepLink &&
                ZVUtilities::getAppDelegate().isAppLaunched())
                notificationDefaults().setBool(true, "B2FDeeplinkRefreshPending");
            // Written out before the deep link is processed, so that the launch source and the
            // refresh mark are already in the defaults by then.
            notificationDefaults().synchronize();
            // Every payload that arrives in the inactive state is passed on here, whatever its
            // type, while handlePushNotifcation filters for deep links first.
            processDeeplinkingPushNotification(userInfo);
            ZVLog("[APN_STATE] App is inactive : background/lanching");
            break;
        }
        case platform::ApplicationState::Active:
            processNotificationInForeground(userInfo);
            break;
        // In the background nothing is opened or shown. The review fetch, the store and the page
        // callbacks above have already had their turn.
        case platform::ApplicationState::Background:
            break;
    }
}

bool ZLNotificationManager::downloadAndUpdateIconForNewsstandIssueForNotif(const Json& payload) {
    // False means the payload is of another kind and the caller goes on with it. Each later return
    // is true, whatever became of the icon.
    if (remoteNotificationTypeFromNotificationPayload(payload) != Newsstand) return false;
    const Json* p = params(payload);
    const Json* icon = p ? platform::objectForKey(*p, "icon_url") : nullptr;
    const std::string text = icon && icon->is_string() ? icon->get<std::string>() : std::string();
    ZVLog("iconImgeUrl %s", text.c_str());
    const platform::Url url(text);
    std::string scheme = url.isValid() && url.scheme() ? *url.scheme() : std::string();
    // Lower case lets "HTTPS" pass the comparison below. The unsigned cast is needed because
    // std::tolower is undefined for negative values other than EOF.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A missing or unusable address still answers true: the payload was a newsstand one, there is
    // just nothing to fetch.
    if (text.empty() || !url.isValid() || !url.host()) return true;
    // The icon comes from the web, never from a file or another scheme a payload could name.
    if (scheme != "http" && scheme != "https") {
        ZVLog("[APN_STATE] newsstand icon refused: only http and https addresses are fetched");
        return true;
    }
    platform::UrlRequest request(url);
    request.setKind(platform::RequestKind::Image);
    request.maximumBodyBytes = kMaximumIconBytes;
    request.deadlineInterval = kIconDeadline;
    // A weak copy, so that a slow download does not keep the flag alive after the manager is gone.
    std::weak_ptr<bool> alive = alive_;
    platform::DispatchQueue::global().async([request, alive] {
        ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::Picture, request);
        // The picture is decoded on the worker only to learn whether the bytes are one. The
        // decoded image is dropped and the raw bytes go to the transport.
        const bool good = result.accepted() && platform::Image::withData(result.body()).has_value();
        // The body is taken out of the result only now, after the check above has read it.
        std::string bytes = good ? result.takeBody() : std::string();
        platform::runOnMain([alive, good, bytes = std::move(bytes)] {
            // The manager may have been destroyed while the download ran. In that case neither the
            // icon nor the badge changes.
            if (!alive.lock()) return;
            // The badge is set only after the transport has accepted the icon, so a failed update
            // leaves the old badge standing.
            if (good && platform::PushTransport::shared().setNewsstandIconData(bytes)) {
                ZVLog("image got downloaded");
                platform::Application::shared().setApplicationIconBadgeNumber(1);
            } else {
                ZVLog("Something wrong: Icon didn't update");
            }
        });
    });
    return true;
}

void ZLNotificationManager::processNotificationInForeground(const Json& payload) {
    // The build decides in its info dictionary whether banners are shown at all. When they are
    // not, no refresh is noted either.
    if (!platform::Bundle::main().boolForInfoDictionaryKey("EnableInAppNotificationForAPN")) return;
    const auto alert = alertText(payload);
    if (!alert) return;
    // The program shows its own banner: no page sent it, so no command is made for it.
    std::string link;
    // A payload without a usable deep link still shows its banner, with an empty link. The home
    // page refresh is noted only when there is a link.
    if (const auto url = deeplinkUrlFromPushNotificationPayload(payload)) {
        link = url->absoluteString();
        saveRefreshForDeeplinkRequiredInPref();
    }
    ZLDocumentRequestHandler::sharedHandler().showInAppNotificationPopup(*alert, link);
}

// ---- the store and pages ------------------------------------------------------------------------------

void ZLNotificationManager::startPollingForNotification() {
    // The returned manager is not used; the access itself is what this call is for.
    if (ZLNotificationDataManager::isNotificationStoreEnabled()) ZLNotificationDataManager::sharedManager();
}

void ZLNotificationManager::notifyNewNotification() {
    // Read once before the loop, so every page is told the same number.
    const long count = ZLNotificationDataManager::newNotificationCount();
    // Held weakly: reading a page's HTML turns the main loop, which may close any of the others.
    std::vector<std::weak_ptr<platform::View>> pages;
    auto add = [&pages](platform::WebView* page) {
        if (page) pages.push_back(page->weak_from_this());
    };
    auto& model = ZVDataSourceManager::sharedInstance();
    if (auto toolbar = model.getToolBarPage()) add(toolbar->webView());
    if (auto bottom = model.getBottomToolBarPage()) add(bottom->webView());
    // The section menu shows no page of its own in this build.
    auto& delegate = ZVUtilities::getAppDelegate();
    // Only a ZVViewController on top of the navigation stack contributes its current page. With
    // another kind of screen there, just the toolbars are told.
    if (auto nav = delegate.navController())
        if (auto* screen = dynamic_cast<ZVViewController*>(nav->topViewController())) add(screen->currentPageWebView());
    for (const auto& weak : pages) {
        // The lock keeps this page alive for the whole pass, even if it is closed while its HTML
        // is being read. A page closed earlier is skipped.
        const std::shared_ptr<platform::View> held = weak.lock();
        if (!held) continue;
        // The cast down is valid because add accepts nothing but web views.
        auto* page = static_cast<platform::WebView*>(held.get());
        const std::string html = page->stringByEvaluatingJavaScript(ZVBridgeAnswer::documentHtmlScript());
        const auto settings = delegate.getRegisterSettingInfoFromContent(html);
        // A page that registered no settings or names no callback is passed over, and the
        // remaining pages are still told.
        if (!settings || !settings->is_object()) continue;
        const Json* callback = platform::objectForKey(*settings, "notificationCallback");
        if (!callback || !callback->is_string()) continue;
        if (auto script = ZVBridgeAnswer::callbackScript(callback->get<std::string>(), Json(count)))
            page->evaluateJavaScript(*script, nullptr);
    }
}

bool ZLNotificationManager::processNotificationRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView) {
    const platform::UrlRequest& request = command.request();
    const std::string& text = command.text();
    // False tells the caller that the command belongs to someone else. Any command under this
    // prefix answers true, even one that matches neither branch below.
    if (!command.names("notifications/")) return false;
    if (command.names("notifications/getjson")) {
        std::vector<std::string> segments;
        // The query is cut off and the rest split at slashes; the last two parts are start and
        // count. For "notifications/getjson/20/10?callback=f" the parts end in "20" and "10", so
        // 10 entries from index 20 are asked for. A slash at the end adds no empty part.
        std::stringstream path(text.substr(0, text.find('?')));
        for (std::string segment; std::getline(path, segment, '/');) segments.push_back(segment);
        const long start = segments.size() >= 2 ? platform::integerValue(segments[segments.size() - 2]) : 0;
        const long count = segments.empty() ? 0 : platform::integerValue(segments.back());
        const bool reset = ZVUtilities::getValueForKey("resetCounter", request).value_or("") == "true";
        // Runs before the callback is looked at, so a request with resetCounter=true has its
        // effect even when no page waits for the list.
        const auto list = ZLNotificationDataManager::notificationsFromIndex(start, count, reset);
        const auto callback = ZVUtilities::getValueForKey("callback", request);
        if (!callback || !webView) return true;
        // A store that does not read is told as a failure, never as no notifications.
        const Json answer = list ? *list : ZVFailureWords::answerForPage(ZVFailureWords::wordsFor(ZVLocalFailure::KeptCopyUnreadable));
        if (auto script = ZVBridgeAnswer::callbackScript(*callback, answer)) webView->evaluateJavaScript(*script, nullptr);
    } else if (command.names("notifications/toggleReadStatus")) {
        // A missing or empty id changes nothing, and the command still counts as handled.
        if (auto id = ZVUtilities::getValueForKey("id", request); id && !id->empty())
            ZLNotificationDataManager::updateNotificationPayloadForId(*id);
    }
    return true;
}
