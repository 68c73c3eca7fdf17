// The view kinds: scroll views (paging, bouncing, zoom), images read from their headers, the
// activity wheel, the progress bar and bar items.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "UiTest.h"
#include "platform/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toolbar.h"

using namespace platform;

namespace {

// Puts the stock view kinds through programmatic drags, zooms, presses and state changes, and
// reads back the resulting state. A journal delegate notes scroll callbacks in order and supplies
// the view to zoom; without that view a scroll view keeps its scale. Image tests make their own
// tiny files from a header alone, since size and type are all that is read from them. Bundle
// lookups depend on the main bundle path and the application's screen scale, which are shared
// state and are set before each group of lookups.
struct ViewKindsTest : uitest::UiTest {};

// ---- scroll views --------------------------------------------------------------------------------

struct ScrollJournal : ScrollViewDelegate {
    std::vector<std::string> events;
    // The view handed out for zooming. While it is null the scroll view has nothing to scale and
    // zoom requests are ignored.
    std::shared_ptr<View> zoomed;
    void scrollViewDidScroll(ScrollView&) override { events.push_back("scroll"); }
    // The flag tells whether movement goes on after the finger lifts, and gives the event a
    // different name, so a journal shows if an endDecelerating is still to come.
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        events.push_back(decelerate ? "endDrag+decelerate" : "endDrag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("endDecelerating"); }
    View* viewForZoomingInScrollView(ScrollView&) override { return zoomed.get(); }
};

TEST_F(ViewKindsTest, PagingSnapsADragToAWholePage) {
    // Declared before the scroll view, which is given its plain address, so it is destroyed after
    // it.
    ScrollJournal delegate;
    auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 100, 200});
    scroll->setContentSize({500, 200});
    scroll->setPagingEnabled(true);
    scroll->setDelegate(&delegate);
    // Pages are as wide as the view, 100 points, and 160 is nearer to 200 than to 100. The first
    // scroll event is the drag itself and the second is the snap to the page.
    scroll->simulateDrag({160, 0});
    EXPECT_EQ(scroll->contentOffset(), (Point{200, 0}));
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"scroll", "endDrag+decelerate", "scroll", "endDecelerating"}));
    scroll->simulateDrag({900, 0});  // past the end: back to the last page
    // The last offset that still fills the view is 500 - 100 = 400.
    EXPECT_EQ(scroll->contentOffset(), (Point{400, 0}));
    scroll->setScrollEnabled(false);
    scroll->simulateDrag({0, 0});
    EXPECT_EQ(scroll->contentOffset(), (Point{400, 0}));
}

TEST_F(ViewKindsTest, WithoutBouncingADragStopsAtTheEdge) {
    ScrollJournal delegate;
    auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 100, 100});
    scroll->setContentSize({100, 300});
    scroll->setBounces(false);
    scroll->setDelegate(&delegate);
    // With bouncing off the offset is held between 0 and 300 - 100 = 200, so -50 gives 0 and 250
    // gives 200.
    scroll->simulateDrag({0, -50});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    scroll->simulateDrag({0, 250});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 200}));
    EXPECT_TRUE(scroll->simulateScrollToTop());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ViewKindsTest, ZoomIsClampedAndNeedsAViewToZoom) {
    ScrollJournal delegate;
    auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 100, 100});
    scroll->setContentSize({100, 100});
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(3);
    scroll->setDelegate(&delegate);
    scroll->setZoomScale(2);
    EXPECT_EQ(scroll->zoomScale(), 1) << "no view to zoom";
    delegate.zoomed = std::make_shared<View>(Rect{0, 0, 100, 100});
    scroll->addSubview(delegate.zoomed);
    // Asks for 5 with a maximum of 3. The content size and the zoomed view's frame grow with the
    // scale that was granted: 100 × 3 = 300.
    scroll->setZoomScale(5);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(scroll->contentSize(), (Size{300, 300}));
    EXPECT_EQ(delegate.zoomed->frame().size, (Size{300, 300}));
}

