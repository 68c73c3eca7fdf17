// Pages come on screen drawn: while a web view that has not drawn its page yet comes into the
// window (the splash giving way to the home page, a screen sliding in), the window goes on
// showing what it showed before. Every frame the window draws during the change is looked at.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCallback.h"
#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "frame_recorder.h"
#include "platform/NotificationCenter.h"
#include "view_support.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/WayBack.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// A pushed screen without a way back of its own lies below the strip of its given back button:
// its page fills the window but for that strip (the window below is 480 x 360).
constexpr double kPushedPageShare = (360.0 - platform::kGivenStripHeight) / 360.0 - 0.05;

using platform::Color;
using platform::Rect;
using viewtest::Picture;

constexpr unsigned kSplash = 0x203060;
constexpr unsigned kGreenScreen = 0x30a050;
// The bound of every wait for a page: generous, as a busy machine takes seconds for one.
constexpr double kPageSeconds = 60;
constexpr unsigned kPage = 0xffcc00;

// A page that takes a moment before it can be drawn (its script runs first), as a template page
// does while it fills itself.
const char* kYellowPage = R"(<!DOCTYPE html>
<html><head><style>html,body{margin:0;height:100%;background:#ffcc00}</style>
<script>var start = Date.now(); while (Date.now() - start < 300) {}</script></head><body></body></html>)";

// A page whose engine is busy for longer than any reasonable wait (as on a busy machine): the
// engine shows nothing of it meanwhile.
const char* kSlowYellowPage = R"(<!DOCTYPE html>
<html><head><style>html,body{margin:0;height:100%;background:#ffcc00}</style>
<script>var start = Date.now(); while (Date.now() - start < 4500) {}</script></head><body></body></html>)";

// A page that is never drawn: its script never ends.
const char* kEndlessPage = R"(<!DOCTYPE html>
<html><head><script>while (true) {}</script></head><body>never</body></html>)";

// Two colours alike within 10 in each channel.
bool near(unsigned a, unsigned b) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 10) return false;
    return true;
}

// What share of a picture is white, of the page's colour (and of that, in its left half), of the
// splash's, of the green screen's and of the window's loading state.
struct FrameLook {
    double white = 0;
    double page = 0;
    double pageOnLeft = 0;
    double splash = 0;
    double green = 0;
    double loading = 0;
    double loadingOnLeft = 0;
};

// What a frame of the window shows (see FrameLook).
FrameLook lookOf(const Picture& picture) {
    const Rect all(0, 0, picture.width, picture.height);
    const double area = double(picture.width) * picture.height;
    const Rect left(0, 0, picture.width / 2, picture.height);
    const unsigned loading = gui::GtkWindowHost::kLoadingShade;
    return {picture.count(all, 0xffffff, 12) / area, picture.count(all, kPage, 30) / area,
            picture.count(left, kPage, 30) / area,   picture.count(all, kSplash, 12) / area,
            picture.count(all, kGreenScreen, 12) / area, picture.count(all, loading, 4) / area,
            picture.count(left, loading, 4) / area};
}

// Every frame the window paints while it lives, drawn again at each tick.
struct FrameRecorder : viewtest::FrameRecorder<FrameLook> {
    explicit FrameRecorder(GtkWidget* widget) : viewtest::FrameRecorder<FrameLook>(widget, lookOf) {}
};

