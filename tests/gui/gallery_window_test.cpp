// The photo gallery in a real window against the local sample server: the sample article's
// "Photos" link opens it (in the browser's own bars, without the publication's look) on the first photo, a real pointer drag flicks to the second, "See All"
// opens the thumbnail grid, a picked thumbnail returns to its photo, and the back item closes the
// gallery over the article (pictures in the build folder). (The program's end with a gallery open
// is a case of tests/hostile/shutdown_test.cpp, which runs the program itself.) Needs Xvfb (run
// under xvfb-run).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "media/ALThumbsViewController.h"
#include "core/DefaultCustomizationFactory.h"
#include "media/DefaultPhotoViewerCustomizationController.h"
#include "media/KMThumbsViewController.h"
#include "CCallback.h"
#include "core/ZVUtilities.h"
#include "platform/ui/Label.h"
#include "platform/MainLoop.h"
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
    // The plain browser's bars: a build without the photo viewer's customizer, and a link without
    // sharing (whose button would stand in the place of "See All").
    DefaultCustomizationFactory::setPhotoViewerCustomizerMaker(nullptr);
    ASSERT_TRUE(imagesArrived());
    script("var l=document.getElementById('photos-link');l.href=l.href.replace('&enableShare=true','');");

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
    ASSERT_TRUE(viewtest::untilShown(*host_));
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
    // The grid slides in and lays its rows out again as it comes to rest: the thumbnail is looked
    // for where it is once the grid is at rest, as a person would find it.
    ASSERT_TRUE(spinUntil([&] {
        auto* nav = grid->navigationController();
        return !nav || !nav->isTransitioning();
    }, 10));
    // In the window the slide goes on a painted frame at a time: it ends when the window says so.
    ASSERT_TRUE(screenAtRest(grid));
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
    ASSERT_TRUE(clickView(pointer, *fifth, {fifth->bounds().midX(), fifth->bounds().midY()}));
    ASSERT_TRUE(spinUntil([&] { return gallery() == g && g->centerPhotoIndex() == 4; }, 10)) << "the thumbnail did not return";
    EXPECT_EQ(g->navigationItem().title, "5 of 12");
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30));
    ASSERT_TRUE(picture("gallery-window-photo5.png"));

    // The back item closes the gallery over the article.
    ASSERT_TRUE(clickBarItem(pointer, "", g->navigationItem().leftBarButtonItem().get()));
    ASSERT_TRUE(spinUntil([&] { return top() == article; }, 15)) << "the gallery did not close";
}

// The publication's look: the photo's caption in a panel of the customization file's navy at the
// bottom, which the toggle collapses to a strip; the customizer's bar with the position at the top.
TEST_F(GalleryWindowTest, TheCaptionPanelWearsTheFilesColoursAndCollapsesToItsStrip) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    // The link as a page with the gallery's extras writes it: sharing on, captions shown at first.
    script("document.getElementById('photos-link').href = oTmpl.galleryURL([1, 2, 3], 'Harbour photos') +"
           " '&enableShare=true&defaultShowCaption=true'");
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#photos-link"));
    ASSERT_TRUE(spinUntil([&] { return gallery() != nullptr; }, 30)) << "the gallery did not open";
    ALThumbsViewController* g = gallery();
    auto* viewer = dynamic_cast<DefaultPhotoViewerCustomizationController*>(g->customClassInstance().get());
    ASSERT_NE(viewer, nullptr) << "the launch registers the customizer";
    ASSERT_NE(g->topToolbarView(), nullptr);
    auto* position = dynamic_cast<platform::Label*>(g->topToolbarView()->viewWithTag(DefaultPhotoViewerCustomizationController::kPositionLabelTag));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->text(), "1 of 3");
    ASSERT_NE(g->customCaptionView(), nullptr);
    ASSERT_TRUE(viewer->isCaptionBeingDisplayed);
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30)) << "photo 1 never showed";

    // Navy (34, 52, 71) at 0.75 over the black page: dark, with blue above green above red.
    auto navy = [](unsigned c) {
        const int r = int(c >> 16 & 0xff), gr = int(c >> 8 & 0xff), b = int(c & 0xff);
        return r >= 15 && r <= 50 && gr >= 28 && gr <= 66 && b >= 45 && b <= 90 && b > gr && gr > r;
    };
    // Low in the panel's body, below the photo; the caption's page lets the panel show through.
    // (Where they lie is read from each picture's layout: the window places the panel as it draws.)
    platform::View& holder = *viewer->holderView;
    platform::Point body, page;
    auto open = pictureOfWindow("gallery-window-caption-open.png", [&](const viewtest::Picture& p) {
        body = inPicture(holder, {4, holder.bounds().height() - 60});
        page = inPicture(*viewer->captionWebView, {viewer->captionWebView->bounds().width() - 20, 40});
        return navy(p.at(int(body.x), int(body.y))) && navy(p.at(int(page.x), int(page.y)));
    });
    ASSERT_TRUE(open);
    EXPECT_TRUE(navy(open->at(int(body.x), int(body.y)))) << std::hex << open->at(int(body.x), int(body.y));
    EXPECT_TRUE(navy(open->at(int(page.x), int(page.y)))) << std::hex << open->at(int(page.x), int(page.y));

    // The toggle collapses the panel to its strip: the page shows where its body was.
    ASSERT_TRUE(clickView(pointer, *viewer->showHideButton, {20, 20}));
    ASSERT_TRUE(spinUntil([&] { return !viewer->isCaptionBeingDisplayed; }, 5)) << "the toggle did not collapse the panel";
    auto collapsed = pictureOfWindow("gallery-window-caption-collapsed.png", [&](const viewtest::Picture& p) {
        return !navy(p.at(int(body.x), int(body.y)));
    });
    ASSERT_TRUE(collapsed);
    EXPECT_FALSE(navy(collapsed->at(int(body.x), int(body.y))));
    EXPECT_EQ(g->customCaptionView()->frame().origin.y,
              ZVUtilities::screenSizeWithoutStatusBar().height - DefaultPhotoViewerCustomizationController::kCaptionStripHeight);
}

