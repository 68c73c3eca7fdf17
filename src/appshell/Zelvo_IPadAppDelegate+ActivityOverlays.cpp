// The busy indicators every screen shows through the application delegate: the activity wheel in
// one of three looks chosen by the app settings, the preload indicator with its progress bar, the
// plain wheel of article pages, the rotating sync icon and two fades. Every busy overlay carries
// the tag 12 in its host; the sync icon carries 786 in the window.
//
// Main thread only.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "appshell/ZVCustomActivityView.h"
#include "appshell/ZVMainWindow.h"
#include "core/UIColor+Additions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"

#include <cmath>
#include <limits>
#include <map>

namespace {

// Puts busy overlays on the host view a caller passes and takes them off again, with view tags as
// the only record of what is on screen. The wheel, the article wheel and the sync icon look their
// tag up before adding anything, so a repeated call does not stack a second one, and removal finds
// the view by the same tag. The wheel's entry points all lead to showWheel, some of them only if a
// setting allows it. The box with a progress bar is built, tagged, attached and then stretched, in
// that order. A fade-out keeps its view alive in FadeOutRemover until the animation stops.
constexpr int kActivityTag = 12;
constexpr int kSyncIconTag = 786;
constexpr int kActivityDownloadOverlayTag = 4356;
constexpr double kLoadingBoxWidth = 150;
constexpr double kLoadingBoxHeight = 46;
// With all four margins flexible, an overlay keeps its relative place when the host changes size,
// for instance on rotation.
constexpr unsigned kFlexibleMargins = platform::ViewAutoresizingFlexibleLeftMargin |
                                      platform::ViewAutoresizingFlexibleRightMargin |
                                      platform::ViewAutoresizingFlexibleTopMargin |
                                      platform::ViewAutoresizingFlexibleBottomMargin;  // 45

// The loading box's frame in a host of size `host` with offsets x, y.
platform::Rect loadingBoxFrame(const platform::Size& host, int x, int y) {
    // 75 and 23 are half of the box's width and height, so they must change with those constants.
    // The origin is rounded to whole points: a host 375 wide gives 187.5 - 75 = 112.5, hence x =
    // 113.
    return {platform::roundHalfAway(x + host.width / 2 - 75), platform::roundHalfAway(y + host.height / 2 - 23),
            kLoadingBoxWidth, kLoadingBoxHeight};
}

// Shows the overlay for the style in the settings: 0 is a system wheel, 1 an image animation, any
// other value the loading box. `withOffsets` matters to style 0 alone; the other two add x and y
// in every case.
void showWheel(platform::View& host, int x, int y, bool withOffsets) {
    using namespace platform;
    const int style = ZVAppSettingsManager::sharedInstance().getCustomActivityIndicatorStyle();
    const Size size = host.frame().size;
    // Whatever carries the tag is taken as the overlay, even one put up in another look or by
    // another method of this file. Each branch below reuses it and returns, which keeps the host
    // at one wheel.
    auto existing = host.viewWithTagShared(kActivityTag);

    if (style == 0) {
        if (existing) {
            const Size own = existing->frame().size;
            existing->setCenter({x + (size.width - own.width) / 2, y + (size.height - own.height) / 2});
            host.bringSubviewToFront(existing.get());
            return;
        }
        // The iPad app gets the large wheel bare; otherwise a smaller wheel sits in a dark rounded
        // box.
        if (ZVUtilities::isIpadApp()) {
            auto wheel = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
            wheel->setFrame({0, 0, 32, 32});
            wheel->startAnimating();
            host.addSubview(wheel);
            host.bringSubviewToFront(wheel.get());
            wheel->setTag(kActivityTag);
            if (withOffsets) {
                wheel->setAutoresizingMask(kFlexibleMargins);
                const Point c = host.center();
                wheel->setCenter({c.x + x, c.y + y});
            } else {
                wheel->setCenter({(size.width - 32) / 2, (size.height - 32) / 2});
            }
            return;
        }
        auto wheel = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
        wheel->setFrame({0, 0, 32, 32});
        // The box is 37 points square, so the wheel centred in it at 18.5 has 2.5 points around
        // it. The box carries the tag, not the wheel, so that removal takes both away together.
        auto box = std::make_shared<View>(Rect{0, 0, 32 + 5, 32 + 5});
        box->setBackgroundColor(Color::blackColor().withAlpha(0.5));
        box->setCornerRadius(5);
        wheel->startAnimating();
        box->addSubview(wheel);
        wheel->setCenter({box->bounds().size.width / 2, box->bounds().size.height / 2});
        box->setTag(kActivityTag);
        if (withOffsets) {
            const Size own = box->frame().size;
            // In a host of 320 by 480 with no offsets the box lands at (320 - 37) / 2 = 141.5 and
            // (480 - 37) / 2 = 221.5.
            box->setFrame({x + (size.width - own.width) / 2, y + (size.height - own.height) / 2, own.width, own.height});
            box->setAutoresizingMask(kFlexibleMargins);
        } else {
            box->setCenter(host.center());
        }
        host.addSubview(box);
        host.bringSubviewToFront(box.get());
        return;
    }

    if (style == 1) {
        // An animation already showing is only raised; new offsets do not move it.
        if (existing) {
            host.bringSubviewToFront(existing.get());
            return;
        }
        std::vector<Image> frames;
        for (int i = 1; i <= 8; ++i) {
            // An image that cannot be loaded is left out, so the animation runs with the frames
            // that remain. With all eight, each one shows for an eighth of the one-second cycle.
            if (auto image = platform::Image::named("Act" + std::to_string(i) + ".png")) frames.push_back(*image);
        }
        auto wheel = std::make_shared<ImageView>(Rect{x + (size.width - 32) / 2, y + (size.height - 32) / 2, 32, 32});
        wheel->setAutoresizingMask(kFlexibleMargins);
        wheel->setAnimationImages(std::move(frames));
        wheel->setAnimationDuration(1.0);
        wheel->setTag(kActivityTag);
        wheel->startAnimating();
        // Touches go through the wheel to the view beneath it.
        wheel->setUserInteractionEnabled(false);
        ZVLog("actIndicator=%s", wheel->description().c_str());
        host.addSubview(wheel);
        return;
    }

    const Rect frame = loadingBoxFrame(host.bounds().size, x, y);
    if (existing) {
        // Unlike style 1, the box is placed anew on each call, so it follows changed offsets or a
        // resized host.
        existing->setFrame(frame);
        host.bringSubviewToFront(existing.get());
        return;
    }
    auto box = std::make_shared<ZVCustomActivityView>(frame);
    host.addSubview(box);
    host.bringSubviewToFront(box.get());
    box->setTag(kActivityTag);
}

// Removes the views faded out by removeViewFromSuperViewWithAnimation when their fade stops.
class FadeOutRemover : public platform::AnimationDelegate {
public:
    static FadeOutRemover& shared() {
        // Never deleted: a running animation holds a plain pointer to this delegate, which must
        // stay valid until the process ends.
        static FadeOutRemover* remover = new FadeOutRemover();
        return *remover;
    }
    // Holds a reference so that the view outlives its fade even if the caller lets go of it.
    // Keeping the same view twice makes one entry.
    void keep(const std::shared_ptr<platform::View>& view) { pending_[view.get()] = view; }
    void animationDidStop(const std::string& /*animationID*/, bool /*finished*/, void* context) override {
        // The context serves only as a lookup key and is not dereferenced, so a second stop for a
        // view already removed finds nothing and returns. An interrupted fade removes the view
        // just as a finished one does.
        auto it = pending_.find(static_cast<platform::View*>(context));
        if (it == pending_.end()) return;
        auto view = std::move(it->second);
        // The entry goes before the view is detached, so the map is already consistent if the
        // removal leads back here; the local pointer keeps the view alive meanwhile.
        pending_.erase(it);
        view->removeFromSuperview();
    }

private:
    std::map<const platform::View*, std::shared_ptr<platform::View>> pending_;
};

}  // namespace

