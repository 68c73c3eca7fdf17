// Screens coming and going in the reader's window against the sample server: while the in-app
// browser, the About sheet or the outside site in the URL screen comes on screen or leaves it,
// every frame the window draws is either the picture it showed before or the new screen with its
// pages drawn (or, for a page not drawn in time, the window's loading state drawn in its place),
// where its slide has brought it, over what the window showed before; and the window keeps its
// name until the new screen shows. Every frame is looked at, by what it shows. Needs Xvfb
// with the XTEST extension (run under xvfb-run); CTest runs it with the engine's compositing on as
// well.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CCallback.h"
#include "OutsideSite.h"
#include "own_time.h"
#include "engagement/InAppBrowserController.h"
#include "media/ALThumbsViewController.h"
#include "media/DefaultPhotoViewerCustomizationController.h"
#include "platform/Log.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/WayBack.h"
#include "reader_window_support.h"
#include "screens/ZLURLViewController.h"
#include "templates/ZVRouterBridgeHandlers.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using viewtest::Picture;
using webtest::spinUntil;

// The share of sampled pixels two pictures of one size have alike, below the status-bar strip
// (the window's own, in the style of whatever screen asked last), within `within` and outside
// `skip` when given (in the pictures' pixels; a pixel `skip` covers in part is skipped); 1 when no
// pixel is left to compare.
double alikeShare(const Picture& a, const Picture& b, const graphene_rect_t* within = nullptr,
                  const graphene_rect_t* skip = nullptr) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 0;
    auto skipped = [&](int x, int y) {
        if (within && !(x >= within->origin.x && x + 1 <= within->origin.x + within->size.width &&
                        y >= within->origin.y && y + 1 <= within->origin.y + within->size.height))
            return true;
        return skip && x + 1 > skip->origin.x && x < skip->origin.x + skip->size.width && y + 1 > skip->origin.y &&
               y < skip->origin.y + skip->size.height;
    };
    int alike = 0, all = 0;
    for (int y = int(gui::GtkWindowHost::statusBarHeight()); y < a.height; y += 3) {
        for (int x = 0; x < a.width; x += 3) {
            if (skipped(x, y)) continue;
            const unsigned p = a.at(x, y), q = b.at(x, y);
            bool near = true;
            for (int shift = 0; shift <= 16 && near; shift += 8)
                near = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) <= 8;
            alike += near;
            ++all;
        }
    }
    return all == 0 ? 1 : double(alike) / all;
}

// The web views under `view` that show: not hidden, not transparent, with a part inside `window`.
void shownPages(platform::View& view, const platform::View& window, std::vector<gui::GtkWebView*>& pages) {
    if (view.isHidden() || view.alpha() <= 0) return;
    if (auto* page = dynamic_cast<gui::GtkWebView*>(&view)) {
        if (!view.convertRectToView(view.bounds(), &window).intersection(window.bounds()).isEmpty()) pages.push_back(page);
    }
    for (const auto& subview : view.subviews()) shownPages(*subview, window, pages);
}

// What the window showed at one frame.
struct Frame {
    bool before = false;       // the picture the window showed before the change
    bool screenShown = false;  // the new screen was in the window's tree
    double outsideAlike = 0;   // how much of the place it slides to, where it was not yet, was the picture before
    double inWindow = 0;       // how much of the window the new screen's widget was painted over
    bool sliding = false;      // the new screen was sliding in
    double besideAlike = 1;    // how much of the window beside the band it was painted in was the picture before
    bool held = false;         // the window held its picture from before in front
    int undrawnPages = 0;      // pages of the new screen not drawn yet (or not there yet)
    std::string undrawn;       // their addresses
    std::string title;
};

