/*
 * Shows the workspace web page and carries out the commands it sends as addresses. loadRequest
 * fetches a status object, statusObjectArrived takes the page's address from it, declares that
 * host as the view's own and loads it. From then on shouldStartLoad turns workspace addresses into
 * alerts, an app launch, a sign-out or a sign-in, and clickedButtonAtIndex finishes what the
 * alerts began. A sign-in ends in showSpringBoardUI, which parses the list with this class's own
 * reader and presents the app list screen. The status fetch and the sign-in share requesting_, so
 * one of them at a time is under way.
 */
#include "accounts/ZVDynamicNetID_Controller_Webview.h"

#include <algorithm>

#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVSignInRequest.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVURLConnection.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "platform/ui/Application.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVLinkRule.h"

using platform::Json;

namespace {

// Common start of the page's commands. shouldStartLoad acts on such an address and answers false,
// so the view never goes there.
constexpr const char* kWorkspace = "http://appsurl/workspace/";
// A status object is a small record; anything larger is not one.
constexpr long long kStatusObjectBytes = 256 * 1024;
// That is 8,388,608 bytes; a longer text is not parsed and reads as a list without apps.
constexpr size_t kMaximumListBytes = 8 * 1024 * 1024;
// Records are numbered upwards from here in the order they are read: 500, 501 and so on.
constexpr int kFirstPosition = 500;

platform::UserDefaults& workspaceSignInDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// Signs, spaces and points fail as letters do, so "-12" and "12 3" are refused. The limit of 18
// digits keeps the number within a signed 64-bit integer.
bool isWorkspaceNetIdDigits(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Used for schemes and host names, which are compared without regard to case. The unsigned char
// parameter matters, as tolower is undefined for negative values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A member is copied only when it is a text or a number that is not empty.
void setIfPresent(std::string& field, const Json& dict, const char* key) {
    // A missing member, another type or an empty text leaves the field as it was, so callers can
    // tell absence by the value they began with. A number is turned into text, which lets an id
    // arrive in either form.
    const Json* value = platform::objectForKey(dict, key);
    if (!value || !(value->is_string() || value->is_number())) return;
    if (std::string text = platform::textOf(*value); !text.empty()) field = std::move(text);
}

// Walks the assets by set, resolution and picture down to "url". The address under ipad, retina,
// portrait, for example, ends up in portraiteSplashImageURL_ipad_retina.
void setPictures(ZVAppInfo& app, const Json& assets) {
    struct Row {
        const char* set;
        const char* resolution;
        std::string ZVAppInfo::*icon;
        std::string ZVAppInfo::*portrait;
        std::string ZVAppInfo::*landscape;
    };
    // Pointers to members tie each path to its three fields, so another size needs a row here and
    // its fields in ZVAppInfo, with no change to the loop.
    static const Row rows[] = {
        {"ipad", "standard", &ZVAppInfo::iconURL, &ZVAppInfo::portraiteSplashImageURL, &ZVAppInfo::landscapeSplashImageURL},
        {"ipad", "retina", &ZVAppInfo::iconURL_ipad_retina, &ZVAppInfo::portraiteSplashImageURL_ipad_retina,
         &ZVAppInfo::landscapeSplashImageURL_ipad_retina},
        {"iphone", "standard", &ZVAppInfo::iconURL_iphone_std, &ZVAppInfo::portraiteSplashImageURL_iphone_std,
         &ZVAppInfo::landscapeSplashImageURL_iphone_std},
        {"iphone", "retina", &ZVAppInfo::iconURL_iphone_retina, &ZVAppInfo::portraiteSplashImageURL_iphone_retina,
         &ZVAppInfo::landscapeSplashImageURL_iphone_retina},
        {"iphone5", "retina", &ZVAppInfo::iconURL_iphone_5, &ZVAppInfo::portraiteSplashImageURL_iphone_5,
         &ZVAppInfo::landscapeSplashImageURL_iphone_5},
    };
    for (const Row& row : rows) {
        const Json* group = platform::dictionaryForKey(assets, row.set);
        const Json* sized = group ? platform::dictionaryForKey(*group, row.resolution) : nullptr;
        // Sets are independent: one that is missing leaves its own fields untouched and the
        // remaining rows are still read.
        if (!sized) continue;
        auto take = [&](const char* picture, std::string ZVAppInfo::*field) {
            if (const Json* image = platform::dictionaryForKey(*sized, picture)) setIfPresent(app.*field, *image, "url");
        };
        take("appicon", row.icon);
        take("portrait", row.portrait);
        take("landscape", row.landscape);
    }
}

Zelvo_IPadAppDelegate& workspaceSignInAppDelegate() { return Zelvo_IPadAppDelegate::sharedInstance(); }

}  // namespace

ZVDynamicNetID_Controller_Webview::ZVDynamicNetID_Controller_Webview(std::string nibName)
    : platform::ViewController(std::move(nibName)) {}

ZVDynamicNetID_Controller_Webview::~ZVDynamicNetID_Controller_Webview() {
    *alive_ = false;
    // The web view may outlive this screen. The delegate is cleared before stopLoading, so that
    // stopping cannot call back into an object being destroyed; a view that reports to another
    // delegate by now is left alone.
    if (webview && webview->delegate() == this) {
        webview->setDelegate(nullptr);
        webview->stopLoading();
    }
}

void ZVDynamicNetID_Controller_Webview::loadView() {
    auto root = std::make_shared<platform::View>(platform::Rect({0, 0}, ZVUtilities::screenSize()));
    root->setBackgroundColor(platform::Color::whiteColor());
    webview = platform::WebView::create(root->bounds());
    // Lets the web view follow its root when the device turns, since its frame is set only once,
    // here.
    webview->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    // Set before anything is loaded, so the first navigation already passes through
    // shouldStartLoad.
    webview->setDelegate(this);
    // Its commands come from the workspace page alone: until the status object names it, no
    // page of this view is ours (see statusObjectArrived).
    webview->setPageRule({.ownPagesOnly = [](const platform::Url&) { return false; }, .outsidePageCommands = {}});
    root->addSubview(webview);
    setView(root);
}

void ZVDynamicNetID_Controller_Webview::showAlert(const std::string& title, const std::string& message,
                                                  const std::string& button, platform::AlertViewDelegate* alertDelegate,
                                                  int tag) {
    // Texts are passed as localization keys. An empty title or message stays empty and is not
    // looked up.
    auto alert = platform::AlertView::create(title.empty() ? "" : ZVLocalizedString(title),
                                             message.empty() ? "" : ZVLocalizedString(message), alertDelegate,
                                             ZVLocalizedString(button));
    // The tag is what clickedButtonAtIndex goes by, so an alert that needs an action must have
    // both its tag and a delegate.
    alert->setTag(tag);
    alert->show();
}

// ---- the workspace page ------------------------------------------------------------------------------

void ZVDynamicNetID_Controller_Webview::loadRequest() {
    // Also returns while a sign-in is in flight, because loginWithUname uses the same flag.
    if (requesting_) return;
    // Called for its effect: asking for the view loads it, so the web view exists when the answer
    // comes.
    view();
    requesting_ = true;
    // The status object is fetched off the main thread; its page is loaded back on it.
    platform::UrlRequest request{platform::Url(ZVEndpoints::current().workspaceStatusObject())};
    // Bounds the answer at 262,144 bytes.
    request.maximumBodyBytes = kStatusObjectBytes;
    std::weak_ptr<bool> alive = alive_;
    ZVURLConnection::sendAsynchronousRequest(ZVDownloadKind::WorkspaceStatus, std::move(request),
                                             [this, alive](const ZVJudgedAnswer& answer) {
                                                 if (alive.expired()) return;
                                                 // Cleared before the answer is judged, so a refused
                                                 // status object does not block a later loadRequest
                                                 // or sign-in.
                                                 requesting_ = false;
                                                 statusObjectArrived(answer);
                                             });
}

void ZVDynamicNetID_Controller_Webview::statusObjectArrived(const ZVJudgedAnswer& answer) {
    // No answer and an error status are logged as connection trouble; other refusals, where
    // something came but was no usable status object, are logged with their reason below. None of
    // them replaces the page rule or homeURL_.
    if (answer.transportError() || answer.refusal() == ZVRefusal::Status) {
        ZVLog("---> connection error...");
        return;
    }
    if (!answer.accepted()) {
        ZVLog("---> the status object names no workspace page (%s)", answer.reason().c_str());
        return;
    }
    std::string home;
    // home stays empty if the member is missing or is no text or number, and the check below then
    // refuses it.
    setIfPresent(home, answer.value(), "home");
    const platform::Url url(home);
    const std::string scheme = lower(url.scheme().value_or(""));
    // A page needs a scheme of http or https and a host. "HTTPS" passes because it was lowered
    // first; an address with no scheme reads as the empty text and fails.
    if (home.empty() || !url.isValid() || (scheme != "http" && scheme != "https") || url.host().value_or("").empty()) {
        ZVLog("---> the status object names no workspace page (%zu bytes)", answer.body().size());
        return;
    }
    homeURL_ = home;
    ZVLog("---> workspace home url: %s", platform::WebView::commandWordOf(url).c_str());
    if (!webview) return;
    // The workspace page's host (and port) is this view's only page of ours, declared to the one
    // rule of our page rather than asked again for each command.
    webview->setPageRule({.ownPagesOnly =
                              [home = url](const platform::Url& page) {
                                  // Host names are compared without regard to case and the port
                                  // must be equal, while the path is left out, so other pages on
                                  // the same host count as ours too.
                                  return lower(page.host().value_or("")) == lower(home.host().value_or("")) &&
                                         page.port() == home.port();
                              },
                          .outsidePageCommands = {}});
    // Loaded only after the rule is in place, so the page's first commands are already judged by
    // it.
    webview->loadRequest(platform::UrlRequest(url));
}

// Decides each navigation of the web view. Workspace commands are carried out here and answered
// with false; everything else is left to ZVLinkRule, whose answer is returned.
bool ZVDynamicNetID_Controller_Webview::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                                        platform::NavigationType navigationType) {
    const std::string address = request.url.absoluteString();
    ZVLog("rreq = %s", platform::WebView::commandWordOf(request.url).c_str());
    const auto command = ZVBridgeCommandUrl::sentBy(webView, request);
    // Anything but the page's workspace commands is a link, by the one link rule.
    if (!command || !command->names(kWorkspace)) return ZVLinkRule::follow(webView, request, navigationType);
    // Only asks for the id; clickedButtonAtIndex launches the app once OK is pressed.
    if (command->names("workspace/quickAccess")) {
        auto alert = platform::AlertView::create(ZVLocalizedString("EnternetID"), "", this, ZVLocalizedString("Cancel"),
                                                 {ZVLocalizedString("OK")});
        alert->setAlertViewStyle(platform::AlertViewStyle::PlainTextInput);
        alert->setTag(kNetIdAlertTag);
        alert->show();
    } else if (command->names("workspace/login?")) {
        // With an account stored no new one is asked for, so changing accounts takes a logout
        // first.
        if (ZVViewerAccount::hasStoredAccount()) {
            showAlert("", "You_are_already_logged_in", "Ok");
        } else {
            auto alert = platform::AlertView::create(ZVLocalizedString("Username_and_Password"), "", this,
                                                     ZVLocalizedString("Cancel"), {ZVLocalizedString("OK")});
            alert->setAlertViewStyle(platform::AlertViewStyle::LoginAndPasswordInput);
            alert->setTag(kSignInAlertTag);
            alert->show();
        }
    } else if (command->names("workspace/logout?")) {
        // Without a stored account there is nothing to sign out of, and the command passes without
        // a message.
        if (ZVViewerAccount::hasStoredAccount()) logout();
    } else if (command->names("workspace/navigate?netid=")) {
        // The page may leave the id out or send something else; launchApplicationWithNetID checks
        // it and shows the alert.
        launchApplicationWithNetID(ZVUtilities::getValueForKey("netid", request));
    } else if (command->names("workspace/listOfApps")) {
        // Asks the service again with the stored account and does not reuse the stored list. The
        // alert in the other branch has one button at index 0, for which clickedButtonAtIndex
        // returns early, so its sign-out tag clears nothing.
        if (ZVViewerAccount::hasStoredAccount())
            loginWithUname(ZVViewerAccount::storedUserName(), ZVViewerAccount::storedPassword());
        else
            showAlert("", "Please_Login_first", "Ok", this, kSignOutAlertTag);
    } else {
        ZVLog("[SIGNIN] unknown workspace command %s", platform::WebView::commandWordOf(request.url).c_str());
    }
    // Reached by unknown workspace commands as well, so none of them is loaded as a page.
    return false;
}

