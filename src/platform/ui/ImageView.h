#pragma once
// A view showing an image, or a sequence of images in turn.

#include <optional>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    // A view of the image's size at the origin.
    explicit ImageView(std::optional<Image> image);
    std::string className() const override { return "ImageView"; }

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    const std::optional<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::optional<Image> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }

    const std::vector<Image>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<Image> images) { animationImages_ = std::move(images); }
    // Seconds for one pass through the images (0: 1/30 s per image).
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double s) { animationDuration_ = s; }
    // 0 repeats without end.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int n) { animationRepeatCount_ = n; }
    // Runs only with animation images.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // The image's size (zero without one).
    Size sizeThatFits(Size size) const override;

private:
    std::optional<Image> image_;
    std::optional<Image> highlightedImage_;
    bool highlighted_ = false;
    std::vector<Image> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
};

}  // namespace platform