// Draws the window's content at every tick of its frame clock while it lives, from a picture of
// what it shows when made; `screen` names the screen coming on (nullptr while it is not made yet),
// which shows at least `pages` pages of its own.
class FrameWatch {
public:
    FrameWatch(gui::GtkWindowHost& host, std::function<platform::ViewController*()> screen, int pages = 0)
        : host_(host), screen_(std::move(screen)), pages_(pages) {
        host_.sync();
        gui::waitForFrames(host_.contentWidget(), 2, 10);
        // The picture before is drawn at the end of a painted frame: between a frame's tick and
        // its paint a widget that is to draw anew has nothing to give.
        {
            auto painted = gui::SignalConnection::connectAfter<void(GdkFrameClock*)>(
                gtk_widget_get_frame_clock(host_.contentWidget()), "after-paint", [this](GdkFrameClock*) {
                    if (beforeTexture_) return;
                    if (auto texture = gui::drawWidget(host_.contentWidget())) {
                        before_ = Picture::of(texture.get());
                        beforeTexture_ = std::move(texture);
                    }
                });
            spinUntil([&] {
                if (!beforeTexture_) gtk_widget_queue_draw(host_.contentWidget());
                return bool(beforeTexture_);
            }, 10);
        }
        beforeTitle_ = host_.title();
        // Each frame is drawn once the window has painted it, with the name the window has after
        // it (the window names itself at the end of a frame); the clock goes on ticking while
        // nothing else changes.
        painted_ = gui::SignalConnection::connectAfter<void(GdkFrameClock*)>(
            gtk_widget_get_frame_clock(host_.contentWidget()), "after-paint", [this](GdkFrameClock*) { record(); });
        using Tick = gui::BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
        id_ = gtk_widget_add_tick_callback(host_.contentWidget(), &Tick::Box::call, Tick::make([](GtkWidget* w, GdkFrameClock*) {
            gtk_widget_queue_draw(w);
            return G_SOURCE_CONTINUE;
        }, G_SOURCE_REMOVE), &Tick::Box::destroy);
    }
    ~FrameWatch() { gtk_widget_remove_tick_callback(host_.contentWidget(), id_); }

    // Whether the new screen shows with its pages drawn and the window no longer holds the old
    // picture; a few frames are looked at after that.
    bool waitUntilShown(double seconds = 60) {
        const bool shown = spinUntil([&] {
            host_.sync();
            return !frames_.empty() && showsNewScreen(frames_.back()) && !host_.isHoldingPreviousLook();
        }, seconds);
        if (!shown && !frames_.empty())
            ADD_FAILURE() << "last frame: " << (frames_.back().screenShown ? "shown" : "not shown")
                          << ", undrawn:" << frames_.back().undrawn << ", beside it " << int(frames_.back().outsideAlike * 100)
                          << "% as before"
                          << (host_.isHoldingPreviousLook() ? ", holding" : "");
        const size_t seen = frames_.size();
        spinUntil([&] { return frames_.size() >= seen + 5; }, 10);
        return shown;
    }
    // Every frame was the old picture (under the old name) or the new screen with its pages; the
    // window ends named after the new screen (unless both screens bear one name: `named` false).
    void expectNoFrameOfNeither(bool named = true) const {
        ASSERT_FALSE(before_.bgra.empty()) << "no picture of the window before the change";
        ASSERT_FALSE(frames_.empty());
        int neither = 0, renamed = 0;
        std::string first, firstRenamed;
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            if (f.before) {
                // The first step of a slide may bring in only a sliver of the new screen, the rest
                // still the picture before: that frame shows the new screen and may bear its name.
                const bool comingIn = !f.held && f.inWindow > 0 && f.undrawnPages == 0;
                if (f.title != beforeTitle_ && !comingIn && ++renamed == 1)
                    firstRenamed = "frame " + std::to_string(i) + " of " + std::to_string(frames_.size()) + ", named \"" +
                                   f.title + "\"" + (f.held ? ", the picture before held in front" : "") +
                                   ", the new screen over " + std::to_string(int(f.inWindow * 1000) / 10.0) + "% of the window";
                continue;
            }
            if (showsNewScreen(f)) continue;
            if (++neither == 1)
                first = "frame " + std::to_string(i) + " of " + std::to_string(frames_.size()) +
                        (!f.screenShown       ? ": the new screen is not in the window"
                         : f.undrawnPages > 0 ? ": pages not drawn:" + f.undrawn
                         : f.outsideAlike < 0.9
                             ? ": where the new screen comes, the window shows what it did not show before (" +
                                   std::to_string(int(f.outsideAlike * 100)) + "% alike)"
                             : ": beside the band the sliding screen is in, the window shows what it did not show before (" +
                                   std::to_string(int(f.besideAlike * 1000) / 10.0) + "% alike)");
        }
        if (neither > 0) saveFirstOfNeither();
        EXPECT_EQ(renamed, 0) << "frames showing the old picture under the new screen's name (" << beforeTitle_
                              << " before); the first: " << firstRenamed;
        EXPECT_EQ(neither, 0) << neither << " frames were neither the old picture nor the new screen; the first: " << first;
        if (named) {
            EXPECT_NE(frames_.back().title, beforeTitle_) << "the window is not named after the new screen";
        }
    }

    // How many frames the window drew with the new screen's pages drawn before it showed them
    // (-1 when it never had both).
    int framesFromDrawnToShown() const { return firstDrawn_ < 0 || firstShown_ < 0 ? -1 : firstShown_ - firstDrawn_; }