void ZVDynamicNetID_Controller_Webview::didStartLoad(platform::WebView&) { ZVLog("Started loading"); }

void ZVDynamicNetID_Controller_Webview::didFinishLoad(platform::WebView&) { ZVLog("Finish loading"); }

// Needs no clean-up: requesting_ was cleared when the status object arrived, before the page began
// to load.
void ZVDynamicNetID_Controller_Webview::didFailLoad(platform::WebView&, const platform::Error& error) {
    ZVLog("[SIGNIN] the workspace page failed to load: %s (%ld)", error.domain.c_str(), error.code);
}

// ---- alerts ---------------------------------------------------------------------------------------------

void ZVDynamicNetID_Controller_Webview::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    ZVLog("---> alert tag: %i", alert.tag());
    // Alerts with a single button end here too, whatever their tag, as that button has index 0.
    if (buttonIndex == 0) return;  // the cancel button
    switch (alert.tag()) {
        case kNetIdAlertTag:
            // The text is handed on unchecked, even when absent, since the launch does its own
            // check.
            launchApplicationWithNetID(alert.textFieldTextAtIndex(0));
            break;
        case kSignInAlertTag: {
            const std::string user = alert.textFieldTextAtIndex(0).value_or("");
            const std::string password = alert.textFieldTextAtIndex(1).value_or("");
            // Here the account is stored before the service has answered; showSpringBoardUI clears
            // it again if the credentials are refused or the list has no apps, and it stays stored
            // after other failures.
            ZVViewerAccount::storeCredentials(user, password);
            workspaceSignInDefaults().synchronize();
            loginWithUname(user, password);
            break;
        }
        case kSignOutAlertTag:
            ZVViewerAccount::clearCredentials();
            // The recorded splash addresses belong to the account's apps, so they go with it.
            resetSplashDefaults();
            showAlert("", "LoggedOut", "Ok");
            break;
        default:
            break;
    }
}

