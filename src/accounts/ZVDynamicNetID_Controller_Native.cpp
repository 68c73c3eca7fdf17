/*
 * Runs the native sign-in form, from binding its controls to handing the account's apps to the
 * list screen. A typed sign-in goes from login to sendSignIn, where the showcase account joins the
 * same path; the answer comes back through connectionDidFinish or connectionDidFail, and either
 * way becomeIdle runs before anything is shown. Between request and answer, requesting_ holds back
 * a second sign-in and typedAccount_ holds what was typed, so that it is stored only after
 * acceptance. Turning a tablet binds another interface file into the same root view, so the
 * outlets can point to new controls afterwards. Launching an app by its network id sends no
 * sign-in and passes the id on through the user defaults.
 */
#include "accounts/ZVDynamicNetID_Controller_Native.h"

#include <algorithm>
#include <cstdio>

#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVSignInRequest.h"
#include "accounts/ZVRaiseForKeyboard.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVURLConnection.h"
#include "platform/Crypto.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVScreenFactory.h"

namespace {

// Marks the sign-in button for shouldReceiveTouch, which sees only the touched view and has to
// tell this button from the others.
constexpr int kLoginButtonTag = 2222;
// Alerts with this tag offer a retry; the other alerts that report to this screen carry tag 0, and
// clickedButtonAtIndex then only clears alertShowing.
constexpr int kNoConnectionAlertTag = 321;

platform::UserDefaults& nativeSignInDefaults() { return platform::UserDefaults::standardUserDefaults(); }

bool nativeSignInOnTablet() { return ZVUtilities::isIpadApp(); }

// atof stops at the second point, so "6.1.3" is compared as 6.1 and "10.2" as 10.2; a text with no
// leading number gives 0 and counts as before 7.
bool nativeSignInBeforeIOS7() { return std::atof(platform::Application::shared().systemVersion().c_str()) < 7; }

bool nativeSignInStatusBarLandscape() { return platform::isLandscape(platform::Application::shared().statusBarOrientation()); }

// Eighteen digits at most keep the value within a signed 64-bit integer. Empty text is refused
// first, since all_of is true for an empty range.
bool isNativeSignInNetIdDigits(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Works on a copy of the frame and sets it back, so x, width and height stay as they were.
void moveSignInViewToY(platform::View& view, double y) {
    platform::Rect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

}  // namespace

// One flag for all instances. It has to be set before a field gives up the keyboard, because
// translateView reads it when editing ends.
bool ZVDynamicNetID_Controller_Native::moveDown = false;

ZVDynamicNetID_Controller_Native::ZVDynamicNetID_Controller_Native(std::string nibName)
    : platform::ViewController(std::move(nibName)) {}

// The callbacks hold a weak pointer to alive_ and test whether it has expired, so they turn inert
// once the members are destroyed. Fields and the recognizer may be held elsewhere and live longer
// than this screen, so their delegate pointers are cleared here; a field that has since been given
// another delegate keeps it.
ZVDynamicNetID_Controller_Native::~ZVDynamicNetID_Controller_Native() {
    *alive_ = false;
    for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
    for (auto* field : {usernameField.get(), passwordField.get(), netIdFeild.get()})
        if (field && field->delegate() == this) field->setDelegate(nullptr);
    if (tap_) tap_->setDelegate(nullptr);
    ZVLog("deallocated");
}

// ---- view ----------------------------------------------------------------------------------------

void ZVDynamicNetID_Controller_Native::bindInterface(const std::string& nibName) {
    // With no name given or no file found, the plain controls below take over; both cases reach
    // the same outlet code afterwards.
    auto file = nibName.empty() ? std::nullopt : platform::InterfaceFile::load(nibName);
    if (!file) {
        // Without its file the screen still works: the controls are made plainly.
        platform::InterfaceFile plain;
        plain.view = std::make_shared<platform::View>(platform::Rect{{0, 0}, ZVUtilities::screenSize()});
        // Each control is 300 by 40 points at x 20, with only y differing. The names must match
        // the outlet names looked up below, or the control would be on screen without being bound.
        auto add = [&](const std::string& name, std::shared_ptr<platform::View> control, double y) {
            control->setFrame(platform::Rect{{20, y}, {300, 40}});
            plain.view->addSubview(control);
            plain.outlets[name] = control;
        };
        add("usernameField", std::make_shared<platform::TextField>(), 100);
        auto secure = std::make_shared<platform::TextField>();
        secure->setSecureTextEntry(true);
        add("passwordField", secure, 150);
        // This button is given no action of its own; its tag, set further down, lets
        // shouldReceiveTouch start the sign-in when it is tapped.
        add("loginButton", std::make_shared<platform::Button>(), 200);
        add("netIdFeild", std::make_shared<platform::TextField>(), 260);
        add("activityIndicator", std::make_shared<platform::ActivityIndicatorView>(), 320);
        file = std::move(plain);
    }
    // The first call installs the root view. Later calls keep that root, and with it the tap
    // recognizer that viewDidLoad attached to it.
    if (!isViewLoaded()) {
        setView(file->view);
    } else {
        // A reload (rotation): the fresh views take the place of the old ones in the same root.
        file->moveContentInto(view());
    }
    // An interface file need not hold all of these controls, so code that uses an outlet tests it
    // for null first. On a reload these assignments drop the old controls in favour of the new
    // ones.
    usernameField = file->outlet<platform::TextField>("usernameField");
    passwordField = file->outlet<platform::TextField>("passwordField");
    netIdFeild = file->outlet<platform::TextField>("netIdFeild");
    loginButton = file->outlet<platform::Button>("loginButton");
    forgotButton = file->outlet<platform::Button>("forgotButton");
    bgImageView = file->outlet<platform::ImageView>("bgImageView");
    activityIndicator = file->outlet<platform::ActivityIndicatorView>("activityIndicator");
    showcaseButtonView = file->outlet<platform::View>("showcaseButtonView");
    std::weak_ptr<bool> alive = alive_;
    for (const auto& [control, action] : file->actions) {
        // The action name is copied into the closure because the interface file is a local of this
        // method and is gone by the time a control is pressed.
        auto run = [this, alive, action = action](platform::Control&) {
            if (alive.expired()) return;
            if (action == "login:") login();
            else if (action == "showFearturedApps:") showFearturedApps();
            else if (action == "forgotPassword:") forgotPassword();
            else if (action == "launchApplication:") launchApplication();
            else ZVLog("[SIGNIN] unknown action %s", action.c_str());
        };
        control->addAction(run, platform::ControlEventTouchUpInside);
    }
    // A reload brings a new button, so the tag is set at each binding; without it a tap would
    // dismiss the keyboard but not sign in from shouldReceiveTouch.
    if (loginButton) loginButton->setTag(kLoginButtonTag);
    for (auto* field : {usernameField.get(), passwordField.get(), netIdFeild.get()})
        if (field) field->setDelegate(this);
    // A field given a return key types its network id to launch it.
    if (netIdFeild) netIdFeild->addAction([this, alive](platform::Control&) {
        if (!alive.expired()) launchApplication();
    }, platform::ControlEventEditingDidEndOnExit);
}

void ZVDynamicNetID_Controller_Native::loadView() { bindInterface(nibName()); }

void ZVDynamicNetID_Controller_Native::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    if (loginButton) loginButton->setTag(kLoginButtonTag);
    platform::endEditing(view(), true);
    pImage = platform::Image::named("bg_ipad_portrait.jpg");
    lImage = platform::Image::named("bg_login_ipad_landscape.jpg");

    auto& center = platform::NotificationCenter::defaultCenter();
    // Old registrations go first, so a second viewDidLoad does not leave each notification handled
    // twice.
    for (const auto& token : observers_) center.removeObserver(token);
    observers_.clear();
    std::weak_ptr<bool> alive = alive_;
    observers_.push_back(center.addObserver(platform::kKeyboardWillHideNotification, nullptr, [this, alive](const auto&) {
        if (!alive.expired()) onKeyboardHide();
    }));
    observers_.push_back(center.addObserver(platform::kDeviceOrientationDidChangeNotification, nullptr,
                                            [this, alive](const auto&) {
                                                if (!alive.expired()) orientationChanged();
                                            }));

    tap_ = std::make_shared<platform::TapGestureRecognizer>([this, alive](platform::GestureRecognizer&) {
        if (!alive.expired()) dismissKeyboard();
    });
    // The recognizer only listens: touches still reach the controls under it, so tapping into a
    // text field goes on working.
    tap_->setCancelsTouchesInView(false);
    // As delegate, shouldReceiveTouch sees a touch before the recognizer does and can act on
    // buttons itself.
    tap_->setDelegate(this);
    view().addGestureRecognizer(tap_);

    // Both heights leave 86 points below the view's top edge: 768 - 86 = 682 in landscape and 1024
    // - 86 = 938 in portrait. orientationChanged uses the same pair and takes the same 86 off a
    // phone's screen height.
    if (nativeSignInOnTablet()) {
        if (nativeSignInBeforeIOS7() && showcaseButtonView)
            moveSignInViewToY(*showcaseButtonView, nativeSignInStatusBarLandscape() ? 682 : 938);
        if (bgImageView && lImage) bgImageView->setImage(lImage);
    }
}

// In UIKit's orientation mask, 2 is portrait alone, and 30 = 2 + 4 + 8 + 16 is portrait, upside
// down and both landscapes.
unsigned ZVDynamicNetID_Controller_Native::supportedInterfaceOrientations() const { return nativeSignInOnTablet() ? 30u : 2u; }

bool ZVDynamicNetID_Controller_Native::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const {
    return nativeSignInOnTablet();
}

// ---- touches and keyboard ---------------------------------------------------------------------------

bool ZVDynamicNetID_Controller_Native::shouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch) {
    // The touch holds its view weakly. A view that is gone gives a null pointer, the cast gives
    // null too, and the touch is handled like one on the background.
    auto touched = touch.view.lock();
    auto* button = dynamic_cast<platform::Button*>(touched.get());
    if (!button) return true;
    // A tap on the sign-in button while typing dismisses the keyboard and signs in at once; the
    // button's own action then has nothing left to do, since a sign-in is under way.
    dismissKeyboard();
    if (button->tag() == kLoginButtonTag && !requesting_) login();
    // Refusing the touch keeps the recognizer from dismissing the keyboard a second time; it does
    // not take the touch from the button.
    return false;
}

