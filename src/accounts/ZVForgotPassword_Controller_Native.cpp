/*
 * Runs the password-reset screen from building its controls to telling the user the outcome.
 * bindInterface fills the view and wires the controls, and runs again on a tablet when the device
 * turns, so every step that touches a control allows for a missing one. The button, the return key
 * and a touch on the button lead to sendMailId, which checks the address, locks the view and posts
 * the form. The answer comes back to connectionDidFinish or connectionDidFail; both clear
 * requesting_ and unlock the view before an alert is shown. Keyboard moves go through the shared
 * flag moveDown2, which must be set before the field gives up focus.
 */
#include "accounts/ZVForgotPassword_Controller_Native.h"

#include <cstdlib>

#include "accounts/ZVRaiseForKeyboard.h"
#include "accounts/ZVSignInRequest.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVURLConnection.h"
#include "platform/Log.h"
#include "platform/Regex.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr int kRetrieveButtonTag = 333;

bool forgotPasswordOnTablet() { return ZVUtilities::isIpadApp(); }

bool forgotPasswordBeforeIOS7() { return std::atof(platform::Application::shared().systemVersion().c_str()) < 7; }

}  // namespace

bool ZVForgotPassword_Controller_Native::moveDown2 = false;

ZVForgotPassword_Controller_Native::ZVForgotPassword_Controller_Native(std::string nibName)
    : platform::ViewController(std::move(nibName)) {}

// The field is a public shared pointer and may outlive this screen, so its raw back pointer is
// cleared, but not when another object has since become its delegate.
ZVForgotPassword_Controller_Native::~ZVForgotPassword_Controller_Native() {
    *alive_ = false;
    for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (usernameField && usernameField->delegate() == this) usernameField->setDelegate(nullptr);
    if (tap_) tap_->setDelegate(nullptr);
}

bool ZVForgotPassword_Controller_Native::validateEmail(const std::string& text) {
    static const auto pattern = platform::Regex::create("[A-Z0-9a-z._%+]+@[A-Za-z0-9.]+\\.[A-Za-z]{2,4}");
    return pattern && text.size() <= 320 && pattern->matchesWhole(text);
}

// Loads the named layout, or builds a bare field and button when the name is empty or the load
// fails. That fallback lists no backButton outlet.
void ZVForgotPassword_Controller_Native::bindInterface(const std::string& nibName) {
    auto file = nibName.empty() ? std::nullopt : platform::InterfaceFile::load(nibName);
    if (!file) {
        platform::InterfaceFile plain;
        plain.view = std::make_shared<platform::View>(platform::Rect{{0, 0}, ZVUtilities::screenSize()});
        auto field = std::make_shared<platform::TextField>(platform::Rect{{20, 100}, {300, 40}});
        auto retrieve = std::make_shared<platform::Button>(platform::Rect{{20, 150}, {300, 40}});
        plain.view->addSubview(field);
        plain.view->addSubview(retrieve);
        plain.outlets = {{"usernameField", field}, {"retrieveButton", retrieve}};
        plain.actions = {{retrieve, "sendMailId:"}};
        file = std::move(plain);
    }
    if (!isViewLoaded()) {
        setView(file->view);
    } else {
        // On a rebind the existing view object stays and takes over the new content, so what is
        // attached to view() itself, such as the activity view, keeps its parent.
        file->moveContentInto(view());
    }
    usernameField = file->outlet<platform::TextField>("usernameField");
    retrieveButton = file->outlet<platform::Button>("retrieveButton");
    backButton = file->outlet<platform::Button>("backButton");
    std::weak_ptr<bool> alive = alive_;
    for (const auto& [control, action] : file->actions) {
        // The action name is copied into the closure because file is local and gone by the time a
        // control fires. The weak pointer expires with this object, so a control that outlives the
        // screen does nothing.
        control->addAction([this, alive, action = action](platform::Control&) {
            if (alive.expired()) return;
            if (action == "sendMailId:") sendMailId();
            else if (action == "navigateToLoginPage:") navigateToLoginPage();
            else ZVLog("[SIGNIN] unknown action %s", action.c_str());
        }, platform::ControlEventTouchUpInside);
    }
    // A rebind brings new control objects, so the tag that shouldReceiveTouch looks for and the
    // field's delegate must be set again each time.
    if (retrieveButton) retrieveButton->setTag(kRetrieveButtonTag);
    if (usernameField) usernameField->setDelegate(this);
}

void ZVForgotPassword_Controller_Native::loadView() { bindInterface(nibName()); }

void ZVForgotPassword_Controller_Native::addTapRecognizer() {
    std::weak_ptr<bool> alive = alive_;
    tap_ = std::make_shared<platform::TapGestureRecognizer>([this, alive](platform::GestureRecognizer&) {
        if (!alive.expired()) dismissKeyboard();
    });
    // The tap must not swallow touches, or controls under the finger would stop getting them while
    // the recognizer watches the view.
    tap_->setCancelsTouchesInView(false);
    tap_->setDelegate(this);
    view().addGestureRecognizer(tap_);
}

