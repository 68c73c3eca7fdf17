#pragma once
// The photo browser toolkit's button that shows a picture from a URL: for each control state a
// URL whose picture is loaded by a network image view (the image cache first, then the network)
// and shown as the state's image once it is there. Loading can be suspended (a screen that is off
// screen) and resumed; a picture that fails to load leaves the state without an image.
//
// Main thread only.

#include "media/KMImageView.h"
#include "platform/ui/Button.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class KMButton : public platform::Button, public KMImageViewDelegate {
public:
    explicit KMButton(const platform::Rect& frame = {});
    ~KMButton() override;
    std::string className() const override { return "KMButton"; }

    std::optional<std::string> imageURLForState(unsigned state) const;
    // A new URL replaces the state's image (nil clears it) and loads unless loading is suspended.
    void setImageURL(const std::optional<std::string>& url, unsigned state);
    void suspendLoadingImages(bool suspended);
    bool isLoadingSuspended() const { return suspended_; }

    void imageViewDidLoadImage(KMImageView& view, const platform::Image& image) override;

private:
    struct StateImage {
        std::string url;
        std::shared_ptr<KMImageView> loader;
    };
    void load(unsigned state, StateImage& entry);

    std::map<unsigned, StateImage> states_;
    bool suspended_ = false;
};