void ZVDynamicNetID_Controller_Native::dismissKeyboard() {
    // Set before the fields resign, since resigning ends editing, which calls translateView, and
    // that reads the flag.
    moveDown = true;
    if (usernameField) usernameField->resignFirstResponder();
    if (passwordField) passwordField->resignFirstResponder();
}

void ZVDynamicNetID_Controller_Native::onKeyboardHide() {
    dismissKeyboard();
    // Ends editing for the whole view, which also covers the network id field that dismissKeyboard
    // leaves alone.
    if (isViewLoaded()) platform::endEditing(view(), false);
}

bool ZVDynamicNetID_Controller_Native::textFieldShouldReturn(platform::TextField& field) {
    if (&field == netIdFeild.get()) return true;  // its own action launches
    // Same order as in dismissKeyboard: the flag first, then the resignation that makes
    // translateView read it.
    moveDown = true;
    field.resignFirstResponder();
    platform::endEditing(view(), false);
    // Return in either the name or the password field signs in. If the other one is still empty,
    // login shows the credentials alert and sends nothing.
    login();
    return true;
}

// Beginning and ending an edit make the same call; moveDown carries the difference between them.
void ZVDynamicNetID_Controller_Native::textFieldDidBeginEditing(platform::TextField&) { translateView(); }

