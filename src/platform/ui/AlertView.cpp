/*
 * Runs an alert from show() to its dismissal, telling its delegate and the installed presenter
 * along the way. One process-wide state holds the shown alerts by shared pointer, the addresses of
 * the alerts alive, and the presenter. show() puts an alert in the visible list; button presses,
 * dismissal by code and cancel() meet in dismiss(), which takes it out again. Constructor and
 * destructor keep the list of living alerts, which a dying delegate sweeps to clear itself from
 * them.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <mutex>

#include "platform/Log.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

struct AlertState {
    std::vector<std::shared_ptr<AlertView>> visible;
    // Every alert alive, so that a delegate going away can be cleared from them.
    std::mutex livingMutex;
    // Bare addresses that own nothing: each alert adds itself when constructed and leaves in its
    // destructor, both under livingMutex.
    std::vector<AlertView*> living;
    AlertPresenter* presenter = nullptr;
};

AlertState& alertState() {
    // Built on first use, so an alert made during static initialisation finds it ready.
    static AlertState state;
    return state;
}

}  // namespace

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
    if (cancelButtonTitle) {
        buttons_.push_back(*cancelButtonTitle);
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    std::lock_guard<std::mutex> lock(alertState().livingMutex);
    alertState().living.push_back(this);
}

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message, AlertViewDelegate* delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    return std::make_shared<AlertView>(std::move(title), std::move(message), delegate, std::move(cancelButtonTitle),
                                       std::move(otherButtonTitles));
}

AlertView::~AlertView() {
    std::lock_guard<std::mutex> lock(alertState().livingMutex);
    auto& living = alertState().living;
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
}

AlertViewDelegate::~AlertViewDelegate() {
    // Ends the mark of life before the sweep, so an AlertDelegateRef already answers nullptr while
    // the alerts are being cleared.
    life_.reset();
    AlertView::forgetDelegate(this);
}

AlertDelegateRef::AlertDelegateRef(AlertViewDelegate* delegate) {
    if (delegate) life_ = delegate->life_;
}

AlertViewDelegate* AlertDelegateRef::lock() const {
    const auto life = life_.lock();
    // Locking keeps alive only the cell that holds the pointer, not the delegate, so the answer
    // should be used at once and not stored.
    return life ? *life : nullptr;
}

void AlertView::forgetDelegate(const AlertViewDelegate* delegate) {
    if (!delegate) return;
    std::lock_guard<std::mutex> lock(alertState().livingMutex);
    for (AlertView* alert : alertState().living)
        if (alert->delegate_ == delegate) alert->delegate_ = nullptr;
}

// Setting a style empties the text fields, even when the style is the one already set.
void AlertView::setAlertViewStyle(AlertViewStyle s) {
    style_ = s;
    switch (s) {
        case AlertViewStyle::Default: fieldTexts_.clear(); break;
        case AlertViewStyle::SecureTextInput:
        case AlertViewStyle::PlainTextInput: fieldTexts_.assign(1, ""); break;
        case AlertViewStyle::LoginAndPasswordInput: fieldTexts_.assign(2, ""); break;
    }
}

long AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return static_cast<long>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return "";
    return buttons_[static_cast<size_t>(index)];
}

long AlertView::firstOtherButtonIndex() const {
    const long first = cancelIndex_ == 0 ? 1 : 0;
    // With a cancel button and one other, 1 < 2 gives 1; with the cancel button alone, 1 < 1 fails
    // and gives -1, as does an alert without buttons.
    return first < numberOfButtons() ? first : -1;
}

std::optional<std::string> AlertView::textFieldTextAtIndex(long index) const {
    if (index < 0 || index >= static_cast<long>(fieldTexts_.size())) return std::nullopt;
    return fieldTexts_[static_cast<size_t>(index)];
}

bool AlertView::setTextFieldTextAtIndex(long index, std::string text) {
    if (index < 0 || index >= static_cast<long>(fieldTexts_.size())) return false;
    fieldTexts_[static_cast<size_t>(index)] = std::move(text);
    return true;
}

void AlertView::show() {
    if (visible_) return;
    // The visible list needs shared ownership, so an alert that no shared pointer holds cannot be
    // shown.
    auto self = weak_from_this().lock();
    if (!self) {
        ZVLog("[UI] alert \"%s\" not shown: alerts are made with AlertView::create", title_.c_str());
        return;
    }
    if (delegate_) delegate_->willPresentAlertView(*this);
    visible_ = true;
    alertState().visible.push_back(self);
    // Log the title only: messages may carry what the user typed or the server sent.
    ZVLog("[UI] alert shown: \"%s\" (%ld buttons, tag %d)", title_.c_str(), numberOfButtons(), tag_);
    if (alertState().presenter) alertState().presenter->showAlert(*this);
    // delegate_ is read afresh before each call, because an earlier callback may have replaced or
    // destroyed the delegate.
    if (delegate_) delegate_->didPresentAlertView(*this);
}

// The index is passed on unchecked: cancel() on an alert without a cancel button reports -1.
void AlertView::dismiss(long index, bool notifyClick) {
    if (!visible_) return;
    auto self = shared_from_this();  // the visible list may hold the last reference
    if (notifyClick && delegate_) delegate_->clickedButtonAtIndex(*this, index);
    if (delegate_) delegate_->willDismissWithButtonIndex(*this, index);
    // Cleared before didDismissWithButtonIndex, so the delegate may show the same alert again from
    // there; during the two calls above the alert still counts as visible.
    visible_ = false;
    auto& list = alertState().visible;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (alertState().presenter) alertState().presenter->dismissAlert(*this);
    if (delegate_) delegate_->didDismissWithButtonIndex(*this, index);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) { dismiss(index, false); }

bool AlertView::pressButtonAtIndex(long index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    dismiss(index, true);
    return true;
}

bool AlertView::pressButtonWithTitle(const std::string& title) {
    // When titles repeat, the first match is pressed.
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    if (it == buttons_.end()) return false;
    return pressButtonAtIndex(it - buttons_.begin());
}

void AlertView::cancel() {
    if (!visible_) return;
    // Keeps the alert alive through alertViewCancel; should that callback dismiss it, the
    // dismiss() below finds it no longer visible and does nothing.
    auto self = shared_from_this();
    if (delegate_) delegate_->alertViewCancel(*this);
    dismiss(cancelIndex_, false);
}

// Answers a copy, so a caller can dismiss alerts while walking it.
std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return alertState().visible; }

std::shared_ptr<AlertView> AlertView::topAlert() {
    const auto& list = alertState().visible;
    return list.empty() ? nullptr : list.back();
}

void AlertView::setPresenter(AlertPresenter* presenter) { alertState().presenter = presenter; }

void AlertView::resetForTesting() {
    // An alert still held elsewhere can be shown again only if its flag is cleared too; the
    // presenter and the living list stay as they are.
    for (auto& a : alertState().visible) a->visible_ = false;
    alertState().visible.clear();
}

}  // namespace platform

// A new process's AlertView (tests).
[[maybe_unused]] static const bool kAlertViewResetRegistered = platform::SharedInstances::registerReset(
    "AlertView", platform::ResetStage::Platform, &platform::AlertView::resetForTesting);
