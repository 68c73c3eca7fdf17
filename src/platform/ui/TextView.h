#pragma once
// A view showing a body of text that may run past its height: it scrolls, wraps at words, and
// is read-only unless made editable. The text is shown as text, never read as markup.
//
// An editable text view edits after a touch (or beginEditing) until endEditing. Typing goes
// through replaceCharactersInRange, which asks the delegate first (so a GUI's typing and a
// test's are filtered alike) and tells it of each change made. The GUI keeps its own text
// widget in step with the view. Main thread only.

#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView& /*textView*/) { return true; }
    virtual void textViewDidBeginEditing(TextView& /*textView*/) {}
    // The edit replaces `length` bytes at `location` of the text by `replacement`.
    virtual bool textViewShouldChangeTextInRange(TextView& /*textView*/, size_t /*location*/, size_t /*length*/,
                                                 const std::string& /*replacement*/) {
        return true;
    }
    virtual void textViewDidChange(TextView& /*textView*/) {}
    // The caret or the selection moved: after every edit (the caret follows the new text) and
    // when the person places it.
    virtual void textViewDidChangeSelection(TextView& /*textView*/) {}
    virtual void textViewDidEndEditing(TextView& /*textView*/) {}
};

class TextView : public View {
public:
    TextView();
    explicit TextView(const Rect& frame);
    std::string className() const override { return "TextView"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    // Whether the person may select and copy the text (on by default).
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool on);

    // Not retained; the owner clears it before it goes.
    TextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TextViewDelegate* delegate) { delegate_ = delegate; }

    // ---- editing (editable views only) -----------------------------------------------------
    bool isEditing() const { return editing_; }
    // Begins editing unless the view is hidden, not editable or the delegate refuses.
    bool beginEditing();
    void endEditing();
    // What typing does: asks the delegate, then replaces the bytes (clamped to the text and to
    // whole characters) and tells the delegate. Answers whether the edit was made.
    bool replaceCharactersInRange(size_t location, size_t length, const std::string& replacement);
    bool insertText(const std::string& text);
    bool deleteBackward();

    // The selection in bytes of the text (length 0: the caret). A new text puts the caret at its
    // end without a notice; setSelectedRange (clamped to the text) tells the delegate when it moved.
    struct Range {
        size_t location = 0;
        size_t length = 0;
        bool operator==(const Range&) const = default;
    };
    Range selectedRange() const { return selection_; }
    void setSelectedRange(size_t location, size_t length);

    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

private:
    std::string text_;
    Font font_ = Font::systemFont(14);
    Color textColor_ = Color::blackColor();
    bool editable_ = false;
    bool selectable_ = true;
    TextViewDelegate* delegate_ = nullptr;
    bool editing_ = false;
    Range selection_;
};

// The byte length of the last UTF-8 character of `text` (0 for an empty text).
size_t lastCharacterLength(const std::string& text);
// The number of characters (not bytes) of UTF-8 text.
size_t characterCount(const std::string& text);
// The longest start of UTF-8 text that holds at most `characters` characters.
std::string prefixOfCharacters(const std::string& text, size_t characters);

}  // namespace platform