void ZVDynamicNetID_Controller_Native::textFieldDidEndEditing(platform::TextField&) { translateView(); }

void ZVDynamicNetID_Controller_Native::translateView() {
    if (isViewLoaded()) ZVRaiseForKeyboard(view(), moveDown, nativeSignInBeforeIOS7() ? -135 : -105);
}

void ZVDynamicNetID_Controller_Native::orientationChanged() {
    if (loginButton) loginButton->setTag(kLoginButtonTag);
    // The texts are read before bindInterface can replace the fields, otherwise a half-typed
    // sign-in would be lost on turning the device. An empty optional means there was no field,
    // which differs from a field with empty text.
    const std::optional<std::string> user = usernameField ? std::optional(usernameField->text()) : std::nullopt;
    const std::optional<std::string> password = passwordField ? std::optional(passwordField->text()) : std::nullopt;
    const auto orientation = platform::Application::shared().deviceOrientation();
    // Stays empty when a tablet reports neither landscape nor portrait, such as lying flat; then
    // no file is loaded and nothing is moved.
    std::optional<double> y;
    if (nativeSignInOnTablet()) {
        const bool landscape = orientation == platform::DeviceOrientation::LandscapeLeft ||
                               orientation == platform::DeviceOrientation::LandscapeRight;
        const bool portrait = orientation == platform::DeviceOrientation::Portrait ||
                              orientation == platform::DeviceOrientation::PortraitUpsideDown;
        if (landscape || portrait) {
            bindInterface(landscape ? "ZVDynamicNetID_Controller_Native_iPad_landscape" : "ZVDynamicNetID_Controller_Native_iPad");
            y = landscape ? 682 : 938;
        }
    } else {
        // A phone keeps its one layout, so only the height counts: a screen 568 points high gives
        // 482.
        y = ZVUtilities::screenSize().height - 86;
    }
    if (y && nativeSignInBeforeIOS7() && showcaseButtonView) moveSignInViewToY(*showcaseButtonView, *y);
    if (user && usernameField) usernameField->setText(*user);
    if (password && passwordField) passwordField->setText(*password);
}

