// The native article view: its column, page and item geometry, the header parts, and what its
// owner and delegate see of a build and a scroll.

#include <gtest/gtest.h>

#include "media/media_images.h"
#include "richtext_support.h"
#include "support/ProcessState.h"

#include "core/ZVCache.h"
#include "platform/FileUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "screens/richtext/ZLRichTextImages.h"
#include "screens/richtext/ZLSquareBoxDesignView.h"
#include "screens/richtext/ZelvoTextView.h"

#include <filesystem>

namespace {

using platform::Color;
using platform::Rect;
using richtexttest::bodyStyle;

// Keeps what the view reports in order of arrival, so a test can compare the whole history. A
// report sent twice then fails just as a wrong number does.
class Delegate : public ZelvoTextViewProtocol {
public:
    // Gets one entry for each build that has pages. A rebuild adds another even when the count is
    // unchanged, and a build without columns adds none.
    std::vector<int64_t> totals;
    std::vector<int64_t> pages;
    int photoViewerOpened = 0;
    void updateTotalPages(int64_t total) override { totals.push_back(total); }
    void currentPageChangedToPage(int64_t page) override { pages.push_back(page); }
    void openPhotoViewer() override { ++photoViewerOpened; }
};

// Looks at direct subviews, not deeper ones, and matches derived classes too because it goes by
// dynamic_cast. The pointers are borrowed from the view's own list, so fetch them again after a
// rebuild instead of keeping them.
template <typename V>
std::vector<V*> subviewsOf(platform::View& view) {
    std::vector<V*> found;
    for (const auto& subview : view.subviews())
        if (auto* v = dynamic_cast<V*>(subview.get())) found.push_back(v);
    return found;
}

class ZelvoTextViewTest : public ::testing::Test {
protected:
    // The loop and home are set up before the view is made, so the view starts from fresh process
    // state. No body is given here: a test has to call setAttString before buildFrames, or nothing
    // is built.
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        view = std::make_shared<ZelvoTextView>(Rect(0, 0, 768, 1024));
        view->numberOfColumnsInPortrait = 2;
        view->numberOfColumnsInLandscape = 3;
        view->categoryTitle = "World";
        view->articleTitle = ZLAttributedString("A title", bodyStyle(20));
        view->themeColor = Color::rgba(0.2, 0.4, 0.8);
        view->textViewDelegate = &delegate;
    }
    void TearDown() override {
        // The view goes first, while the process state and the delegate it points to are still
        // there. Left to the destructor, the delegate would be destroyed before it, being declared
        // after the view.
        view.reset();
        zvtest::releaseProcessState();
    }
    // The text of the columns taken in turn, checked to follow each other without gaps.
    void expectColumnsCoverTheBody() {
        // The character at which the next column has to start. With ranges 0 to 400 and 400 to 900
        // it moves from 0 to 400 to 900, and 900 must then be the body's length; an overlap or a
        // gap fails at the column where it occurs.
        std::size_t position = 0;
        // Frames and column views are parallel lists, indexed together below. A fatal assertion
        // returns from this helper alone, so the calling test carries on after it.
        ASSERT_EQ(view->frames.size(), view->columnViews().size());
        for (std::size_t i = 0; i < view->frames.size(); ++i) {
            EXPECT_EQ(view->frames[i]->visibleStringRange().location, position) << "column " << i;
            EXPECT_EQ(view->columnViews()[i]->ctFrame(), view->frames[i]);
            position = view->frames[i]->visibleStringRange().end();
        }
        EXPECT_EQ(position, view->bodyText->length());
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<ZelvoTextView> view;
    Delegate delegate;
};

TEST(ZelvoTextLayoutTest, PagesHoldTheColumnsOfARow) {
    // The division rounds up: 5 columns at 2 a page need 3 pages, the last half full. No columns
    // give no pages, and a page size of 0 counts as one column a page instead of dividing by zero.
    const struct {
        int64_t columns, perPage, pages;
    } cases[] = {{5, 2, 3}, {6, 2, 3}, {4, 3, 2}, {1, 2, 1}, {0, 2, 0}, {3, 0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ZelvoTextLayout::pageCount(c.columns, c.perPage), c.pages) << c.columns << " at " << c.perPage;
}

TEST(ZelvoTextLayoutTest, ColumnTopsAndFramesFollowTheHeaderAndThePage) {
    const Rect picture(384, 120, 748, 561);
    // Column 0 starts a margin below the header: 150 + 20 = 170. Columns under the picture start a
    // margin below its lower edge: 120 + 561 + 20 = 701. That is column 1 in portrait, but columns
    // 1 and 2 in landscape, where a page has three. Later columns start at the margin, 20.
    const struct {
        int64_t i;
        bool landscape;
        int64_t top;
    } tops[] = {{0, false, 170}, {1, false, 701}, {2, false, 20}, {2, true, 701}, {3, true, 20}, {7, false, 20}};
    for (const auto& c : tops)
        EXPECT_EQ(ZelvoTextLayout::columnTop(c.i, 150, 20, picture, c.landscape), c.top) << c.i << c.landscape;
    // Without a picture the second column starts at the top margin.
    EXPECT_EQ(ZelvoTextLayout::columnTop(1, 150, 20, Rect(), false), 20);

    const platform::Size bounds{768, 1024};
    // Column 5 at two a page is the second column of the third page. Its x is 10 + (374 + 10) =
    // 394 and its y is 2 * 1024 + 20 = 2068. The width is 374 less the 10 margin, and the height
    // is 984 less the top, so columns with different tops end at the same level of their page.
    const struct {
        int64_t i, top;
        Rect frame;
    } frames[] = {
        {0, 170, Rect(10, 170, 364, 814)},
        {1, 20, Rect(394, 20, 364, 964)},
        {2, 20, Rect(10, 1044, 364, 964)},
        {5, 20, Rect(394, 2068, 364, 964)},
    };
    for (const auto& c : frames)
        EXPECT_EQ(ZelvoTextLayout::columnFrame(c.i, 2, 374, 10, c.top, bounds, 984), c.frame) << c.i;
}

TEST(ZelvoTextLayoutTest, ScrollsSettleOnThePageOfTheirUpperHalf) {
    // Settling rounds to the nearest page, while holding takes the page that contains the offset:
    // 2047 / 1024 is just under 2, so it settles on 2 but is held by 1. An offset above the
    // content, such as -30, stays on page 0, where rounding down would give -1.
    const struct {
        double offset;
        int64_t settled, holding;
    } cases[] = {{0, 0, 0}, {511, 0, 0}, {512, 1, 0}, {1024, 1, 1}, {2047, 2, 1}, {-30, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZelvoTextLayout::pageAfterScroll(c.offset, 1024), c.settled) << c.offset;
        EXPECT_EQ(ZelvoTextLayout::pageForOffset(c.offset, 1024), c.holding) << c.offset;
    }
    // A view without height has no pages to divide by, so the answer is page 0.
    EXPECT_EQ(ZelvoTextLayout::pageAfterScroll(100, 0), 0);
}

TEST(ZelvoTextLayoutTest, TheAuthorLineShowsWhatIsThereAndNothingWithoutEither) {
    using Opt = std::optional<std::string>;
    // An empty string counts as missing, so the separator appears only between two real parts.
    // With neither part the result is no value rather than an empty string, which lets a caller
    // tell that no line is wanted.
    const struct {
        Opt author, date, line;
    } cases[] = {
        {"Ann Lee", "1 May 2024", "Ann Lee | 1 May 2024"},
        {"Ann Lee", std::nullopt, "Ann Lee"},
        {std::nullopt, "1 May 2024", "1 May 2024"},
        {"", "1 May 2024", "1 May 2024"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZelvoTextLayout::authorAndDateText(c.author, c.date), c.line) << c.author.value_or("-") << "/" << c.date.value_or("-");
}

TEST_F(ZelvoTextViewTest, WithoutABodyNothingIsBuiltAndAnEmptyBodyMakesNoPage) {
    view->buildFrames();
    EXPECT_TRUE(view->subviews().empty());

    // An empty body differs from no body at all: the header is built, but there are no columns,
    // and the content height is 0 pages * 1024 = 0.
    view->setAttString(ZLAttributedString(), {});
    view->buildFrames();
    EXPECT_TRUE(view->columnViews().empty());
    EXPECT_TRUE(view->frames.empty());
    EXPECT_TRUE(delegate.totals.empty()) << "no page count for no page";
    EXPECT_EQ(view->contentSize(), (platform::Size{768, 0}));
    EXPECT_EQ(subviewsOf<ZLSquareBoxDesignView>(*view).size(), 1u) << "the header is there";
}

TEST_F(ZelvoTextViewTest, ColumnsFillPagesSideBySideAndTheDelegateHearsTheCount) {
    view->setAttString(richtexttest::sentences(300), {});
    view->buildFrames();
    EXPECT_EQ(view->numberOfColumns, 2);
    EXPECT_EQ(view->columnWidth, 374);
    EXPECT_TRUE(view->isPagingEnabled());
    const auto& columns = view->columnViews();
    // Four columns at two a page reach the second page, so the loop below also checks frames that
    // are moved down by a page height.
    ASSERT_GE(columns.size(), 4u);
    expectColumnsCoverTheBody();
    const int64_t pages = ZelvoTextLayout::pageCount(int64_t(columns.size()), 2);
    EXPECT_EQ(delegate.totals, std::vector<int64_t>{pages});
    EXPECT_EQ(view->contentSize(), (platform::Size{768, double(pages) * 1024}));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // No featured picture is set, so the second column also starts at the top margin. The top
        // is worked out from the view's own originY, because the header's height depends on how
        // the title is laid out.
        const int64_t top = ZelvoTextLayout::columnTop(int64_t(i), view->originY, 20, view->imageViewFrame, false);
        EXPECT_EQ(columns[i]->frame(), ZelvoTextLayout::columnFrame(int64_t(i), 2, 374, 10, top, {768, 1024}, 984)) << i;
        EXPECT_EQ(columns[i]->backgroundColor(), Color::clearColor());
        // The text path is in the column's own coordinates, so it starts at 0, 0 wherever the
        // column stands. A top of 20 leaves a height of 984 - 20 = 964.
        EXPECT_EQ(view->frames[i]->path(), Rect(0, 0, 364, 984 - top)) << i;
    }

    // Built again: the same views, not twice as many.
    const std::size_t subviews = view->subviews().size();
    view->buildFrames();
    EXPECT_EQ(view->subviews().size(), subviews);
    EXPECT_EQ(delegate.totals.size(), 2u);
}

TEST_F(ZelvoTextViewTest, PicturesAndSidebarsGoToTheColumnThatShowsTheirPlace) {
    ZLAttributedString body = richtexttest::sentences(2);
    // Read before the placeholder is appended, so it is the index the placeholder will get. The
    // picture's record must carry the same index, since that is how it is matched to a column's
    // text range.
    const std::size_t picture = body.length();
    body.appendPlaceholder({200, 120, 0}, bodyStyle());
    body.append(richtexttest::sentences(60));
    const std::size_t box = body.length();
    body.appendPlaceholder({300, 300, 0}, bodyStyle());
    body.append(richtexttest::sentences(60));
    ZLSidebarRecord sidebar{300, 300, "Sidebar1", Color::rgba(1, 0, 0), box, {}};
    view->setAttString(body, {{200, 120, "file:///nowhere/p.png", picture}}, {sidebar});
    view->buildFrames();
    expectColumnsCoverTheBody();

    int picturesPlaced = 0, boxesPlaced = 0;
    for (std::size_t i = 0; i < view->columnViews().size(); ++i) {
        const auto& column = *view->columnViews()[i];
        const ZLTextFrame& frame = *view->frames[i];
        const bool showsPicture = frame.visibleStringRange().contains(picture);
        const bool showsBox = frame.visibleStringRange().contains(box);
        // Fatal, because the checks below take element 0 of these lists.
        ASSERT_EQ(column.imageViews().size(), showsPicture ? 1u : 0u) << "column " << i;
        ASSERT_EQ(column.sidebarViews().size(), showsBox ? 1u : 0u) << "column " << i;
        if (showsPicture) {
            ++picturesPlaced;
            EXPECT_EQ(column.images()[0][0], "file:///nowhere/p.png");
            // Where the text keeps the picture's box.
            EXPECT_EQ(column.imageViews()[0]->frame(), *ZelvoTextLayout::placeholderBox(frame, picture));
            EXPECT_NEAR(column.imageViews()[0]->frame().size.width, 200, 1);
            EXPECT_NEAR(column.imageViews()[0]->frame().size.height, 120, 1);
        }
        if (showsBox) {
            ++boxesPlaced;
            EXPECT_EQ(column.sidebarViews()[0]->frame(), *ZelvoTextLayout::placeholderBox(frame, box));
            EXPECT_EQ(column.sidebarViews()[0]->text().string(), "Sidebar1") << "a box without text shows its key";
            EXPECT_EQ(column.sidebarViews()[0]->rectColor(), Color::rgba(1, 0, 0));
        }
    }
    // Each item must land in exactly one column. Without these counts the loop would also pass if
    // no column's range held the item.
    EXPECT_EQ(picturesPlaced, 1);
    EXPECT_EQ(boxesPlaced, 1);

    // A picture before a column's first character is not that column's.
    ASSERT_GE(view->frames.size(), 3u);
    auto later = std::make_shared<CTColumnView>(Rect(0, 0, 364, 964));
    view->images = {{10, 10, "file:///nowhere/early.png", 0}};
    view->attachImagesWithFrame(*view->frames[2], *later);
    EXPECT_TRUE(later->images().empty());
    EXPECT_TRUE(later->imageViews().empty());
    // Lets the queued image loads finish before the fixture is torn down, so none is left running
    // into the next test.
    ASSERT_TRUE(loop->runUntil([] { return ZLRichTextImageQueue().pendingCount() == 0; }, 10));
}

TEST_F(ZelvoTextViewTest, TheCategoryHeaderHasItsBoxAndALabelOnlyForATitleWithWidth) {
    // Both passes use the same view, so the empty title also shows that a rebuild takes away the
    // label left by the first pass.
    for (const std::string title : {"World", ""}) {
        view->categoryTitle = title;
        view->setAttString(richtexttest::sentences(3), {});
        view->buildFrames();
        const auto boxes = subviewsOf<ZLSquareBoxDesignView>(*view);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->frame(), Rect(10, 20, 40, 40));
        EXPECT_EQ(boxes[0]->themeColor(), Color::rgba(0.2, 0.4, 0.8));
        const platform::Label* header = nullptr;
        for (auto* label : subviewsOf<platform::Label>(*view))
            if (label->backgroundColor() == Color::blackColor()) header = label;
        if (title.empty()) {
            EXPECT_EQ(header, nullptr);
            continue;
        }
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->text(), "World");
        // The label starts 2 beyond the box: 10 + 40 + 2 = 52.
        EXPECT_EQ(header->frame().origin, (platform::Point{52, 20}));
        EXPECT_EQ(header->frame().size.height, 40);
        EXPECT_GT(header->frame().size.width, 20 + 30);
        EXPECT_EQ(header->textColor(), Color::whiteColor());
        EXPECT_EQ(header->textAlignment(), platform::TextAlignment::Center);
    }
}

