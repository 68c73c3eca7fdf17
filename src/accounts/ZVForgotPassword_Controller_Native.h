/*
 * Declares the reset screen as one controller that is also the delegate of its text field, its tap
 * recognizer and its alerts. The platform calls the overrides, and these feed a few shared steps:
 * sending, hiding the keyboard and shifting the view. The controls are looked up by outlet name
 * when a layout is bound, so they are null before loadView and are replaced when a tablet turns.
 */
#pragma once
// The viewer mode's password reset: the user types the account's e-mail address and the
// content-management site mails reset instructions. Pushed by the sign-in screen; pops itself.
// The address is form-encoded in the request, and the request is verified TLS.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "networking/ZVDownloadGate.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class ZVForgotPassword_Controller_Native : public platform::ViewController,
                                           public platform::TextFieldDelegate,
                                           public platform::GestureRecognizerDelegate,
                                           public platform::AlertViewDelegate {
public:
    explicit ZVForgotPassword_Controller_Native(std::string nibName = {});
    ~ZVForgotPassword_Controller_Native() override;
    std::string className() const override { return "ZVForgotPassword_Controller_Native"; }

    // The site's two answers.
    static constexpr const char* kNoAccountPhrase = "no account registered with this e-mail address";
    // Starts after "An", so the search does not depend on how the page capitalises its first word.
    static constexpr const char* kSentPhrase = "e-mail has been sent containing instructions to reset your password";

    std::shared_ptr<platform::TextField> usernameField;
    std::shared_ptr<platform::Button> retrieveButton;
    // Null when the bound layout has no such outlet, as in the built-in fallback.
    std::shared_ptr<platform::Button> backButton;
    // Holds the answer's text just while the phrases are searched, then is emptied.
    std::string responseData;
    void* delegate = nullptr;
    // Static, so its value carries over from one instance of this screen to the next.
    static bool moveDown2;

    void sendMailId();
    void navigateToLoginPage();
    static bool validateEmail(const std::string& text);
    void translateView();
    void dismissKeyboard();
    void onKeyboardHide();
    void orientationChanged();
    bool isRequesting() const { return requesting_; }

    void loadView() override;
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldChangeCharactersInRange(platform::TextField& field, size_t location, size_t length,
                                                const std::string& replacement) override;
    bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;

private:
    // Safe to repeat: it sets the view the first time and refills it afterwards.
    void bindInterface(const std::string& nibName);
    void addTapRecognizer();
    void connectionDidFinish(const ZVJudgedAnswer& answer);
    void connectionDidFail(const platform::Error& error);

    bool requesting_ = false;
    // Closures hold this weakly and check it before touching the controller, since an answer or
    // notification may come after its end.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<platform::ObserverToken> observers_;
    std::shared_ptr<platform::TapGestureRecognizer> tap_;
};