// ---- signing in ------------------------------------------------------------------------------------

void ZVDynamicNetID_Controller_Native::login() {
    // Guards against a second request while one is in flight, as when the button's own action
    // follows the login already started by shouldReceiveTouch.
    if (requesting_) return;
    if (isViewLoaded()) platform::endEditing(view(), true);
    const std::string user = usernameField ? usernameField->text() : std::string();
    const std::string password = passwordField ? passwordField->text() : std::string();
    // Nothing typed here is stored before the service has accepted it.
    if (user.empty() || password.empty()) {
        // The flag keeps a second alert from piling on the first; clickedButtonAtIndex clears it
        // when the alert is answered.
        if (!alertShowing) showInvalidCredentialsAlert("OK");
        return;
    }
    if (activityIndicator) {
        activityIndicator->setAlpha(1);
        activityIndicator->startAnimating();
    }
    // Held in memory until the answer arrives; showSpringBoardUI takes it out and stores it only
    // for an app list.
    typedAccount_ = TypedAccount{user, password};
    sendSignIn(user, password);
}

void ZVDynamicNetID_Controller_Native::showFearturedApps() {
    if (requesting_) return;
    nativeSignInDefaults().setBool(true, ZVViewerAccount::kFeaturedAppKey);
    nativeSignInDefaults().synchronize();
    const ZVSignInCredentials showcase = ZVShowcaseCredentials();
    // With no typed account set, showSpringBoardUI stores no credentials for the showcase and
    // leaves the flag written above in place.
    typedAccount_.reset();
    sendSignIn(showcase.username, showcase.password);
}

void ZVDynamicNetID_Controller_Native::sendSignIn(const std::string& userName, const std::string& password) {
    // Set before the request goes out. Both this and the disabled view are undone by becomeIdle,
    // so each way the answer can end must pass through it.
    requesting_ = true;
    if (isViewLoaded()) view().setUserInteractionEnabled(false);
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    ZVLog("[SIGNIN] signing in to the account service");
    std::weak_ptr<bool> alive = alive_;
    ZVURLConnection::sendAsynchronousRequest(ZVDownloadKind::AppList,
                                             ZVSignInRequest(ZVEndpoints::current().accountSignIn(), {userName, password}),
                                             [this, alive](const ZVJudgedAnswer& answer) {
                                                 if (alive.expired()) return;
                                                 // Only a request that got no answer counts as failed
                                                 // here. An answer with an error status still goes to
                                                 // connectionDidFinish, where its kind is judged.
                                                 if (answer.transportError())
                                                     connectionDidFail(*answer.transportError());
                                                 else
                                                     connectionDidFinish(answer);
                                             });
}

// Has to run before an alert with a retry is shown, because login returns at once while
// requesting_ is set.
void ZVDynamicNetID_Controller_Native::becomeIdle() {
    requesting_ = false;
    if (isViewLoaded()) {
        view().setUserInteractionEnabled(true);
        Zelvo_IPadAppDelegate::sharedInstance().removeActivityViewInArticlePage(view());
    }
    if (activityIndicator) activityIndicator->stopAnimating();
}

