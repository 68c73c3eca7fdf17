/*
 * Holds the picture an image view shows and its animation state, and reports a new image or a
 * start or stop through changed().
 */
#include "platform/ui/ImageView.h"

namespace platform {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(std::optional<Image> image) : ImageView() {
    Size s;
    if (image) s = image->size();
    // The frame is in points: 200x100 pixels at scale 2 give 100x50. image is moved from only
    // after its size is taken.
    setFrame({0, 0, s.width, s.height});
    image_ = std::move(image);
}

void ImageView::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    changed("image");
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) return;
    animating_ = true;
    changed("animating");
}

void ImageView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    changed("animating");
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

}  // namespace platform
