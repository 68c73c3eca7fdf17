#pragma once
// The image slideshow page of the home and article-list screens: the large article pictures of
// the whole content model, one after another, each with the publication's name, the article's
// title and its age ("3 hours ago"), slowly zooming. The controller builds the slides from the
// content model, reads the page's fonts and logo from the server's style JSON, chooses the next
// slide on a timer and fills its view (ZVSplashView).
//
// Only pictures already on the device are shown; the slideshow never waits for the network
// between slides. The style JSON and the logo are fetched on a worker and applied when they are
// in; until then (and when they never come) the labels keep the default fonts and there is no logo.
//
// Made by a screen on first use (`create`), which shows its `splashView` as the pager's first page.
// Main thread only.

#include "media/UIImageView+ZVTransitionImageView.h"
#include "networking/ZVOperation.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/Image.h"
#include "screens/ZVSplashView.h"

#include <memory>
#include <optional>
#include <string>

class ZVSplashController : public ZVOperationDelegate, public std::enable_shared_from_this<ZVSplashController> {
public:
    // Seconds between slides.
    static constexpr double kSlideInterval = 11.5;
    // Seconds from a new picture to the start of its zoom.
    static constexpr double kZoomDelay = 2.5;
    static constexpr double kCrossFadeSeconds = 1.5;

    // Loads the view (of `frame`), builds the slides and the style, shows slide 0, starts the slide
    // timer and listens for the cache being cleared.
    static std::shared_ptr<ZVSplashController> create(const platform::Rect& frame);
    ~ZVSplashController() override;
    ZVSplashController(const ZVSplashController&) = delete;
    ZVSplashController& operator=(const ZVSplashController&) = delete;

    // ---- fields ----
    std::shared_ptr<ZVSplashView> splashView;
    // The slides in show order: dictionaries with "image_url", "network_title", "item_title",
    // "item_addDateTime" (each only when the article has it) and, once a download of its picture
    // ended, "ImageDownloadStatus".
    platform::Json splashDataSource = platform::Json::array();
    // Position of the slide on screen (full-width: every slide can be addressed).
    long long itemNo = 0;
    std::shared_ptr<platform::Timer> animationTimer;
    std::optional<platform::Image> defaultImage;
    bool isDefaultImageAvailable = false;
    // The style as the server's JSON gives it: `color_settings` values as JSON text (a text keeps
    // its quotes), `theme.colors` values as they are (the fallback fonts).
    std::string hcolor, hfont, scolor, sfont, pcolor, pfont, logoURL;
    std::string dhcolor, dhfont, dscolor, dsfont, dpcolor, dpfont, dlogoURL;

    // ---- building ----
    // Rebuilds the slides, the default picture and the style, and shows slide 0.
    void setSplashControllerAttributes();
    // The slides of every root category's article arrays whose image sides both lie in 351…1499,
    // shuffled.
    void prepareDataDictionary();
    // Default fonts at once, then the style JSON fetched on a worker (applyStyleJson when in).
    void prepareStyleAttributes();
    // The style JSON's answer (nullopt: none, or not a usable answer): fonts and logo.
    void applyStyleJson(const std::optional<platform::Json>& style);
    // The logo picture has been fetched (nullopt: it could not be).
    void logoDidLoad(const std::optional<platform::Image>& logo);

    // ---- showing ----
    void performAnimation();
    // One tick of the slide timer.
    void performRecursiveAnimation();
    // The next position whose picture is on the device (see the .cpp).
    long long getNextImageIndex() const;
    // Nil past the end; the slide's picture on the device; else the default picture.
    std::optional<platform::Image> getImageForIndex(long long index) const;
    bool isImageOnDevice(long long index) const;
    // The file of the slide's picture on the device, nullopt when there is none.
    std::optional<std::string> pictureFileForIndex(long long index) const;
    void setViewAttributeForIndex(long long index);
    void setImageForImageView(const std::optional<platform::Image>& image);
    void resetTheViewAttribute();

    // ---- the timer ----
    void startCustomTimer();
    // The timer anew, fired at once (the next slide shows now).
    void restartAnimation();
    void invalidateAnimationTimer();
    void resumeTimer() { invalidateAnimationTimer(); }
    bool isTimerRunning() const { return animationTimer != nullptr; }

    // ---- housekeeping ----
    // Drops the key "Image" of every slide.
    void releaseAllImages();
    // The cache was cleared: no slides, the default picture shown, the splash pictures deleted.
    void resetMembers();

    // ---- texts ----
    // The age of a publication time T (seconds since 1970, as text) at `now` (seconds since 1970):
    // "" without T, "Yesterday", "N months ago", "N years ago", "N days ago", "N hours ago",
    // "N mins ago", "N secs ago"; nullopt when none applies (0 seconds, the future, or a T that
    // is no number).
    static std::optional<std::string> getPublishedDuration(const std::optional<std::string>& time, double now);
    static std::optional<std::string> getPublishedDuration(const std::optional<std::string>& time);
    // "RRGGBB" (after trimming, upper-casing and a leading "0X") as an opaque colour; else black.
    static platform::Color colorWithHexString(const std::string& text);
    // Whether the cache's splash picture folder holds files.
    static bool isSplashImagesPresent();

    // ---- operations nothing in the reader calls ----
    void performFirstAnimation(const std::optional<platform::Image>& image);
    void reversedArray();
    static std::optional<platform::Image> getRandomSplashImage();
    std::shared_ptr<platform::ImageView> getImageView() const;
    static platform::Rect centeredFrameForScrollView(const platform::View& scroll, const platform::View& view);
    void performImageViewAnim(const std::optional<platform::Image>& image);
    // Stops the view's zoom and asks the screen to move on to its first template page.
    void swipeToNext();

    // ---- the download path (nothing starts it) ----
    void requestImageForDownloadingOfIndex(long long index, long long offset);
    void iconDownloadDidFinish(ZVIconDownloader& operation) override;
    void updateImage(const platform::Image& image, long long index);
    void updateImageStatus(bool status, long long index);
    bool getDownloadStatusOfImageForIndex(long long index) const;
    // The process-wide position of the last requested picture (−1 at first and after a reset).
    static long long& downloadPosition();

private:
    ZVSplashController() = default;
    void scheduleTimer(bool fireNow);
    // The slide's key as text, nullopt when absent.
    std::optional<std::string> slideText(long long index, const char* key) const;

    platform::ObserverToken mClearCacheToken{};
    std::shared_ptr<platform::Timer> mZoomStart;
    // Tells late answers of an older style fetch apart.
    unsigned mStyleGeneration = 0;
};