void ZVDynamicNetID_Controller_Native::connectionDidFinish(const ZVJudgedAnswer& answer) { showSpringBoardUI(answer); }

void ZVDynamicNetID_Controller_Native::showSpringBoardUI(const ZVJudgedAnswer& answer) {
    becomeIdle();
    // A list of accounts, or the service's report of why there is none (it may refuse the
    // credentials): what the gate refused is read for that report only, never kept.
    const int statusCode = answer.statusCode();
    const std::string& text = answer.body();
    // Moving from an optional leaves it holding a moved-from value, so reset is still needed to
    // empty it. Doing both before the switch means that no outcome leaves the typed password in
    // the member.
    const std::optional<TypedAccount> typed = std::move(typedAccount_);
    typedAccount_.reset();
    switch (ZVSignInAnswerKindOf(answer)) {
        case ZVSignInAnswerKind::InvalidCredentials:
            ZVLog("[SIGNIN] the account service refused the credentials");
            // A refusal also removes an account stored by an earlier sign-in, unlike the failures
            // below.
            ZVViewerAccount::clearCredentials();
            if (!alertShowing) showInvalidCredentialsAlert("Ok");
            return;
        case ZVSignInAnswerKind::Empty:
        case ZVSignInAnswerKind::Failure:
            // A server error, an empty answer or one that is no list (cut short, a page): nothing is
            // stored, the stored account stays, the screen stays and the user hears what failed.
            ZVLog("[SIGNIN] the account service answered %d without an app list (%s)", statusCode, answer.reason().c_str());
            ZVFailureWords::showAlert(ZVSignInFailureOf(answer), this, kNoConnectionAlertTag, "cancel", {"TryAgain"});
            return;
        case ZVSignInAnswerKind::AppList:
            break;
    }
    if (typed) {
        // The account the service accepted is the one kept; a typed sign-in leaves the showcase.
        ZVViewerAccount::storeCredentials(typed->userName, typed->password);
        if (nativeSignInDefaults().objectForKey(ZVViewerAccount::kFeaturedAppKey))
            nativeSignInDefaults().removeObjectForKey(ZVViewerAccount::kFeaturedAppKey);
    }
    // The service's text is stored as it came, not the parsed records.
    nativeSignInDefaults().setString(text, ZVViewerAccount::kAppListKey);
    nativeSignInDefaults().synchronize();
    const std::vector<ZVAppInfo> apps = ZVDataSource::createDataSourceFromJsonString(text);
    // An account without apps is still signed in: only the splash addresses are skipped, and the
    // list screen opens empty.
    if (!apps.empty()) ZVDataSource::recordSplashAddresses(apps);
    ZVLog("[SIGNIN] signed in: %zu apps", apps.size());

    // Chosen by the status bar's orientation, which is still portrait or landscape when the device
    // lies flat.
    const std::string nib = !nativeSignInOnTablet()           ? "ZVListViewController_iPhone"
                            : nativeSignInStatusBarLandscape() ? "ZVListViewController-landscape"
                                                               : "ZVListViewController";
    auto screen = ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind::AppList, nib);
    auto* list = dynamic_cast<ZVAppListScreen*>(screen.get());
    // Catches both no screen at all and a screen of another type, since casting a null pointer
    // gives null. The account and list are already stored by then.
    if (!list) {
        ZVLog("[SIGNIN] app list screen not registered");
        return;
    }
    list->setNumberOfAppsArray(apps);
    if (auto* navigation = navigationController()) navigation->pushViewController(screen, false);
}

