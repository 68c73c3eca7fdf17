/*
 * Tracks the text field being edited through one pointer shared by the fields, and turns typing
 * into changes the delegate may refuse. A touch leads to becomeFirstResponder, which makes the
 * field edited so far resign before it takes over the pointer and the keyboard. Inserting and
 * deleting both end in replaceCharactersInRange. State changes come before the notices about them,
 * so a delegate or action that looks at the field finds it up to date.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/ui/Application.h"

namespace platform {

namespace {

TextField* gFirstResponder = nullptr;
// Set while editing moves from one field to another: the keyboard stays.
bool gMovingBetweenFields = false;

}  // namespace

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

TextField::~TextField() {
    // firstResponder() hands out this bare pointer, so it must not outlive the field.
    if (gFirstResponder == this) gFirstResponder = nullptr;
}

void TextField::setText(std::string text) {
    // Setting the same text again announces nothing.
    if (text == text_) return;
    text_ = std::move(text);
    changed("text");
}

void TextField::setPlaceholder(std::string text) {
    placeholder_ = std::move(text);
    changed("placeholder");
}

void TextField::setSecureTextEntry(bool on) {
    secure_ = on;
    changed("secureTextEntry");
}

void TextField::setFont(Font font) {
    font_ = std::move(font);
    changed("font");
}

void TextField::setTextColor(Color color) {
    textColor_ = color;
    changed("textColor");
}

void TextField::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    changed("textAlignment");
}

TextField* TextField::firstResponder() { return gFirstResponder; }

bool TextField::becomeFirstResponder() {
    if (editing_) return true;
    if (isHidden() || !isEnabled()) return false;
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)) return false;
    // The new field's delegate has agreed by now. The old field is asked last and can still stop
    // the move, which leaves this field not editing.
    if (gFirstResponder) {
        gMovingBetweenFields = true;
        const bool resigned = gFirstResponder->resignFirstResponder();
        gMovingBetweenFields = false;
        if (!resigned) return false;
    }
    gFirstResponder = this;
    editing_ = true;
    changed("editing");
    Application::shared().showKeyboard();
    if (delegate_) delegate_->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder(bool force) {
    if (!editing_) return true;
    if (!force && delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
    // Cleared before the notices, so a nested resignFirstResponder call returns at once.
    editing_ = false;
    if (gFirstResponder == this) gFirstResponder = nullptr;
    changed("editing");
    // Nothing else is being edited: the keyboard goes (its observers hear "keyboard will hide").
    if (!gFirstResponder && !gMovingBetweenFields) Application::shared().hideKeyboard();
    if (delegate_) delegate_->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    return true;
}

bool TextField::replaceCharactersInRange(size_t location, size_t length, const std::string& replacement) {
    // The location is clamped first, so the subtraction below cannot wrap. With 5 bytes of text,
    // location 9 and length 3 become 5 and 0, an append.
    location = std::min(location, text_.size());
    length = std::min(length, text_.size() - location);
    if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRange(*this, location, length, replacement))
        return false;
    text_.replace(location, length, replacement);
    changed("text");
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::insertText(const std::string& text) { return replaceCharactersInRange(text_.size(), 0, text); }

bool TextField::deleteBackward() {
    // A whole UTF-8 character goes: "café" takes 5 bytes and the length is 2, so bytes 3 and 4 are
    // removed.
    const size_t length = lastCharacterLength(text_);
    if (length == 0) return false;
    return replaceCharactersInRange(text_.size() - length, length, "");
}

void TextField::pressReturn() {
    // Editing does not end here by itself; that is left to the delegate or an action.
    if (delegate_ && !delegate_->textFieldShouldReturn(*this)) return;
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
}

void TextField::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    Control::touchesEnded(touches, event);
    becomeFirstResponder();
}

bool endEditing(View& view, bool force) {
    TextField* field = TextField::firstResponder();
    if (!field) return true;
    // A field outside the view keeps editing, and the answer is still true.
    if (field != &view && !field->isDescendantOfView(&view)) return true;
    return field->resignFirstResponder(force);
}

}  // namespace platform