struct PageRevealTest : viewtest::WindowTest {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect(0, 0, 480, 360));
    std::shared_ptr<gui::GtkWebView> webView;
    webtest::LoadCounter loads;

    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        webView = std::make_shared<gui::GtkWebView>(Rect(0, 0, 480, 360));
    }
    ~PageRevealTest() override {
        if (webView) webView->setDelegate(nullptr);
    }

    void loadPage(const char* html = kYellowPage) { webView->loadHTMLString(html, platform::Url()); }
    // A screen (white, as template screens are) holding the web view.
    std::shared_ptr<platform::ViewController> pageScreen() {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view().setFrame(Rect(0, 0, 480, 360));
        screen->view().setBackgroundColor(Color::rgba(1, 1, 1));
        screen->view().addSubview(webView);
        return screen;
    }
    static std::shared_ptr<platform::ViewController> greenScreen() {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view().setBackgroundColor(Color::rgba(0x30 / 255.0, 0xa0 / 255.0, 0x50 / 255.0));
        return screen;
    }
    static std::shared_ptr<platform::ViewController> splashScreen() {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view().setBackgroundColor(Color::rgba(0x20 / 255.0, 0x30 / 255.0, 0x60 / 255.0));
        return screen;
    }
    // The window's root: a navigation controller without its bar, the splash screen on top.
    std::shared_ptr<platform::NavigationController> splashInNavigation() {
        auto navigation = std::make_shared<platform::NavigationController>(splashScreen());
        navigation->setNavigationBarHidden(true);
        window->setRootViewController(navigation);
        return navigation;
    }
    // A new web view, and the window shown with the splash on top of `navigation`.
    std::unique_ptr<gui::GtkWindowHost> showSplash(std::shared_ptr<platform::NavigationController>& navigation) {
        webView = std::make_shared<gui::GtkWebView>(Rect(0, 0, 480, 360));
        navigation = splashInNavigation();
        auto host = std::make_unique<gui::GtkWindowHost>(window, "reveal");
        host->show();
        EXPECT_TRUE(gui::waitForFrames(host->contentWidget(), 3, kPageSeconds));
        return host;
    }
    // No frame drawn during the change was mostly white.
    static void expectNoWhiteFrame(const FrameRecorder& recorder) {
        ASSERT_FALSE(recorder.frames().empty());
        for (size_t i = 0; i < recorder.frames().size(); ++i) {
            EXPECT_LT(recorder.frames()[i].white, 0.5) << "frame " << i << " of " << recorder.frames().size()
                                                       << " is mostly white";
        }
    }
};

// The page is drawn in a moment, or (as on a busy machine) takes seconds: the splash stays until
// it is drawn or the held picture's time is up, when the screen shows with the window's loading
// state in the page's place; never white.
TEST_F(PageRevealTest, TheSplashStaysUntilTheHomePageIsDrawn) {
    for (const char* page : {kYellowPage, kSlowYellowPage}) {
        SCOPED_TRACE(page == kYellowPage ? "a page drawn in a moment" : "a page taking seconds");
        webView = std::make_shared<gui::GtkWebView>(Rect(0, 0, 480, 360));
        window->setRootViewController(splashScreen());
        gui::GtkWindowHost host(window, "reveal");
        host.show();
        ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));

        FrameRecorder recorder(host.contentWidget());
        window->setRootViewController(pageScreen());
        loadPage(page);
        ASSERT_TRUE(viewtest::spinUntil(
            [&] { return !recorder.frames().empty() && recorder.frames().back().page > 0.9; }, kPageSeconds))
            << "the page never showed";
        EXPECT_FALSE(host.isHoldingPreviousLook());
        expectNoWhiteFrame(recorder);
    }
}

TEST_F(PageRevealTest, AScreenSlidesInWithItsPageDrawn) {
    auto navigation = splashInNavigation();
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));

    FrameRecorder recorder(host.contentWidget());
    auto screen = pageScreen();
    navigation->pushViewController(screen, true);
    loadPage();
    ASSERT_TRUE(viewtest::spinUntil([&] { return host.isHoldingPreviousLook(); }, kPageSeconds));
    // The slide begins once the page is drawn: it is still sliding when the picture goes.
    bool slidingWhenShown = false;
    ASSERT_TRUE(viewtest::spinUntil(
        [&] {
            if (host.isHoldingPreviousLook()) return false;
            slidingWhenShown = host.isSliding(&screen->view());
            return true;
        },
        kPageSeconds))
        << "the page was never drawn";
    EXPECT_TRUE(slidingWhenShown);
    ASSERT_TRUE(viewtest::spinUntil(
        [&] { return !recorder.frames().empty() && recorder.frames().back().page > kPushedPageShare; }, kPageSeconds))
        << "the page never showed";
    expectNoWhiteFrame(recorder);
}

