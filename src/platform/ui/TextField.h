#pragma once
// A one-line text field: typed text, a placeholder, secure entry (the text is never shown), a
// return key, editing events and a delegate asked before and told after each step.
//
// Editing follows the first responder: a touch on the field (or becomeFirstResponder) begins
// editing and shows the keyboard; resignFirstResponder ends it and hides the keyboard, which
// posts "keyboard will hide". Typing goes through replaceCharactersInRange, which asks the
// delegate first, so what a GUI entry or a test types is filtered alike. The GUI draws the field
// with a text entry of its own and keeps both in step.
//
// Main thread only.

#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform {

class TextField;

enum TextFieldEvents : unsigned {
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
};

enum class ReturnKeyType { Default = 0, Go = 1, Next = 4, Search = 6, Send = 7, Done = 9 };

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
    virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
    virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
    virtual void textFieldDidEndEditing(TextField& /*field*/) {}
    // The edit replaces `length` bytes at `location` of the text by `replacement`.
    virtual bool textFieldShouldChangeCharactersInRange(TextField& /*field*/, size_t /*location*/, size_t /*length*/,
                                                        const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
};

class TextField : public Control {
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;
    std::string className() const override { return "TextField"; }

    const std::string& text() const { return text_; }
    // Sets the text without asking the delegate (as code does).
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string text);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    const Font& font() const { return font_; }
    void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }

    // Not retained; the owner clears it before it goes.
    TextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

    // ---- editing -------------------------------------------------------------------------------
    bool isEditing() const { return editing_; }
    // The field being edited now, if any.
    static TextField* firstResponder();
    // Begins editing unless the field is hidden, disabled or the delegate refuses.
    bool becomeFirstResponder();
    // Ends editing unless the delegate refuses (`force` ignores the delegate).
    bool resignFirstResponder(bool force = false);

    // What typing does: asks the delegate, then replaces the bytes (clamped to the text) and sends
    // "editing changed". Answers whether the edit was made.
    bool replaceCharactersInRange(size_t location, size_t length, const std::string& replacement);
    // Typing at the end and the delete key.
    bool insertText(const std::string& text);
    bool deleteBackward();
    // The return key: asks the delegate, then sends "editing did end on exit".
    void pressReturn();

    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

private:
    std::string text_;
    std::string placeholder_;
    bool secure_ = false;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    TextFieldDelegate* delegate_ = nullptr;
    bool editing_ = false;
};

// Ends editing of the field being edited inside `view` (the view itself or a subview); `force`
// ignores the delegates. Answers whether no field of the view is editing afterwards.
bool endEditing(View& view, bool force);

}  // namespace platform
