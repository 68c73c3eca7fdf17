#pragma once
// A banner that slides in over the top of a window for a few seconds: a line of text, a
// subtitle, an optional image on the left and a URL of its own. What a tap or swipe does is
// given as responders; a responder's action gets the toast, and the toast hands over its URL.
//
// Headless the banner is a view of the window's tree like any other: tests find it there, fire
// its gestures, and see it go once its time is up (virtual time). The GTK backend draws it as it
// draws every view, so the slide is the view's own animation.
//
// Main thread only.

#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Timer;
class ImageView;

// What the person did to the toast.
struct ToastInteraction {
    enum class Kind { Tap, SwipeUp };
    Kind kind = Kind::Tap;
    int taps = 1;
    int touches = 1;
};

class ToastView;

// One kind of interaction and what it does. A Tap responder hears taps of one or two fingers,
// once or twice.
struct ToastResponder {
    ToastInteraction::Kind kind = ToastInteraction::Kind::Tap;
    std::function<void(ToastView& toast, const ToastInteraction& interaction)> action;
};

struct ToastStyle {
    std::string text;
    Font textFont = Font::boldSystemFont(12);
    Color textColor = Color::whiteColor();
    TextAlignment textAlignment = TextAlignment::Left;
    std::string subtitle;
    TextAlignment subtitleAlignment = TextAlignment::Left;
    Color background = Color::rgba(0, 0, 0, 0.8);
    double height = 44;   // a navigation bar's height
    double top = 20;      // below the status bar
    double padding = 2;
    std::optional<Image> image;
    double displaySeconds = 5;
    double slideSeconds = 0.3;
};

class ToastView : public View {
public:
    static constexpr int kTag = 7731;

    ToastView(ToastStyle style, std::optional<Url> url, std::vector<ToastResponder> responders);
    std::string className() const override { return "ToastView"; }

    // Slides the toast in over `host` (as its top subview, full width), and out again after
    // the style's display time. A toast already shown in `host` goes first.
    void showIn(View& host);
    // Slides it out and removes it; nothing when it is not shown.
    void dismiss();
    bool isShown() const { return shown_; }

    const ToastStyle& style() const { return style_; }
    const std::optional<Url>& url() const { return url_; }
    Label& textLabel() { return *text_; }
    Label& subtitleLabel() { return *subtitle_; }

    // Runs the responders of the interaction's kind, as a gesture of the person would.
    void interact(const ToastInteraction& interaction);

private:
    void layoutParts();

    ToastStyle style_;
    std::optional<Url> url_;
    std::vector<ToastResponder> responders_;
    std::shared_ptr<Label> text_;
    std::shared_ptr<Label> subtitle_;
    std::shared_ptr<ImageView> image_;
    std::shared_ptr<Timer> timer_;
    bool shown_ = false;
};

}  // namespace platform