// A screen slides in (from the right, as it is new to the stack) over what the window showed,
// whatever the tree has under it meanwhile: the screen it comes over leaves the tree as soon as
// the navigation's change ends, while the slide waits for the page; and a change that takes the
// shown screen away at once and pushes another in the same turn (as a gallery gives way to the
// screen below it, which opens the in-app browser) leaves under it a screen the window never
// showed.
TEST_F(PageRevealTest, AScreenSlidesInOverWhatTheWindowShowed) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "the shown screen taken away at once" : "pushed over the shown screen");
        // A slide lasts a fixed time: on a busy machine it may pass between two frames, so it is
        // pushed again until a frame caught it under way. Every frame of every push is looked at.
        int over = 0;
        std::string seen;
        for (int push = 0; push < 4 && over == 0; ++push) {
            webView = std::make_shared<gui::GtkWebView>(Rect(0, 0, 480, 360));
            auto navigation = splashInNavigation();
            gui::GtkWindowHost host(window, "reveal");
            host.show();
            ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
            // Shown: the splash, or the green screen over it.
            if (replacing) {
                navigation->pushViewController(greenScreen(), false);
                host.sync();
                ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
            }
            const unsigned shown = replacing ? kGreenScreen : kSplash;

            FrameRecorder recorder(host.contentWidget());
            auto screen = pageScreen();
            if (replacing) navigation->popToViewController(navigation->viewControllers().front().get(), false);
            navigation->pushViewController(screen, true);
            loadPage();
            ASSERT_TRUE(viewtest::spinUntil(
                [&] { return !recorder.frames().empty() && recorder.frames().back().page > kPushedPageShare; }, kPageSeconds))
                << "the page never showed";
            ASSERT_TRUE(viewtest::spinUntil([&] { return !host.isSliding(&screen->view()); }, kPageSeconds));
            seen += " push " + std::to_string(push + 1) + ":";
            for (size_t i = 0; i < recorder.frames().size(); ++i) {
                const FrameLook& f = recorder.frames()[i];
                const double before = shown == kGreenScreen ? f.green : f.splash, other = shown == kGreenScreen ? f.splash : f.green;
                // The new screen's page, or in its place (a page slow to draw on a busy machine)
                // the window's loading state.
                const double page = f.page + f.loading, pageOnLeft = f.pageOnLeft + f.loadingOnLeft;
                seen += " " + std::to_string(int(page * 100)) + "%";
                // Every frame is what was shown, the page, or the page over what was shown.
                EXPECT_GT(before + page, kPushedPageShare) << "frame " << i << " of " << recorder.frames().size()
                                                           << " shows neither what was shown nor the page";
                EXPECT_LT(other, 0.01) << "frame " << i << " of " << recorder.frames().size() << " shows a screen that was not shown";
                if (before > 0.05 && page > 0.05) {
                    ++over;
                    // A screen new to the stack comes from the right.
                    EXPECT_LT(pageOnLeft, page - pageOnLeft) << "frame " << i << ": the page comes in from the left";
                }
            }
            window->setRootViewController(nullptr);
        }
        EXPECT_GT(over, 0) << "the page did not slide in over what was shown; the page's share of each frame:" << seen;
    }
}

// The window is named after the screen coming on only once it shows: while the old picture stays,
// the old name does.
TEST_F(PageRevealTest, TheWindowIsNamedAfterTheNewScreenOnceItShows) {
    auto navigation = splashInNavigation();
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
    const std::string before = host.title();

    auto screen = pageScreen();
    screen->setTitle("Yellow screen");
    std::vector<std::string> heldTitles;
    FrameRecorder recorder(host.contentWidget());
    navigation->pushViewController(screen, true);
    loadPage(kSlowYellowPage);
    ASSERT_TRUE(viewtest::spinUntil([&] {
        if (host.isHoldingPreviousLook()) heldTitles.push_back(host.title());
        return !recorder.frames().empty() && recorder.frames().back().page > kPushedPageShare && !host.isHoldingPreviousLook();
    }, kPageSeconds)) << "the page never showed";
    ASSERT_FALSE(heldTitles.empty()) << "the old picture was not held";
    for (const auto& title : heldTitles) EXPECT_EQ(title, before) << "renamed while the old picture shows";
    EXPECT_NE(host.title().find("Yellow screen"), std::string::npos) << host.title();
}