void ZVDynamicNetID_Controller_Native::connectionDidFail(const platform::Error& error) {
    ZVLog("[SIGNIN] sign-in failed: %s (%ld)", error.domain.c_str(), error.code);
    // A retry does not need it: login reads the fields again and fills it anew.
    typedAccount_.reset();
    becomeIdle();
    // Error codes are only unique within their domain, so both are compared.
    if (error.domain == platform::kURLErrorDomain && error.code == platform::URLErrorServerCertificateUntrusted) {
        // The network is there, so the no-connection alert would stay silent: the user hears that
        // the server itself was refused and why nothing was sent.
        alertShowing = true;
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::SignInCertificateRefused), this, 0, std::string("Ok"));
        return;
    }
    ZVFailure failure{ZVDownloadKind::Content, error};
    failure.what = "sign-in";
    // "cancel" has index 0 and "TryAgain" index 1, which is the index clickedButtonAtIndex checks
    // before it signs in again.
    ZVFailureWords::showAlert(failure, this, kNoConnectionAlertTag, "cancel", {"TryAgain"});
}

void ZVDynamicNetID_Controller_Native::showInvalidCredentialsAlert(const std::string& button) {
    alertShowing = true;
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::CredentialsRefused), this, 0, button);
}

void ZVDynamicNetID_Controller_Native::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    alertShowing = false;
    // A retry goes through login, not straight to sendSignIn, so it uses what the fields hold now
    // and repeats the check for empty ones.
    if (alert.tag() == kNoConnectionAlertTag && buttonIndex == 1) login();
}

// ---- other actions ---------------------------------------------------------------------------------

void ZVDynamicNetID_Controller_Native::forgotPassword() {
    std::string nib = "ZVForgotPassword_Controller_Native_iPhone";
    if (nativeSignInOnTablet())
        nib = platform::isPortrait(platform::Application::shared().statusBarOrientation())
                  ? "ZVForgotPassword_Controller_Native_iPad"
                  : "ZVForgotPassword_Controller_Native_iPad_landscape";
    auto screen = ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind::ForgotPassword, nib);
    // Without a registered screen or a navigation controller the tap has no effect.
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void ZVDynamicNetID_Controller_Native::launchApplication() {
    // A missing field reads as empty text, which fails the digit check and ends in the same alert
    // as a wrong id.
    const std::string netId = netIdFeild ? netIdFeild->text() : std::string();
    // The id names the app's folders and server paths: digits only.
    if (!isNativeSignInNetIdDigits(netId)) {
        platform::AlertView::create(ZVLocalizedString("Please_enter_proper_network_ID"), "", nullptr,
                                    ZVLocalizedString("Ok"))
            ->show();
        return;
    }
    // Neither launch call below takes an argument, so the id has to be in the defaults before
    // either of them runs.
    nativeSignInDefaults().setString(netId, ZVViewerAccount::kDynamicNetIdKey);
    nativeSignInDefaults().synchronize();
    if (netIdFeild) netIdFeild->resignFirstResponder(true);
    if (launchRequested)
        launchRequested();
    else
        Zelvo_IPadAppDelegate::sharedInstance().requestDataForAppLaunch();
}

std::vector<ZVAppInfo> ZVDynamicNetID_Controller_Native::createDataSourceFromJsonString(const std::string& text) {
    return ZVDataSource::createDataSourceFromJsonString(text);
}

std::string ZVDynamicNetID_Controller_Native::getEncryptedStringForInput(const std::string& text) {
    // UTF-16 (little-endian, as the platform's strings store it) of the UTF-8 text.
    std::string utf16;
    // Decodes one character per turn. For "é", bytes C3 A9, the length is 2 and the mask 0xFF >> 3
    // = 0x1F leaves 3; then (3 << 6) | 0x29 = 0xE9, written as the bytes E9 00.
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = c;
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (length > 1) code = c & (0xFF >> (length + 1));
        // The bound on i + k keeps a character cut off at the end of the text from reading past
        // it; i then steps beyond the size and the loop ends.
        for (size_t k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        auto put = [&](unsigned unit) {
            utf16.push_back(static_cast<char>(unit & 0xFF));
            utf16.push_back(static_cast<char>(unit >> 8));
        };
        if (code >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600, whose
            // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            put(0xD800 | (code >> 10));
            put(0xDC00 | (code & 0x3FF));
        } else {
            put(code);
        }
    }
    std::string hex = platform::md5Hex(utf16);
    std::string out;
    // MD5 gives 32 hex digits, so reading i + 1 stays in range. The result has 47 characters: 16
    // pairs and 15 dashes, as no dash goes before the first pair.
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i) out += '-';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i + 1])));
    }
    return out;
}