// Only asks. "Yes" has index 1 and comes back to clickedButtonAtIndex under the sign-out tag,
// where the account is cleared.
void ZVDynamicNetID_Controller_Webview::logout() {
    auto alert = platform::AlertView::create("", "Do you want to log out ?", this, "No", {"Yes"});
    alert->setTag(kSignOutAlertTag);
    alert->show();
}

void ZVDynamicNetID_Controller_Webview::resetSplashDefaults() {
    auto& store = workspaceSignInDefaults();
    store.synchronize();
    // Works from a copy of the defaults: the matching keys are collected first and removed
    // afterwards. A key matches if it has "splash_" anywhere in it, not just at the start.
    const Json all = store.dictionaryRepresentation();
    std::vector<std::string> keys;
    if (all.is_object())
        for (const auto& [key, value] : all.items())
            if (key.find("splash_") != std::string::npos) keys.push_back(key);
    for (const std::string& key : keys) store.removeObjectForKey(key);
    store.synchronize();
}

// ---- running an app ---------------------------------------------------------------------------------------

void ZVDynamicNetID_Controller_Webview::launchApplicationWithNetID(const std::optional<std::string>& netId) {
    ZVLog("dynamic net id : Launch from here");
    // The id names the app's folders and server paths: digits only.
    if (!netId || !isWorkspaceNetIdDigits(*netId)) {
        showAlert("", "Please_enter_proper_network_ID", "Ok");
        return;
    }
    auto& store = workspaceSignInDefaults();
    store.setString("", "threetap");
    store.synchronize();
    workspaceSignInAppDelegate().resetAllAppData();
    // Written after resetAllAppData, so the reset cannot take the new id away, and before the
    // launch, which gets no argument and has to find the id in the defaults.
    store.setString(*netId, ZVViewerAccount::kDynamicNetIdKey);
    store.removeObjectForKey("CatDownloaded");
    store.synchronize();
    if (launchRequested)
        launchRequested();
    else
        workspaceSignInAppDelegate().requestDataForAppLaunch();
}