private:
    // Whether the frame shows the window's loading state where `page` is drawn: the window says so
    // and most of the page's place is the loading state's shade (never white).
    bool showsLoadingState(gui::GtkWebView& page, const Picture& picture) const {
        GtkWidget* widget = host_.widgetForView(&page);
        graphene_rect_t at;
        if (!host_.showsLoadingState(page) || !widget || !gtk_widget_compute_bounds(widget, host_.contentWidget(), &at))
            return false;
        const platform::Rect place(at.origin.x, at.origin.y, at.size.width, at.size.height);
        const platform::Rect inPicture = place.intersection(platform::Rect(0, 0, picture.width, picture.height));
        const double area = inPicture.width() * inPicture.height();
        return area > 0 && picture.count(inPicture, gui::GtkWindowHost::kLoadingShade, 4) / area > 0.8;
    }

    // A frame shows the new screen when the screen is in the window with its pages drawn, and
    // where it comes to rest, what it does not cover yet is still what the window showed before (a
    // screen sliding in comes over the old one).
    // While it slides in, nothing of it (its bars, the strip of its back button, its toolbars)
    // shows outside the band of the window its slide has brought it to: beside that band the frame
    // is the picture before.
    static bool showsNewScreen(const Frame& f) {
        return f.screenShown && f.undrawnPages == 0 && f.outsideAlike >= 0.9 && (!f.sliding || f.besideAlike >= 0.97);
    }

    // The picture before and the first frame of neither, kept with the run's files.
    void saveFirstOfNeither() const {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        static int saved = 0;
        const std::string stem = webtest::outputPath(name + "-" + std::to_string(++saved));
        if (beforeTexture_) gdk_texture_save_to_png(beforeTexture_.get(), (stem + "-before.png").c_str());
        if (neitherTexture_) gdk_texture_save_to_png(neitherTexture_.get(), (stem + "-neither.png").c_str());
        ADD_FAILURE() << "pictures: " << stem << "-before.png, " << stem << "-neither.png";
    }

    void record() {
        auto texture = gui::drawWidget(host_.contentWidget());
        if (!texture) return;
        Frame frame;
        const Picture picture = Picture::of(texture.get());
        frame.before = alikeShare(picture, before_) >= 0.97;
        frame.title = host_.title();
        frame.held = host_.isHoldingPreviousLook();
        platform::ViewController* screen = screen_();
        platform::View* window = screen && screen->isViewLoaded() ? screen->view().window() : nullptr;
        frame.screenShown = window != nullptr;
        if (window) {
            std::vector<gui::GtkWebView*> pages;
            shownPages(screen->view(), *window, pages);
            for (auto* page : pages) {
                if (page->hasDrawnPage() || showsLoadingState(*page, picture)) continue;
                ++frame.undrawnPages;
                frame.undrawn += " " + page->request().url.absoluteString() + " (" +
                                 std::to_string(int(page->pageDrawing())) + ")";
            }
            if (int(pages.size()) < pages_) {
                frame.undrawnPages += pages_ - int(pages.size());
                frame.undrawn += " (its page is not there)";
            }
            // The first frame in which a page of the screen was drawn, and the first that showed it.
            if (!pages.empty() && pages.size() >= size_t(pages_) && frame.undrawnPages == 0 && firstDrawn_ < 0)
                firstDrawn_ = int(frames_.size());
        }
        // Where the screen's widget was painted: its slide moves it, its view stays in place.
        GtkWidget* widget = screen && screen->isViewLoaded() ? host_.widgetForView(&screen->view()) : nullptr;
        graphene_rect_t at = GRAPHENE_RECT_INIT(0, 0, 0, 0);
        if (window && widget && gtk_widget_get_mapped(widget) && gtk_widget_compute_bounds(widget, host_.contentWidget(), &at)) {
            // Where the screen will rest, what it does not cover yet is still the picture before
            // (the bars around it are the new screen's from the start).
            const platform::Rect rest = screen->view().convertRectToView(screen->view().bounds(), window);
            graphene_rect_t resting = GRAPHENE_RECT_INIT(float(rest.origin.x), float(rest.origin.y), float(rest.size.width),
                                                         float(rest.size.height));
            frame.outsideAlike = alikeShare(picture, before_, &resting, &at);
            const graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, float(picture.width), float(picture.height));
            graphene_rect_t over;
            // A whole pixel of it at least: a fraction of one shows nothing.
            if (graphene_rect_intersection(&at, &all, &over) && over.size.width >= 1 && over.size.height >= 1)
                frame.inWindow = double(over.size.width) * over.size.height / (double(picture.width) * picture.height);
        }
        frame.sliding = window && host_.isSliding(&screen->view());
        if (frame.sliding) {
            // The band of the window's whole height the screen's widget was painted across (none
            // while the slide has not brought it in).
            graphene_rect_t band = GRAPHENE_RECT_INIT(at.origin.x, 0, at.size.width, float(picture.height));
            if (frame.inWindow == 0) band = GRAPHENE_RECT_INIT(-1, 0, 0, 0);
            frame.besideAlike = alikeShare(picture, before_, nullptr, &band);
        }
        if (!frame.before && firstShown_ < 0) firstShown_ = int(frames_.size());
        if (!neitherTexture_ && !frame.before && !showsNewScreen(frame)) neitherTexture_ = std::move(texture);
        frames_.push_back(std::move(frame));
    }

    gui::GtkWindowHost& host_;
    std::function<platform::ViewController*()> screen_;
    int pages_ = 0;
    int firstDrawn_ = -1, firstShown_ = -1;
    Picture before_;
    gui::GObjectPtr<GdkTexture> beforeTexture_, neitherTexture_;
    std::string beforeTitle_;
    gui::SignalConnection painted_;
    guint id_ = 0;
    std::vector<Frame> frames_;
};

