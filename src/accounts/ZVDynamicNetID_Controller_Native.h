#pragma once
// The viewer mode's sign-in screen: a publisher types the user name and password of a platform
// account (or opens the showcase account, or types the network id of one app to run it). A
// successful sign-in stores the account's app list (`applistStr`) and pushes the app list screen.
//
// The controls come from the screen's interface file (resources/interfaces/<nib>.json). The
// typed account is kept only once the service has answered it with an app list: the password
// goes to the keychain store, the user name to the user defaults; neither the password nor the
// request body is ever logged. The request is verified TLS like every other: a certificate the
// system does not trust fails the sign-in with an alert that says so, and nothing is stored.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "networking/ZVAppInfo.h"
#include "networking/ZVDownloadGate.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class ZVDynamicNetID_Controller_Native : public platform::ViewController,
                                         public platform::TextFieldDelegate,
                                         public platform::GestureRecognizerDelegate,
                                         public platform::AlertViewDelegate {
public:
    explicit ZVDynamicNetID_Controller_Native(std::string nibName = {});
    ~ZVDynamicNetID_Controller_Native() override;
    std::string className() const override { return "ZVDynamicNetID_Controller_Native"; }

    // ---- outlets (from the interface file) -----------------------------------------------------
    std::shared_ptr<platform::TextField> usernameField;
    std::shared_ptr<platform::TextField> passwordField;
    std::shared_ptr<platform::TextField> netIdFeild;
    std::shared_ptr<platform::Button> loginButton;
    std::shared_ptr<platform::Button> forgotButton;
    std::shared_ptr<platform::ImageView> bgImageView;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::View> showcaseButtonView;
    std::optional<platform::Image> pImage, lImage;

    bool rotationFlag = false;
    bool alertShowing = false;
    // Set by callers that use the screen's list reader; never called.
    void* delegate = nullptr;
    // The process-wide "move the raised view back down at the next end of editing".
    static bool moveDown;

    // ---- actions -----------------------------------------------------------------------------
    void login();
    void showFearturedApps();
    void forgotPassword();
    void launchApplication();
    // Takes the sign-in's answer: the list kept and handed to the app list, or the failure told.
    void showSpringBoardUI(const ZVJudgedAnswer& answer);
    void translateView();
    void dismissKeyboard();
    void onKeyboardHide();
    void orientationChanged();
    // The app-list reader (the network facade's).
    static std::vector<ZVAppInfo> createDataSourceFromJsonString(const std::string& text);
    // MD5 of the text's UTF-16 bytes as sixteen upper-case hex pairs joined by "-".
    static std::string getEncryptedStringForInput(const std::string& text);
    // Runs the typed app's launch; empty: the application delegate's requestDataForAppLaunch.
    std::function<void()> launchRequested;
    // The sign-in request in flight.
    bool isRequesting() const { return requesting_; }

    // ---- view life ---------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    // ---- delegates ---------------------------------------------------------------------------
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;

private:
    void bindInterface(const std::string& nibName);
    void sendSignIn(const std::string& userName, const std::string& password);
    void connectionDidFinish(const ZVJudgedAnswer& answer);
    void connectionDidFail(const platform::Error& error);
    void becomeIdle();
    void showInvalidCredentialsAlert(const std::string& button);

    // The typed account of the sign-in in flight, kept once the service accepts it (none for the
    // showcase account).
    struct TypedAccount {
        std::string userName, password;
    };
    std::optional<TypedAccount> typedAccount_;
    bool requesting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<platform::ObserverToken> observers_;
    std::shared_ptr<platform::TapGestureRecognizer> tap_;
};
