/*
 * Slides a banner into a host view, takes it out after a time and passes taps and swipes to
 * responders. The constructor builds the parts and the recognizers; showIn puts the banner above
 * its resting place, starts the slide and sets a timer, and dismiss slides it back and then
 * removes it. shown_ tells whether a dismissal is still due. A shared_ptr must own the toast
 * before it is shown, since showIn, dismiss and interact use shared_from_this.
 */
#include "platform/ui/ToastView.h"

#include "platform/MainLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace platform {

ToastView::ToastView(ToastStyle style, std::optional<Url> url, std::vector<ToastResponder> responders)
    : style_(std::move(style)), url_(std::move(url)), responders_(std::move(responders)) {
    setTag(kTag);
    setBackgroundColor(style_.background);
    setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    text_ = std::make_shared<Label>();
    text_->setText(style_.text);
    text_->setFont(style_.textFont);
    text_->setTextColor(style_.textColor);
    text_->setTextAlignment(style_.textAlignment);
    subtitle_ = std::make_shared<Label>();
    subtitle_->setText(style_.subtitle);
    subtitle_->setFont(Font::systemFont(style_.textFont.pointSize));
    subtitle_->setTextColor(style_.textColor);
    subtitle_->setTextAlignment(style_.subtitleAlignment);
    if (style_.image) {
        image_ = std::make_shared<ImageView>(style_.image);
        addSubview(image_);
    }
    addSubview(text_);
    addSubview(subtitle_);

    // Taps of one or two fingers, once or twice; the two-tap recognizers win over the one-tap ones.
    std::vector<std::shared_ptr<TapGestureRecognizer>> taps;
    for (int touches : {1, 2}) {
        for (int count : {2, 1}) {
            // The handler holds a bare this, as shared_from_this() does not work until
            // construction is over.
            auto tap = std::make_shared<TapGestureRecognizer>([this, touches, count](GestureRecognizer& recognizer) {
                if (recognizer.state() == GestureRecognizerState::Ended)
                    interact({ToastInteraction::Kind::Tap, count, touches});
            });
            tap->setNumberOfTapsRequired(count);
            tap->setNumberOfTouchesRequired(touches);
            addGestureRecognizer(tap);
        }
    }
    auto swipe = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizerState::Ended) interact({ToastInteraction::Kind::SwipeUp, 0, 1});
    });
    swipe->setDirection(SwipeDirectionUp);
    addGestureRecognizer(swipe);
}

void ToastView::layoutParts() {
    const double width = bounds().size.width;
    const double height = style_.height;
    const double pad = style_.padding;
    double left = pad;
    if (image_ && style_.image) {
        // With height 44 and padding 2 the image is 40 by 40, and the texts start at x 46, each 20
        // high, at y 2 and 22.
        const double side = height - 2 * pad;
        image_->setFrame(Rect(pad, pad, side, side));
        left = pad + side + 2 * pad;
    }
    // A host too narrow for the parts gives width 0, not a negative one.
    const double textWidth = std::max(0.0, width - left - pad);
    const double half = (height - 2 * pad) / 2;
    text_->setFrame(Rect(left, pad, textWidth, half));
    subtitle_->setFrame(Rect(left, pad + half, textWidth, half));
}

void ToastView::showIn(View& host) {
    if (View* previous = host.viewWithTag(kTag); previous && previous != this) {
        // This starts the old toast's own slide out; it leaves the host when that ends. The cast
        // is there because a tag alone does not prove the type.
        if (auto* toast = dynamic_cast<ToastView*>(previous)) toast->dismiss();
        else previous->removeFromSuperview();
    }
    const double width = host.bounds().size.width;
    // Starts above its place and slides straight down to it.
    setFrame(Rect(0, style_.top - style_.height, width, style_.height));
    // Reads the width from the bounds, so it must follow setFrame. The slides change only the y
    // position, so the parts need no new layout.
    layoutParts();
    host.addSubview(shared_from_this());
    shown_ = true;
    // With the default style y goes from -24 to 20.
    const double top = style_.top;
    View::animate(style_.slideSeconds, 0, AnimationOptionCurveLinear, [this, top, width] {
        setFrame(Rect(0, top, width, style_.height));
    });
    // A weak pointer, so the timer does not keep a dropped toast alive. The display time counts
    // from the start of the slide: 5 seconds with a 0.3 second slide leave about 4.7 at rest.
    std::weak_ptr<View> weak = shared_from_this();
    timer_ = MainLoop::main().scheduleTimer(style_.displaySeconds, false, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<ToastView>(weak.lock())) self->dismiss();
    });
}

void ToastView::dismiss() {
    if (!shown_) return;
    // Cleared first, so a second call during the slide out does nothing.
    shown_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    // The completion block holds this pointer, so the toast lives until it has left its superview.
    auto self = shared_from_this();
    const double width = bounds().size.width;
    View::animate(
        style_.slideSeconds, 0, AnimationOptionCurveLinear,
        [this, width] { setFrame(Rect(0, style_.top - style_.height, width, style_.height)); },
        [self](bool) { self->removeFromSuperview(); });
}

void ToastView::interact(const ToastInteraction& interaction) {
    // A copy: an action may dismiss the toast, and the last owner may then let go of it.
    auto self = shared_from_this();
    const auto responders = responders_;
    // Each responder of the kind runs, in the order given; one without an action is skipped.
    for (const auto& responder : responders)
        if (responder.kind == interaction.kind && responder.action) responder.action(*this, interaction);
}

}  // namespace platform
