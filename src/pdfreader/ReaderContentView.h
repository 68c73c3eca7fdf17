#pragma once
// One page of the viewer: a zoomable scroll view holding the page's thumbnail under the page
// itself. It fits the page, zooms on double taps (in: ×2 up to 16 × fit, one overshoot at the
// limit that settles back, then back to fit; out: ×0.5, or from fit to the limit) and turns a
// single tap into the target of the link under it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdfreader/ReaderContentPage.h"
#include "pdfreader/ReaderThumbView.h"
#include "platform/Url.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"

class ReaderContentView;

class ReaderContentViewDelegate {
public:
    virtual ~ReaderContentViewDelegate() = default;
    virtual void contentViewTouchesBegan(ReaderContentView& contentView, const std::vector<platform::Touch>& touches) = 0;
};

// The page's thumbnail under the page while its tiles are drawn: fills the page, clipped.
class ReaderContentThumb : public ReaderThumbView {
public:
    explicit ReaderContentThumb(const platform::Rect& frame);
    std::string className() const override { return "ReaderContentThumb"; }
};

class ReaderContentView : public platform::ScrollView, public platform::ScrollViewDelegate {
public:
    // The page (its tag) as given, also when it does not open; the page view then is empty.
    static std::shared_ptr<ReaderContentView> initWithFrame(const platform::Rect& frame, const platform::Url& fileURL,
                                                            int page, const std::optional<std::string>& password);
    ~ReaderContentView() override;
    std::string className() const override { return "ReaderContentView"; }

    // Extra width added to the page when it is fitted: 2 × the screen's scale on phones of
    // system version 8.0 or later, else 0. Read once.
    static double bugFixWidthInset();

    // Asks the thumbnail pipeline for the page's thumbnail (144 points square on phones, 240 on
    // tablets), at high priority; shown at once when the cache has it.
    void showPageThumb(const platform::Url& fileURL, int page, const std::optional<std::string>& password,
                       const std::string& guid);
    // The target of the link under the tap (see ReaderContentPage).
    ReaderLinkTarget processSingleTap(const platform::GestureRecognizer& recognizer) const;
    // Double taps, around the recognizer's location.
    void zoomIncrement(const platform::GestureRecognizer& recognizer);
    void zoomDecrement(const platform::GestureRecognizer& recognizer);
    // Back to fit, when zoomed in.
    void zoomResetAnimated(bool animated);

    ReaderContentViewDelegate* message() const { return message_; }
    // Held weakly: the delegate clears it before it goes.
    void setMessage(ReaderContentViewDelegate* delegate) { message_ = delegate; }

    ReaderContentPage& contentPage() const { return *theContentPage_; }
    platform::View& containerView() const { return *theContainerView_; }
    ReaderContentThumb& thumbView() const { return *theThumbView_; }
    double realMaximumZoom() const { return realMaximumZoom_; }
    double tempMaximumZoom() const { return tempMaximumZoom_; }
    bool zoomBounced() const { return zoomBounced_; }
    int userInterfaceIdiom() const { return userInterfaceIdiom_; }

    // The part of the page on screen, in the page view's points.
    platform::Rect visiblePageRect() const;

    // ---- scroll view delegate ----
    platform::View* viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ScrollView& scrollView) override;
    void scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View* view, double scale) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    // ---- touches ----
    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) override;

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    explicit ReaderContentView(const platform::Rect& frame);
    void updateMinimumMaximumZoom();
    void centerScrollViewContent();
    void frameDidChange();
    platform::Rect zoomRectForScale(double scale, platform::Point center) const;
    // Asks the page for the tiles of what shows, on the next loop turn (several asks make one).
    void scheduleTiles();

    std::shared_ptr<ReaderContentPage> theContentPage_;
    double realMaximumZoom_ = 1;
    double tempMaximumZoom_ = 2;
    int userInterfaceIdiom_ = 0;
    std::shared_ptr<platform::View> theContainerView_;
    std::shared_ptr<ReaderContentThumb> theThumbView_;
    bool zoomBounced_ = false;
    ReaderContentViewDelegate* message_ = nullptr;
    platform::Size lastSize_;
    bool tilesScheduled_ = false;
};

// A link the document gives, as the viewer follows it: an address without a scheme that begins
// with "www" is taken as "http://…"; then it leaves by the reader's one link rule: web and mail
// links to the desktop's programs, the reader's own scheme to its deep links, and anything else
// (a file, another program's scheme) is told "Not opened", as is what no program opens.
void ReaderOpenDocumentLink(const platform::Url& url);
