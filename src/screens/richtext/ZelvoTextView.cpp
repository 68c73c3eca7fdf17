/*
 * Lays an article out as subviews of a paging scroll view. buildFrames drives it: it clears the
 * last build, places the header parts, pours the body into columns until the text is used up, and
 * sizes the content from the number of column slots. The header methods hand their results on
 * through shared fields (originY, featuredImageY_, imageViewFrame), so they need columnWidth set
 * first and the order buildFrames calls them in. The ZelvoTextLayout functions hold the arithmetic
 * and touch no view state.
 */
#include "screens/richtext/ZelvoTextView.h"

#include <algorithm>
#include <cmath>

#include "core/ZVCache.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "screens/richtext/ZLRichTextImages.h"
#include "screens/richtext/ZLSquareBoxDesignView.h"

namespace {

// A column is its slot less this gap to the next one.
constexpr double kColumnGap = 10;
// The category title's label: beside the box, wider than its text by this much.
constexpr double kCategoryLabelX = 42;
constexpr double kCategoryLabelPadding = 20;
constexpr double kCategoryFontSize = 18;
constexpr double kTitleFontSize = 26;
// The author line is measured at this size but drawn at the smaller one below, so its label is a
// little larger than the drawn text needs.
constexpr double kAuthorMeasureFontSize = 13;
constexpr double kAuthorFontSize = 12;

// Cuts toward zero, so 373.9 gives 373. NaN and infinity give 0, because converting them to an
// integer is undefined.
int64_t whole(double v) { return std::isfinite(v) ? int64_t(v) : 0; }

}  // namespace

// ---- geometry --------------------------------------------------------------------------------------

namespace ZelvoTextLayout {

// The index counts through the whole article, not within a page. Without a featured picture
// imageViewFrame is empty, and the second and third columns start at the margin too. With an
// offset of 20 and a picture 561 high at y 80, column 1 starts at 661.
int64_t columnTop(int64_t i, int64_t originY, double frameYOffset, const platform::Rect& imageViewFrame, bool landscape) {
    if (i == 0) return whole(double(originY) + frameYOffset);
    if (i == 1 || (i == 2 && landscape))
        return whole(frameYOffset + imageViewFrame.origin.y + imageViewFrame.size.height);
    return whole(frameYOffset);
}

// The height is what remains of the text area under `top`, so a lower start shortens the column
// and its bottom edge stays put. For i = 3 with two columns of 374, offset 10, top 20, a view 1000
// high and a text area of 960: slot 1, row 1, x = 20 + 374 = 394, y = 1020, width 364, height 940.
platform::Rect columnFrame(int64_t i, int64_t columnsPerPage, int64_t columnWidth, double frameXOffset, int64_t top,
                           platform::Size bounds, double textAreaHeight) {
    const int64_t m = std::max<int64_t>(1, columnsPerPage);
    const int64_t slot = i % m, row = i / m;
    return {double(slot + 1) * frameXOffset + double(slot * columnWidth), double(top) + double(row) * bounds.height,
            double(columnWidth) - kColumnGap, textAreaHeight - double(top)};
}

// Seven columns at three to a page fill two pages and leave one column over, which makes 3 pages.
int64_t pageCount(int64_t columns, int64_t columnsPerPage) {
    const int64_t m = std::max<int64_t>(1, columnsPerPage);
    if (columns <= 0) return 0;
    return columns / m + (columns % m ? 1 : 0);
}

int64_t pageForOffset(double offsetY, double pageHeight) {
    // The negated comparison turns away NaN as well as zero and negative heights before the
    // division.
    if (!(pageHeight > 0)) return 0;
    return std::max<int64_t>(0, whole(offsetY / pageHeight));
}

int64_t pageAfterScroll(double offsetY, double viewHeight) {
    if (!(viewHeight > 0)) return 0;
    // Adding half a view before the cut rounds to the nearest page: in a view 1000 high, offset
    // 1400 gives page 1 and offset 1500 gives page 2. An offset above the top is held at page 0.
    return std::max<int64_t>(0, whole((offsetY + viewHeight / 2) / viewHeight));
}

std::optional<std::string> authorAndDateText(const std::optional<std::string>& author,
                                             const std::optional<std::string>& date) {
    // An empty string counts as absent, so the separator never stands beside nothing.
    const bool hasAuthor = author && !author->empty(), hasDate = date && !date->empty();
    if (hasAuthor && hasDate) return *author + " | " + *date;
    if (hasAuthor) return *author;
    if (hasDate) return *date;
    return std::nullopt;
}

std::optional<platform::Rect> placeholderBox(const ZLTextFrame& frame, std::size_t location) {
    if (!frame.visibleStringRange().contains(location)) return std::nullopt;
    const platform::Rect& path = frame.path();
    for (const ZLTextLine& line : frame.lines()) {
        for (const ZLGlyphRun& run : line.runs) {
            if (!run.stringRange.contains(location)) continue;
            // The line's origin lies on the baseline with y growing downwards, so the box starts
            // one ascent above it. A baseline at 100 with ascent 80 and descent 5 gives a box from
            // 20 to 105.
            const platform::Rect box(path.origin.x + line.origin.x + run.xOffset,
                                     path.origin.y + line.origin.y - run.ascent, run.width, run.ascent + run.descent);
            // An item larger than its column is cut at the column's edges.
            const platform::Rect shown = box.intersection(path);
            if (shown.isEmpty()) return std::nullopt;
            return shown.integral();
        }
    }
    return std::nullopt;
}

std::string entryRectText(const platform::Rect& viewRect, double columnHeight) {
    // Turns the top-based y into the distance from the column's bottom to the box's lower edge: in
    // a column 500 high, a box at y 20 and 80 high gets 500 - 20 - 80 = 400.
    return platform::toString(platform::Rect(viewRect.origin.x, columnHeight - viewRect.origin.y - viewRect.size.height,
                                             viewRect.size.width, viewRect.size.height));
}

}  // namespace ZelvoTextLayout

