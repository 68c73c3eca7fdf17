#pragma once
// A message with buttons shown over everything, whose delegate is told which button was
// pressed.
//
// A kind of alert may carry more (a subclass); alerts are always held by shared pointers.
//
// Button indexes: with a cancel button it is index 0 and the other buttons follow in order;
// without one the other buttons start at 0. A shown alert stays alive in the list of visible
// alerts until a button dismisses it; tests read that list and press buttons. The GUI installs
// a presenter that draws alerts and presses their buttons for the user.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class AlertView;

// A delegate that goes away is taken off every alert that names it: an alert answered after the
// screen that asked is closed tells no one.
class AlertViewDelegate {
public:
    AlertViewDelegate() = default;
    // A copy is another delegate, with its own mark of life.
    AlertViewDelegate(const AlertViewDelegate&) {}
    AlertViewDelegate& operator=(const AlertViewDelegate&) { return *this; }
    virtual ~AlertViewDelegate();
    virtual void clickedButtonAtIndex(AlertView& /*alert*/, long /*buttonIndex*/) {}
    virtual void willPresentAlertView(AlertView& /*alert*/) {}
    virtual void didPresentAlertView(AlertView& /*alert*/) {}
    virtual void willDismissWithButtonIndex(AlertView& /*alert*/, long /*buttonIndex*/) {}
    virtual void didDismissWithButtonIndex(AlertView& /*alert*/, long /*buttonIndex*/) {}
    // The system took the alert away without a button (the application went to the background).
    virtual void alertViewCancel(AlertView& /*alert*/) {}

private:
    friend class AlertDelegateRef;
    // Lives as long as the delegate: what AlertDelegateRef holds weakly.
    std::shared_ptr<AlertViewDelegate*> life_ = std::make_shared<AlertViewDelegate*>(this);
};

// What an alert made later (a loop turn after it was asked for, from another thread) reports to,
// held weakly: an alert made once its delegate is gone tells no one. It is taken from a living
// delegate at the call, and from then on reaches it only through the delegate's own mark of life
// (which its destructor ends); the bare pointer is never handed back once the delegate is gone.
// Main thread for lock().
class AlertDelegateRef {
public:
    AlertDelegateRef() = default;
    AlertDelegateRef(std::nullptr_t) {}
    AlertDelegateRef(AlertViewDelegate* delegate);

    // The delegate while it lives, nullptr once it is gone (or when there was none).
    AlertViewDelegate* lock() const;

private:
    std::weak_ptr<AlertViewDelegate*> life_;
};

// Draws alerts for a user (the GUI); headless there is none.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void showAlert(AlertView& alert) = 0;
    virtual void dismissAlert(AlertView& alert) = 0;
};

enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    AlertView(std::string title, std::string message, AlertViewDelegate* delegate = nullptr,
              std::optional<std::string> cancelButtonTitle = std::nullopt,
              std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                             AlertViewDelegate* delegate = nullptr,
                                             std::optional<std::string> cancelButtonTitle = std::nullopt,
                                             std::vector<std::string> otherButtonTitles = {});
    virtual ~AlertView();

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::string& message() const { return message_; }
    void setMessage(std::string m) { message_ = std::move(m); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    AlertViewDelegate* delegate() const { return delegate_; }
    // Held weakly: a delegate that is destroyed is cleared from its alerts.
    void setDelegate(AlertViewDelegate* delegate) { delegate_ = delegate; }
    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle s);

    // Answers the new button's index.
    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    // "" for an index out of range.
    std::string buttonTitleAtIndex(long index) const;
    // -1 when there is no cancel button.
    long cancelButtonIndex() const { return cancelIndex_; }
    // -1 when there are no other buttons.
    long firstOtherButtonIndex() const;
    // Text typed into the alert's fields (plain input: index 0; login: 0 and 1); nullopt for
    // fields the style does not have.
    std::optional<std::string> textFieldTextAtIndex(long index) const;
    bool setTextFieldTextAtIndex(long index, std::string text);

    // Shows the alert (once; a visible alert is not shown again).
    void show();
    bool isVisible() const { return visible_; }
    // The delegate hears willDismiss and didDismiss (not clickedButton); the alert leaves the
    // visible list.
    void dismissWithClickedButtonIndex(long index, bool animated);

    // What a user's press does: clickedButtonAtIndex, willDismiss, didDismiss, in that order.
    // False (nothing happens) when the alert is not visible or the index is out of range.
    bool pressButtonAtIndex(long index);
    bool pressButtonWithTitle(const std::string& title);
    // The system takes the alert away: alertViewCancel, then dismissal with the cancel index.
    void cancel();

    // Alerts now visible, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    // The newest visible alert, nullptr when none.
    static std::shared_ptr<AlertView> topAlert();
    static void setPresenter(AlertPresenter* presenter);
    // Forgets every visible alert without telling anyone (between tests).
    static void resetForTesting();
    // Clears `delegate` from every alert (the delegate's destructor calls this).
    static void forgetDelegate(const AlertViewDelegate* delegate);

private:
    void dismiss(long index, bool notifyClick);

    std::string title_;
    std::string message_;
    AlertViewDelegate* delegate_ = nullptr;
    std::vector<std::string> buttons_;
    long cancelIndex_ = -1;
    int tag_ = 0;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::vector<std::string> fieldTexts_;
    bool visible_ = false;
};

}  // namespace platform
