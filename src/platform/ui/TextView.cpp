/*
 * Edits a body of UTF-8 text by byte ranges and keeps the caret in step with it. Inserting and
 * deleting both go through replaceCharactersInRange, which clamps and widens the range, asks the
 * delegate, changes the text and the selection, and only then reports. The free functions find the
 * borders of characters by skipping continuation bytes, and the text field's delete key relies on
 * them too.
 */
#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/ui/Application.h"

namespace platform {

namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx: of C3 A9 (é) only A9 matches.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

size_t lastCharacterLength(const std::string& text) {
    if (text.empty()) return 0;
    // For 61 C3 A9 (aé) start goes from 2 to 1, which gives length 2. The test against 0 ends the
    // walk in text made of continuation bytes alone.
    size_t start = text.size() - 1;
    while (start > 0 && isContinuationByte(text[start])) --start;
    return text.size() - start;
}

size_t characterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

std::string prefixOfCharacters(const std::string& text, size_t characters) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i])) continue;
        // Reached at the first byte of the character after the last one wanted: byte 3 for "aéb"
        // and 2 characters. Asking for 0 gives an empty string.
        if (seen == characters) return text.substr(0, i);
        ++seen;
    }
    return text;
}

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : View(frame) { setBackgroundColor(Color::whiteColor()); }

void TextView::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    selection_ = Range{text_.size(), 0};
    changed("text");
}

void TextView::setFont(Font font) {
    font_ = std::move(font);
    changed("font");
}

void TextView::setTextColor(Color color) {
    textColor_ = color;
    changed("textColor");
}

void TextView::setEditable(bool on) {
    editable_ = on;
    // editable_ is already false, so a delegate told of the end cannot begin editing again from
    // there.
    if (!on) endEditing();
    changed("editable");
}

void TextView::setSelectable(bool on) {
    selectable_ = on;
    changed("selectable");
}

bool TextView::beginEditing() {
    if (editing_) return true;
    if (!editable_ || isHidden()) return false;
    if (delegate_ && !delegate_->textViewShouldBeginEditing(*this)) return false;
    editing_ = true;
    changed("editing");
    Application::shared().showKeyboard();
    if (delegate_) delegate_->textViewDidBeginEditing(*this);
    return true;
}

void TextView::endEditing() {
    if (!editing_) return;
    editing_ = false;
    changed("editing");
    Application::shared().hideKeyboard();
    if (delegate_) delegate_->textViewDidEndEditing(*this);
}

bool TextView::replaceCharactersInRange(size_t location, size_t length, const std::string& replacement) {
    if (!editable_) return false;
    location = std::min(location, text_.size());
    // The range is then widened: in "aéb", location 2 and length 1 hit the second byte of é and
    // become 1 and 2.
    length = std::min(length, text_.size() - location);
    // Whole characters only: never split a UTF-8 sequence.
    while (location > 0 && location < text_.size() && isContinuationByte(text_[location])) --location, ++length;
    while (location + length < text_.size() && isContinuationByte(text_[location + length])) ++length;
    if (delegate_ && !delegate_->textViewShouldChangeTextInRange(*this, location, length, replacement)) return false;
    text_.replace(location, length, replacement);
    selection_ = Range{location + replacement.size(), 0};
    changed("text");
    // delegate_ is tested before each call because the call before may have cleared it.
    if (delegate_) delegate_->textViewDidChange(*this);
    if (delegate_) delegate_->textViewDidChangeSelection(*this);
    return true;
}

void TextView::setSelectedRange(size_t location, size_t length) {
    location = std::min(location, text_.size());
    length = std::min(length, text_.size() - location);
    const Range range{location, length};
    // Compared after clamping, so asking for a place past the end with the caret already there
    // tells nobody.
    if (range == selection_) return;
    selection_ = range;
    if (delegate_) delegate_->textViewDidChangeSelection(*this);
}

bool TextView::insertText(const std::string& text) { return replaceCharactersInRange(text_.size(), 0, text); }

bool TextView::deleteBackward() {
    const size_t length = lastCharacterLength(text_);
    if (length == 0) return false;
    return replaceCharactersInRange(text_.size() - length, length, "");
}

void TextView::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    View::touchesEnded(touches, event);
    // On a read-only view this has no effect, as beginEditing refuses.
    beginEditing();
}

}  // namespace platform