TEST_F(ZelvoTextViewTest, TheAuthorLineAppearsOnlyWithAnAuthorOrADate) {
    view->setAttString(richtexttest::sentences(3), {});
    // Finds the line by its text colour and searches afresh on each call, so it sees the labels of
    // the latest build.
    auto authorLines = [&] {
        std::vector<platform::Label*> found;
        for (auto* label : subviewsOf<platform::Label>(*view))
            if (label->textColor() == Color::lightGrayColor()) found.push_back(label);
        return found;
    };
    view->buildFrames();
    EXPECT_TRUE(authorLines().empty()) << "no \"(null)\" line";
    const int64_t withoutLine = view->originY;

    view->authorName = "Ann Lee";
    view->publicationDateString = "1 May 2024";
    view->buildFrames();
    const auto lines = authorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->text(), "Ann Lee | 1 May 2024");
    EXPECT_EQ(lines[0]->font(), platform::Font::systemFont(12));
    EXPECT_EQ(lines[0]->frame().origin.y, double(withoutLine) + 20);
    // The line pushes the header's end down by its gap and its height, cut to a whole number. From
    // an originY of 150, a label 15.3 high stands at 170 and leaves originY at 185.
    EXPECT_EQ(view->originY, withoutLine + 20 + int64_t(lines[0]->frame().size.height));
}