void ZVForgotPassword_Controller_Native::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    setTitle("Forgot Password");
    if (retrieveButton) retrieveButton->setTag(kRetrieveButtonTag);
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<bool> alive = alive_;
    // The tokens are kept in observers_ so that the destructor can unregister both observers.
    observers_.push_back(center.addObserver(platform::kKeyboardWillHideNotification, nullptr, [this, alive](const auto&) {
        if (!alive.expired()) onKeyboardHide();
    }));
    addTapRecognizer();
    platform::endEditing(view(), false);
    // Starts disabled because nothing is typed yet; textFieldShouldChangeCharactersInRange enables
    // it on the first input.
    if (retrieveButton) retrieveButton->setEnabled(false);
    observers_.push_back(center.addObserver(platform::kDeviceOrientationDidChangeNotification, nullptr,
                                            [this, alive](const auto&) {
                                                if (!alive.expired()) orientationChanged();
                                            }));
}

// The values are sums of orientation bits: 30 is 2 + 4 + 8 + 16, all four orientations, and 2 is
// upright portrait alone.
unsigned ZVForgotPassword_Controller_Native::supportedInterfaceOrientations() const { return forgotPasswordOnTablet() ? 30u : 2u; }

bool ZVForgotPassword_Controller_Native::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const {
    return forgotPasswordOnTablet();
}

// Decides whether the tap recognizer sees a touch. Anything but a button, including a view that is
// already gone, returns true and ends in dismissKeyboard. A button touch is kept from the
// recognizer; on an enabled retrieve button it also starts the request here, and a later call from
// the button's own action returns at once while requesting_ is set.
bool ZVForgotPassword_Controller_Native::shouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch) {
    auto touched = touch.view.lock();
    auto* button = dynamic_cast<platform::Button*>(touched.get());
    if (!button) return true;
    if (button->tag() == kRetrieveButtonTag && button->isEnabled() && !requesting_) sendMailId();
    dismissKeyboard();
    return false;
}

void ZVForgotPassword_Controller_Native::dismissKeyboard() {
    // Set before the field resigns, because resigning leads to textFieldDidEndEditing and
    // translateView, which reads the flag.
    moveDown2 = true;
    if (usernameField) usernameField->resignFirstResponder();
}

void ZVForgotPassword_Controller_Native::onKeyboardHide() { dismissKeyboard(); }

bool ZVForgotPassword_Controller_Native::textFieldShouldReturn(platform::TextField& field) {
    moveDown2 = true;
    field.resignFirstResponder();
    platform::endEditing(view(), false);
    sendMailId();
    return true;
}

void ZVForgotPassword_Controller_Native::textFieldDidBeginEditing(platform::TextField&) { translateView(); }

void ZVForgotPassword_Controller_Native::textFieldDidEndEditing(platform::TextField&) { translateView(); }

bool ZVForgotPassword_Controller_Native::textFieldShouldChangeCharactersInRange(platform::TextField& field,
                                                                               size_t location, size_t length,
                                                                               const std::string& replacement) {
    // Called before the edit is applied, so field.text() is still the old text. With "abc",
    // replacing 3 characters from 0 by nothing empties the field and disables the button; deleting
    // just the "c" (location 2, length 1) leaves it enabled.
    const bool emptied = location == 0 && length == field.text().size() && replacement.empty();
    if (retrieveButton) retrieveButton->setEnabled(!emptied);
    return true;
}

void ZVForgotPassword_Controller_Native::translateView() {
    // Serves both the start and the end of editing; moveDown2 is what tells the two apart. The
    // offset is 135 points up before system version 7 and 95 from then on.
    if (isViewLoaded()) ZVRaiseForKeyboard(view(), moveDown2, forgotPasswordBeforeIOS7() ? -135 : -95);
}

void ZVForgotPassword_Controller_Native::orientationChanged() {
    if (!forgotPasswordOnTablet()) return;
    const auto orientation = platform::Application::shared().deviceOrientation();
    // Face-up, face-down and unknown orientations match neither branch, so the current layout
    // stays.
    if (orientation == platform::DeviceOrientation::Portrait || orientation == platform::DeviceOrientation::PortraitUpsideDown)
        bindInterface("ZVForgotPassword_Controller_Native_iPad");
    else if (orientation == platform::DeviceOrientation::LandscapeLeft ||
             orientation == platform::DeviceOrientation::LandscapeRight)
        bindInterface("ZVForgotPassword_Controller_Native_iPad_landscape");
    // Iterates over a copy, since removing a recognizer changes the view's own list. Clearing
    // first keeps one tap recognizer on the view instead of one more per turn.
    for (const auto& recognizer : std::vector(view().gestureRecognizers())) view().removeGestureRecognizer(recognizer.get());
    addTapRecognizer();
    if (retrieveButton) retrieveButton->setTag(kRetrieveButtonTag);
}

