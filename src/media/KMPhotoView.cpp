/*
 * Shows one photo as a page on top of the network image view. setPhoto() clears the page,
 * loadPreview() picks a version to show early and loadImage() asks for the large one, both by
 * setting the URL path so that the base class does the loading. The load events it fires drive the
 * spinner and the status text, which replace each other. Spinner, status and caption views are
 * created on first use.
 */
#include "media/KMPhotoView.h"

#include <algorithm>
#include <cmath>

#include "core/KMURLCache.h"
#include "media/KMURLRequestQueue.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"

KMPhotoView::KMPhotoView() : KMPhotoView(platform::Rect()) {}

// Labels are laid out in a screen-sized box that can reach beyond the page's bounds.
KMPhotoView::KMPhotoView(const platform::Rect& frame) : KMImageView(frame) { setClipsToBounds(false); }

// ---- the photo ------------------------------------------------------------------------------------

void KMPhotoView::setPhoto(std::shared_ptr<KMPhoto> photo) {
    if (!photo || photo != photo_) {
        photo_ = std::move(photo);
        photoVersion_ = KMPhotoVersionNone;
        // Cancels the previous photo's request and puts the default image up, so the old picture
        // doesn't stay under the new caption.
        setUrlPath("");
        showCaption(photo_ ? photo_->caption() : std::nullopt);
    }
    if (photo_ && !sourceIsLoading())
        showStatus(std::nullopt);
    else
        showProgress(0);
}

bool KMPhotoView::sourceIsLoading() const {
    KMPhotoSource* source = photo_ ? photo_->photoSource() : nullptr;
    return source && source->isLoading();
}

std::optional<std::string> KMPhotoView::largeURL() const {
    return photo_ ? photo_->URLForVersion(KMPhotoVersionLarge) : std::nullopt;
}

// Tries large, small, then thumbnail, and stops at the first that can be used. The first two count
// only when cached; fromNetwork applies to the thumbnail alone. With just the small version on
// disk, that one is shown and the thumbnail is not requested. True means a load was set going, not
// that it has finished.
bool KMPhotoView::loadPreview(bool fromNetwork) {
    return loadVersion(KMPhotoVersionLarge, false) || loadVersion(KMPhotoVersionSmall, false) ||
           loadVersion(KMPhotoVersionThumbnail, fromNetwork);
}

bool KMPhotoView::loadVersion(KMPhotoVersion version, bool fromNetwork) {
    if (!photo_) return false;
    const auto url = photo_->URLForVersion(version);
    if (!url || url->empty()) return false;
    KMURLCache& cache = KMURLCache::sharedCache();
    // Cached: decoded in memory, a local picture, or its bytes on disk at any age.
    const bool cached = cache.hasImageForURL(*url, true) || cache.hasDataForKey(KMURLCache::keyForURL(*url), INFINITY);
    if (!cached && !fromNetwork) return false;
    photoVersion_ = version;
    // Never more pixels than the screen shows at the deepest zoom.
    const auto& app = platform::Application::shared();
    const platform::Rect screen = app.screenBounds();
    // The longer screen edge bounds both directions, so the limit holds in either orientation: a
    // 320 x 480 screen at scale 2 gives 960 times kMaximumZoom. A scale below 1 counts as 1.
    const double side = std::max(screen.width(), screen.height()) * kMaximumZoom * std::max(1.0, app.screenScale());
    // Has to come before setUrlPath(), which hands the size to the queue as it starts the request.
    setMaximumPixelSize({side, side});
    setUrlPath(*url);
    return true;
}

void KMPhotoView::loadImage() {
    if (!photo_) return;
    // A photo without a large version keeps what it shows.
    const auto url = largeURL();
    if (!url || url->empty()) return;
    photoVersion_ = KMPhotoVersionLarge;
    const auto& app = platform::Application::shared();
    const platform::Rect screen = app.screenBounds();
    const double side = std::max(screen.width(), screen.height()) * kMaximumZoom * std::max(1.0, app.screenScale());
    setMaximumPixelSize({side, side});
    // Does nothing when loadPreview() already found the large version, as the path is then the
    // same and loaded or loading.
    setUrlPath(*url);
}

// The base class stores the new path before it sets the default image for a load, so by then
// urlPath() is already the large URL and the test can recognise that call. The real picture passes
// because it differs from the default image.
void KMPhotoView::setImage(std::optional<platform::Image> image) {
    // While the large version loads, the preview stays rather than the default image.
    if (image && image == defaultImage() && photo_ && largeURL() && urlPath() == *largeURL()) return;
    setContentMode(platform::ContentMode::ScaleAspectFit);
    KMImageView::setImage(std::move(image));
}

// ---- load events ----------------------------------------------------------------------------------

void KMPhotoView::imageViewDidStartLoad() {
    showProgress(0);
    KMImageView::imageViewDidStartLoad();
}

void KMPhotoView::imageViewDidLoadImage(const platform::Image& image) {
    // While the set is still loading its photos may change, so the spinner keeps turning over the
    // loaded picture.
    if (!sourceIsLoading()) {
        showProgress(-1);
        showStatus(std::nullopt);
    }
    KMImageView::imageViewDidLoadImage(image);
}