// ---- signing in ---------------------------------------------------------------------------------------------

void ZVDynamicNetID_Controller_Webview::loginWithUname(const std::string& userName, const std::string& password) {
    // A second command from the page is dropped while a request is in flight, whether that is a
    // sign-in or the status object.
    if (requesting_) return;
    // Refused here without a request, and before the flag and the activity view are set, so there
    // is nothing to undo.
    if (userName.empty() || password.empty()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::CredentialsRefused), this, 0, std::string("OK"));
        return;
    }
    // From here on the view takes no touches and shows activity until becomeIdle reverses both, so
    // each outcome below has to reach it.
    requesting_ = true;
    workspaceSignInAppDelegate().setActivityViewForView(view());
    view().setUserInteractionEnabled(false);
    ZVLog("[SIGNIN] signing in on the workspace");
    std::weak_ptr<bool> alive = alive_;
    ZVURLConnection::sendAsynchronousRequest(ZVDownloadKind::AppList,
                                             ZVSignInRequest(ZVEndpoints::current().webSignIn(), {userName, password}),
                                             [this, alive](const ZVJudgedAnswer& answer) {
                                                 if (alive.expired()) return;
                                                 // Tested first because only a request that got an
                                                 // answer can be sorted by showSpringBoardUI.
                                                 if (answer.transportError()) {
                                                     connectionDidFail(*answer.transportError());
                                                     return;
                                                 }
                                                 showSpringBoardUI(answer);
                                             });
}

