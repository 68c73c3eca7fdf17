#pragma once
// The native article view: a paging scroll view that lays an article body out in text columns,
// under a category header (a square ornament and the title on black), the article title, a
// featured picture and an author and date line, with the body's pictures and sidebar boxes at
// their places in the text.
//
// Its owner sets the fields and calls `buildFrames`, which lays everything out again from
// nothing. Pages lie below each other, one view high, each holding `numberOfColumns` columns side
// by side; the columns of page r lie one view height lower than those of the first page. The
// first columns start below the header parts: the first below everything, the second (and in
// landscape the third) below the featured picture.
//
// The view is its own scroll delegate and tells its text-view delegate the page count after a
// build and the page when a scroll settles.
//
// The geometry is kept in pure functions (`ZelvoTextLayout`) so that it can be checked without
// drawing.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/ScrollView.h"
#include "screens/richtext/CTColumnView.h"
#include "screens/richtext/ZLAttributedString.h"
#include "screens/richtext/ZLTextFrame.h"

class ZelvoTextViewProtocol {
public:
    virtual ~ZelvoTextViewProtocol() = default;
    virtual void updateTotalPages(int64_t /*pages*/) {}
    // Zero-based.
    virtual void currentPageChangedToPage(int64_t /*page*/) {}
    // The featured picture was tapped.
    virtual void openPhotoViewer() {}
};

namespace ZelvoTextLayout {

// Top of column `i` in its page: the first below the header parts (`originY`), the second, and
// the third in landscape, below the featured picture, the others at the top margin.
int64_t columnTop(int64_t i, int64_t originY, double frameYOffset, const platform::Rect& imageViewFrame, bool landscape);
// Frame of column `i` (`top` from columnTop) in the scroll view's content.
platform::Rect columnFrame(int64_t i, int64_t columnsPerPage, int64_t columnWidth, double frameXOffset, int64_t top,
                           platform::Size bounds, double textAreaHeight);
// Pages the columns fill: the columns divided by the columns per page, one more for a rest.
int64_t pageCount(int64_t columns, int64_t columnsPerPage);
// The page holding a vertical offset (truncated).
int64_t pageForOffset(double offsetY, double pageHeight);
// The page a scroll settled on: the one whose upper half holds the offset.
int64_t pageAfterScroll(double offsetY, double viewHeight);
// "author | date", or whichever is there; nothing without either.
std::optional<std::string> authorAndDateText(const std::optional<std::string>& author,
                                             const std::optional<std::string>& date);

// The box a placeholder at `location` keeps in `frame`, in the coordinates of the frame's view,
// cut at the frame's rectangle and made whole; nothing when the frame does not show it.
std::optional<platform::Rect> placeholderBox(const ZLTextFrame& frame, std::size_t location);
// A rectangle of a column view `columnHeight` high written as an entry's rectangle text
// (bottom-left based, see CTColumnView.h).
std::string entryRectText(const platform::Rect& viewRect, double columnHeight);

}  // namespace ZelvoTextLayout

class ZelvoTextView : public platform::ScrollView, public platform::ScrollViewDelegate {
public:
    // The picture of the featured image is read from this kind of the image store.
    static constexpr int kFeaturedImageType = 1;
    static constexpr double kCategoryBoxSide = 40;
    static constexpr double kTitleMaximumHeight = 60;

    explicit ZelvoTextView(const platform::Rect& frame = {});
    ~ZelvoTextView() override;
    std::string className() const override { return "ZelvoTextView"; }

    // ---- what the owner sets ----
    std::optional<ZLAttributedString> bodyText;
    std::vector<ZLImageRecord> images;
    std::vector<ZLSidebarRecord> sidebars;
    std::string categoryTitle;
    ZLAttributedString articleTitle;
    std::optional<std::string> publicationDateString;
    std::optional<std::string> authorName;
    platform::Color themeColor = platform::Color::blackColor();
    std::string featuredImageUrl;
    int64_t numberOfColumnsInPortrait = 0;
    int64_t numberOfColumnsInLandscape = 0;
    ZelvoTextViewProtocol* textViewDelegate = nullptr;  // not owned; the owner clears it

    // ---- the layout's state ----
    int64_t numberOfColumns = 0;
    int64_t columnWidth = 0;
    float frameXOffset = 10.0f;
    float frameYOffset = 20.0f;
    int64_t originY = 0;
    platform::Rect imageViewFrame;
    platform::InterfaceOrientation interfaceOrientation = platform::InterfaceOrientation::Portrait;
    std::vector<std::shared_ptr<ZLTextFrame>> frames;

    void setAttString(ZLAttributedString body, std::vector<ZLImageRecord> images);
    void setAttString(ZLAttributedString body, std::vector<ZLImageRecord> images, std::vector<ZLSidebarRecord> sidebars);

    // Lays everything out again (nothing without a body).
    void buildFrames();
    void resetValues();
    platform::InterfaceOrientation currentInterfaceOrientation() const;

    void addCategoryTitleView();
    void addArticleTitleView();
    void addFeaturedImage();
    void addAuthorNameAndPulicationDateLabel();
    void attachImagesWithFrame(const ZLTextFrame& frame, CTColumnView& columnView);
    void attachSidebarsWithFrame(const ZLTextFrame& frame, CTColumnView& columnView);

    // The featured picture: from the image store when it holds it, else fetched.
    void loadImage(const std::shared_ptr<platform::ImageView>& imageView, const std::string& imageURL);
    std::optional<platform::Image> imageForURL(const std::string& url) const;
    void openPhotoViewer(platform::GestureRecognizer& gesture);
    void scrollToCurrentPage();

    // The column views of the last build, in order.
    const std::vector<std::shared_ptr<CTColumnView>>& columnViews() const { return columnViews_; }
    // The featured picture's view (null without one).
    const std::shared_ptr<platform::ImageView>& featuredImageView() const { return featuredImageView_; }

    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

private:
    bool isPortrait() const { return platform::isPortrait(interfaceOrientation); }
    platform::Rect textArea() const;

    double featuredImageY_ = 0;
    std::vector<std::shared_ptr<CTColumnView>> columnViews_;
    std::shared_ptr<platform::ImageView> featuredImageView_;
};
