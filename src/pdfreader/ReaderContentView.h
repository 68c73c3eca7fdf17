#pragma once
// One page of the viewer: a zoomable scroll view holding a white card with the page's thumbnail
// under the page itself. The page is drawn off the main thread at the zoom shown and drawn again
// when a zoom ends; a tap on a link answers where the link leads.
//
// Main thread only (the drawing runs on a queue and comes back to the main loop).

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pdfreader/PDFDocument.h"
#include "pdfreader/ReaderThumbView.h"
#include "platform/Url.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

class ReaderContentView;

class ReaderContentViewDelegate {
public:
    virtual ~ReaderContentViewDelegate() = default;
    virtual void contentViewTouchesBegan(ReaderContentView& contentView, const std::vector<platform::Touch>& touches) = 0;
};

// Where a tap on a page leads: nowhere, a web address, or a page (from 1).
using ReaderTapTarget = std::variant<std::monostate, platform::Url, int>;

// The thumbnail under a page: fills the page, cropped to it.
class ReaderContentThumb : public ReaderThumbView {
public:
    explicit ReaderContentThumb(const platform::Rect& frame);
    std::string className() const override { return "ReaderContentThumb"; }
};

class ReaderContentView : public platform::ScrollView, public platform::ScrollViewDelegate {
public:
    // Thumbnail sizes asked for: 144 points square on phones, 240 on tablets.
    static constexpr double kPhoneThumbSize = 144;
    static constexpr double kTabletThumbSize = 240;
    static constexpr double kZoomFactor = 16;

    // The view of `page` (clamped to the document) of the file; an empty page, with no links, when
    // the file does not open. Its tag is the page number asked for.
    static std::shared_ptr<ReaderContentView> initWithFrame(const platform::Rect& frame, const platform::Url& fileURL,
                                                            int page, const std::optional<std::string>& password);
    ~ReaderContentView() override;
    std::string className() const override { return "ReaderContentView"; }

    ReaderContentViewDelegate* message() const { return message_; }
    // Held weakly: the viewer clears it before it goes.
    void setMessage(ReaderContentViewDelegate* delegate) { message_ = delegate; }

    void showPageThumb(const platform::Url& fileURL, int page, const std::optional<std::string>& password,
                       const std::string& guid);
    // The link under an ended tap, if any.
    ReaderTapTarget processSingleTap(platform::GestureRecognizer& recognizer) const;
    void zoomIncrement(platform::GestureRecognizer& recognizer);
    void zoomDecrement(platform::GestureRecognizer& recognizer);
    void zoomResetAnimated(bool animated);

    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) override;

    // ScrollViewDelegate.
    platform::View* viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ScrollView& scrollView) override;
    void scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View* view, double scale) override;

    // For the window and tests.
    int page() const { return page_; }
    platform::Size pageSize() const { return pageSize_; }
    platform::View& containerView() const { return *theContainerView_; }
    platform::ImageView& pageImageView() const { return *pageImageView_; }
    ReaderContentThumb& thumbView() const { return *theThumbView_; }
    // The scale the shown page picture was drawn at (pixels per point); 0 before the first.
    double drawnScale() const { return drawnScale_; }

private:
    ReaderContentView(const platform::Rect& frame, int page);
    void build(const platform::Url& fileURL, const std::optional<std::string>& password);
    void updateMinimumMaximumZoom();
    void centerScrollViewContent();
    platform::Rect zoomRectForScale(double scale, platform::Point center) const;
    void zoomToScale(double scale, platform::Point center, bool animated);
    // Draws the page again at the zoom shown, off the main thread.
    void drawPage();

    ReaderContentViewDelegate* message_ = nullptr;
    int page_ = 0;
    platform::Size pageSize_;
    PDFDocumentRef document_;
    std::vector<PDFLink> links_;
    std::shared_ptr<platform::View> theContainerView_;
    std::shared_ptr<ReaderContentThumb> theThumbView_;
    std::shared_ptr<platform::ImageView> pageImageView_;
    double realMaximumZoom_ = 1;
    double tempMaximumZoom_ = 2;
    bool zoomBounced_ = false;
    double drawnScale_ = 0;
    std::size_t drawing_ = 0;  // the latest drawing asked for; older ones are not shown
};