void ZVDynamicNetID_Controller_Webview::becomeIdle() {
    // Cleared even when no view is loaded; otherwise loadRequest and loginWithUname would go on
    // returning at once.
    requesting_ = false;
    if (!isViewLoaded()) return;
    view().setUserInteractionEnabled(true);
    workspaceSignInAppDelegate().removeActivityView(view());
}

void ZVDynamicNetID_Controller_Webview::connectionDidFail(const platform::Error& error) {
    ZVLog("[SIGNIN] workspace sign-in failed: %s (%ld)", error.domain.c_str(), error.code);
    // Before the alert, so the page can be used again once it is closed.
    becomeIdle();
    // No answer says nothing of the credentials: the stored account stays.
    ZVFailure failure{ZVDownloadKind::AppList, error};
    failure.what = "sign-in";
    // Offers only "cancel", and tag 0 matches no action; another try starts from the page.
    ZVFailureWords::showAlert(failure, this, 0, "cancel");
}

void ZVDynamicNetID_Controller_Webview::showSpringBoardUI(const ZVJudgedAnswer& answer) {
    becomeIdle();
    // The list, or the service's report of why there is none: what the gate refused is read for
    // that report only, never kept.
    switch (ZVSignInAnswerKindOf(answer)) {
        case ZVSignInAnswerKind::InvalidCredentials:
            ZVLog("[SIGNIN] the account service refused the credentials");
            ZVViewerAccount::clearCredentials();
            ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::CredentialsRefused), this, 0, std::string("Ok"));
            return;
        // Told apart from a failure by its own words, but with the same effect: nothing is stored
        // and the account stays.
        case ZVSignInAnswerKind::Empty:
            ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::EmptySignInAnswer), this, 0, std::string("OK"));
            return;
        case ZVSignInAnswerKind::Failure:
            // A missing page, a server error, a page or a cut answer where the list was asked for:
            // told as what it is; nothing is kept and the stored account stays.
            ZVLog("[SIGNIN] the workspace sign-in answered %d without an app list (%s)", answer.statusCode(),
                  answer.reason().c_str());
            ZVFailureWords::showAlert(ZVSignInFailureOf(answer), this, 0, "OK");
            return;
        case ZVSignInAnswerKind::AppList:
            break;
    }
    const std::string& text = answer.body();
    // Kept as the service sent it, before parsing, so the stored text still has the backslashes
    // that the reader below strips from its own copy.
    workspaceSignInDefaults().setString(text, ZVViewerAccount::kAppListKey);
    workspaceSignInDefaults().synchronize();
    const std::vector<ZVAppInfo> apps = createDataSourceFromJsonString(text);
    // The answer was a list but gave no records, for example accounts whose "applications" are all
    // empty. The account is cleared, so the next login command asks for a name and password again.
    if (apps.empty()) {
        ZVViewerAccount::clearCredentials();
        showAlert("Info", "No_Apps_found_for_this_credential", "Cancel");
        return;
    }
    // Recorded only for a list that has apps; resetSplashDefaults is the counterpart at sign-out.
    ZVDataSource::recordSplashAddresses(apps);
    auto screen = ZVAppListScreenForApps(apps);
    if (!screen) {
        ZVLog("[SIGNIN] app list screen not registered");
        return;
    }
    // Presents from the delegate when one is set, otherwise from this screen.
    platform::ViewController* presenter = delegate ? delegate : this;
    presenter->presentViewController(screen, true);
}