TEST_F(ViewKindsTest, ZoomingKeepsTheZoomedViewAtTheOriginAndZoomToRectCentresTheRectangle) {
    ScrollJournal delegate;
    auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 100, 50});
    delegate.zoomed = std::make_shared<View>(Rect{0, 0, 200, 100});
    scroll->addSubview(delegate.zoomed);
    scroll->setContentSize({200, 100});
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(4);
    scroll->setDelegate(&delegate);
    scroll->setZoomScale(2);
    // The origin has to stay at (0, 0). Scaling about the centre (100, 50) alone would have put it
    // at (-100, -50), outside the content.
    EXPECT_EQ(delegate.zoomed->frame(), (Rect{0, 0, 400, 200}));

    // A 25 × 12.5 rectangle around (150, 50) fills the 100 × 50 view at zoom 4, its centre in the middle.
    scroll->zoomToRect(Rect{137.5, 43.75, 25, 12.5}, false);
    EXPECT_EQ(scroll->zoomScale(), 4);
    // The rectangle is given in unzoomed coordinates. Its centre (150, 50) lands at (600, 200) at
    // zoom 4, and taking off half the view, (50, 25), leaves (550, 175).
    EXPECT_EQ(scroll->contentOffset(), (Point{550, 175}));
    // Beyond the range the zoom stops at the limit, and the offset stays inside the content.
    scroll->zoomToRect(Rect{0, 0, 1, 1}, false);
    EXPECT_EQ(scroll->zoomScale(), 4);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    // Fitting 400 points into 100 asks for 0.25, below the minimum, so the zoom stops at 0.5 and
    // the 200 × 100 view shows as 100 × 50.
    scroll->zoomToRect(Rect{0, 0, 400, 200}, false);
    EXPECT_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(delegate.zoomed->frame(), (Rect{0, 0, 100, 50}));
}

// ---- images and small views ----------------------------------------------------------------------

std::string pngHeader(uint32_t w, uint32_t h) {
    // The lengths are spelled out here and below because some of these literals hold zero bytes,
    // where a plain C string would end.
    std::string b("\x89PNG\r\n\x1a\n", 8);
    b += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {w, h}) {
        // Highest byte first, as PNG stores its numbers: 640 is written as 00 00 02 80.
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    }
    // Completes the 13 bytes the chunk announces: 8 for the two sizes and these 5. No checksum or
    // pixel data follows, so the result can be measured but not drawn.
    b += std::string("\x08\x06\0\0\0", 5);
    return b;
}

TEST_F(ViewKindsTest, ImagesKnowTheirSizeFromTheHeader) {
    const struct {
        std::string bytes;
        // No value means that no image may come out of the bytes at all.
        std::optional<Size> pixels;
        std::string mime;
    } cases[] = {
        {pngHeader(640, 96), Size{640, 96}, "image/png"},
        {std::string("GIF89a\x20\x01\x10\x00", 10), Size{288, 16}, "image/gif"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80", 17), Size{640, 480},
         "image/jpeg"},
        {"not an image", std::nullopt, ""},
        {std::string("\xFF\xD8\xFF", 3), std::nullopt, ""},
    };
    // Each format keeps its size differently. GIF puts the low byte first, so 20 01 is 0x0120 =
    // 288. The JPEG reader has to step over the first segment by its length and then finds the
    // height, 01 E0 = 480, before the width, 02 80 = 640.
    for (const auto& c : cases) {
        auto image = Image::withData(c.bytes, 2.0);
        ASSERT_EQ(image.has_value(), c.pixels.has_value()) << c.mime;
        if (!image) continue;
        EXPECT_EQ(image->pixelSize(), *c.pixels);
        // The data is loaded at scale 2, so the size in points is half the pixels: 640 × 96 gives
        // 320 × 48.
        EXPECT_EQ(image->size(), (Size{c.pixels->width / 2, c.pixels->height / 2}));
        EXPECT_EQ(image->mimeType(), c.mime);
    }
}

TEST_F(ViewKindsTest, ImageFilesTakeTheirScaleFromTheName) {
    const std::string dir = testing::TempDir();
    for (const auto& [name, scale] : {std::pair{"Default-Portrait@2x.png", 2.0}, std::pair{"sync.png", 1.0}}) {
        const std::string path = dir + "/" + name;
        // Binary mode matters: the header contains line-end bytes that a text mode may rewrite.
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = pngHeader(32, 32);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        auto image = Image::withContentsOfFile(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), scale);
        // An image view made from an image takes its size in points: 32 pixels at scale 2 make a
        // 16 × 16 frame.
        EXPECT_EQ(ImageView(image).frame(), (Rect{0, 0, 32 / scale, 32 / scale}));
    }
    EXPECT_FALSE(Image::withContentsOfFile(dir + "/missing.png"));
}

