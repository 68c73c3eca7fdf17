#pragma once
// The view of the image slideshow page: a full-page picture that slowly zooms, the publication's
// name, the article's title, its age and an optional logo. It stands in the pager of the home and
// article-list screens as their first page, so it also answers the few questions the pager asks
// of a page view. Its controller (ZVSplashController) fills the subviews and tells it when a new
// picture arrives; the view picks the zoom for the picture's size and runs it.
//
// Zoom kinds (`currentType`): 5 the picture is smaller than the view in width or height and
// larger in neither (zoom in), 6 larger in width or height (zoom out), 7 exactly the view's size
// (no zoom). Kinds 0 to 4 exist in the frame tables only.
//
// Main thread only.

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NamedPage.h"
#include "platform/ui/ScrollView.h"
#include "screens/ZVGestureRecognizerView.h"

#include <memory>
#include <optional>
#include <string>

class ZVSplashController;

class ZVSplashView : public ZVGestureRecognizerView, public platform::AnimationDelegate, public platform::NamedPage {
public:
    // The view with its subviews as the slideshow's interface file lays them out, awoken.
    static std::shared_ptr<ZVSplashView> loadFromInterface(const platform::Rect& frame);
    explicit ZVSplashView(const platform::Rect& frame);
    ~ZVSplashView() override;
    std::string className() const override { return "ZVSplashView"; }
    // The page's name: the title of the article whose picture shows, else the publication's.
    std::string pageTitle() const override {
        for (const auto& label : {articlesNamesLabel, titleNamesLabel})
            if (label && !label->isHidden() && !label->text().empty()) return label->text();
        return {};
    }

    // ---- outlets ----
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::ImageView> logoImageView;
    std::shared_ptr<platform::Label> articlesNamesLabel;  // the article title
    std::shared_ptr<platform::Label> titleNamesLabel;     // the publication (the header)
    std::shared_ptr<platform::Label> timesLabel;          // the age text
    std::shared_ptr<platform::ActivityIndicatorView> activityIndiactor;
    std::shared_ptr<platform::ImageView> backgroungImageView;

    // ---- fields ----
    int horizantalType = 0;
    int verticleType = 0;
    int currentType = 0;
    platform::Rect imageRect;
    bool isAnimationStopped = false;
    // The slideshow controller, not retained (it clears this before it goes).
    ZVSplashController* controller = nullptr;

    void awakeFromNib();
    void setSubViewProperties();

    // ---- the zoom ----
    // Prepares the picture of rectangle R (origin 0, the picture's size): its zoom kind, the image
    // view's transform and its start bounds.
    void setImageViewFrame(const platform::Rect& rect);
    // Runs the zoom of `currentType` (8 s; kind 7 stands still).
    void performAnimation();
    // Stops the slide timer and freezes the picture where the zoom has brought it.
    void stopAnimation();
    // Ends the view's animations, keeping what they show at this moment.
    static void pauseLayerAnimation(platform::View& layer);

    static int getSplashAnimationTypeForRect(const platform::Rect& rect, const platform::Size& viewSize);
    int getSplashAnimationTypeForRect(const platform::Rect& rect) const;
    static platform::Rect getImageViewFrameForType(int type, const platform::Rect& imageFrame, const platform::Size& viewSize);
    static platform::Rect getImageViewEndFrameForType(int type, const platform::Rect& imageFrame, const platform::Size& viewSize);
    platform::Rect getImageViewFrameForType(int type, const platform::Rect& imageFrame) const;
    platform::Rect getImageViewEndFrameForType(int type, const platform::Rect& imageFrame) const;
    static platform::Point getPositionFromRect(const platform::Rect& rect);
    // Takes the end rectangle of the zoom (unused by the zoom itself).
    void animateThroughLayerForBounds(const platform::Rect& bounds) { (void)bounds; }

    // ---- other moves of the picture ----
    // The image view to three times its size over 20 s, linear.
    void animate();
    // The image view to `frame` over 3 s, linear.
    void animateViewBySettingFrame(const platform::Rect& frame);
    // Unless the kind is 7, a 3 s position animation of the image view from its centre to the
    // centre of `rect`, removed when done.
    void animateThroughLayerAnimation(const platform::Rect& rect);
    // A rectangle at the origin of one of four sizes chosen at random.
    static platform::Rect getRandomizedFrame();
    // Puts a new background image view of the image view's frame behind it.
    void setImageViewImage(const std::optional<platform::Image>& image);

    // ---- what the pager asks of a page view ----
    long index() const { return 0; }
    int templateType() const { return 11; }
    std::optional<std::string> templateName() const { return std::nullopt; }
    void setIndex(long) {}
    void setTemplateType(int) {}
    void displayTiledImageNamed() {}
    void continueAnimation() {}
    void addActivityView() {}
    void removeActivityView() {}
    void animationDidStop(const std::string&, bool, void*) override {}
};