class ScreenChangeWindowTest : public readertest::ReaderWindowTest {
protected:
    InAppBrowserController* browser() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<InAppBrowserController*>(nav->topViewController()) : nullptr;
    }
    // Whether the browser's pages have finished loading.
    bool browserPageLoaded() {
        auto* shown = browser();
        if (!shown || !shown->isViewLoaded() || !shown->view().window()) return false;
        std::vector<gui::GtkWebView*> pages;
        shownPages(shown->view(), *shown->view().window(), pages);
        if (pages.empty()) return false;
        for (auto* page : pages)
            if (page->isLoading()) return false;
        return true;
    }
    ALThumbsViewController* gallery() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ALThumbsViewController*>(nav->topViewController()) : nullptr;
    }
    // From `article` at rest, its gallery's related page with its rows, the gallery shown at rest
    // under its name (the window may still hold the article's picture while the gallery's pages
    // come, and the gallery is named as its slide begins); nullptr when it did not come.
    DefaultPhotoViewerCustomizationController* openGallerysRelatedPage(viewtest::FakePointer& pointer,
                                                                       platform::ViewController* article) {
        auto nav = delegate().navController();
        if (!spinUntil([&] { return nav->topViewController() == article && !nav->isTransitioning(); }, 20) ||
            !clickInArticleWhenSettled(pointer, "#photos-link") ||
            !spinUntil([&] { return gallery() != nullptr && !nav->isTransitioning(); }, 30)) {
            ADD_FAILURE() << "the gallery did not open";
            return nullptr;
        }
        auto* related = dynamic_cast<DefaultPhotoViewerCustomizationController*>(gallery()->customClassInstance().get());
        if (!related || !spinUntil([&] { return related->tableView1 && !related->jsonArray.empty(); }, 20)) {
            ADD_FAILURE() << "the gallery has no related articles";
            return nullptr;
        }
        if (!spinUntil([&] {
                host_->sync();
                const std::string name = !gallery()->title().empty() ? gallery()->title() : gallery()->navigationItem().title;
                return !host_->isHoldingPreviousLook() && !host_->isSliding(&gallery()->view()) && !name.empty() &&
                       host_->title().find(name) != std::string::npos;
            }, 30)) {
            ADD_FAILURE() << "the gallery did not show: " << host_->title();
            return nullptr;
        }
        return related;
    }
    // Clicks the in-app browser's back arrow.
    bool clickBrowsersBackArrow(viewtest::FakePointer& pointer) {
        auto* arrow = browser()->topToolbarViewBrowser && !browser()->topToolbarViewBrowser->subviews().empty()
                          ? dynamic_cast<platform::Button*>(browser()->topToolbarViewBrowser->subviews().front().get())
                          : nullptr;
        return arrow && clickView(pointer, *arrow, {arrow->bounds().midX(), arrow->bounds().midY()});
    }
    // The home page with its pictures in, settled, and its window named.
    ZVViewController* settledHome(viewtest::FakePointer& pointer) {
        auto* home = launchSampleToHome();
        if (!home || !imagesArrived() || !waitUntilSettled("#categories .card:nth-of-type(1)")) return nullptr;
        // Keys go to the window under the pointer.
        int x = 0, y = 0;
        if (!pointer.screenPoint(host_->contentWidget(), {200, 300}, x, y)) return nullptr;
        pointer.moveTo(x, y);
        // The frames are watched from a home page drawn (on a busy machine it may still show the
        // window's loading state a while after its page has settled).
        if (!screenAtRest(home, 30)) return nullptr;
        spinUntil([&] { host_->sync(); return host_->title().find("Harbour Gazette") != std::string::npos; }, 10);
        return home;
    }
};