// ---- the view ---------------------------------------------------------------------------------------

ZelvoTextView::ZelvoTextView(const platform::Rect& frame) : platform::ScrollView(frame) {
    setPagingEnabled(true);
    setDelegate(this);
}

ZelvoTextView::~ZelvoTextView() {
    // The view is its own delegate and also the delegate of its picture requests; both ties are
    // cut here so that neither calls into a destroyed object.
    setDelegate(nullptr);
    if (auto* queue = ZLExistingRichTextImageQueue()) queue->cancelRequestsWithDelegate(this);
}

void ZelvoTextView::setAttString(ZLAttributedString body, std::vector<ZLImageRecord> newImages) {
    // Only stores the content; the screen changes at the next buildFrames. This overload leaves
    // the sidebars of an earlier call in place.
    bodyText = std::move(body);
    images = std::move(newImages);
}

void ZelvoTextView::setAttString(ZLAttributedString body, std::vector<ZLImageRecord> newImages,
                                 std::vector<ZLSidebarRecord> newSidebars) {
    setAttString(std::move(body), std::move(newImages));
    sidebars = std::move(newSidebars);
}

platform::InterfaceOrientation ZelvoTextView::currentInterfaceOrientation() const {
    return platform::Application::shared().statusBarOrientation();
}

void ZelvoTextView::resetValues() {
    originY = 0;
    imageViewFrame = {};
    frameXOffset = 10.0f;
    frameYOffset = 20.0f;
    // Must come before the column count, because isPortrait() reads this stored field and not the
    // live orientation.
    interfaceOrientation = currentInterfaceOrientation();
    numberOfColumns = isPortrait() ? numberOfColumnsInPortrait : numberOfColumnsInLandscape;
    // An owner that set no count gets one column rather than a division by nothing.
    if (numberOfColumns < 1) numberOfColumns = 1;
    setPagingEnabled(true);
    setDelegate(this);
    frames.clear();
}