// A screen pushed or popped while a frame is under way (as a key is handled at a frame's start) is
// named only once a frame has painted it: neither the frame that still paints the old tree, nor
// the one where its slide has not begun, carries its name. Each frame is looked at once the
// window has named itself at its end.
TEST_F(PageRevealTest, AScreenChangedDuringAFrameIsNamedOnceAFramePaintedIt) {
    auto navigation = splashInNavigation();
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
    GdkFrameClock* clock = gtk_widget_get_frame_clock(host.contentWidget());

    struct Seen {
        std::string title;
        double splash = 0, green = 0;
    };
    std::vector<Seen> frames;
    auto painted = gui::SignalConnection::connectAfter<void(GdkFrameClock*)>(clock, "after-paint", [&](GdkFrameClock*) {
        auto texture = gui::drawWidget(host.contentWidget());
        if (!texture) return;
        Picture picture = Picture::of(texture.get());
        const Rect all(0, 0, picture.width, picture.height);
        const double area = double(picture.width) * picture.height;
        frames.push_back({host.title(), picture.count(all, kSplash, 12) / area, picture.count(all, kGreenScreen, 12) / area});
    });
    // The change is made in the frame's update, before it is painted; the window was synced just
    // before, as after any change.
    auto changeInNextFrame = [&](std::function<void()> change) {
        host.sync();
        auto update = std::make_shared<gui::SignalConnection>();
        *update = gui::SignalConnection::connect<void(GdkFrameClock*)>(clock, "update", [update, change](GdkFrameClock*) {
            update->disconnect();
            change();
        });
        gtk_widget_queue_draw(host.contentWidget());
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_UPDATE);
    };

    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        auto green = greenScreen();
        green->setTitle("Green screen");
        frames.clear();
        changeInNextFrame([&] { navigation->pushViewController(green, animated); });
        ASSERT_TRUE(viewtest::spinUntil([&] { return host.title().find("Green screen") != std::string::npos; }, kPageSeconds))
            << "the window was not named after the pushed screen: " << host.title();
        ASSERT_TRUE(viewtest::spinUntil([&] { return !host.isSliding(&green->view()); }, kPageSeconds));
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].title.find("Green screen") == std::string::npos) continue;
            EXPECT_GT(frames[i].green, 0.01) << "frame " << i << " of " << frames.size() << " is named after the pushed screen, which it does not show";
        }

        const std::string pushedName = host.title();
        frames.clear();
        changeInNextFrame([&] { navigation->popViewControllerAnimated(animated); });
        ASSERT_TRUE(viewtest::spinUntil([&] { return host.title() != pushedName; }, kPageSeconds))
            << "the window kept the popped screen's name";
        ASSERT_TRUE(viewtest::spinUntil([&] { return !host.isSliding(&navigation->topViewController()->view()); }, kPageSeconds));
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].title == pushedName) continue;
            EXPECT_GT(frames[i].splash, 0.01) << "frame " << i << " of " << frames.size() << " is named after the screen below, which it does not show";
        }
    }
}