// ---- A. the wheel ----------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::setActivityViewForView(platform::View& view) {
    if (ZVAppSettingsManager::sharedInstance().shouldEnableDisplayActivityWheel()) displayActivityWheelforView(view);
}

void Zelvo_IPadAppDelegate::setActivityViewForView(platform::View& view, int xOffset, int yOffset) {
    if (ZVAppSettingsManager::sharedInstance().shouldEnableDisplayActivityWheel()) {
        displayActivityWheelForView(view, xOffset, yOffset);
    }
}

void Zelvo_IPadAppDelegate::removeActivityView(platform::View& view) {
    // With the setting off nothing is removed either. A wheel put up directly through
    // displayActivityWheelforView is therefore taken down with removeActivityWheel, which does not
    // ask the setting.
    if (ZVAppSettingsManager::sharedInstance().shouldEnableDisplayActivityWheel()) removeActivityWheel(view);
}

void Zelvo_IPadAppDelegate::displayActivityWheelforView(platform::View& view) { showWheel(view, 0, 0, false); }

void Zelvo_IPadAppDelegate::displayActivityWheelForView(platform::View& view, int xOffset, int yOffset) {
    showWheel(view, xOffset, yOffset, true);
}

// ---- B. removing it --------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::removeActivityWheel(platform::View& view) {
    auto wheel = view.viewWithTagShared(kActivityTag);
    if (!wheel) return;
    if (ZVAppSettingsManager::sharedInstance().getCustomActivityIndicatorStyle() == 1) {
        // The cast is checked because the style is read now, not when the overlay went up: the
        // tagged view may be of another type.
        if (auto* images = dynamic_cast<platform::ImageView*>(wheel.get())) images->stopAnimating();
    }
    wheel->removeFromSuperview();
}