TEST_F(ZelvoTextViewTest, ItemsTallerThanTheColumnAndHeadersTallerThanThePageEnd) {
    ZLAttributedString body = richtexttest::sentences(2);
    const std::size_t tall = body.length();
    // No column can hold 5000, as a full one is less than 1024 high. Layout must still place the
    // item and move on; waiting for a column with enough room would never end.
    body.appendPlaceholder({100, 5000, 0}, bodyStyle());
    body.append(richtexttest::sentences(10));
    view->setAttString(body, {{100, 5000, "file:///nowhere/tall.png", tall}});
    view->buildFrames();
    expectColumnsCoverTheBody();
    bool placed = false;
    for (const auto& column : view->columnViews()) {
        for (const auto& image : column->imageViews()) {
            placed = true;
            EXPECT_LE(image->frame().maxY(), column->bounds().size.height) << "cut at the column";
            EXPECT_GE(image->frame().minY(), 0);
        }
    }
    EXPECT_TRUE(placed);

    // A page lower than its header: the columns below it are passed over, the text still ends.
    auto shortView = std::make_shared<ZelvoTextView>(Rect(0, 0, 768, 150));
    shortView->numberOfColumnsInPortrait = 2;
    shortView->categoryTitle = "World";
    shortView->articleTitle = ZLAttributedString("A title long enough to take two lines of the page", bodyStyle(40));
    shortView->featuredImageUrl = "file:///nowhere/featured.png";
    shortView->setAttString(richtexttest::sentences(5), {});
    shortView->buildFrames();
    // The helper reads the fixture's own view, so this view is checked here by the end of its last
    // frame.
    std::size_t position = 0;
    for (const auto& frame : shortView->frames) position = frame->visibleStringRange().end();
    EXPECT_EQ(position, shortView->bodyText->length());
    // A column's height is what remains below its top, so a top beneath the usable page would
    // leave zero or less. Such places must yield no column view.
    for (const auto& column : shortView->columnViews()) EXPECT_GE(column->frame().size.height, 1);
    ASSERT_TRUE(loop->runUntil([] { return ZLRichTextImageQueue().pendingCount() == 0; }, 10));
}