// The in-app browser comes over the home page and leaves it by Escape, Alt+Left and BackSpace.
TEST_F(ScreenChangeWindowTest, TheInAppBrowserComesAndGoesWithoutAFrameOfNeither) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    sampleserver::OutsideSite outside;
    ASSERT_TRUE(outside.start(0));
    auto* home = settledHome(pointer);
    ASSERT_NE(home, nullptr);

    for (const char* key : {"Escape", "Alt+Left", "BackSpace"}) {
        SCOPED_TRACE(key);
        {
            SCOPED_TRACE("coming");
            FrameWatch watch(*host_, [&] { return static_cast<platform::ViewController*>(browser()); });
            home->isControllerCreated = false;
            home->loadInAppBrowserWithRequest(platform::UrlRequest(platform::Url(outside.rootURL() + "/")));
            ASSERT_TRUE(watch.waitUntilShown()) << "the browser did not show its page";
            watch.expectNoFrameOfNeither();
        }
        // The browser's own look changes until it has slid in and its page has loaded (its
        // spinner and the activity view go): the picture it leaves from is the settled one.
        ASSERT_TRUE(spinUntil([&] { return browserPageLoaded(); }, 30) && screenAtRest(browser(), 30))
            << "the browser did not come to rest";
        {
            SCOPED_TRACE("going");
            FrameWatch watch(*host_, [&] { return static_cast<platform::ViewController*>(home); });
            ASSERT_TRUE(std::string(key) == "Alt+Left" ? pointer.key("Left", {"Alt_L"}) : pointer.key(key));
            ASSERT_TRUE(spinUntil([&] { return browser() == nullptr; }, 20)) << "the key did not leave the browser";
            ASSERT_TRUE(watch.waitUntilShown()) << "the home page did not come back";
            watch.expectNoFrameOfNeither();
        }
        if (HasFatalFailure()) break;
    }
    outside.stop();
}