platform::Rect ZelvoTextView::textArea() const {
    const platform::Size size = bounds().size;
    return platform::Rect(0, 0, size.width, size.height).insetBy(frameXOffset, frameYOffset);
}

void ZelvoTextView::buildFrames() {
    // Without a body this returns before anything is removed, so an earlier layout stays on
    // screen.
    if (!bodyText) return;
    if (auto* queue = ZLExistingRichTextImageQueue()) queue->cancelRequestsWithDelegate(this);
    // Walks a copy of the list, since each removal changes the view's own list of subviews.
    for (const auto& subview : std::vector<std::shared_ptr<platform::View>>(subviews())) subview->removeFromSuperview();
    columnViews_.clear();
    featuredImageView_.reset();
    // Puts the offsets, originY and imageViewFrame back before textArea() and the header methods
    // read them; otherwise a rebuild would start from the last build's positions.
    resetValues();

    const platform::Size size = bounds().size;
    const platform::Rect area = textArea();
    columnWidth = whole(area.size.width / double(numberOfColumns));

    // The order matters: the title starts at the originY the category box leaves and sets
    // featuredImageY_ for the picture, and the author line goes below whatever originY has reached
    // by then.
    addCategoryTitleView();
    addArticleTitleView();
    addFeaturedImage();
    addAuthorNameAndPulicationDateLabel();

    const bool landscape = !isPortrait();
    const double textWidth = double(columnWidth) - kColumnGap;
    std::size_t position = 0;
    int64_t i = 0;
    if (!bodyText->empty() && textWidth < 1) ZVLog("[RICHTEXT] columns of %lld points hold no text", (long long)columnWidth);
    while (position < bodyText->length() && textWidth >= 1) {
        const int64_t top = ZelvoTextLayout::columnTop(i, originY, frameYOffset, imageViewFrame, landscape);
        const platform::Rect frame =
            ZelvoTextLayout::columnFrame(i, numberOfColumns, columnWidth, frameXOffset, top, size, area.size.height);
        if (frame.size.height < 1) {
            // Below a header taller than the page the column has no room: the text goes on in the
            // next one. A column at the top margin without room means the view holds no text.
            if (top == whole(frameYOffset)) {
                ZVLog("[RICHTEXT] a view %.0f points high holds no column of text", size.height);
                break;
            }
            // The skipped slot still counts, so later columns keep their places and the page total
            // includes it.
            ++i;
            continue;
        }
        // The text frame starts at 0,0 because the column view carries the position. Placeholder
        // boxes taken from it are therefore in the column view's own coordinates.
        auto textFrame = ZLTextFrame::create(*bodyText, position, platform::Rect(0, 0, textWidth, frame.size.height));
        // Moves on by at least one position even when the frame shows no text; otherwise the loop
        // would lay out the same position for ever.
        position += std::max<std::size_t>(1, textFrame->visibleStringRange().length);

        auto column = std::make_shared<CTColumnView>(frame);
        column->setBackgroundColor(platform::Color::clearColor());
        column->setOpaque(false);
        column->setCTFrame(textFrame);
        attachImagesWithFrame(*textFrame, *column);
        attachSidebarsWithFrame(*textFrame, *column);
        frames.push_back(textFrame);
        addSubview(column);
        columnViews_.push_back(column);
        ++i;
    }

    // `i` counts slots, skipped ones included. An empty body gives 0 pages: the delegate is not
    // told and the content height becomes 0.
    const int64_t pages = ZelvoTextLayout::pageCount(i, numberOfColumns);
    if (pages >= 1 && textViewDelegate) textViewDelegate->updateTotalPages(pages);
    setContentSize({size.width, double(pages) * size.height});
    // Needs the new content size. The old offset is moved to the start of its page at the present
    // height: offset 1000 in a view now 700 high falls in page 1 and goes to 700.
    scrollToCurrentPage();
}

