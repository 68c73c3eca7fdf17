#pragma once
// One page of the photo browser: a photo's stored preview first, then its large version, with a
// spinner while loading, a status line for errors and empty sets, and a caption.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/KMImageView.h"
#include "media/KMPhoto.h"
#include "media/KMStyleSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

class KMPhotoView : public KMImageView {
public:
    // Height of the toolbar the labels sit above.
    static constexpr double kToolbarHeight = 44;
    // How far a page may be zoomed in: pictures are decoded for that size at most.
    static constexpr double kMaximumZoom = 2.5;
    // Seconds the extras take to fade back in.
    static constexpr double kFastTransitionDuration = 0.2;

    KMPhotoView();
    explicit KMPhotoView(const platform::Rect& frame);
    std::string className() const override { return "KMPhotoView"; }

    const std::shared_ptr<KMPhoto>& photo() const { return photo_; }
    void setPhoto(std::shared_ptr<KMPhoto> photo);
    // Tries the large, then the small version from the cache, then the thumbnail from the cache
    // or (with `fromNetwork`) the network; whether one of them started.
    bool loadPreview(bool fromNetwork);
    // Asks for the large version.
    void loadImage();

    const std::optional<KMStyle>& captionStyle() const { return captionStyle_; }
    void setCaptionStyle(std::optional<KMStyle> style) { captionStyle_ = std::move(style); }
    bool hidesExtras() const { return hidesExtras_; }
    void setHidesExtras(bool hide);
    bool hidesCaption() const { return hidesCaption_; }
    // Hides the page's own caption for good, whatever the flag: the gallery draws captions of its
    // own once it has set this.
    void setHidesCaption(bool hide);

    // A spinner for 0 or more; stops it for a negative value.
    void showProgress(double progress);
    // A status line (an error, an empty set); nullopt clears it.
    void showStatus(const std::optional<std::string>& text);
    void showCaption(const std::optional<std::string>& text);

    int photoVersion() const { return photoVersion_; }
    platform::Label* captionLabel() const { return captionLabel_.get(); }
    platform::Label* statusLabel() const { return statusLabel_.get(); }
    platform::ActivityIndicatorView* statusSpinner() const { return statusSpinner_.get(); }

    void setImage(std::optional<platform::Image> image) override;
    void imageViewDidStartLoad() override;
    void imageViewDidLoadImage(const platform::Image& image) override;
    void imageViewDidFailLoadWithError(const std::optional<platform::Error>& error) override;
    void layoutSubviews() override;

private:
    bool loadVersion(KMPhotoVersion version, bool fromNetwork);
    bool sourceIsLoading() const;
    std::optional<std::string> largeURL() const;

    std::shared_ptr<KMPhoto> photo_;
    std::shared_ptr<platform::Label> captionLabel_;
    std::optional<KMStyle> captionStyle_;
    std::shared_ptr<platform::ActivityIndicatorView> statusSpinner_;
    std::shared_ptr<platform::Label> statusLabel_;
    int32_t photoVersion_ = KMPhotoVersionNone;
    bool hidesExtras_ = false;
    bool hidesCaption_ = false;
};