// A page that is not drawn in a moment (a stalled answer, a busy engine) does not keep the window
// on what it showed: within a second the new screen shows under its own name, with its controls
// and the window's loading state in its page's place (never white), and its way back answers, by
// its button and by Escape.
TEST_F(PageRevealTest, AStalledPageShowsTheNewScreensLoadingStateAndItsWayBackAnswers) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "its back button");
        std::shared_ptr<platform::NavigationController> navigation;
        auto shown = showSplash(navigation);
        gui::GtkWindowHost& host = *shown;

        FrameRecorder recorder(host.contentWidget());
        auto screen = pageScreen();
        screen->setTitle("Stalled screen");
        navigation->pushViewController(screen, true);
        loadPage(kEndlessPage);
        ASSERT_TRUE(viewtest::spinUntil([&] { return host.isHoldingPreviousLook(); }, kPageSeconds));
        EXPECT_TRUE(viewtest::spinUntil([&] { return host.showsLoadingState(*webView); }, 1.0))
            << "the window still shows what it showed a second after the change";
        ASSERT_TRUE(viewtest::spinUntil(
            [&] {
                return host.showsLoadingState(*webView) && !host.isSliding(&screen->view()) &&
                       host.title().find("Stalled screen") != std::string::npos && !recorder.frames().empty() &&
                       recorder.frames().back().loading > kPushedPageShare;
            },
            kPageSeconds))
            << "the screen's loading state never showed; title " << host.title();
        EXPECT_FALSE(host.isHoldingPreviousLook());
        expectNoWhiteFrame(recorder);

        // What shows is what the reader's way back acts on: the stalled screen leaves.
        if (byKey) {
            EXPECT_TRUE(host.performKeyCommand(platform::KeyCommand::Back));
        } else {
            platform::View* back = navigation->view().viewWithTag(platform::kGivenBackButtonTag);
            ASSERT_NE(back, nullptr) << "the pushed screen has no back button";
            const platform::Point at = back->convertPointToView(back->bounds().center(), window.get());
            host.input().pointerDown(at, 1.0);
            host.input().pointerUp(at, 1.05);
        }
        EXPECT_TRUE(viewtest::spinUntil([&] { return navigation->viewControllers().size() == 1; }, kPageSeconds))
            << "the shown screen did not leave";
        window->setRootViewController(nullptr);
    }
}

// A key that comes while the window still holds the picture of what it showed before waits: no
// screen takes it while the window does not show the screen that came. Once the window shows that
// screen (its page still coming, in its loading state), Back leaves it, and only it.
TEST_F(PageRevealTest, AKeyWhileThePictureIsHeldWaitsAndOnceTheScreenShowsActsOnIt) {
    auto navigation = splashInNavigation();
    auto green = greenScreen();
    navigation->pushViewController(green, false);
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));

    auto screen = pageScreen();
    navigation->pushViewController(screen, true);
    loadPage(kEndlessPage);
    ASSERT_TRUE(viewtest::spinUntil([&] { return host.isHoldingPreviousLook(); }, kPageSeconds));
    host.performKeyCommand(platform::KeyCommand::Back);
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "the key acted on a screen the window does not show";
    EXPECT_TRUE(window->holdsInput());
    // Once a painted frame shows it (its slide under way or done), the key acts on it.
    ASSERT_TRUE(viewtest::spinUntil([&] { return navigation->viewControllers().size() != 3; }, kPageSeconds))
        << "Back pressed while the picture was held was lost";
    EXPECT_EQ(navigation->topViewController(), green.get()) << "Back left more than the screen that came";
    window->setRootViewController(nullptr);
}