TEST_F(ZelvoTextViewTest, TheFeaturedPictureComesFromTheImageStoreAndATapOpensThePhotoViewer) {
    const std::string url = "http://images.example.invalid/featured.png";
    // The file is written to the path the store gives for this address and type, before the build.
    // A different type here could leave the view looking elsewhere.
    const auto path = ZVCache::sharedCache().getLocalPathOfImage(url, ZelvoTextView::kFeaturedImageType);
    ASSERT_TRUE(path);
    ASSERT_TRUE(platform::createDirectories(std::filesystem::path(*path).parent_path().string()));
    ASSERT_TRUE(platform::writeFileAtomically(*path, mediatest::pngOfSize(30, 20)));
    view->featuredImageUrl = url;
    view->setAttString(richtexttest::sentences(200), {});
    view->buildFrames();

    const auto& picture = view->featuredImageView();
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->image()) << "read from the store at once";
    // The size of the file written above, which shows that the stored picture was used, and the
    // empty queue shows that no load was started for it.
    EXPECT_EQ(picture->image()->pixelSize(), (platform::Size{30, 20}));
    EXPECT_EQ(ZLRichTextImageQueue().pendingCount(), 0u);
    EXPECT_EQ(picture->contentMode(), platform::ContentMode::ScaleAspectFill);
    EXPECT_TRUE(picture->clipsToBounds());
    // Two columns wide at the right, below the title in portrait.
    EXPECT_EQ(picture->frame().size, (platform::Size{748, 561}));
    // The picture is two columns wide, 2 * 374 = 748, and three quarters as high, 561.
    EXPECT_EQ(picture->frame().origin.x, 10);
    EXPECT_EQ(view->imageViewFrame, picture->frame());
    ASSERT_GE(view->columnViews().size(), 2u);
    EXPECT_EQ(view->columnViews()[0]->frame().origin.y, double(view->originY) + 20);
    // Rounded down because column tops are whole numbers.
    EXPECT_EQ(view->columnViews()[1]->frame().origin.y, std::floor(20 + picture->frame().maxY()));

    auto* tap = dynamic_cast<platform::TapGestureRecognizer*>(picture->gestureRecognizers().at(0).get());
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->fireTap({10, 10}));
    EXPECT_EQ(delegate.photoViewerOpened, 1);
}

