/*
 * Gives each control state a record made of a URL and an image view that serves purely as its
 * loader. setImageURL() builds the record, load() starts it with the button as delegate, and
 * imageViewDidLoadImage() matches the loader's address to a state and sets the picture there.
 * Suspending stops the loads but keeps the records.
 */
#include "media/KMButton.h"

#include "platform/ui/Application.h"

KMButton::KMButton(const platform::Rect& frame) : platform::Button(frame) {}

KMButton::~KMButton() {
    for (auto& [state, entry] : states_)
        if (entry.loader) entry.loader->setDelegate(nullptr);
}

std::optional<std::string> KMButton::imageURLForState(unsigned state) const {
    const auto found = states_.find(state);
    if (found == states_.end()) return std::nullopt;
    return found->second.url;
}

void KMButton::setImageURL(const std::optional<std::string>& url, unsigned state) {
    auto found = states_.find(state);
    if (found != states_.end() && url && found->second.url == *url) return;
    if (found != states_.end()) {
        if (found->second.loader) found->second.loader->setDelegate(nullptr);
        states_.erase(found);
    }
    setImage(std::nullopt, state);
    if (!url || url->empty()) return;
    // The entry must be in the map before load() runs: a picture already in memory arrives inside
    // setUrlPath(), and imageViewDidLoadImage() looks for its loader in states_.
    StateImage& entry = states_[state];
    entry.url = *url;
    if (!suspended_) load(state, entry);
}

void KMButton::load(unsigned, StateImage& entry) {
    if (!entry.loader) {
        entry.loader = std::make_shared<KMImageView>();
        entry.loader->setDelegate(this);
    }
    // Pictures are decoded no larger than the button shows them.
    const double scale = platform::Application::shared().screenScale();
    // A 100 x 40 button at scale 2 asks for at most 200 x 80.
    entry.loader->setMaximumPixelSize(platform::Size{frame().size.width * scale, frame().size.height * scale});
    entry.loader->setUrlPath(entry.url);
}

void KMButton::suspendLoadingImages(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    for (auto& [state, entry] : states_) {
        if (suspended) {
            if (entry.loader) entry.loader->stopLoading();
        } else if (!entry.loader || !entry.loader->isLoaded()) {
            // A stopped or failed loader keeps its URL but has no request, so setting the same URL
            // starts it again.
            load(state, entry);
        }
    }
}

void KMButton::imageViewDidLoadImage(KMImageView& view, const platform::Image& image) {
    for (auto& [state, entry] : states_) {
        if (entry.loader.get() != &view) continue;
        setImage(image, state);
        return;
    }
}