// ---- C. the loading box with a progress bar --------------------------------------------------

void Zelvo_IPadAppDelegate::updateActivityView(platform::View& view, const std::shared_ptr<platform::View>& progressView) {
    // The old overlay must go first, since animateActivityView finds its box by tag and could
    // otherwise stretch the old one. For the same reason the new box is tagged and attached before
    // that call.
    if (auto old = view.viewWithTagShared(kActivityTag)) old->removeFromSuperview();
    auto box = getOnlyLoadingViewForView(view);
    box->setTag(kActivityTag);
    view.addSubview(box);
    animateActivityView(view, progressView);
}

// Returns a loading box without its spinner, neither tagged nor attached; that is left to the
// caller.
std::shared_ptr<platform::View> Zelvo_IPadAppDelegate::getOnlyLoadingViewForView(platform::View& view) {
    auto box = std::make_shared<ZVCustomActivityView>(loadingBoxFrame(view.bounds().size, 0, 0));
    box->spinner->removeFromSuperview();
    box->spinner.reset();
    const platform::Rect label = box->messageLabel->frame();
    // The label moves left into the spinner's room and keeps its right edge. One at x = 40 and 100
    // wide ends at 140, so it becomes 129 wide from x = 11.
    box->messageLabel->setFrame({11, label.origin.y, label.origin.x + label.size.width - 11, label.size.height});
    return box;
}

void Zelvo_IPadAppDelegate::animateActivityView(platform::View& view, const std::shared_ptr<platform::View>& progressView) {
    auto box = view.viewWithTagShared(kActivityTag);
    if (!box || !progressView) return;
    const platform::Rect frame = box->frame();
    const double barHeight = progressView->frame().size.height;
    // The bar starts just below the box's bottom edge, and the box then grows by 25 to take it in.
    // A fresh box of 150 by 46 gets a bar 130 wide at y = 46 and ends 71 high.
    progressView->setFrame({10, frame.size.height, frame.size.width - 20, barHeight});
    box->addSubview(progressView);
    platform::View::beginAnimations("Extend");
    platform::View::setAnimationDuration(1.0);
    box->setFrame({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height + 25});
    platform::View::commitAnimations();
}

// ---- D. the preload indicator ----------------------------------------------------------------

void Zelvo_IPadAppDelegate::addCustomPreloadIndicatorToView(platform::View& view, const platform::Rect& rect,
                                                            const std::string& message, const std::string& showFlag,
                                                            const std::string& tint, float alpha) {
    using namespace platform;
    // The height of 100 is provisional; it is cut to the content below, once the bar's place is
    // known.
    auto container = std::make_shared<View>(Rect{rect.origin.x, rect.origin.y, rect.size.width, 100});
    if (!message.empty()) {
        auto label = std::make_shared<Label>(Rect{0, 0, rect.size.width, 40});
        label->setText(message);
        label->setBackgroundColor(Color::clearColor());
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::whiteColor());
        label->setFont(Font::systemFont(18));
        container->addSubview(label);
    }
    // FIXME: the toolbar's shared progress bar (getAndSetProgressView of the page services) takes
    // this one's place once those services are built; until then the indicator has a bar of its own.
    auto progress = std::make_shared<ProgressView>(ProgressViewStyle::Bar);
    progress->setFrame({0, message.empty() ? 0.0 : 40.0, rect.size.width, rect.size.height});
    progressImageOverlay(*progress, static_cast<float>(rect.size.height), tint, alpha);
    container->addSubview(progress);

    // With any other flag the container is attached to no view and is freed on return.
    if (showFlag == "true") {
        const Rect bar = progress->frame();
        const double bottom = bar.origin.y + bar.size.height;
        Rect frame = container->frame();
        auto nav = navController();
        if (nav && nav->view().viewWithTag(kActivityDownloadOverlayTag)) {
            // With a message and a bar 10 high, the bar ends at 40 + 10 = 50, so the container is
            // 60 high here and 50 in the other branch. Here it also hangs in the navigation
            // controller's view, so a removal has to search from there.
            frame.size.height = bottom + 10;
            container->setFrame(frame);
            nav->view().addSubview(container);
        } else {
            frame.size.height = bottom;
            container->setFrame(frame);
            view.addSubview(container);
        }
    }
    container->setTag(kActivityTag);
}

