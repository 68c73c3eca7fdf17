#pragma once
// The web form of the viewer mode's sign-in: the platform's workspace page, whose links send
// "http://appsurl/workspace/…" commands: type a network id (quickAccess), sign in (login?), sign
// out (logout?), run an app (navigate?netid=), show the account's apps (listOfApps).
//
// The workspace page's address is the "home" of the platform's status object, fetched off the
// main thread. Commands are taken only from pages of that page's host. The password is typed in a
// secure field, kept in the keychain store (ZVViewerAccount) and never logged; the sign-in form is
// encoded and sent with the certificate verified.
//
// One instance per process (the application delegate's getDynamicController). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "networking/ZVAppInfo.h"
#include "networking/ZVDownloadGate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class ZVDynamicNetID_Controller_Webview : public platform::ViewController,
                                          public platform::WebViewDelegate,
                                          public platform::AlertViewDelegate {
public:
    static constexpr int kSignInAlertTag = 100;
    static constexpr int kNetIdAlertTag = 200;
    static constexpr int kSignOutAlertTag = 300;

    explicit ZVDynamicNetID_Controller_Webview(std::string nibName = {});
    ~ZVDynamicNetID_Controller_Webview() override;
    std::string className() const override { return "ZVDynamicNetID_Controller_Webview"; }

    std::shared_ptr<platform::WebView> webview;
    // The screen that presents the app list (nil: this one).
    platform::ViewController* delegate = nullptr;

    // Fetches the status object and loads its "home" page.
    void loadRequest();
    void loginWithUname(const std::string& userName, const std::string& password);
    void launchApplicationWithNetID(const std::optional<std::string>& netId);
    void logout();
    // Empties the stored credentials' "splash_" defaults entries (the sign-out).
    static void resetSplashDefaults();
    // Takes the sign-in's answer: the list kept and shown, or the failure told.
    void showSpringBoardUI(const ZVJudgedAnswer& answer);
    // The reduced app-list reader of this screen.
    static std::vector<ZVAppInfo> createDataSourceFromJsonString(const std::string& text);

    // The workspace page's address once the status object named it.
    const std::string& workspaceHomeURL() const { return homeURL_; }
    // The status-object fetch or the sign-in runs.
    bool isRequesting() const { return requesting_; }
    // Runs the typed app's launch; empty: the application delegate's requestDataForAppLaunch.
    std::function<void()> launchRequested;

    void loadView() override;

    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType type) override;
    void didStartLoad(platform::WebView& webView) override;
    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;

private:
    void statusObjectArrived(const ZVJudgedAnswer& answer);
    void connectionDidFail(const platform::Error& error);
    void becomeIdle();
    static void showAlert(const std::string& title, const std::string& message, const std::string& button,
                          platform::AlertViewDelegate* delegate = nullptr, int tag = 0);

    std::string homeURL_;
    bool requesting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