// The status-bar strip is drawn once, over whatever the window shows: the picture of what it
// showed before carries none of it, so a screen sliding back over that picture shows the strip
// (its translucent shade and its clock) once, not the picture's and the live one on top of each
// other. Looked at where the strip lies over the picture: its top right corner while the screen
// below slides in from the left.
TEST_F(PageRevealTest, TheStatusBarStripIsDrawnOnceOverThePictureOfWhatWasShown) {
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::BlackTranslucent);
    auto navigation = splashInNavigation();
    navigation->pushViewController(greenScreen(), false);
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
    auto corner = [](const Picture& p) { return p.at(p.width - 12, 6); };
    // The sliding screen's edge passing over the pixel in that frame: one share of each look in
    // every channel (a strip drawn twice darkens each channel by its own share).
    auto edgeBetween = [](unsigned x, unsigned a, unsigned b) {
        double lowest = 1, highest = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int cx = int((x >> shift) & 0xff), ca = int((a >> shift) & 0xff), cb = int((b >> shift) & 0xff);
            if (std::abs(ca - cb) < 40) return false;
            const double share = double(cx - cb) / double(ca - cb);
            lowest = std::min(lowest, share);
            highest = std::max(highest, share);
        }
        return lowest >= 0 && highest <= 1 && highest - lowest < 0.06;
    };
    auto shown = gui::drawWidget(host.contentWidget());
    ASSERT_TRUE(shown);
    const unsigned before = corner(Picture::of(shown.get()));

    std::vector<unsigned> frames;
    auto painted = gui::SignalConnection::connectAfter<void(GdkFrameClock*)>(
        gtk_widget_get_frame_clock(host.contentWidget()), "after-paint", [&](GdkFrameClock*) {
            if (auto texture = gui::drawWidget(host.contentWidget())) frames.push_back(corner(Picture::of(texture.get())));
            gtk_widget_queue_draw(host.contentWidget());
        });
    navigation->popViewControllerAnimated(true);
    platform::View& root = navigation->topViewController()->view();
    ASSERT_TRUE(viewtest::spinUntil([&] { return !navigation->isTransitioning() && !host.isSliding(&root) && !host.isHoldingPreviousLook(); }, kPageSeconds));
    const size_t moving = frames.size();
    ASSERT_TRUE(viewtest::spinUntil([&] { return frames.size() >= moving + 3; }, kPageSeconds));
    painted.disconnect();
    const unsigned atRest = frames.back();
    ASSERT_FALSE(near(before, atRest)) << "the two screens look alike under the strip";
    int overPicture = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        overPicture += near(frames[i], before);
        EXPECT_TRUE(near(frames[i], before) || near(frames[i], atRest) || edgeBetween(frames[i], before, atRest))
            << "frame " << i << " of " << frames.size() << ": the strip over the picture is " << std::hex << frames[i]
            << ", neither what was shown (" << before << ") nor the screen below (" << atRest << ")";
    }
    EXPECT_GT(overPicture, 0) << "no frame showed the screen sliding over the picture";
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
}

// A screen coming restyles the status bar as it comes (a dark strip under a light clock, as the
// in-app browser does), long before its page is drawn: while the window still shows the picture
// of what it showed, the clock strip over it keeps that picture's look, and takes the new one in
// the frame the new screen shows.
TEST_F(PageRevealTest, TheClockStripKeepsTheLookOfTheScreenShownUntilTheNewOneShows) {
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
    auto navigation = splashInNavigation();
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
    auto corner = [](const Picture& p) { return p.at(p.width - 12, 6); };
    // Under the strip on the left: the picture lies there longest as the screen slides in from
    // the right.
    auto left = [](const Picture& p) { return p.at(p.width / 4, 6); };
    struct Frame {
        unsigned corner;
        unsigned left;
        bool held;
    };
    std::vector<Frame> frames;
    auto painted = gui::SignalConnection::connectAfter<void(GdkFrameClock*)>(
        gtk_widget_get_frame_clock(host.contentWidget()), "after-paint", [&](GdkFrameClock*) {
            if (auto texture = gui::drawWidget(host.contentWidget())) {
                const Picture p = Picture::of(texture.get());
                frames.push_back({corner(p), left(p), host.isHoldingPreviousLook()});
            }
            gtk_widget_queue_draw(host.contentWidget());
        });
    webView = std::make_shared<gui::GtkWebView>(Rect(0, 0, 480, 360));
    loadPage(kSlowYellowPage);
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::BlackTranslucent);
    navigation->pushViewController(pageScreen(), true);
    ASSERT_TRUE(viewtest::spinUntil([&] { return !frames.empty() && frames.back().held; }, kPageSeconds))
        << "the window never held the picture of the splash";
    platform::View& pushed = navigation->topViewController()->view();
    ASSERT_TRUE(viewtest::spinUntil([&] { return !host.isHoldingPreviousLook() && !host.isSliding(&pushed); }, kPageSeconds));
    const size_t shown = frames.size();
    ASSERT_TRUE(viewtest::spinUntil([&] { return frames.size() >= shown + 3; }, kPageSeconds));
    painted.disconnect();
    // The picture of the splash is never seen under the new look: while the screen slides in
    // over it, the clock keeps the look the picture shows.
    const unsigned splashUnderNewLook = 0x101830;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_FALSE(near(frames[i].left, splashUnderNewLook))
            << "frame " << i << " of " << frames.size() << ": the splash's picture under the new look";
    }
    int held = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].held) continue;
        ++held;
        EXPECT_TRUE(near(frames[i].corner, kSplash)) << "frame " << i << " of " << frames.size() << ": the strip over the "
                                                     << "picture is " << std::hex << frames[i].corner << ", not the splash's "
                                                     << kSplash << " under the look it had";
    }
    EXPECT_GT(held, 0);
    EXPECT_FALSE(near(frames.back().corner, kSplash)) << "the new look never came: " << std::hex << frames.back().corner;
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
}