// The gallery's related page ("more GALLERIES") opens an article's outside page in the in-app
// browser over the article, from a screen below the article; the browser leaves by each way out,
// and the same article's gallery opens it again each time. Then the article's answer stalls (50
// bytes, then nothing): within a second (the program's own time) the window shows the browser with its bars and the
// window's loading state in its page's place (no frame of neither, none white), not the gallery
// it came from, and each way out leaves the browser shown, back to the article.
TEST_F(ScreenChangeWindowTest, TheInAppBrowserFromAGallerysRelatedPageComesAndGoesWithoutAFrameOfNeither) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);

    const std::string stalledWay = "stalled: ";
    for (const std::string way : {"Escape", "Alt+Left", "BackSpace", "back arrow", "stalled: back arrow", "stalled: Escape"}) {
        SCOPED_TRACE(way);
        const bool stalled = way.rfind(stalledWay, 0) == 0;
        const std::string w = stalled ? way.substr(stalledWay.size()) : way;
        if (stalled) {
            sampleserver::RouteKnob stall;
            stall.path = "/4.0/article*";
            stall.bodyBytes = 50;
            stall.stallBody = true;
            server->clearRouteKnobs();
            server->addRouteKnob(stall);
        }
        // The browser has gone and the article is back at rest: its page is clicked again. The
        // picture before is the gallery's at rest, under its name.
        auto* related = openGallerysRelatedPage(pointer, article);
        ASSERT_NE(related, nullptr);
        {
            SCOPED_TRACE("coming");
            FrameWatch watch(*host_, [&] { return static_cast<platform::ViewController*>(browser()); });
            // The bound is the program's own time: less its main thread's wait for a core.
            const long mainThread = owntime::threadId();
            const gint64 chosenAt = g_get_monotonic_time(), waitedAtChoice = owntime::waitedForACore(mainThread);
            related->tableViewDidSelectRowAtIndexPath(*related->tableView1, {0, 0});
            ASSERT_TRUE(spinUntil([&] { return browser() != nullptr; }, 20)) << "the related row opened no browser";
            if (stalled) {
                ASSERT_TRUE(spinUntil([&] {
                    std::vector<gui::GtkWebView*> pages;
                    if (browser()->isViewLoaded() && browser()->view().window())
                        shownPages(browser()->view(), *browser()->view().window(), pages);
                    return !pages.empty() && host_->showsLoadingState(*pages.front()) && !host_->isHoldingPreviousLook();
                }, 20)) << "the window never showed the browser with its loading state";
                const gint64 starved = owntime::waitedForACore(mainThread) - waitedAtChoice;
                const double seconds = (g_get_monotonic_time() - chosenAt - starved) / 1e6;
                EXPECT_LT(seconds, 1.0) << "the window showed the browser " << seconds
                                        << " s after it came, in the program's own time";
            }
            ASSERT_TRUE(watch.waitUntilShown()) << "the browser did not show its page";
            watch.expectNoFrameOfNeither();
        }
        // Unless it stalls, its page is drawn first (no loading state): a page drawing itself while
        // the frames are watched would be a frame of neither.
        if (stalled) {
            ASSERT_TRUE(spinUntil([&] { return !host_->isSliding(&browser()->view()); }, 30)) << "the browser did not come to rest";
        } else {
            ASSERT_TRUE(spinUntil([&] { return browserPageLoaded(); }, 30) && screenAtRest(browser(), 30))
                << "the browser did not come to rest with its page drawn";
        }
        {
            SCOPED_TRACE("going");
            FrameWatch watch(*host_, [&] { return static_cast<platform::ViewController*>(article); });
            if (w == "back arrow") {
                ASSERT_TRUE(clickBrowsersBackArrow(pointer));
            } else {
                int x = 0, y = 0;
                ASSERT_TRUE(pointer.screenPoint(host_->contentWidget(), {200, 300}, x, y));
                pointer.moveTo(x, y);
                ASSERT_TRUE(w == "Alt+Left" ? pointer.key("Left", {"Alt_L"}) : pointer.key(w));
            }
            ASSERT_TRUE(spinUntil([&] { return browser() == nullptr; }, 20)) << "the browser was not left";
            ASSERT_TRUE(watch.waitUntilShown()) << "the article did not come back";
            watch.expectNoFrameOfNeither();
        }
        if (HasFatalFailure()) break;
    }
}