void ZelvoTextView::addCategoryTitleView() {
    addSubview(std::make_shared<ZLSquareBoxDesignView>(
        platform::Rect(frameXOffset, frameYOffset, kCategoryBoxSide, kCategoryBoxSide), themeColor));
    const platform::Font font = platform::Font::boldSystemFont(kCategoryFontSize);
    const double widest = bounds().size.width - 2 * frameXOffset;
    const platform::Size measured = ZLTextFrame::sizeOfText(categoryTitle, font, widest);
    // A title wider than the view less both margins is held to that width. One that measures
    // nothing gets no label, but the box stays and originY moves on all the same.
    const double width = std::min(measured.width, std::max(0.0, widest));
    if (width > 0) {
        auto label = std::make_shared<platform::Label>(platform::Rect(
            frameXOffset + kCategoryLabelX, frameYOffset, width + kCategoryLabelPadding, kCategoryBoxSide));
        label->setFont(font);
        label->setText(categoryTitle);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(platform::Color::whiteColor());
        label->setBackgroundColor(platform::Color::blackColor());
        addSubview(label);
    }
    originY = whole(frameYOffset + kCategoryBoxSide);
}

void ZelvoTextView::addArticleTitleView() {
    // The title spans two columns in portrait but one in landscape, where the picture stands
    // beside it instead of below.
    const double width = double(isPortrait() ? 2 * columnWidth : columnWidth);
    // The label draws the title's text in the bold title face, so its height is measured in that face.
    ZLTextStyle drawn;
    drawn.font = "Sans-Bold";
    drawn.fontSize = kTitleFontSize;
    const double height =
        std::min(ZLTextFrame::suggestedSize(ZLAttributedString(articleTitle.string(), drawn), width).height, kTitleMaximumHeight);
    const platform::Rect frame(frameXOffset, double(originY) + frameYOffset, width, height);
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::boldSystemFont(kTitleFontSize));
    label->setText(articleTitle.string());
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    addSubview(label);
    // With the title at y 80 and 60 high, the picture goes to 80 + 60 + 20 = 160 in portrait and
    // to 80 in landscape.
    featuredImageY_ = isPortrait() ? frame.origin.y + height + frameYOffset : frame.origin.y;
    originY = whole(frame.origin.y + height);
}

void ZelvoTextView::addFeaturedImage() {
    if (featuredImageUrl.empty()) return;
    // Two columns wide, one and a half column widths high, and set against the right margin: a
    // column width of 374 gives 748 by 561.
    const double width = double(2 * columnWidth);
    const double height = double(whole(1.5 * double(columnWidth)));
    const platform::Rect frame(bounds().size.width - frameXOffset - width, featuredImageY_, width, height);
    auto view = std::make_shared<platform::ImageView>(frame);
    view->setContentMode(platform::ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    view->setUserInteractionEnabled(true);
    // The picture view is a subview of this one and keeps the recognizer, so a strong pointer in
    // the handler would form a cycle and neither view would be freed.
    std::weak_ptr<platform::View> weak = weak_from_this();
    view->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& tap) {
        if (auto self = weak.lock()) static_cast<ZelvoTextView&>(*self).openPhotoViewer(tap);
    }));
    addSubview(view);
    featuredImageView_ = view;
    loadImage(view, featuredImageUrl);
    // columnTop reads this frame to start the second column, and in landscape the third, below the
    // picture. Only portrait also moves originY, which pushes the author line and first column
    // down.
    imageViewFrame = frame;
    if (isPortrait()) originY = whole(frame.origin.y + height);
}

