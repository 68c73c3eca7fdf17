#pragma once
// Base of the reader's thumbnail views: an image view filling the view. Stand-in until the
// thumbnail pipeline lands on this branch.

#include <memory>

#include "platform/ui/ImageView.h"

class ReaderThumbView : public platform::View {
public:
    explicit ReaderThumbView(const platform::Rect& frame) : View(frame) {
        imageView_ = std::make_shared<platform::ImageView>(bounds());
        imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
        addSubview(imageView_);
    }
    virtual void showImage(const platform::Image& image) { imageView_->setImage(image); }
    virtual void showTouched(bool /*touched*/) {}
    virtual void reuse() { targetTag_ = 0; imageView_->setImage(std::nullopt); }
    unsigned long targetTag() const { return targetTag_; }
    platform::ImageView& imageView() const { return *imageView_; }

protected:
    std::shared_ptr<platform::ImageView> imageView_;
    unsigned long targetTag_ = 0;
};