// The About sheet opens over the home page from its link and closes by Escape.
TEST_F(ScreenChangeWindowTest, TheAboutSheetComesAndGoesWithoutAFrameOfNeither) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* home = settledHome(pointer);
    ASSERT_NE(home, nullptr);
    {
        SCOPED_TRACE("coming");
        FrameWatch watch(*host_, [&] { return presented(); });
        ASSERT_TRUE(clickElement(pointer, "#about-link"));
        ASSERT_TRUE(watch.waitUntilShown()) << "the About sheet did not show its page";
        watch.expectNoFrameOfNeither();
    }
    // On a busy machine its page may show the window's loading state at first: the picture it
    // leaves from is the one with its page drawn.
    ASSERT_TRUE(spinUntil([&] {
        host_->sync();
        platform::ViewController* sheet = presented();
        std::vector<gui::GtkWebView*> pages;
        if (sheet && sheet->isViewLoaded() && sheet->view().window()) shownPages(sheet->view(), *sheet->view().window(), pages);
        return !pages.empty() && !host_->isHoldingPreviousLook() &&
               std::all_of(pages.begin(), pages.end(),
                           [&](gui::GtkWebView* page) { return page->hasDrawnPage() && !host_->showsLoadingState(*page); });
    }, 30)) << "the About sheet's page was not drawn";
    {
        SCOPED_TRACE("going");
        FrameWatch watch(*host_, [&] { return presented() ? nullptr : static_cast<platform::ViewController*>(home); });
        ASSERT_TRUE(pointer.key("Escape"));
        ASSERT_TRUE(spinUntil([&] { return presented() == nullptr; }, 20)) << "Escape left the About sheet open";
        ASSERT_TRUE(watch.waitUntilShown()) << "the home page did not come back";
        watch.expectNoFrameOfNeither();
    }
}