// A caption from the server holding a script and a picture with an error handler: the caption
// panel shows it as text, and nothing of it reaches the server.
TEST_F(GalleryWindowTest, ACaptionsScriptAndPictureShowAsTextAndAskNothingOfTheServer) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    // (The script's tags are split in the page's script only so that no reader of this source
    // takes them for tags.)
    std::string setCaption =
        R"JS(oTmpl.photoCaptions[0] = '<img src="PROBE.png" onerror="location=\'PROBE-onerror\'"><scr' + 'ipt>fetch(\'PROBE-script\')</scr' + 'ipt>Fog on the pier';)JS";
    for (size_t at; (at = setCaption.find("PROBE")) != std::string::npos;)
        setCaption.replace(at, 5, server->rootURL() + "/caption-probe");
    script(setCaption +
           "document.getElementById('photos-link').href = oTmpl.galleryURL([1, 2, 3], 'Harbour photos') +"
           " '&defaultShowCaption=true'");
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#photos-link"));
    ASSERT_TRUE(spinUntil([&] { return gallery() != nullptr; }, 30)) << "the gallery did not open";
    ALThumbsViewController* g = gallery();
    auto* viewer = dynamic_cast<DefaultPhotoViewerCustomizationController*>(g->customClassInstance().get());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(spinUntil([&] { return viewer->captionWebView != nullptr; }, 10));
    std::string shown;
    ASSERT_TRUE(spinUntil(
        [&] {
            shown = viewer->captionWebView->stringByEvaluatingJavaScript("document.body ? document.body.innerText : ''");
            return shown.find("Fog on the pier") != std::string::npos;
        },
        20))
        << shown;
    EXPECT_NE(shown.find("<img src="), std::string::npos) << shown;
    EXPECT_NE(shown.find("<script>fetch("), std::string::npos) << shown;
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30)) << "photo 1 never showed";
    ASSERT_TRUE(pictureOfWindow("gallery-window-caption-as-text.png", [](const viewtest::Picture&) { return true; }));
    for (const auto& request : server->requests())
        EXPECT_EQ(request.path.find("caption-probe"), std::string::npos) << request.path;
}

// A gallery opened without sharing: the publication's bar is see-through, so the gallery's own
// close button shows at the top right and closes it; the arrow keys and End turn its photos and
// Escape closes it too.
TEST_F(GalleryWindowTest, AGalleryWithoutSharingClosesByItsButtonAndByEscape) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(imagesArrived());
    script("var l=document.getElementById('photos-link');l.href=l.href.replace('&enableShare=true','');");
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#photos-link"));
    ASSERT_TRUE(spinUntil([&] { return gallery() != nullptr; }, 30)) << "the gallery did not open";
    ALThumbsViewController* g = gallery();
    ASSERT_NE(g->topToolbarView(), nullptr);
    ASSERT_NE(g->closeButton(), nullptr) << "no way back";
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30)) << "photo 1 never showed";

    // The keys act on the screen the window shows: they wait for the gallery on screen.
    ASSERT_TRUE(windowShows(g)) << "the window did not show the gallery (holding the picture before: "
                                << host_->isHoldingPreviousLook() << ")";
    // Without a window manager the keys go to the window under the pointer: it rests on the photo.
    const platform::Rect bounds = g->view().bounds();
    int x = 0, y = 0;
    ASSERT_TRUE(pointer.screenPoint(host_->widgetForView(&g->view()), {bounds.midX(), bounds.midY()}, x, y));
    pointer.moveTo(x, y);
    ASSERT_TRUE(pointer.key("Right"));
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoIndex() == 1 && !g->scrollView()->isAnimating(); }, 10))
        << "the arrow did not turn the photo";
    ASSERT_TRUE(pointer.key("End"));
    const long last = g->photoSource()->maxPhotoIndex();
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoIndex() == last && !g->scrollView()->isAnimating(); }, 10));
    if (!g->isShowingChrome()) {
        ASSERT_TRUE(clickView(pointer, g->view(), {bounds.width() / 2, bounds.height() / 2}));
        ASSERT_TRUE(spinUntil([&] { return g->isShowingChrome() && !g->closeButton()->isHidden(); }, 5));
    }
    ASSERT_TRUE(picture("gallery-window-without-sharing.png"));
    ASSERT_TRUE(clickView(pointer, *g->closeButton(), {g->closeButton()->bounds().midX(), g->closeButton()->bounds().midY()}));
    ASSERT_TRUE(spinUntil([&] { return top() == article; }, 15)) << "the close button did not close the gallery";

    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#photos-link"));
    ASSERT_TRUE(spinUntil([&] { return gallery() != nullptr; }, 30)) << "the gallery did not open again";
    ASSERT_TRUE(windowShows(gallery())) << "the window did not show the gallery opened again";
    // The key goes to the window under the pointer: it rests on the gallery again, not where the
    // article's link was.
    ASSERT_TRUE(spinUntil([&] {
        return gallery() && pointer.screenPoint(host_->widgetForView(&gallery()->view()), {bounds.midX(), bounds.midY()}, x, y);
    }, 10)) << "the gallery is not on screen";
    pointer.moveTo(x, y);
    ASSERT_TRUE(pointer.key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return top() == article; }, 15)) << "Escape did not close the gallery";
}

}  // namespace