// A screen that puts a bar into its navigation's view as it appears and takes it out as it
// leaves, as the template screens do with the app's toolbar pages; or shows the navigation's bar.
class ScreenWithBar : public platform::ViewController {
public:
    explicit ScreenWithBar(bool navigationBar) : navigationBar_(navigationBar) {
        view().setBackgroundColor(Color::rgba(0x30 / 255.0, 0xa0 / 255.0, 0x50 / 255.0));
        bar->setBackgroundColor(Color::rgba(0.9, 0.2, 0.2));
    }
    void viewWillAppear(bool animated) override {
        platform::ViewController::viewWillAppear(animated);
        if (navigationBar_) navigationController()->setNavigationBarHidden(false);
        else navigationController()->view().addSubview(bar);
    }
    void viewWillDisappear(bool animated) override {
        platform::ViewController::viewWillDisappear(animated);
        if (navigationBar_) navigationController()->setNavigationBarHidden(true);
        else bar->removeFromSuperview();
    }
    std::shared_ptr<platform::View> bar = std::make_shared<platform::View>(Rect(0, 320, 480, 40));

private:
    bool navigationBar_;
};

// What comes beside a screen in its navigation's view with the screen (the strip of the back
// button the navigation gives it, a bar it puts there as it appears, pushed or shown again, the
// navigation's bar it shows) slides in with it: in no frame does it lie at rest over what the
// window showed while the screen is still on its way. A bar the window showed already stays put.
TEST_F(PageRevealTest, TableTestWhatComesBesideAScreenSlidesInWithIt) {
    struct Row {
        const char* name;
        bool slides;  // with the screen; else at rest all along
    };
    for (const Row row : {Row{"the given back strip", true}, Row{"a bar the pushed screen puts there", true},
                          Row{"a bar the screen shown again puts there", true}, Row{"the navigation's bar", true},
                          Row{"a bar shown before", false}}) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        std::shared_ptr<platform::NavigationController> navigation;
        auto shown = showSplash(navigation);
        gui::GtkWindowHost& host = *shown;
        auto barScreen = std::make_shared<ScreenWithBar>(name == "the navigation's bar");
        std::shared_ptr<platform::ViewController> coming = barScreen;
        platform::View* beside = nullptr;
        if (name == "the given back strip") {
            coming = greenScreen();
        } else if (name == "a bar the screen shown again puts there") {
            // Its bar goes with the screen pushed over it, and comes back with it.
            navigation->pushViewController(barScreen, false);
            navigation->pushViewController(splashScreen(), false);
            ASSERT_TRUE(viewtest::spinUntil([&] { return barScreen->bar->superview() == nullptr && !host.isHoldingPreviousLook(); }, kPageSeconds));
            ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
        } else if (name == "a bar shown before") {
            navigation->view().addSubview(barScreen->bar);
            beside = barScreen->bar.get();
            coming = greenScreen();
            ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, kPageSeconds));
        }
        struct Seen {
            float screen = 0, beside = 0;
        };
        std::vector<Seen> frames;
        auto painted = gui::SignalConnection::connectAfter<void(GdkFrameClock*)>(
            gtk_widget_get_frame_clock(host.contentWidget()), "after-paint", [&](GdkFrameClock*) {
                platform::View* button = navigation->view().viewWithTag(platform::kGivenBackButtonTag);
                platform::View* besideView = beside                                   ? beside
                                             : name == "the given back strip"         ? (button ? button->superview() : nullptr)
                                             : name == "the navigation's bar"         ? &navigation->navigationBar()
                                                                                      : barScreen->bar.get();
                GtkWidget* screen = host.widgetForView(&coming->view());
                GtkWidget* widget = besideView ? host.widgetForView(besideView) : nullptr;
                graphene_rect_t a, b;
                if (screen && widget && gtk_widget_get_mapped(widget) && gtk_widget_compute_bounds(screen, host.contentWidget(), &a) &&
                    gtk_widget_compute_bounds(widget, host.contentWidget(), &b))
                    frames.push_back({a.origin.x, b.origin.x});
                gtk_widget_queue_draw(host.contentWidget());
            });
        if (name == "a bar the screen shown again puts there") navigation->popViewControllerAnimated(true);
        else navigation->pushViewController(coming, true);
        ASSERT_TRUE(viewtest::spinUntil([&] { return !navigation->isTransitioning() && !host.isSliding(&coming->view()) && !frames.empty(); }, kPageSeconds));
        painted.disconnect();
        int moving = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            moving += std::abs(frames[i].screen) >= 1;
            EXPECT_NEAR(frames[i].beside, row.slides ? frames[i].screen : 0, 1.0)
                << "frame " << i << " of " << frames.size() << ": the screen at " << frames[i].screen << ", beside it at " << frames[i].beside;
        }
        EXPECT_GT(moving, 0) << "no frame showed the screen sliding in";
        window->setRootViewController(nullptr);
    }
}

