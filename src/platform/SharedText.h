#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// A text that is made once and then only read, held by several owners without a copy: a page of
// the whole content is megabytes, and its page view keeps it (for a change of orientation) while
// the web view showing it keeps it too. Copies of a SharedText share one string; a SharedText
// made from a std::string takes that string (moved when given one).
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text)  // NOLINT(google-explicit-constructor): a text is a shared text
        : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text ? text : "")) {}  // NOLINT

    const std::string& str() const { return text_ ? *text_ : empty_(); }
    operator const std::string&() const { return str(); }  // NOLINT: read like the string it is

    bool empty() const { return !text_ || text_->empty(); }
    std::size_t size() const { return text_ ? text_->size() : 0; }
    void clear() { text_.reset(); }

    // Whether both hold the very same string (no comparison of the texts).
    bool sharesWith(const SharedText& other) const { return text_ && text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.sharesWith(b) || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(std::string_view a, const SharedText& b) { return b.str() == a; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const std::string& a, const SharedText& b) { return b.str() == a; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend bool operator!=(const SharedText& a, const SharedText& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

private:
    static const std::string& empty_() {
        static const std::string none;
        return none;
    }
    std::shared_ptr<const std::string> text_;
};

}  // namespace platform
