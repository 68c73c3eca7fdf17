#pragma once
// The reader launched in a real window as the windowed run does, for the window tests: the launch
// tests' process (throwaway home, bundle pointing at the sample server, singletons made afresh) on
// GLib's loop, web views on WebKit, and the window the launch makes shown in GTK. Needs a display
// (run under xvfb-run).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GtkWebView.h"
#include "ServerOptions.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "WebMachinery.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/launch/launch_fixture.h"
#include "core/ZVDataSourceManager.h"
#include "platform/CookieStore.h"
#include "platform/URLCache.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "support/PageScriptForTests.h"
#include "templates/ZVViewController.h"
#include "view_support.h"
#include "web_support.h"

namespace readertest {

using webtest::spinUntil;

// The masthead's picture runs from dark blue at its top to a lighter blue at its bottom; the
// style sheet's colour behind it is one flat blue.
inline bool isMastheadBlue(unsigned c) {
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return b > r + 30 && b > g && r < 90 && b < 170;
}

// The launch tests' process (throwaway home, bundle pointing at the sample server, singletons
// made afresh), on GLib's loop as the windowed run has it, with the window shown in GTK.
class ReaderWindowTest : public LaunchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(webtest::displayReady()) << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        LaunchTest::SetUp();
        previousCache_ = URLCache::sharedURLCache();
    }

    void TearDown() override {
        endProcess();
        LaunchTest::TearDown();
        platform::WebView::setFactory(nullptr);
        URLCache::setSharedURLCache(previousCache_);
        platform::MainLoop::setMain(nullptr);
    }

    void newWindowedProcess(platform::NetworkStatus reachability = platform::ReachableViaWiFiNetwork) {
        endProcess();
        newProcess();
        platform::MainLoop::setMain(std::make_shared<platform::GLibMainLoop>());
        platform::CookieStore::resetSharedStoreForTesting();
        platform::Reachability::setForcedStatus(reachability);
    }

    // What the windowed run does: the web machinery, web views on WebKit, the launch, and the
    // window the launch makes shown in GTK.
    void launchInWindow() {
        auto error = gui::installWebMachinery();
        ASSERT_FALSE(error) << error->localizedDescription();
        platform::WebView::setFactory([](const platform::Rect& frame) -> std::shared_ptr<platform::WebView> {
            return std::make_shared<gui::GtkWebView>(frame);
        });
        auto& application = platform::Application::shared();
        application.setDelegate(Zelvo_IPadAppDelegate::sharedPointer());
        application.finishLaunching(platform::Json::object());
        ASSERT_TRUE(spinUntil([this] { return delegate().window() != nullptr; }, 10));
        host_ = std::make_unique<gui::GtkWindowHost>(delegate().window(), "home window test");
        host_->show();
    }

    // A first launch in the window of a generated publication of 50 categories of 100 articles
    // each (a 5 MB content object, 13 home pages of 4 categories) on a phone.
    void launchLargePublicationOnAPhone() {
        publication = sampleserver::Publication::generate(50, 100, zvtest::samplePublication());
        startServer();
        makeBundle();
        newWindowedProcess();
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
        launchInWindow();
    }

    // The sample publication launched in the window as far as its home page (its outside links
    // pointing at `outsideRoot` when given), on a tablet unless `device` says otherwise: the home
    // screen, or nullptr when the launch did not get there.
    ZVViewController* launchSampleToHome(const std::string& outsideRoot = "",
                                         platform::DeviceKind device = platform::DeviceKind::Tablet) {
        startServer();
        if (!outsideRoot.empty()) server->setOutsideRoot(outsideRoot);
        makeBundle();
        newWindowedProcess();
        platform::Application::shared().setDeviceKind(device);
        launchInWindow();
        if (HasFatalFailure() || !waitForHomePage()) return nullptr;
        return topScreen();
    }

    // The home page pushed into the window and its page painted.
    bool waitForHomePage(double seconds = 60) {
        if (!spinUntil([this] { return delegate().isViewAddedToWindow(); }, seconds)) return false;
        return spinUntil([this] { return homeWebView() && !homeWebView()->isLoading(); }, 20);
    }

    gui::GtkWebView* homeWebView() {
        auto nav = delegate().navController();
        auto* top = nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
        return top ? dynamic_cast<gui::GtkWebView*>(top->currentPageWebView()) : nullptr;
    }

    // The page's answer to a script run without holding the page's bridge loads (the
    // asynchronous call), so that polling the page leaves its commands free to go.
    std::string pageValue(const std::string& text) { return pageValueOf(homeWebView(), text); }
    // The same of the page in `web` (a screen's own page that is no article page).
    std::string pageValueOf(gui::GtkWebView* web, const std::string& text) {
        if (!web) return "";
        auto answer = std::make_shared<std::optional<std::string>>();
        web->evaluateJavaScript(zvtest::testScript(text), [answer](const std::string& result, const std::optional<platform::Error>&) {
            *answer = result;
        });
        spinUntil([answer] { return answer->has_value(); }, 10);
        return answer->value_or("");
    }

    std::string script(const std::string& text) { return homeWebView()->stringByEvaluatingJavaScript(zvtest::testScript(text)); }

    // The page runs `text` (its own set-up and command) once; true when `arrived` within `seconds`.
    // A command the page sends is never sent again: one that is lost fails the test.
    bool pageSends(const std::string& text, const std::function<bool()>& arrived, double seconds = 20) {
        pageValue(text);
        return spinUntil(arrived, seconds);
    }

    // The sample publication served with these app settings (KEY=JSON, as the server's knob).
    void serveWithSettings(const std::vector<std::string>& settings) {
        std::vector<std::string> args;
        for (const auto& setting : settings) {
            args.push_back("--app-setting");
            args.push_back(setting);
        }
        std::string error;
        auto options = sampleserver::parseCommandLine(args, &error);
        ASSERT_TRUE(options) << error;
        ASSERT_TRUE(sampleserver::applyAppSettings(*options, publication, &error)) << error;
    }

    // Clicks `p` of `view` with the X server's pointer.
    template <class Pointer>
    bool clickView(Pointer& pointer, const platform::View& view, platform::Point p) {
        // A view that has just come (or whose screen has just stopped sliding) may not have its
        // widget in the window yet: a busy machine maps it a few frames later. A person clicks what
        // the window shows: not while it still shows the picture of the screen before.
        int x = 0, y = 0;
        if (!spinUntil([&] {
                host_->sync();
                GtkWidget* widget = host_->widgetForView(&view);
                return widget && gtk_widget_get_mapped(widget) && !host_->isHoldingPreviousLook() &&
                       pointer.screenPoint(widget, p, x, y);
            }, 10))
            return false;
        pointer.moveTo(x, y);
        pointer.press(true);
        pointer.press(false);
        return true;
    }

    // A picture of the window once it has drawn (kept in the build folder as `name`), loaded.
    std::optional<viewtest::Picture> picture(const std::string& name) {
        const std::string path = webtest::outputPath(name);
        if (!spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path); }, 10))
            return std::nullopt;
        return viewtest::Picture::load(path);
    }
    // Where a point of `view` lies in the window's pictures (pixels of the content widget).
    platform::Point inPicture(const platform::View& view, platform::Point p) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(host_->widgetForView(&view), host_->contentWidget(), &bounds)) return {-1, -1};
        const double s = host_->drawingScale();
        return {bounds.origin.x + p.x * s, bounds.origin.y + p.y * s};
    }
    // The PDF viewer on top of the application's stack, or nil.
    ReaderViewController* readerOnTop() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ReaderViewController*>(nav->topViewController()) : nullptr;
    }
    // Whether the viewer on top shows `page` with all its tiles drawn.
    bool readerPageDrawn(int page) {
        auto* viewer = readerOnTop();
        if (!viewer || viewer->currentPage() != page) return false;
        auto it = viewer->contentViews().find(page);
        if (it == viewer->contentViews().end()) return false;
        const ReaderContentTile& tiles = it->second->contentPage().tileLayer();
        return tiles.tileScale() > 0 && tiles.pendingCount() == 0;
    }

    // The screen presented over the window's root screen (a sheet, the About page's), or nullptr.
    platform::ViewController* presented() {
        platform::ViewController* root = delegate().window()->rootViewController();
        platform::ViewController* shown = root;
        while (shown && shown->presentedViewController()) shown = shown->presentedViewController();
        return shown == root ? nullptr : shown;
    }

    // Whether the window shows `screen` on top to the reader within `seconds` (the keys act only
    // on the screen the window shows: platform::Window::showsOnTop).
    bool windowShows(const platform::ViewController* screen, double seconds = 10) {
        return spinUntil(
            [&] {
                host_->sync();
                auto window = delegate().window();
                return screen && window && platform::topScreen(*window) == screen && window->showsOnTop(*screen);
            },
            seconds);
    }

    // The window shows `screen` on top and it has come to rest: no picture held for it, no slide,
    // its pages drawn (none in the window's loading state). A key or a click right after a screen
    // change waits for this: the screen is on top of the stack a moment before the window holds
    // its picture for it (a key then waits for the screen), and a page that draws itself later changes what
    // the window shows under a test that watches the frames.
    bool screenAtRest(platform::ViewController* screen, double seconds = 10) {
        return spinUntil(
            [&] {
                host_->sync();
                auto window = delegate().window();
                return screen && window && platform::topScreen(*window) == screen && window->showsOnTop(*screen) &&
                       !host_->isHoldingPreviousLook() && !host_->isSliding(&screen->view()) && pagesDrawnIn(screen->view());
            },
            seconds);
    }
    // Whether every page under `view` that is not hidden has been drawn (or will not be) and shows
    // no loading state.
    bool pagesDrawnIn(platform::View& view) {
        if (view.isHidden() || view.alpha() <= 0) return true;
        if (auto* page = dynamic_cast<gui::GtkWebView*>(&view)) {
            if (page->pageDrawing() == gui::GtkWebView::PageDrawing::Coming || host_->showsLoadingState(*page)) return false;
        }
        for (const auto& subview : view.subviews())
            if (subview && !pagesDrawnIn(*subview)) return false;
        return true;
    }

    // The top screen of the application's stack as a template screen, or nil.
    ZVViewController* topScreen() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
    }
    // Whether a screen of kind `Screen` is on top with its page loaded.
    template <class Screen>
    bool loadedOnTop() {
        return dynamic_cast<Screen*>(topScreen()) && homeWebView() && !homeWebView()->isLoading();
    }

    // Clicks the centre of the page element `selector` of the top screen's current page with the
    // X server's pointer (a viewtest::FakePointer; a template, as Xlib's header comes last).
    template <class Pointer>
    bool clickElement(Pointer& pointer, const std::string& selector) {
        spinUntil([&] { host_->sync(); return homeWebView() && gtk_widget_get_mapped(homeWebView()->widget()); }, 10);
        return clickElementOf(pointer, homeWebView(), selector);
    }

    // Clicks the centre of the element `selector` of the page in `web` (a toolbar's, say), once
    // the page is mapped in the window.
    template <class Pointer>
    bool clickElementOf(Pointer& pointer, gui::GtkWebView* web, const std::string& selector) {
        // A click waits while the window does not show the screen on top (its picture of what it
        // showed before, a change not painted yet), and a screen that slides in moves away from
        // where a click was aimed (an animated push slides when the window draws before the push
        // has ended, which a busy moment decides): the element is looked up on the screen at rest.
        if (!web || !spinUntil(
                        [&] {
                            host_->sync();
                            auto* top = topScreen();
                            return gtk_widget_get_mapped(web->widget()) && !host_->isHoldingPreviousLook() &&
                                   delegate().window()->showsTopScreen() && !(top && host_->isSliding(&top->view()));
                        },
                        10))
            return false;
        // The element is brought to the middle of the page's view first: the toolbars' pages lie
        // over its top and its bottom, and a click there would reach them.
        const auto centre = platform::parseJson(web->stringByEvaluatingJavaScript(zvtest::testScript(
            "JSON.stringify((function(e){if(!e)return null;e.scrollIntoView({block:'center',inline:'nearest',behavior:'instant'});"
            "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})"
            "(document.querySelector('" + selector + "')))")));
        if (!centre || !centre->is_array() || centre->size() != 2) return false;
        int x = 0, y = 0;
        if (!pointer.screenPoint(web->widget(), {(*centre)[0].get<double>(), (*centre)[1].get<double>()}, x, y))
            return false;
        pointer.moveTo(x, y);
        pointer.press(true);
        pointer.press(false);
        return true;
    }

    // Drags the top screen's current page to the left by six tenths of its width, starting beside
    // its links (a press on a link and a move would drag the link in the engine). A drag past half
    // the page turns it however slowly the events arrive, so a busy machine does not make it a
    // slow drag that bounces back.
    template <class Pointer>
    bool dragPageLeft(Pointer& pointer) {
        const auto start = platform::parseJson(script(
            "JSON.stringify((function(){var x=Math.round(innerWidth*0.8);for(var y=innerHeight-20;y>60;y-=20){"
            "var e=document.elementFromPoint(x,y);if(!e||!e.closest('a'))return [x,y,innerWidth];}return [];})())"));
        if (!start || !start->is_array() || start->size() != 3) return false;
        int x = 0, y = 0, left = 0, unused = 0;
        const double fromX = (*start)[0].get<double>(), fromY = (*start)[1].get<double>(), width = (*start)[2].get<double>();
        if (!pointer.screenPoint(homeWebView()->widget(), {fromX, fromY}, x, y)) return false;
        if (!pointer.screenPoint(homeWebView()->widget(), {fromX - width * 0.6, fromY}, left, unused)) return false;
        pointer.moveTo(x, y);
        pointer.press(true);
        for (int step = 1; step <= 6; ++step) pointer.moveTo(x + (left - x) * step / 6, y);
        pointer.press(false);
        return true;
    }

    // The top toolbar's page (the sample's holds the search box "#term"), or nil while there is none.
    gui::GtkWebView* toolbarPage() {
        auto bar = ZVDataSourceManager::sharedInstance().getToolBarPage();
        return bar ? dynamic_cast<gui::GtkWebView*>(bar->webView()) : nullptr;
    }

    // Launches the reader in the window (the sample's outside links pointing at `outsideRoot` when
    // given), opens the fourth category's list and its first article by clicks; the article screen
    // on top, or nil.
    template <class Pointer>
    ZVArticleViewController* openFirstArticle(Pointer& pointer, const std::string& outsideRoot = "") {
        startServer();
        if (!outsideRoot.empty()) server->setOutsideRoot(outsideRoot);
        makeBundle();
        newWindowedProcess();
        launchInWindow();
        // A page lays itself out again as its pictures arrive: each click waits for them.
        if (!waitForHomePage() || !imagesArrived() || !clickElement(pointer, "#categories .card:nth-of-type(4)")) return nullptr;
        auto listShown = [&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); };
        if (!spinUntil(listShown, 30)) {
            ADD_FAILURE() << "the category's list was not pushed";
            return nullptr;
        }
        if (!spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10)) return nullptr;
        // The list's first article: its screen renders off screen, then is pushed.
        if (!imagesArrived() || !clickElement(pointer, "#articles .row:nth-of-type(1)")) return nullptr;
        if (!spinUntil([&] { return dynamic_cast<ZVArticleViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
                       30)) {
            ADD_FAILURE() << "the article was not pushed";
            return nullptr;
        }
        return dynamic_cast<ZVArticleViewController*>(topScreen());
    }

    // A picture of the window once it has drawn (and `ready` accepts it, when given; else the last
    // one taken within `seconds`), kept as `name` in the build folder.
    std::optional<viewtest::Picture> pictureOfWindow(const std::string& name,
                                                     const std::function<bool(const viewtest::Picture&)>& ready = nullptr,
                                                     double seconds = 10) {
        const std::string path = webtest::outputPath(name);
        std::optional<viewtest::Picture> picture;
        spinUntil(
            [&] {
                host_->sync();
                if (!gui::waitForFrames(host_->contentWidget(), 2, 2) || host_->saveScreenshot(path)) return false;
                picture = viewtest::Picture::load(path);
                return picture && (!ready || ready(*picture));
            },
            seconds);
        return picture;
    }

    // A page shown again keeps the window's still picture in front until it has drawn, a screen
    // slides in, and a page lays itself out again as its pictures arrive: the click waits until
    // the window shows the page itself, nothing slides, and the element stands in the same place
    // over drawn frames of the window.
    template <class Pointer>
    bool clickWhenSettled(Pointer& pointer, const std::string& selector) {
        waitUntilSettled(selector);
        return clickElement(pointer, selector);
    }
    // `web` is the top screen's page unless another is named (a popover's, a toolbar's).
    bool waitUntilSettled(const std::string& selector, gui::GtkWebView* page = nullptr) {
        std::string last;
        return spinUntil(
            [&] {
                host_->sync();
                gui::GtkWebView* web = page ? page : homeWebView();
                if (!web || !gtk_widget_get_mapped(web->widget()) || host_->isHoldingPreviousLook()) return false;
                auto* top = topScreen();
                if (top && host_->isSliding(&top->view())) return false;
                if (page && host_->isSliding(page)) return false;
                if (!gui::waitForFrames(host_->contentWidget(), 2, 2)) return false;
                const std::string now = web->stringByEvaluatingJavaScript(zvtest::testScript(
                    "(function(e){if(!e)return '';var r=e.getBoundingClientRect();"
                    "return r.width>0?[r.left,r.top,r.width,r.height].join(','):'';})(document.querySelector('" + selector + "'))"));
                const bool still = !now.empty() && now == last;
                last = now;
                return still;
            },
            10);
    }

    // A page (an article's above all) is drawn again as its pictures arrive (and its neighbours
    // load beside it): a click in the middle of that reaches no page, so this one waits for the
    // pictures first.
    template <class Pointer>
    bool clickInArticleWhenSettled(Pointer& pointer, const std::string& selector) {
        imagesArrived();
        return clickWhenSettled(pointer, selector);
    }

    // Waits until every picture of the top screen's page has arrived or failed; false after 20 s.
    bool imagesArrived() {
        return spinUntil([&] { return script("Array.from(document.images).every(function(i){return i.complete;})") == "true"; }, 20);
    }

    // Every image of the page has arrived and decoded (from the network or the local cache).
    bool allImagesShown() {
        return script("(function(){var a=Array.from(document.images);"
                      "return a.length>0&&a.every(function(i){return i.complete&&i.naturalWidth>0;});})()") == "true";
    }

    // A picture of the home page's web view; checks that it is the home template, drawn with its
    // style sheet, its masthead image and the category pictures.
    void expectHomePageDrawn(const std::string& name) {
        const std::string path = webtest::outputPath(name);
        // Images decode and paint a moment after the load has finished.
        ASSERT_TRUE(spinUntil([this] { return allImagesShown(); }, 20)) << "images of the home page are missing";
        // The window mirrors the screens on a later loop turn and the engine paints a moment after
        // the page is complete: pictures are taken until the page shows in its place (or 10 s
        // pass), and the last one is judged.
        int left = 0, top0 = 0, width = 0, height = 0;
        std::optional<viewtest::Picture> picture;
        spinUntil(
            [&] {
                host_->sync();
                graphene_rect_t bounds;
                if (!gtk_widget_compute_bounds(homeWebView()->widget(), host_->contentWidget(), &bounds)) return false;
                left = static_cast<int>(bounds.origin.x);
                top0 = static_cast<int>(bounds.origin.y);
                width = static_cast<int>(bounds.size.width);
                height = static_cast<int>(bounds.size.height);
                // Only a window that has drawn frames with the page mapped in it is pictured (a
                // picture of a window that draws nothing fails). On a busy machine the page's
                // widget may not be laid out in its place yet (a new screen's page): the page is
                // looked at only once it lies inside the window's picture, and once the window shows
                // it drawn (not its loading state, which a busy machine shows while the page paints).
                if (width <= 200 || height <= 200 || left < 0 || top0 < 0 ||
                    left + width > gtk_widget_get_width(host_->contentWidget()) ||
                    top0 + height > gtk_widget_get_height(host_->contentWidget()) ||
                    !gtk_widget_get_mapped(homeWebView()->widget()) || host_->isHoldingPreviousLook() ||
                    host_->showsLoadingState(*homeWebView()) ||
                    !gui::waitForFrames(host_->contentWidget(), 2, 2) || host_->saveScreenshot(path)) {
                    return false;
                }
                picture = viewtest::Picture::load(path);
                if (!picture) return false;
                const unsigned corner = picture->at(left + width - 30, top0 + 3);
                return corner != 0xffffffu && corner != 0xFF000000u;
            },
            30);
        ASSERT_GT(width, 200);
        ASSERT_GT(height, 200);
        ASSERT_TRUE(picture) << "no picture of the window";
        // The masthead (48 px, by the style sheet) in its picture's blues, darker at the top. It
        // begins below the band the page keeps under a top toolbar.
        const int masthead = top0 + std::atoi(pageValue(
            "String(Math.round(document.querySelector('header.masthead').getBoundingClientRect().top))").c_str());
        const unsigned top = picture->at(left + width - 30, masthead + 3);
        const unsigned bottom = picture->at(left + width - 30, masthead + 44);
        EXPECT_TRUE(isMastheadBlue(top)) << std::hex << top;
        EXPECT_TRUE(isMastheadBlue(bottom)) << std::hex << bottom;
        EXPECT_GT(bottom & 0xff, (top & 0xff) + 20) << "no masthead picture: " << std::hex << top << " " << bottom;
        // The page's background colour between the cards, and white cards on it.
        const platform::Rect below(left, masthead + 60, width, height - (masthead - top0) - 60);
        EXPECT_GT(picture->count(below, 0xf1efe8, 6), 500) << "the style sheet's page colour is missing";
        EXPECT_GT(picture->count(below, 0xffffff, 2), 500) << "no cards";
        EXPECT_EQ(pageValue("String(document.querySelectorAll('#categories .card').length)"), "4");
        // Each card's picture painted: a missing one leaves its frame white (with a small broken-
        // picture sign in the middle), where every picture is coloured from its top edge down.
        const std::string boxes = pageValue(
            "JSON.stringify(Array.from(document.querySelectorAll('#categories .card img')).map(function(i){"
            "var r=i.getBoundingClientRect();return [Math.round(r.left),Math.round(r.top),Math.round(r.width)];}))");
        const auto cards = platform::parseJson(boxes);
        ASSERT_TRUE(cards && cards->is_array() && cards->size() == 4) << boxes;
        for (const auto& card : *cards) {
            const int x = left + card[0].get<int>(), y = top0 + card[1].get<int>(), w = card[2].get<int>();
            const platform::Rect band(x + 10, y + 6, w - 20, 12);
            EXPECT_LT(picture->count(band, 0xffffff, 12), 20) << "a category picture is missing at " << card.dump();
        }
    }

    void endProcess() {
        // The launch's work in flight ends on the window's loop first: it may wait for that loop,
        // and the reset that follows waits for it.
        if (platform::MainLoop::mainShared())
            platform::MainLoop::main().runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 20);
        host_.reset();
        gui::uninstallWebMachinery();
    }

    std::shared_ptr<URLCache> previousCache_;
    std::unique_ptr<gui::GtkWindowHost> host_;
};

}  // namespace readertest