void ZVForgotPassword_Controller_Native::navigateToLoginPage() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ZVForgotPassword_Controller_Native::sendMailId() {
    // Several paths lead here for one press, so a running request turns the later calls away.
    if (requesting_) return;
    const std::string address = usernameField ? usernameField->text() : std::string();
    platform::endEditing(view(), true);
    if (!validateEmail(address)) {
        // A refused address is cleared, and the button goes back to disabled to match the empty
        // field.
        if (usernameField) usernameField->setText("");
        if (retrieveButton) retrieveButton->setEnabled(false);
        platform::endEditing(view(), false);
        platform::AlertView::create(ZVLocalizedString("Please_enter_a_valid_email_address"), "", nullptr,
                                    ZVLocalizedString("Ok"))
            ->show();
        return;
    }
    Zelvo_IPadAppDelegate::sharedInstance().setActivityViewViewInArticlePage(view());
    platform::UrlRequest request = platform::UrlRequest::withString(ZVEndpoints::current().forgotPassword());
    request.setKind(platform::RequestKind::Settings);
    request.httpMethod = "POST";
    // The pattern allows "+" in an address, and a form decoder reads a bare "+" as a space, so the
    // value has to be encoded.
    request.httpBody = "pageTextBoxEmailForgotPass=" + ZVFormEncodedValue(address);
    request.setValueForHTTPHeaderField("application/xml", "Accept");
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    // Counts the bytes of the finished body, so it must come after httpBody is set.
    request.setValueForHTTPHeaderField(std::to_string(request.httpBody.size()), "Content-Length");
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    request.httpShouldHandleCookies = false;
    // Set before sending, so that an answer finds the flag up and can clear it. The view stays
    // locked until one of the two handlers unlocks it.
    requesting_ = true;
    view().setUserInteractionEnabled(false);
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    std::weak_ptr<bool> alive = alive_;
    ZVURLConnection::sendAsynchronousRequest(ZVDownloadKind::PasswordReset, std::move(request),
                                             [this, alive](const ZVJudgedAnswer& answer) {
                                                 if (alive.expired()) return;
                                                 if (answer.transportError())
                                                     connectionDidFail(*answer.transportError());
                                                 else
                                                     connectionDidFinish(answer);
                                             });
}

void ZVForgotPassword_Controller_Native::connectionDidFinish(const ZVJudgedAnswer& answer) {
    requesting_ = false;
    responseData = answer.body();
    // Both phrases count only in an accepted answer and are matched case-sensitively; if a page
    // held both, "sent" would win below.
    const bool sent = answer.accepted() && responseData.find(kSentPhrase) != std::string::npos;
    const bool noAccount = answer.accepted() && responseData.find(kNoAccountPhrase) != std::string::npos;
    responseData.clear();
    // Every answer but "sent" gives the screen back (an answer with neither phrase too).
    Zelvo_IPadAppDelegate::sharedInstance().removeActivityViewInArticlePage(view());
    view().setUserInteractionEnabled(true);
    if (sent) {
        platform::AlertView::create("An e-mail has been sent containing instructions to reset your password.", "", nullptr,
                                    ZVLocalizedString("Ok"))
            ->show();
        // Popping may release this controller, so no member is used after it.
        if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    } else if (noAccount) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::NoAccountForAddress), nullptr, 0, std::string("Ok"));
    } else {
        // A server error or a page that says neither: the user hears what failed.
        ZVLog("[SIGNIN] the password-reset page answered %d without either phrase", answer.statusCode());
        // An accepted page with neither phrase carries no failure of its own, so one is built from
        // its status code; a refused answer supplies its own.
        ZVFailure failure = answer.accepted()
                                ? ZVFailure{ZVDownloadKind::PasswordReset, std::nullopt, answer.statusCode(), ZVRefusal::NotItsKind}
                                : answer.failure();
        failure.what = "password reset";
        ZVFailureWords::showAlert(failure, nullptr, 0, "Ok");
    }
}

// Reached when no answer arrived at all. The screen stays open with the typed address in place, so
// the user can try again.
void ZVForgotPassword_Controller_Native::connectionDidFail(const platform::Error& error) {
    ZVLog("[SIGNIN] password reset failed: %s (%ld)", error.domain.c_str(), error.code);
    requesting_ = false;
    view().setUserInteractionEnabled(true);
    Zelvo_IPadAppDelegate::sharedInstance().removeActivityViewInArticlePage(view());
    ZVFailure failure{ZVDownloadKind::Content, error};
    failure.what = "password reset";
    ZVFailureWords::showAlert(failure, this, 0, "cancel");
}
