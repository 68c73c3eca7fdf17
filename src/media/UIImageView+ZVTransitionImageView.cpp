/*
 * Replaces an image view's picture, at once or by fading an overlay with the old picture out while
 * the view fades in. An animated change creates one FadeEnd, which owns the overlay and sits in
 * the shared runningFades() list. When its animation stops, FadeEnd removes the overlay and takes
 * itself off that list.
 */
#include "media/UIImageView+ZVTransitionImageView.h"

#include "platform/ui/Animation.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr const char* kAnimationName = "ImageViewTransitions";
constexpr double kFadeSeconds = 1.5;

// The end of one fade: the view it brought in and the overlay that is its context.
class FadeEnd : public platform::AnimationDelegate {
public:
    FadeEnd(std::weak_ptr<platform::View> view, std::shared_ptr<platform::ImageView> overlay)
        : view_(std::move(view)), overlay_(std::move(overlay)) {}

    void* context() const { return overlay_.get(); }

    void animationDidStop(const std::string& animationID, bool, void* context) override;

private:
    // Weak, so a running fade does not keep a discarded view alive; the overlay is held strongly
    // because its address identifies the fade.
    std::weak_ptr<platform::View> view_;
    std::shared_ptr<platform::ImageView> overlay_;
};

// Fades still running (each keeps its delegate alive until its stop call).
std::vector<std::shared_ptr<FadeEnd>>& runningFades() {
    static std::vector<std::shared_ptr<FadeEnd>> fades;
    return fades;
}

void FadeEnd::animationDidStop(const std::string& animationID, bool, void* context) {
    // All fades share one name, so the overlay's address tells them apart.
    if (animationID != kAnimationName || context != overlay_.get()) return;
    if (auto view = view_.lock()) view->setAlpha(1);
    overlay_->removeFromSuperview();
    auto& fades = runningFades();
    const auto it = std::find_if(fades.begin(), fades.end(), [this](const auto& fade) { return fade.get() == this; });
    if (it == fades.end()) return;
    // Kept until the call returns: the list held the last reference.
    const auto self = *it;
    fades.erase(it);
}

}  // namespace

void setImageWithTransitionAnimation(platform::ImageView& view, std::optional<platform::Image> image, bool animated) {
    if (!animated) {
        view.setImage(std::move(image));
        return;
    }
    const platform::Rect frame = view.frame();
    auto overlay = std::make_shared<platform::ImageView>(platform::Rect{0, 0, frame.size.width, frame.size.height});
    overlay->setBackgroundColor(platform::Color::clearColor());
    overlay->setContentMode(view.contentMode());
    overlay->setClipsToBounds(view.clipsToBounds());
    // Must come before the setImage() below, which replaces the old picture.
    overlay->setImage(view.image());

    view.setImage(std::move(image));
    view.addSubview(overlay);
    // Starting values are set outside the animation block; the opposite values inside it are what
    // gets animated.
    view.setAlpha(0);
    overlay->setAlpha(1);

    auto fade = std::make_shared<FadeEnd>(view.weak_from_this(), overlay);
    // The animation is handed only a raw delegate pointer, so the list must own the fade before it
    // starts.
    runningFades().push_back(fade);
    platform::View::beginAnimations(kAnimationName, fade->context());
    platform::View::setAnimationDuration(kFadeSeconds);
    platform::View::setAnimationCurve(platform::AnimationCurve::EaseOut);
    platform::View::setAnimationDelegate(fade.get());
    view.setAlpha(1);
    overlay->setAlpha(0);
    platform::View::commitAnimations();
}
