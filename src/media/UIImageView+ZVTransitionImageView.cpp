#include "media/UIImageView+ZVTransitionImageView.h"

#include "platform/Log.h"

void setImageWithTransitionAnimation(platform::ImageView& view, std::optional<platform::Image> image, bool animated) {
    if (animated) ZVLog("pending: Ads, video, page turners and deep links (the cross-fade of a new picture)");
    view.setImage(std::move(image));
}