TEST_F(ZelvoTextViewTest, InLandscapeTheTitleTakesOneColumnAndThreeColumnsFillAPage) {
    // Orientation and frame are both changed before the build, which takes the column count from
    // the one and the column width from the other.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    view->setFrame(Rect(0, 0, 1024, 768));
    view->featuredImageUrl = "file:///nowhere/featured.png";
    view->setAttString(richtexttest::sentences(200), {});
    view->buildFrames();
    EXPECT_EQ(view->interfaceOrientation, platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(view->numberOfColumns, 3);
    EXPECT_EQ(view->columnWidth, 334);
    // The picture stands beside the title, two columns wide at the right.
    EXPECT_EQ(view->imageViewFrame, Rect(1024 - 10 - 668, 80, 668, 501));
    ASSERT_GE(view->columnViews().size(), 4u);
    // Both columns beneath the picture start a margin below it: 80 + 501 + 20 = 601. The fourth
    // column opens the second page, at 768 + 20.
    EXPECT_EQ(view->columnViews()[1]->frame().origin.y, 601);
    EXPECT_EQ(view->columnViews()[2]->frame().origin.y, 601);
    EXPECT_EQ(view->columnViews()[3]->frame().origin.y, 20 + 768);
    ASSERT_TRUE(loop->runUntil([] { return ZLRichTextImageQueue().pendingCount() == 0; }, 10));
}

TEST_F(ZelvoTextViewTest, AScrollSettlesOnAPageAndTheDelegateHearsIt) {
    view->setAttString(richtexttest::sentences(300), {});
    view->buildFrames();
    ASSERT_GE(view->contentSize().height, 2 * 1024);
    // 700 is past half of 1024, so the view settles on page 1, at offset 1024. Pages are counted
    // from 0, so the delegate hears 1 for the second page.
    view->simulateDrag({0, 700});
    EXPECT_EQ(view->contentOffset().y, 1024);
    EXPECT_EQ(delegate.pages, std::vector<int64_t>{1});

    // A rebuild keeps the page in view.
    view->buildFrames();
    EXPECT_EQ(view->contentOffset().y, 1024);
}

}  // namespace