TEST_F(ViewKindsTest, BundleImagesByNamePreferTheDoubleScaleFile) {
    const std::string dir = testing::TempDir() + "/bundle-images";
    std::filesystem::create_directories(dir);
    for (const auto& [name, side] : {std::pair{"sync.png", 16u}, std::pair{"sync@2x.png", 32u}, std::pair{"Act1.png", 8u}}) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before any lookup.
        std::ofstream(dir + "/" + name, std::ios::binary) << pngHeader(side, side);
    }
    Bundle::setMainBundlePath(dir);
    auto& app = Application::shared();
    app.setScreenScale(2);
    ASSERT_TRUE(Image::named("sync.png"));
    // On a screen of scale 2 the plain name leads to the @2x file. Its 32 pixels make 16 points,
    // the same size as the plain file, so layouts do not change with the screen.
    EXPECT_EQ(Image::named("sync.png")->scale(), 2);
    EXPECT_EQ(Image::named("sync.png")->size(), (Size{16, 16}));
    EXPECT_EQ(Image::named("Act1")->pixelSize(), (Size{8, 8})) << "no extension: .png, no @2x file: the plain one";
    app.setScreenScale(1);
    EXPECT_EQ(Image::named("sync")->scale(), 1);
    EXPECT_FALSE(Image::named("missing.png"));
    EXPECT_FALSE(Image::named(""));
    // The path leads to a file that exists, so the refusal comes from the name climbing out of the
    // directory and not from a missing file.
    EXPECT_FALSE(Image::named("../bundle-images/sync.png"));
    Bundle::setMainBundlePath("");
}

TEST_F(ViewKindsTest, ActivityIndicatorHidesWhenStoppedAndProgressStaysInRange) {
    ActivityIndicatorView wheel(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(wheel.bounds().size, (Size{37, 37}));
    // A new wheel is hidden before it was ever started, just as it is after a stop.
    EXPECT_TRUE(wheel.isHidden());
    wheel.startAnimating();
    EXPECT_FALSE(wheel.isHidden());
    wheel.stopAnimating();
    EXPECT_TRUE(wheel.isHidden());

    ProgressView bar;
    // Values outside 0 to 1 go to the nearer end. Not-a-number needs its own care, since every
    // ordered comparison with it is false and an ordinary clamp would let it through; it becomes
    // 0.
    for (const auto& [given, kept] : {std::pair{0.5, 0.5}, std::pair{-1.0, 0.0}, std::pair{7.0, 1.0},
                                      std::pair{std::nan(""), 0.0}}) {
        bar.setProgress(given);
        EXPECT_EQ(bar.progress(), kept) << given;
    }
}

TEST_F(ViewKindsTest, BarItemsRunTheirActionUnlessDisabledOrASpace) {
    int presses = 0;
    auto done = std::make_shared<BarButtonItem>("Done", BarButtonItemStyle::Done, [&](BarButtonItem&) { ++presses; });
    // The space is given an action too, so a wrongly accepted press would show in the shared
    // counter.
    auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, [&](BarButtonItem&) { ++presses; });
    done->setTag(3);
    Toolbar bar;
    bar.setItems({space, done});
    EXPECT_EQ(bar.itemWithTag(3), done.get());
    EXPECT_TRUE(done->press());
    EXPECT_FALSE(space->press());
    done->setEnabled(false);
    EXPECT_FALSE(done->press());
    // Three presses were tried, and only the one on the enabled Done item ran.
    EXPECT_EQ(presses, 1);
}

TEST_F(ViewKindsTest, ButtonLooksFallBackFromTheirStateToNormal) {
    Button button(Rect{0, 0, 80, 30});
    button.setTitle("Go");
    button.setTitle("Going", ControlStateHighlighted);
    // Set without a state, so it belongs to the normal look; the disabled state finds it there
    // further down.
    button.setTitleColor(Color::whiteColor());
    EXPECT_EQ(button.currentTitle(), "Go");
    EXPECT_EQ(button.titleLabel().text(), "Go");
    button.setHighlighted(true);
    EXPECT_EQ(button.currentTitle(), "Going");
    // Both states are on and only the highlighted one has a title. Once the highlight goes,
    // selected has none and the normal title returns.
    button.setSelected(true);
    EXPECT_EQ(button.currentTitle(), "Going") << "highlighted and selected: the highlighted look";
    button.setHighlighted(false);
    EXPECT_EQ(button.currentTitle(), "Go") << "selected has no look of its own";
    EXPECT_EQ(button.titleColorForState(ControlStateDisabled), Color::whiteColor());
    // Clears the normal title, after which the lookup answers with no value rather than an empty
    // text.
    button.setTitle(std::nullopt);
    EXPECT_EQ(button.titleForState(ControlStateNormal), std::nullopt);
}

}  // namespace