std::vector<ZVAppInfo> ZVDynamicNetID_Controller_Webview::createDataSourceFromJsonString(const std::string& text) {
    std::vector<ZVAppInfo> apps;
    if (text.size() > kMaximumListBytes) return apps;
    std::string stripped = text;
    // Drops every backslash before parsing, so "\/" reads as "/", and a list whose quotes are
    // escaped once, such as [{\"a\":1}], parses as plain JSON.
    stripped.erase(std::remove(stripped.begin(), stripped.end(), '\\'), stripped.end());
    const auto answer = platform::parseJson(stripped);
    // A bare number or text is no list. An object is accepted as well as an array, and the loop
    // below then walks its values as accounts.
    if (!answer || !(answer->is_array() || answer->is_object())) {
        ZVLog("outArray:(no list)");
        return apps;
    }
    // Only the applications of accounts that have some make records; an account adds nothing else.
    std::vector<const Json*> applications;
    // The pointers collected here refer into answer, which lives until the method returns, so no
    // application is copied.
    for (const Json& account : *answer) {
        // An account that is no object, or has no "applications" array, gives null and is skipped
        // without ending the walk.
        const Json* listed = account.is_object() ? platform::arrayForKey(account, "applications") : nullptr;
        if (listed)
            for (const Json& application : *listed)
                if (application.is_object()) applications.push_back(&application);
    }
    for (const Json* application : applications) {
        ZVAppInfo record;
        // Taken from the count so far. Each application adds one record, so the numbers have no
        // gaps, and three applications over two accounts get 500, 501 and 502.
        record.index = kFirstPosition + static_cast<int>(apps.size());
        // An application without an id or title still makes a record, with that field left at its
        // initial value.
        setIfPresent(record.appNetID, *application, "network_id");
        setIfPresent(record.appTitle, *application, "network_title");
        if (const Json* assets = platform::dictionaryForKey(*application, "assets")) setPictures(record, *assets);
        apps.push_back(std::move(record));
    }
    ZVLog("outArray:%zu apps", apps.size());
    return apps;
}
