#pragma once
// The push service of the platform's own push server: registration of the device (with the
// system and with the push server), the kinds of payloads and what each does (a background
// refresh, a new newsstand icon, fresh reviews, a record in the notification store, a deep link,
// the in-app pop-up), the pages' notification command and the new count told to open pages.
//
// Payload types (remoteNotificationTypeFromNotificationPayload, first match wins):
//   0 no payload; 1 no "params" dictionary; 3 "params"."newsstand" true; 4 "params"."deeplink"
//   longer than 1 character; 2 "params"."bgFetch" true; 5 anything else.
//
// Main thread. Slow work (the registration request, the newsstand icon, the reviews) runs on
// workers and comes back to the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engagement/NotificationDelegate.h"
#include "platform/UrlRequest.h"

class ZVArticlesViewController;
class ZVViewController;

class ZLNotificationManager : public NotificationDelegate {
public:
    enum PayloadType { NoPayload = 0, Plain = 1, BackgroundFetch = 2, Newsstand = 3, DeepLink = 4, Other = 5 };

    ZLNotificationManager();
    ~ZLNotificationManager() override;

    void registerForPushNotifications() override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app,
                                                                    const std::string& deviceToken) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(platform::Application& app,
                                                                    const platform::Error& error) override;
    void handlePushNotifcation(const Json& payload) override;
    void applicationDidReceiveRemoteNotification(platform::Application& app, const Json& userInfo) override;
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        platform::Application& app, const Json& userInfo,
        std::function<void(platform::BackgroundFetchResult)> completionHandler) override;
    bool applicationOpenURLSourceApplicationAnnotation(platform::Application& app, const platform::Url& url,
                                                       const std::string& sourceApplication,
                                                       const Json& annotation) override;
    int remoteNotificationTypeFromNotificationPayload(const Json& payload) override;
    bool processNotificationRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView) override;
    void processDeeplinkingPushNotification(const Json& payload) override;
    bool openDeeplinkedItemForUrl(const platform::Url& url, const std::string& sourceApplication) override;
    void openDeeplinkedItem(const std::optional<Json>& request) override;
    void openArticleForDeepLinkURL(const platform::Url& url, const std::string& sourceApplication) override;
    void openArticlesForDeepLinkURL(const platform::Url& url, const std::string& sourceApplication) override;
    void startPollingForNotification() override;
    void notifyNewNotification() override;

    // A newsstand payload (type 3): its icon is fetched on a worker and, when it is a picture,
    // becomes the newsstand icon with the badge 1. Answers whether the payload was one (it is
    // then handled, whatever the icon did).
    bool downloadAndUpdateIconForNewsstandIssueForNotif(const Json& payload);
    // The in-app banner for a notification that arrives while the app is in use.
    void processNotificationInForeground(const Json& payload);

    // ---- deep links (ZLNotificationManager+DeepLinks.cpp) ----
    // The URL a push payload's "params"."deeplink" stands for: a web address or a link in the
    // app's own scheme as it is; "books…", "articles…" and "article…" after the build's content
    // base; anything else is an article id ("<base>article/<net id>/<id>"). nullopt without a
    // deep link or when the text makes no URL.
    std::optional<platform::Url> deeplinkUrlFromPushNotificationPayload(const Json& payload);
    // An outside web page (http or https only) in the in-app browser.
    void openExternalURL(const platform::Url& url, const std::string& sourceApplication);
    // Owes the home page a content refresh for when the user is back on it.
    void saveRefreshForDeeplinkRequiredInPref();

    // The token's text: the description of its bytes ("<0a1b2c3d 4e5f…>") without the brackets
    // and blanks, i.e. lowercase hexadecimal.
    static std::string tokenDescription(const std::string& tokenBytes);
    static std::string tokenText(const std::string& description);

protected:
    // An article opening waiting for its item (or its custom content) to arrive.
    struct PendingArticle {
        std::weak_ptr<ZVViewController> home;
        std::shared_ptr<ZVViewController> article;
        platform::UrlRequest request;
        std::string urlText;  // as received
        bool refreshWasPending = false;
    };
    void continueWithArticleItem(PendingArticle pending, const Json& item);
    void presentDeepLinkedArticle(const PendingArticle& pending, const Json& item);
    void pushDeepLinkedList(const std::shared_ptr<ZVArticlesViewController>& screen, const platform::UrlRequest& request,
                            const std::string& sourceApplication);

    // Lives as long as the service: work coming back from a worker finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