// The sample article's "The harbour's site in the reader" opens the URL screen with the outside
// site: the window keeps the article until the outside page is drawn (not the screen without its
// page in the meantime), shows the page within a few frames once it is, and asks no template for
// it; Escape brings the article back the same way.
TEST_F(ScreenChangeWindowTest, TheOutsideSiteInTheReaderComesAndGoesWithoutAFrameOfNeither) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    sampleserver::OutsideSite outside;
    ASSERT_TRUE(outside.start(0));
    platform::ViewController* article = openFirstArticle(pointer, outside.rootURL());
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(imagesArrived());
    const std::string link = script("document.getElementById('outside-panel-link').href");
    ASSERT_EQ(link, outside.rootURL() + "/?target=articles");
    ASSERT_TRUE(waitUntilSettled("#outside-panel-link"));
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return host_->title().find(script("document.title")) != std::string::npos; }, 10));

    platform::LogCapture log(true);
    {
        SCOPED_TRACE("coming");
        FrameWatch watch(*host_, [&] { return static_cast<platform::ViewController*>(dynamic_cast<ZLURLViewController*>(topScreen())); }, 1);
        // The link's way in (a click on it is walked by the keys' window test: a click scrolls the
        // page first, which the picture before would not show).
        ASSERT_TRUE(zvrouter::openURLScreen(*topScreen(), platform::UrlRequest(platform::Url(link))));
        ASSERT_TRUE(watch.waitUntilShown()) << "the outside site did not show";
        watch.expectNoFrameOfNeither();
        const int frames = watch.framesFromDrawnToShown();
        EXPECT_GE(frames, 0) << "the outside page was never seen drawn before the window showed the screen";
        EXPECT_LE(frames, 3) << "the outside page was drawn " << frames << " frames before the window showed it";
    }
    EXPECT_FALSE(log.contains("Template Doesn't exist")) << "a template was asked for the outside page";
    auto* shown = dynamic_cast<ZLURLViewController*>(topScreen());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(screenAtRest(shown));
    {
        SCOPED_TRACE("going");
        FrameWatch watch(*host_, [&] { return topScreen() == article ? article : nullptr; }, 1);
        ASSERT_TRUE(pointer.key("Escape"));
        ASSERT_TRUE(spinUntil([&] { return topScreen() == article; }, 20)) << "Escape did not leave the outside site";
        ASSERT_TRUE(watch.waitUntilShown()) << "the article did not come back";
        watch.expectNoFrameOfNeither();
    }
    EXPECT_FALSE(log.contains("Template Doesn't exist")) << "a template was asked for the outside page";
    outside.stop();
}

// The PDF reader covers the whole window, the article's toolbars too; leaving it by Done (or
// Escape), the article slides back in with its toolbars: no frame shows them over the reader's page.
TEST_F(ScreenChangeWindowTest, LeavingThePdfReaderShowsNoToolbarOverItsPage) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    // With the toolbar pages over the screens, as the reader shows the sample.
    publication = zvtest::samplePublicationWithToolbars();
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    for (const char* way : {"Done", "Escape"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(screenAtRest(article, 20));
        ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#report-link"));
        ASSERT_TRUE(spinUntil([&] { return readerPageDrawn(1); }, 30)) << "the report did not open in the reader";
        ReaderViewController* reader = readerOnTop();
        ASSERT_TRUE(screenAtRest(reader, 20));
        FrameWatch watch(*host_, [&] { return topScreen() == article ? static_cast<platform::ViewController*>(article) : nullptr; });
        if (std::string(way) == "Done") {
            platform::WayBackControl done = platform::wayBackControl(*reader);
            ASSERT_TRUE(done) << "the reader has no Done";
            ASSERT_TRUE(clickView(pointer, *done.view, done.area.center()));
        } else {
            ASSERT_TRUE(pointer.key("Escape"));
        }
        ASSERT_TRUE(spinUntil([&] { return readerOnTop() == nullptr && topScreen() == article; }, 20)) << "the reader was not left";
        ASSERT_TRUE(watch.waitUntilShown()) << "the article did not come back";
        // The reader bears the article's name.
        watch.expectNoFrameOfNeither(false);
        if (HasFatalFailure()) break;
    }
}

}  // namespace