void ZelvoTextView::addAuthorNameAndPulicationDateLabel() {
    const auto text = ZelvoTextLayout::authorAndDateText(authorName, publicationDateString);
    if (!text) return;
    const platform::Size size = ZLTextFrame::sizeOfText(*text, platform::Font::systemFont(kAuthorMeasureFontSize));
    auto label = std::make_shared<platform::Label>(
        platform::Rect(frameXOffset, double(originY) + frameYOffset, size.width, size.height));
    label->setFont(platform::Font::systemFont(kAuthorFontSize));
    label->setTextColor(platform::Color::lightGrayColor());
    label->setText(*text);
    addSubview(label);
    originY = whole(double(originY) + frameYOffset + size.height);
}

void ZelvoTextView::attachImagesWithFrame(const ZLTextFrame& frame, CTColumnView& columnView) {
    if (images.empty()) return;
    const double columnHeight = columnView.bounds().size.height;
    std::vector<ZLColumnImageEntry> entries;
    for (const ZLImageRecord& image : images) {
        // Every record is tried against each column; one whose placeholder is not shown in this
        // column gives no box and is passed over.
        if (auto box = ZelvoTextLayout::placeholderBox(frame, image.location))
            entries.push_back({image.fileName, ZelvoTextLayout::entryRectText(*box, columnHeight)});
    }
    if (!entries.empty()) columnView.setImages(std::move(entries));
}

void ZelvoTextView::attachSidebarsWithFrame(const ZLTextFrame& frame, CTColumnView& columnView) {
    if (sidebars.empty()) return;
    const double columnHeight = columnView.bounds().size.height;
    std::vector<ZLColumnSidebarEntry> entries;
    for (const ZLSidebarRecord& sidebar : sidebars) {
        auto box = ZelvoTextLayout::placeholderBox(frame, sidebar.location);
        if (!box) continue;
        // A box whose text the page did not fill shows its key in the body's first style.
        ZLAttributedString text = sidebar.content.empty() ? ZLAttributedString(sidebar.text, ZLTextStyle{}) : sidebar.content;
        // `text` is a copy, so moving it leaves the stored sidebar whole for the next build.
        entries.push_back({ZelvoTextLayout::entryRectText(*box, columnHeight), std::move(text), sidebar.strokeColor});
    }
    if (!entries.empty()) columnView.setSidebars(std::move(entries));
}

std::optional<platform::Image> ZelvoTextView::imageForURL(const std::string& url) const {
    const ZVCache& cache = ZVCache::sharedCache();
    if (!cache.hasSplashImageForPath(url, kFeaturedImageType)) return std::nullopt;
    const auto path = cache.getLocalPathOfImage(url, kFeaturedImageType);
    // A stored file that yields no image also gives nullopt, and loadImage then fetches the
    // picture.
    return path ? platform::Image::withContentsOfFile(*path) : std::nullopt;
}

void ZelvoTextView::loadImage(const std::shared_ptr<platform::ImageView>& imageView, const std::string& imageURL) {
    if (!imageView || imageURL.empty()) return;
    if (auto stored = imageForURL(imageURL)) {
        imageView->setImage(stored);
        return;
    }
    // Passes this view as the delegate, the same pointer buildFrames and the destructor use to
    // cancel requests.
    ZLLoadPicture(imageURL, imageView, this);
}

void ZelvoTextView::openPhotoViewer(platform::GestureRecognizer& /*gesture*/) {
    if (textViewDelegate) textViewDelegate->openPhotoViewer();
}

void ZelvoTextView::scrollToCurrentPage() {
    const platform::Size size = bounds().size;
    if (!(size.height > 0)) return;
    const int64_t page = ZelvoTextLayout::pageForOffset(contentOffset().y, size.height);
    scrollRectToVisible(platform::Rect(0, double(page) * size.height, size.width, size.height), true);
}

void ZelvoTextView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
    const int64_t page = ZelvoTextLayout::pageAfterScroll(scrollView.contentOffset().y, scrollView.bounds().size.height);
    if (textViewDelegate) textViewDelegate->currentPageChangedToPage(page);
}