void Zelvo_IPadAppDelegate::progressImageOverlay(platform::View& progressView, float height, const std::string& tint,
                                                 float alpha) {
    auto* bar = dynamic_cast<platform::ProgressView*>(&progressView);
    const double frameHeight = progressView.frame().size.height;
    // A bar without height cannot be scaled to one.
    if (frameHeight > 0) {
        const double k = height / frameHeight;
        // Scaling works about the centre, so the shift puts the top edge back in place. A bar 2
        // high scaled to 10 has k = 5 and would span -4 to 6; moved down by (5 - 1) * 2 / 2 = 4 it
        // spans 0 to 10.
        progressView.setTransform({1, 0, 0, k, 0, (k - 1) * frameHeight / 2});
    }
    // A tint selects plain colours and applies `alpha`; without one the bar gets images and
    // `alpha` is ignored. An image that does not load leaves that part of the bar as it was.
    if (!tint.empty()) {
        if (bar) {
            bar->setTrackTintColor(platform::Color::whiteColor());
            bar->setProgressTintColor(colorForHex(tint));
        }
        progressView.setAlpha(alpha);
    } else if (bar) {
        const platform::EdgeInsets none{};
        if (auto track = platform::Image::named("download_bar.png")) bar->setTrackImage(track->resizableWithCapInsets(none));
        if (auto fill = platform::Image::named("download_active_bar.png")) bar->setProgressImage(fill->resizableWithCapInsets(none));
    }
}

// ---- E. the article page wheel ---------------------------------------------------------------

void Zelvo_IPadAppDelegate::setActivityViewViewInArticlePage(platform::View& view) {
    // Any overlay with the tag counts, so no article wheel is added over a wheel from showWheel.
    // Neither the style nor the display setting is read here.
    if (view.viewWithTag(kActivityTag)) return;
    const platform::Size size = view.frame().size;
    auto wheel = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    wheel->setFrame({0, 0, 32, 32});
    wheel->startAnimating();
    view.addSubview(wheel);
    view.bringSubviewToFront(wheel.get());
    wheel->setCenter({(size.width - 32) / 2, (size.height - 32) / 2});
    wheel->setTag(kActivityTag);
}

void Zelvo_IPadAppDelegate::removeActivityViewInArticlePage(platform::View& view) {
    if (auto wheel = view.viewWithTagShared(kActivityTag)) wheel->removeFromSuperview();
}

// ---- F. fades --------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::removeViewFromSuperViewWithAnimation(const std::shared_ptr<platform::View>& view) {
    if (!view) return;
    // The view must be kept before the animation is committed: the stop callback finds it by the
    // pointer passed as context.
    FadeOutRemover::shared().keep(view);
    platform::View::beginAnimations("removeViewFromSuperViewWithAnimation", view.get());
    platform::View::setAnimationDuration(0.3);
    platform::View::setAnimationDelegate(&FadeOutRemover::shared());
    view->setAlpha(0);
    platform::View::commitAnimations();
}

// Only raises the alpha. The caller adds the view and sets it transparent beforehand, or there is
// no fade to see.
void Zelvo_IPadAppDelegate::addViewWithAnimation(platform::View& view) {
    platform::View::beginAnimations("addViewWithAnimation");
    platform::View::setAnimationDuration(0.3);
    view.setAlpha(1.0);
    platform::View::commitAnimations();
}

// ---- G. the sync icon ------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::runSpinAnimationOnView(bool show) {
    auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    if (!settings || !settings->is_object()) return;
    const auto flag = settings->find("preloadImagesSyncIcon");
    // The flag must be the string "true"; a JSON boolean does not count. The check covers hiding
    // as well as showing.
    if (flag == settings->end() || !flag->is_string() || flag->get<std::string>() != "true") return;
    auto win = window();
    if (!win) return;
    if (!show) {
        if (auto icon = win->viewWithTagShared(kSyncIconTag)) icon->removeFromSuperview();
        return;
    }
    if (win->viewWithTag(kSyncIconTag)) return;
    const double screenWidth = platform::Application::shared().screenBounds().size.width;
    auto icon = std::make_shared<platform::ImageView>(platform::Rect{screenWidth - 40, 75, 16, 16});
    icon->setImage(platform::Image::named("sync.png"));
    icon->setTag(kSyncIconTag);
    platform::LayerAnimation spin;
    spin.keyPath = "transform.rotation.z";
    // 628.3185 is 100 times 2π, so 100 turns in 120 seconds, or 1.2 seconds a turn. Cumulative
    // repeats go on from the angle reached, and the huge repeat count keeps the icon turning until
    // it is removed.
    spin.toValue = 628.3185;
    spin.duration = 120;
    spin.cumulative = true;
    spin.repeatCount = std::numeric_limits<float>::max();
    icon->addAnimation(spin, "rotationAnimation");
    win->addSubview(icon);
    win->bringSubviewToFront(icon.get());
}