void KMPhotoView::imageViewDidFailLoadWithError(const std::optional<platform::Error>& error) {
    showProgress(0);
    // The status text takes down the spinner raised just above; a failure that carries no error
    // leaves it turning.
    if (error) showStatus(KMDescriptionForError(*error));
    KMImageView::imageViewDidFailLoadWithError(error);
}

// ---- extras ---------------------------------------------------------------------------------------

void KMPhotoView::showProgress(double progress) {
    if (progress >= 0) {
        if (!statusSpinner_) {
            statusSpinner_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
            statusSpinner_->sizeToFit();
            statusSpinner_->setAlpha(hidesExtras_ ? 0 : 1);
            addSubview(statusSpinner_);
        }
        statusSpinner_->setHidden(false);
        statusSpinner_->startAnimating();
        showStatus(std::nullopt);
        setNeedsLayout();
        return;
    }
    if (statusSpinner_) {
        statusSpinner_->stopAnimating();
        statusSpinner_->setHidden(true);
    }
    // The caption comes back only if no status text is set. showStatus() therefore sets its text
    // before it calls showProgress(-1).
    if (captionLabel_) captionLabel_->setHidden(statusLabel_ && !statusLabel_->text().empty());
}

void KMPhotoView::showStatus(const std::optional<std::string>& text) {
    if (text) {
        if (!statusLabel_) {
            statusLabel_ = std::make_shared<platform::Label>();
            if (auto style = KMStyleSheet::globalStyleSheet().styleWithSelector("photoStatusLabel"))
                style->applyToLabel(*statusLabel_);
            statusLabel_->setOpaque(false);
            statusLabel_->setAlpha(hidesExtras_ ? 0 : 1);
            addSubview(statusLabel_);
        }
        statusLabel_->setText(*text);
        statusLabel_->setHidden(false);
        showProgress(-1);
        setNeedsLayout();
        if (captionLabel_) captionLabel_->setHidden(true);
        return;
    }
    if (statusLabel_) {
        statusLabel_->setHidden(true);
        // Hiding alone is not enough: showProgress() and layoutSubviews() both judge the status
        // label by whether its text is empty.
        statusLabel_->setText("");
    }
    if (captionLabel_) captionLabel_->setHidden(false);
}

void KMPhotoView::showCaption(const std::optional<std::string>& text) {
    if (text && !text->empty() && !captionLabel_) {
        captionLabel_ = std::make_shared<platform::Label>();
        captionLabel_->setOpaque(false);
        const auto style = captionStyle_ ? captionStyle_ : KMStyleSheet::globalStyleSheet().styleWithSelector("photoCaption");
        if (style) style->applyToLabel(*captionLabel_);
        captionLabel_->setAlpha(hidesCaption_ || hidesExtras_ ? 0 : 1);
        addSubview(captionLabel_);
        // Set after the style, so it replaces whatever font the style may have given.
        captionLabel_->setFont({"Helvetica", 20, false});
        ZVLog("The FOnt is %s %g", captionLabel_->font().name.c_str(), captionLabel_->font().pointSize);
    }
    if (captionLabel_) captionLabel_->setText(text.value_or(""));
    setNeedsLayout();
}

void KMPhotoView::setHidesExtras(bool hide) {
    // Recording the flag as well as changing the alphas lets a spinner or label created later
    // start with the matching alpha. Hiding takes effect at once, while showing fades in, and the
    // caption stays transparent if hidesCaption_ is set.
    auto apply = [this, hide] {
        hidesExtras_ = hide;
        if (statusSpinner_) statusSpinner_->setAlpha(hide ? 0 : 1);
        if (statusLabel_) statusLabel_->setAlpha(hide ? 0 : 1);
        if (captionLabel_) captionLabel_->setAlpha(hide || hidesCaption_ ? 0 : 1);
    };
    if (hide)
        apply();
    else
        platform::View::animate(kFastTransitionDuration, apply);
}

void KMPhotoView::setHidesCaption(bool) {
    // Once the browser has asked, the page's caption stays transparent: the gallery draws its own.
    hidesCaption_ = true;
}

// ---- layout ---------------------------------------------------------------------------------------

void KMPhotoView::layoutSubviews() {
    KMImageView::layoutSubviews();
    const platform::Size screen = platform::Application::shared().screenBounds().size;
    const double cx = bounds().midX(), cy = bounds().midY();
    // Labels sit just above a toolbar at the bottom of a screen-sized box centred on the page.
    auto placeAboveToolbar = [&](platform::Label* label) {
        if (!label) return;
        if (label->text().empty()) {
            label->setFrame({});
            return;
        }
        // The huge height leaves the text free to wrap to as many lines as the label allows at
        // screen width.
        const double h = label->sizeThatFits({screen.width, 1e6}).height;
        // For a screen 480 high and a label 20 high, the top is cy + 220 - kToolbarHeight, so the
        // label's bottom edge lies kToolbarHeight above the lower edge of the box.
        label->setFrame({cx - screen.width / 2, cy + std::floor(screen.height / 2 - (kToolbarHeight + h)), screen.width, h});
    };
    placeAboveToolbar(statusLabel_.get());
    placeAboveToolbar(captionLabel_.get());
    if (statusSpinner_) {
        const platform::Size s = statusSpinner_->frame().size;
        statusSpinner_->setFrame({bounds().origin.x + std::floor(bounds().width() / 2 - s.width / 2),
                                  std::floor(bounds().height() / 2 - s.width / 2), s.width, s.height});
    }
}
