/*
 * Turns touches into control events and keeps the per-state looks of a button. A touch first
 * updates the highlighted flag, then sends an event mask, which runs the registered actions whose
 * own mask overlaps it. The enabled, selected and highlighted flags combine into one state number,
 * and Button uses that number as the key into its tables of titles, colours and images. A
 * simulated tap goes through the same touch handlers as a real one.
 */
#include "platform/ui/Button.h"

#include <algorithm>

namespace platform {

// ---- Control -------------------------------------------------------------------------------------

size_t Control::addAction(Action action, unsigned events) {
    // Tokens count up from 1 and are not reused after a removal, so an old token can't remove a
    // newer entry.
    const size_t token = nextToken_++;
    targets_.push_back({token, events, std::move(action)});
    return token;
}

void Control::removeAction(size_t token) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.token == token; }),
                   targets_.end());
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keepAlive = weak_from_this().lock();
    // Going through the copy means an action removed during this round still runs, and one added
    // waits for the next.
    const auto targets = targets_;  // an action may change the list
    for (const Target& t : targets) {
        // An entry for TouchUpInside and TouchUpOutside has mask 64 | 128 = 192; sending 64
        // overlaps it, so it runs once. An empty action is skipped, as calling it would throw.
        if ((t.events & events) && t.action) t.action(*this);
    }
}

bool Control::hasActionsForControlEvents(unsigned events) const {
    return std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) { return (t.events & events) != 0; });
}

void Control::setEnabled(bool on) {
    enabled_ = on;
    changed("enabled");
}

void Control::setSelected(bool on) {
    selected_ = on;
    changed("selected");
}

void Control::setHighlighted(bool on) {
    highlighted_ = on;
    changed("highlighted");
}

// Flags add up: highlighted and selected give 1 | 4 = 5, and with none set the result is Normal,
// 0.
unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

View* Control::hitTest(Point p, const Event* event) {
    // Returning here leaves the subviews out of the search too.
    if (!enabled_) return nullptr;
    return View::hitTest(p, event);
}

void Control::touchesBegan(const std::vector<Touch>&, const Event&) {
    if (!enabled_) return;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesEnded(const std::vector<Touch>& touches, const Event&) {
    if (!enabled_) return;
    // Cleared before the event goes out, so actions see a state without the highlight.
    setHighlighted(false);
    // Only the first touch decides, and an empty list counts as outside.
    const bool inside = !touches.empty() && bounds().contains(touches.front().locationInView(this));
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const std::vector<Touch>&, const Event&) {
    // No enabled check here: a control disabled in mid-touch still loses its highlight and reports
    // the cancel.
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

// ---- Button --------------------------------------------------------------------------------------

Button::Button(ButtonType type) : Button(Rect{}, type) {}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
    // The label must exist before any setTitle or setTitleColor, which use it without a null
    // check.
    titleLabel_ = std::make_shared<Label>(bounds());
    titleLabel_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
}

// An exact match comes first, then single flags in the order highlighted, disabled, selected, then
// normal. With entries for 0 and 4, state 5 finds no 5 and no 1, skips 2 as it isn't in the state,
// and answers the entry for 4.
template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    if (auto it = m.find(state); it != m.end()) return it->second;
    // Highlighted or disabled over selected: try the single flags, then normal.
    for (unsigned flag : {ControlStateHighlighted, ControlStateDisabled, ControlStateSelected}) {
        if (!(state & flag)) continue;
        if (auto it = m.find(flag); it != m.end()) return it->second;
    }
    if (auto it = m.find(ControlStateNormal); it != m.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    // An empty string is stored and stops the fallback, while nullopt removes the entry and lets
    // the state fall back again.
    if (title) titles_[state] = *title;
    else titles_.erase(state);
    // The text follows the button's current state, not the one passed in, so a title set for
    // Selected doesn't show on an unselected button.
    titleLabel_->setText(currentTitle().value_or(""));
    changed("title");
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color) titleColors_[state] = *color;
    else titleColors_.erase(state);
    // The parameter hides the method state(), hence this->. If the lookup finds nothing, the label
    // keeps its colour.
    if (auto c = titleColorForState(this->state())) titleLabel_->setTextColor(*c);
}

std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void Button::setImage(std::optional<Image> image, unsigned state) {
    if (image) images_[state] = *image;
    else images_.erase(state);
    changed("image");
}

std::optional<Image> Button::imageForState(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::optional<Image> image, unsigned state) {
    if (image) backgroundImages_[state] = *image;
    else backgroundImages_.erase(state);
    changed("backgroundImage");
}

std::optional<Image> Button::backgroundImageForState(unsigned state) const { return lookup(backgroundImages_, state); }

bool Button::simulateTap() {
    if (!isEnabled() || isHidden() || !isUserInteractionEnabled()) return false;
    // The action may close the screen that holds this button: it stays alive until the tap ends,
    // as it does for a touch the window delivers.
    const std::shared_ptr<View> keepAlive = shared_from_this();
    Touch t;
    // In window coordinates, because touchesEnded converts the point back to this view before
    // testing it against the bounds.
    t.locationInWindow = convertPointToView(bounds().center(), nullptr);
    t.view = weak_from_this();
    Event e;
    e.touches.push_back(t);
    touchesBegan(e.touches, e);
    e.touches.front().phase = TouchPhase::Ended;
    touchesEnded(e.touches, e);
    // True means the touches were delivered, even if no action was registered for them.
    return true;
}

}  // namespace platform