// A page that will not be drawn is not waited for, whatever the time: a web view given no page,
// and a page whose engine's process ended. The window then shows the screen as it is.
TEST_F(PageRevealTest, APageThatWillNotBeDrawnIsNotWaitedFor) {
    for (const bool endProcess : {false, true}) {
        SCOPED_TRACE(endProcess ? "the page's process ended" : "no page given");
        std::shared_ptr<platform::NavigationController> navigation;
        auto shown = showSplash(navigation);
        gui::GtkWindowHost& host = *shown;

        navigation->pushViewController(pageScreen(), true);
        if (endProcess) loadPage(kEndlessPage);
        ASSERT_TRUE(viewtest::spinUntil([&] { return host.isHoldingPreviousLook(); }, kPageSeconds));
        if (endProcess) {
            // The page's script runs (its load went in) before its process is ended.
            ASSERT_TRUE(viewtest::spinUntil([&] { return webView->isLoading(); }, kPageSeconds));
            webkit_web_view_terminate_web_process(webView->webKitView());
        }
        // A page waited for would hold the picture for good.
        EXPECT_TRUE(viewtest::spinUntil([&] { return !host.isHoldingPreviousLook(); }, kPageSeconds))
            << "the window waits for a page that will not be drawn";
        window->setRootViewController(nullptr);
    }
}

// The window shows a page as soon as the page reports it has drawn, not at its next frame (which
// on a busy machine comes hundreds of milliseconds later): when the report comes, the picture of
// what it showed, or the loading state in the page's place, has already given way. A page drawn
// while the picture is held, and one drawn after its loading state showed.
TEST_F(PageRevealTest, TableTestADrawnPageShowsAtItsReportNotAtTheNextFrame) {
    struct Case {
        const char* name;
        const char* page;
    };
    for (const Case& c : {Case{"drawn while the picture is held", kYellowPage},
                          Case{"drawn after its loading state showed", kSlowYellowPage}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<platform::NavigationController> navigation;
        auto shown = showSplash(navigation);
        gui::GtkWindowHost& host = *shown;
        // After the window's own observer: what the window does at the report is done by now.
        bool reported = false, heldAtReport = false, loadingAtReport = false;
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            gui::GtkWebView::kPageDrawnNotification, webView.get(), [&](const platform::Notification&) {
                if (reported || !webView->hasDrawnPage()) return;
                reported = true;
                heldAtReport = host.isHoldingPreviousLook();
                loadingAtReport = host.showsLoadingState(*webView);
            });
        navigation->pushViewController(pageScreen(), true);
        loadPage(c.page);
        EXPECT_TRUE(viewtest::spinUntil([&] { return reported; }, kPageSeconds)) << "the page never reported it drew";
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_FALSE(heldAtReport) << "the picture stayed past the page's report";
        EXPECT_FALSE(loadingAtReport) << "the loading state stayed past the page's report";
        window->setRootViewController(nullptr);
    }
}

}  // namespace
