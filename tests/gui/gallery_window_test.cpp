// The photo gallery in a real window against the local sample server: the sample article's
// "Photos" link opens it on the first photo, a real pointer drag flicks to the second, "See All"
// opens the thumbnail grid, a picked thumbnail returns to its photo, and the back item closes the
// gallery over the article (pictures in the build folder). Needs Xvfb (run under xvfb-run).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "media/ALThumbsViewController.h"
#include "media/KMThumbsViewController.h"
#include "platform/ui/NavigationBar.h"
#include "reader_window_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class GalleryWindowTest : public readertest::ReaderWindowTest {
protected:
    platform::ViewController* top() {
        auto nav = delegate().navController();
        return nav ? nav->topViewController() : nullptr;
    }
    ALThumbsViewController* gallery() { return dynamic_cast<ALThumbsViewController*>(top()); }

    // Clicks the navigation bar's item whose words are `text` (or, with "", the one showing `item`).
    bool clickBarItem(viewtest::FakePointer& pointer, const std::string& text, const platform::BarButtonItem* item = nullptr) {
        auto& bar = delegate().navController()->navigationBar();
        for (const auto& slot : bar.slots()) {
            if (slot.kind != platform::BarSlot::Kind::Item) continue;
            if ((!text.empty() && slot.text == text) || (item && slot.item.get() == item))
                return clickView(pointer, bar, {slot.frame.midX(), slot.frame.midY()});
        }
        return false;
    }
    std::optional<viewtest::Picture> picture(const std::string& name) {
        return pictureOfWindow(name, [](const viewtest::Picture&) { return true; });
    }
};

TEST_F(GalleryWindowTest, ThePhotosLinkOpensTheGalleryThatPagesShowsItsGridAndCloses) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);

    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#photos-link"));
    ASSERT_TRUE(spinUntil([&] { return gallery() != nullptr; }, 30)) << "the gallery did not open";
    ALThumbsViewController* g = gallery();
    EXPECT_EQ(g->navigationItem().title, "1 of 12");
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30)) << "photo 1 never showed";
    ASSERT_TRUE(picture("gallery-window-photo1.png"));

    // A real drag to the left over the photo flicks to the next one.
    const platform::Rect bounds = g->view().bounds();
    GtkWidget* photoWidget = host_->widgetForView(&g->view());
    ASSERT_NE(photoWidget, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(pointer.screenPoint(photoWidget, {bounds.width() * 0.75, bounds.height() / 2}, x, y));
    pointer.moveTo(x, y);
    pointer.press(true);
    for (int step = 1; step <= 5; ++step) pointer.moveTo(x - 40 * step, y);
    pointer.press(false);
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoIndex() == 1 && !g->scrollView()->isAnimating(); }, 10))
        << "the drag did not show photo 2";
    EXPECT_EQ(g->navigationItem().title, "2 of 12");
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30));
    // The bars faded with the drag: a click brings them back for "See All".
    if (!g->isShowingChrome()) {
        ASSERT_TRUE(clickView(pointer, g->view(), {bounds.width() / 2, bounds.height() / 2}));
        ASSERT_TRUE(spinUntil([&] { return g->isShowingChrome(); }, 5));
    }
    ASSERT_TRUE(picture("gallery-window-photo2.png"));

    // Ctrl with the wheel zooms in around the pointer; a double click goes back to the whole photo.
    const platform::Point middle = g->view().convertPointToView({bounds.width() / 2, bounds.height() / 2}, nullptr);
    for (int step = 0; step < 4; ++step) EXPECT_TRUE(host_->input().scroll(middle, 0, -1, true));
    ASSERT_TRUE(spinUntil([&] { return g->scrollView()->zoomed() && !g->scrollView()->isAnimating(); }, 5)) << "no zoom";
    ASSERT_TRUE(picture("gallery-window-zoomed.png"));
    ASSERT_TRUE(pointer.screenPoint(photoWidget, {bounds.width() / 2, bounds.height() / 2}, x, y));
    pointer.moveTo(x, y);
    pointer.press(true, 0.02);
    pointer.press(false, 0.02);
    pointer.press(true, 0.02);
    pointer.press(false);
    ASSERT_TRUE(spinUntil([&] { return !g->scrollView()->zoomed() && !g->scrollView()->isAnimating(); }, 5))
        << "the double click did not return to the whole photo";
    // A click right after the double click would count as its third tap.
    spinUntil([] { return false; }, 0.8);
    if (!g->isShowingChrome()) {
        ASSERT_TRUE(clickView(pointer, g->view(), {bounds.width() / 2, bounds.height() / 2}));
        ASSERT_TRUE(spinUntil([&] { return g->isShowingChrome(); }, 5));
    }

    // "See All": the grid; its fifth thumbnail brings the gallery back on photo 5.
    ASSERT_TRUE(clickBarItem(pointer, "See All"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<KMThumbsViewController*>(top()) != nullptr; }, 10)) << "no grid";
    auto* grid = dynamic_cast<KMThumbsViewController*>(top());
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return grid->tableView().numberOfRows() > 1; }, 10));
    KMThumbView* fifth = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        host_->sync();
        for (long r = 0; r < 2 && !fifth; ++r) {
            auto* row = dynamic_cast<KMThumbsTableViewCell*>(grid->tableView().cellForRowAtIndexPath({0, r}).get());
            if (!row || !row->photo()) continue;
            for (size_t k = 0; k < row->thumbViews().size(); ++k)
                if (row->photo()->index() + static_cast<long>(k) == 4) fifth = row->thumbViews()[k].get();
        }
        return fifth != nullptr;
    }, 10));
    ASSERT_TRUE(picture("gallery-window-grid.png"));
    // The grid slides in: a click before it has come to rest can miss the thumbnail.
    ASSERT_TRUE(spinUntil([&] {
        auto* nav = grid->navigationController();
        return !nav || !nav->isTransitioning();
    }, 10));
    spinUntil([&] { host_->sync(); return false; }, 0.5);
    ASSERT_TRUE(clickView(pointer, *fifth, {fifth->bounds().midX(), fifth->bounds().midY()}));
    ASSERT_TRUE(spinUntil([&] { return gallery() == g && g->centerPhotoIndex() == 4; }, 10)) << "the thumbnail did not return";
    EXPECT_EQ(g->navigationItem().title, "5 of 12");
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30));
    ASSERT_TRUE(picture("gallery-window-photo5.png"));

    // The back item closes the gallery over the article.
    ASSERT_TRUE(clickBarItem(pointer, "", g->navigationItem().leftBarButtonItem().get()));
    ASSERT_TRUE(spinUntil([&] { return top() == article; }, 15)) << "the gallery did not close";
}

}  // namespace
