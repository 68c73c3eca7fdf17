// What each kind of view looks like in a real window, read from pictures of it.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <memory>

#include "GtkWindowHost.h"
#include "StepSpinner.h"
#include "view_support.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ToastView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

constexpr unsigned kWhite = 0xffffff, kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kBlack = 0x000000;

// A white screen of 320 × 240 in a window, without the status bar.
struct Screen : viewtest::HostedWindowTest {
    Screen() : HostedWindowTest("views", "view-") {}

    // Starts `spinner` at (50, 50) in the window and gives its widget, mapped, and the window's
    // frame clock.
    void spinningOnScreen(platform::ActivityIndicatorView& spinner, GtkWidget*& widget, GdkFrameClock*& clock) {
        spinner.setCenter({50, 50});
        spinner.startAnimating();
        host->sync();
        widget = gtk_widget_get_last_child(host->widgetForView(&spinner));
        ASSERT_TRUE(gui::stepspinner::isSpinning(widget));
        ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_mapped(widget); }));
        clock = gtk_widget_get_frame_clock(widget);
        ASSERT_TRUE(clock);
    }
};

TEST_F(Screen, PlainViewsHonourFrameColourAlphaHiddenAndClipping) {
    auto red = add(std::make_shared<platform::View>(Rect(10, 10, 40, 40)));
    red->setBackgroundColor(Color::rgba(1, 0, 0));
    auto faded = add(std::make_shared<platform::View>(Rect(60, 10, 40, 40)));
    faded->setBackgroundColor(Color::rgba(0, 0, 1));
    faded->setAlpha(0.5);
    auto hidden = add(std::make_shared<platform::View>(Rect(110, 10, 40, 40)));
    hidden->setBackgroundColor(Color::blackColor());
    hidden->setHidden(true);
    // A clipping view cuts its child at its edge; a view that does not clip lets it out.
    auto clipping = add(std::make_shared<platform::View>(Rect(10, 100, 40, 40)));
    clipping->setClipsToBounds(true);
    auto open = add(std::make_shared<platform::View>(Rect(160, 100, 40, 40)));
    for (auto& parent : {clipping, open}) {
        auto child = std::make_shared<platform::View>(Rect(20, 0, 60, 20));
        child->setBackgroundColor(Color::rgba(0, 1, 0));
        parent->addSubview(child);
    }
    // Turned a quarter turn and stretched about its centre: the frame is the bounding box.
    auto turned = add(std::make_shared<platform::View>(Rect(270, 150, 20, 20)));
    turned->setBackgroundColor(Color::blackColor());
    turned->setTransform(platform::AffineTransform::makeScale(3, 1).rotated(M_PI / 2));

    Picture p = picture("plain");
    EXPECT_EQ(p.at(30, 30), kRed);
    EXPECT_EQ(p.at(55, 30), kWhite);
    EXPECT_EQ(p.count(Rect(70, 20, 20, 20), 0x8080ff, 8), 400);  // blue at half strength on white
    EXPECT_EQ(p.at(130, 30), kWhite);
    EXPECT_EQ(p.at(45, 110), kGreen);   // inside the clipping view
    EXPECT_EQ(p.at(60, 110), kWhite);   // cut off
    EXPECT_EQ(p.at(210, 110), kGreen);  // let out
    // Three times as wide around the same centre (280, 160).
    EXPECT_EQ(p.at(255, 160), kBlack);
    EXPECT_EQ(p.at(305, 160), kBlack);
    EXPECT_EQ(p.at(280, 145), kWhite);
    EXPECT_EQ(p.at(280, 175), kWhite);
}

TEST_F(Screen, LabelsDrawTheirTextInTheirColourSizeAndAlignment) {
    struct Case {
        platform::TextAlignment alignment;
        double y;
    };
    const Case cases[] = {{platform::TextAlignment::Left, 10}, {platform::TextAlignment::Center, 60},
                          {platform::TextAlignment::Right, 110}};
    for (const Case& c : cases) {
        auto label = add(std::make_shared<platform::Label>(Rect(10, c.y, 300, 40)));
        label->setText("MM");
        label->setFont(platform::Font::boldSystemFont(30));
        label->setTextColor(Color::rgba(0, 0, 1));
        label->setTextAlignment(c.alignment);
    }
    auto small = add(std::make_shared<platform::Label>(Rect(10, 160, 300, 40)));
    small->setText("MM");
    small->setFont(platform::Font::systemFont(10));
    small->setTextColor(Color::rgba(1, 0, 0));

    Picture p = picture("labels");
    auto inkIn = [&](double x, double y, double w, unsigned rgb) { return p.count(Rect(x, y, w, 40), rgb, 60); };
    // Left: ink in the first third only; centre: the middle; right: the last third.
    EXPECT_GT(inkIn(10, 10, 100, kBlue), 50);
    EXPECT_EQ(inkIn(110, 10, 200, kBlue), 0);
    EXPECT_GT(inkIn(110, 60, 100, kBlue), 50);
    EXPECT_EQ(inkIn(10, 60, 100, kBlue) + inkIn(210, 60, 100, kBlue), 0);
    EXPECT_GT(inkIn(210, 110, 100, kBlue), 50);
    EXPECT_EQ(inkIn(10, 110, 200, kBlue), 0);
    // A tenth of the size leaves far less ink, in its own colour.
    const int smallInk = inkIn(10, 160, 300, kRed);
    EXPECT_GT(smallInk, 0);
    EXPECT_LT(smallInk * 4, inkIn(10, 10, 300, kBlue));

    // A new text is drawn on a later turn.
    small->setText("");
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("labels-changed").count(Rect(10, 160, 300, 40), kRed, 60) == 0; }));
}

TEST_F(Screen, ImageViewsShowTheirImageAsTheirContentModeSays) {
    auto filled = add(std::make_shared<platform::ImageView>(Rect(10, 10, 80, 40)));
    filled->setImage(viewtest::solidImage(4, 4, kGreen));
    auto fitted = add(std::make_shared<platform::ImageView>(Rect(110, 10, 80, 40)));
    fitted->setImage(viewtest::solidImage(4, 4, kRed));
    fitted->setContentMode(platform::ContentMode::ScaleAspectFit);
    // Bytes that are no picture show nothing (the background stays).
    auto broken = add(std::make_shared<platform::ImageView>(Rect(210, 10, 80, 40)));
    broken->setBackgroundColor(Color::rgba(0, 0, 1));
    if (auto image = platform::Image::withData(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'))) {
        broken->setImage(*image);
    }

    // Modes that do not scale: the image at its size in points (20 pixels at scale 2 are 10
    // points), where the mode puts it.
    struct Case {
        platform::ContentMode mode;
        Rect expected;  // in the window
    };
    const Case cases[] = {
        {platform::ContentMode::Center, Rect(25, 95, 10, 10)},
        {platform::ContentMode::TopLeft, Rect(70, 80, 10, 10)},
        {platform::ContentMode::BottomRight, Rect(160, 110, 10, 10)},
        {platform::ContentMode::Top, Rect(205, 80, 10, 10)},
    };
    double x = 10;
    for (const Case& c : cases) {
        auto view = add(std::make_shared<platform::ImageView>(Rect(x, 80, 40, 40)));
        view->setImage(viewtest::solidImage(20, 20, kBlack, 2.0));
        view->setContentMode(c.mode);
        x += 60;
    }

    Picture p = picture("images");
    EXPECT_EQ(p.count(Rect(12, 12, 76, 36), kGreen, 8), 76 * 36);  // stretched over the whole frame
    EXPECT_EQ(p.count(Rect(132, 12, 36, 36), kRed, 8), 36 * 36);   // a square in the middle
    EXPECT_EQ(p.at(115, 30), kWhite);
    EXPECT_EQ(p.at(185, 30), kWhite);
    EXPECT_EQ(p.at(250, 30), kBlue);
    x = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(p.count(c.expected, kBlack, 8), 100) << static_cast<int>(c.mode);
        EXPECT_EQ(p.count(Rect(x, 80, 40, 40), kBlack, 8), 100) << "nothing else in the view";
        x += 60;
    }
}

TEST_F(Screen, AnimatingImageViewsShowTheirImagesInTurnAndStopAfterTheirRepeats) {
    auto animated = add(std::make_shared<platform::ImageView>(Rect(10, 10, 40, 40)));
    animated->setAnimationImages({viewtest::solidImage(2, 2, kRed), viewtest::solidImage(2, 2, kGreen)});
    animated->setAnimationDuration(0.4);
    animated->setAnimationRepeatCount(2);
    EXPECT_EQ(picture("animation-still").at(30, 30), kRed);  // not animating: the first image
    animated->startAnimating();
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("animation").at(30, 30) == kGreen; }, 2));
    // Two passes of 0.4 s, then the first image stays.
    viewtest::spinFor(1.0);
    EXPECT_EQ(picture("animation-ended").at(30, 30), kRed);
    viewtest::spinFor(0.3);
    EXPECT_EQ(picture("animation-ended-later").at(30, 30), kRed);
    // A still image wins once the animation stops.
    animated->setImage(viewtest::solidImage(2, 2, kBlue));
    animated->stopAnimating();
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("animation-stopped").at(30, 30) == kBlue; }, 2));
}

TEST_F(Screen, ButtonsShowTheirLooksAndTapsRunTheirActions) {
    auto button = add(std::make_shared<platform::Button>(Rect(20, 20, 120, 50)));
    button->setBackgroundImage(viewtest::solidImage(2, 2, kRed));
    button->setTitle(std::string("MMM"));
    button->setTitleColor(Color::whiteColor());
    button->titleLabel().setFont(platform::Font::boldSystemFont(24));
    int taps = 0;
    button->addAction([&](platform::Control&) { ++taps; }, platform::ControlEventTouchUpInside);

    Picture p = picture("button");
    EXPECT_EQ(p.at(25, 25), kRed);                           // the background image fills it
    EXPECT_GT(p.count(Rect(40, 25, 80, 40), kWhite, 60), 50);  // the title on it
    EXPECT_EQ(p.at(150, 45), kWhite);

    // A click is a touch through the window: down and up inside.
    host->input().pointerDown({80, 45}, 1.0);
    EXPECT_TRUE(button->isHighlighted());
    host->input().pointerUp({80, 45}, 1.1);
    EXPECT_EQ(taps, 1);
    // Released outside, it is no tap.
    host->input().pointerDown({80, 45}, 3.0);
    host->input().pointerUp({200, 200}, 3.1);
    EXPECT_EQ(taps, 1);
    // Disabled, it takes nothing.
    button->setEnabled(false);
    host->input().pointerDown({80, 45}, 5.0);
    host->input().pointerUp({80, 45}, 5.1);
    EXPECT_EQ(taps, 1);
}

TEST_F(Screen, ToolbarsDrawTheirItemsWhereAClickPressesThem) {
    auto bar = add(std::make_shared<platform::Toolbar>(Rect(0, 196, 320, 44)));
    int saves = 0, edits = 0;
    auto save = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Save,
                                                          [&](platform::BarButtonItem&) { ++saves; });
    auto edit = std::make_shared<platform::BarButtonItem>("Edit", platform::BarButtonItemStyle::Bordered,
                                                          [&](platform::BarButtonItem&) { ++edits; });
    bar->setItems({save, std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FlexibleSpace), edit});
    const auto slots = bar->slots();
    ASSERT_EQ(slots.size(), 2u);
    const Rect saveArea(slots[0].frame.origin.x, 196, slots[0].frame.size.width, 44);
    const Rect editArea(slots[1].frame.origin.x, 196, slots[1].frame.size.width, 44);
    auto blueText = [](const Picture& p, const Rect& r) { return p.count(r, 0x007aff, 80); };

    Picture p = picture("toolbar");
    EXPECT_EQ(p.count(Rect(150, 210, 20, 20), 0xf7f7f7, 2), 400) << "the bar's own colour";
    EXPECT_EQ(p.at(160, 150), kWhite) << "nothing above the bar";
    EXPECT_GT(blueText(p, saveArea), 20) << "the system item's name";
    EXPECT_GT(blueText(p, editArea), 20) << "the item's title";
    EXPECT_EQ(blueText(p, Rect(120, 196, 80, 44)), 0) << "the flexible space shows nothing";

    // Clicks are touches: the item under the pointer runs its action.
    host->input().pointerDown({editArea.midX(), 218}, 1.0);
    host->input().pointerUp({editArea.midX(), 218}, 1.1);
    host->input().pointerDown({160, 218}, 3.0);
    host->input().pointerUp({160, 218}, 3.1);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(saves, 0);

    // A disabled item is drawn faded and takes no click.
    edit->setEnabled(false);
    bar->setItems(bar->items());
    p = picture("toolbar-disabled");
    EXPECT_EQ(blueText(p, editArea), 0);
    EXPECT_GT(p.count(editArea, 0xa8cdf5, 60), 10) << "the faded title";
    host->input().pointerDown({editArea.midX(), 218}, 5.0);
    host->input().pointerUp({editArea.midX(), 218}, 5.1);
    EXPECT_EQ(edits, 1);
}

TEST_F(Screen, ActivityIndicatorsSpinAndProgressViewsFill) {
    auto backdrop = add(std::make_shared<platform::View>(Rect(0, 0, 100, 100)));
    backdrop->setBackgroundColor(Color::blackColor());
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter({50, 50});
    backdrop->addSubview(spinner);
    spinner->startAnimating();

    auto progress = add(std::make_shared<platform::ProgressView>(Rect(120, 40, 160, 10)));
    progress->setProgress(0.25);
    progress->setProgressTintColor(Color::rgba(0, 1, 0));
    progress->setTrackTintColor(Color::rgba(1, 0, 0));

    host->sync();
    GtkWidget* spinnerWidget = gtk_widget_get_last_child(host->widgetForView(spinner.get()));
    Picture p = picture("activity");
    EXPECT_TRUE(gui::stepspinner::isSpinning(spinnerWidget));
    EXPECT_GT(p.count(Rect(32, 32, 37, 37), kWhite, 100), 20);  // a light wheel on black
    EXPECT_EQ(p.at(10, 10), kBlack);
    EXPECT_EQ(p.at(130, 45), kGreen);  // the first quarter filled
    EXPECT_EQ(p.at(200, 45), kRed);    // the track after it
    EXPECT_EQ(p.at(200, 55), kWhite);  // nothing beyond its frame

    spinner->stopAnimating();  // hides when stopped
    progress->setProgress(1.0);
    ASSERT_TRUE(viewtest::spinUntil([&] { return !gtk_widget_get_visible(host->widgetForView(spinner.get())); }));
    p = picture("activity-stopped");
    EXPECT_EQ(p.count(Rect(32, 32, 37, 37), kBlack, 10), 37 * 37);
    EXPECT_EQ(p.at(270, 45), kGreen);
}

// A wait shows on any page: a white wheel over a light page stands on a dark disc of its own (a
// search whose answer is awaited is seen waiting); a gray wheel needs none.
TEST_F(Screen, AWhiteWheelShowsOnALightPage) {
    auto page = add(std::make_shared<platform::View>(Rect(0, 0, 200, 100)));
    page->setBackgroundColor(Color::rgba(0xf1 / 255.0, 0xef / 255.0, 0xe8 / 255.0));
    auto white = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    white->setCenter({50, 50});
    page->addSubview(white);
    white->startAnimating();
    auto gray = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    gray->setCenter({150, 50});
    page->addSubview(gray);
    gray->startAnimating();
    host->sync();
    Picture p = picture("white-wheel-on-light");
    // The middle of a wheel holds no spoke: the disc shows there, or the page.
    EXPECT_EQ(p.count(Rect(48, 48, 4, 4), 0x6c6b68, 16), 16) << "the white wheel's dark disc";
    EXPECT_GT(p.count(Rect(36, 36, 28, 28), kWhite, 60), 10) << "its spokes";
    EXPECT_EQ(p.count(Rect(148, 48, 4, 4), 0xf1efe8, 8), 16) << "no disc behind a gray wheel";
}

// A spinning indicator asks the window for one frame per step of its turn (twelve a second), not
// for every frame the display could show: on a machine that draws with its CPU each frame holds
// the main loop, and a launch's spinner turned at the display's rate held the keys behind it.
TEST_F(Screen, ASpinningIndicatorAsksTheWindowForAFramePerStepOfItsTurnOnly) {
    auto spinner = add(std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray));
    GtkWidget* spinnerWidget = nullptr;
    GdkFrameClock* clock = nullptr;
    spinningOnScreen(*spinner, spinnerWidget, clock);
    if (HasFatalFailure()) return;
    // Frames already asked for are painted first.
    ASSERT_TRUE(gui::waitForFrames(spinnerWidget, 2, 5));

    int paints = 0;
    const gulong counting = g_signal_connect(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }), &paints);
    const int stepsBefore = gui::stepspinner::stepsDrawn(spinnerWidget);
    // Six steps of the turn: half a second.
    const bool turned = viewtest::spinUntil([&] { return gui::stepspinner::stepsDrawn(spinnerWidget) - stepsBefore >= 6; }, 5);
    const int steps = gui::stepspinner::stepsDrawn(spinnerWidget) - stepsBefore;
    g_signal_handler_disconnect(clock, counting);
    ASSERT_TRUE(turned) << "the spinner did not turn";
    EXPECT_GE(paints, 3) << "its steps were not drawn";
    EXPECT_LE(paints, steps + 2) << paints << " frames for " << steps << " steps of the spinner";

    spinner->stopAnimating();
    host->sync();
    EXPECT_FALSE(gui::stepspinner::isSpinning(spinnerWidget));
}

// Where the window's frames are costly (drawn in software on busy cores), the spinner's steps wait
// four times as long as a frame took, so that input gets the main loop: here every frame costs
// 50 ms of work, and steps come at least 200 ms apart instead of twelve a second.
TEST_F(Screen, ASpinnersStepsWaitLongerWhenTheWindowsFramesAreCostly) {
    auto spinner = add(std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray));
    GtkWidget* spinnerWidget = nullptr;
    GdkFrameClock* clock = nullptr;
    spinningOnScreen(*spinner, spinnerWidget, clock);
    if (HasFatalFailure()) return;
    const gulong costly = g_signal_connect(clock, "paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
                                               const gint64 until = g_get_monotonic_time() + 50000;
                                               while (g_get_monotonic_time() < until) {
                                               }
                                           }), nullptr);
    ASSERT_TRUE(gui::waitForFrames(spinnerWidget, 2, 5));
    const int stepsBefore = gui::stepspinner::stepsDrawn(spinnerWidget);
    const gint64 start = g_get_monotonic_time();
    const bool turned = viewtest::spinUntil([&] { return gui::stepspinner::stepsDrawn(spinnerWidget) - stepsBefore >= 5; }, 10);
    const double seconds = (g_get_monotonic_time() - start) / 1e6;
    g_signal_handler_disconnect(clock, costly);
    ASSERT_TRUE(turned) << "the spinner did not turn";
    EXPECT_GE(seconds, 0.8) << "five steps in " << seconds << " s while each frame took 50 ms";
}

TEST_F(Screen, ScrollViewsShowTheirContentAtTheOffsetAndTheWheelMovesIt) {
    auto scroll = add(std::make_shared<platform::ScrollView>(Rect(20, 20, 100, 100)));
    scroll->setClipsToBounds(true);
    scroll->setContentSize({100, 300});
    for (int i = 0; i < 3; ++i) {
        auto band = std::make_shared<platform::View>(Rect(0, 100.0 * i, 100, 100));
        band->setBackgroundColor(i == 0 ? Color::rgba(1, 0, 0) : i == 1 ? Color::rgba(0, 1, 0) : Color::rgba(0, 0, 1));
        scroll->addSubview(band);
    }
    scroll->setContentOffset({0, 100});
    Picture p = picture("scroll");
    EXPECT_EQ(p.at(70, 70), kGreen);
    EXPECT_EQ(p.at(70, 130), kWhite);  // clipped below

    // The wheel scrolls, never past the end.
    EXPECT_TRUE(host->input().scroll({70, 70}, 0, 60, false));
    EXPECT_EQ(scroll->contentOffset().y, 160);
    EXPECT_TRUE(host->input().scroll({70, 70}, 0, 500, false));
    EXPECT_EQ(scroll->contentOffset().y, 200);
    EXPECT_FALSE(host->input().scroll({70, 70}, 0, 40, false));  // at the end: nothing took it
    EXPECT_FALSE(host->input().scroll({200, 200}, 0, -40, false));  // no scroll view there
    p = picture("scrolled");
    EXPECT_EQ(p.at(70, 70), kBlue);
}

}  // namespace

namespace {

// The widget that has the keyboard focus in the test's window.
GtkWidget* focusedWidget() {
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        g_object_unref(window);
        if (GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window))) return focus;
    }
    return nullptr;
}

// Refuses digits, as a screen's field delegate can.
struct NoDigits : platform::TextFieldDelegate {
    int returns = 0;
    bool textFieldShouldChangeCharactersInRange(platform::TextField&, size_t, size_t, const std::string& text) override {
        return text.find_first_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(platform::TextField&) override {
        ++returns;
        return true;
    }
};

TEST_F(Screen, TextViewShowsItsTextAsTextInItsColour) {
    auto text = std::make_shared<platform::TextView>(Rect(10, 10, 300, 100));
    text->setText("<b>MMMM</b> MMMM MMMM");
    text->setFont(platform::Font::boldSystemFont(20));
    text->setTextColor(Color::rgba(1, 0, 0));
    add(text);
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("textview").count(Rect(10, 10, 300, 100), kRed, 80) > 50; }));
    // An empty text leaves no ink.
    text->setText("");
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("textview-empty").count(Rect(10, 10, 300, 100), kRed, 80) == 0; }));
}

TEST_F(Screen, BannerSlidesInAsADarkStripAtTheTopAndGoes) {
    platform::ToastStyle style;
    style.text = "Harbour news";
    style.top = 0;
    style.displaySeconds = 1;
    style.slideSeconds = 0.1;
    auto toast = std::make_shared<platform::ToastView>(style, std::nullopt, std::vector<platform::ToastResponder>{});
    toast->showIn(root->view());
    // Black at 0.8 over white is a dark grey strip the height of a bar.
    auto dark = [&](const Picture& p) { return p.count(Rect(100, 5, 200, 30), kBlack, 70); };
    ASSERT_TRUE(viewtest::spinUntil([&] { return dark(picture("toast")) > 3000; }));
    EXPECT_EQ(picture("toast-below").count(Rect(100, 60, 200, 100), kBlack, 70), 0);
    ASSERT_TRUE(viewtest::spinUntil([&] { return dark(picture("toast-gone")) == 0; }, 5));
}

TEST_F(Screen, TextFieldsTakeTypingThroughTheirDelegateAndHideSecureText) {
    auto name = add(std::make_shared<platform::TextField>(Rect(20, 20, 200, 36)));
    auto password = add(std::make_shared<platform::TextField>(Rect(20, 80, 200, 36)));
    password->setSecureTextEntry(true);
    password->setPlaceholder("Password");
    NoDigits delegate;
    name->setDelegate(&delegate);
    int hides = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kKeyboardWillHideNotification, nullptr, [&](const auto&) { ++hides; });

    // A click on the field begins editing and gives its entry the keyboard.
    host->input().pointerDown({60, 38}, 1.0);
    host->input().pointerUp({60, 38}, 1.1);
    EXPECT_TRUE(name->isEditing());
    ASSERT_TRUE(viewtest::spinUntil([] { return focusedWidget() && GTK_IS_EDITABLE(focusedWidget()); }));
    GtkWidget* entry = gtk_widget_get_ancestor(focusedWidget(), GTK_TYPE_ENTRY);
    ASSERT_TRUE(entry);
    gtk_editable_set_text(GTK_EDITABLE(entry), "ann");
    EXPECT_EQ(name->text(), "ann");
    // Keys typed one after another add up: drawing the field again after a key does not take the
    // focus anew, which would select the text for the next key to replace.
    for (const char* key : {"i", "e"}) {
        int end = static_cast<int>(std::string(gtk_editable_get_text(GTK_EDITABLE(entry))).size());
        gtk_editable_insert_text(GTK_EDITABLE(entry), key, -1, &end);
        picture("text-field-typing");
        EXPECT_FALSE(gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), nullptr, nullptr)) << "after " << key;
    }
    EXPECT_EQ(name->text(), "annie");
    gtk_editable_set_text(GTK_EDITABLE(entry), "ann");
    int position = 3;
    gtk_editable_insert_text(GTK_EDITABLE(entry), "7", -1, &position);  // refused: the entry goes back
    EXPECT_EQ(name->text(), "ann");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "ann");
    g_signal_emit_by_name(entry, "activate");
    EXPECT_EQ(delegate.returns, 1);

    // The secure field is a password entry; moving there ends the first field's editing.
    host->input().pointerDown({60, 98}, 2.0);
    host->input().pointerUp({60, 98}, 2.1);
    EXPECT_TRUE(password->isEditing());
    EXPECT_FALSE(name->isEditing());
    ASSERT_TRUE(viewtest::spinUntil([] {
        return focusedWidget() && gtk_widget_get_ancestor(focusedWidget(), GTK_TYPE_PASSWORD_ENTRY);
    }));
    GtkWidget* secure = gtk_widget_get_ancestor(focusedWidget(), GTK_TYPE_PASSWORD_ENTRY);
    gtk_editable_set_text(GTK_EDITABLE(secure), "s3cret");
    EXPECT_EQ(password->text(), "s3cret");
    picture("text-fields");

    // Resigning the field is the keyboard going away.
    password->resignFirstResponder();
    EXPECT_EQ(hides, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    name->setDelegate(nullptr);
}

// Keeps at most five characters: a longer edit is cut to what fits.
struct FiveAtMost : platform::TextViewDelegate {
    int changes = 0;
    bool textViewShouldChangeTextInRange(platform::TextView& view, size_t location, size_t length,
                                         const std::string& text) override {
        const size_t kept = view.text().size() - length;
        if (kept + text.size() <= 5) return true;
        std::string cut = view.text();
        cut.replace(location, length, text.substr(0, 5 - std::min<size_t>(kept, 5)));
        view.setText(cut);
        return false;
    }
    void textViewDidChange(platform::TextView&) override { ++changes; }
};

TEST_F(Screen, EditableTextViewsTakeTypingThroughTheirDelegate) {
    auto text = add(std::make_shared<platform::TextView>(Rect(20, 20, 280, 100)));
    text->setEditable(true);
    text->setTextColor(Color::rgba(0, 0, 1));
    FiveAtMost delegate;
    text->setDelegate(&delegate);

    // A click begins editing and gives the text widget the keyboard.
    host->input().pointerDown({100, 60}, 1.0);
    host->input().pointerUp({100, 60}, 1.1);
    EXPECT_TRUE(text->isEditing());
    ASSERT_TRUE(viewtest::spinUntil([] { return focusedWidget() && GTK_IS_TEXT_VIEW(focusedWidget()); }));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focusedWidget()));
    gtk_text_buffer_insert_at_cursor(buffer, "MMM", -1);
    EXPECT_EQ(text->text(), "MMM");
    EXPECT_EQ(delegate.changes, 1);
    // Past the delegate's limit the widget shows what the view kept.
    gtk_text_buffer_insert_at_cursor(buffer, "WWWW", -1);
    EXPECT_EQ(text->text(), "MMMWW");
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    char* shown = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    EXPECT_STREQ(shown, "MMMWW");
    g_free(shown);
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("text-view-typing").count(Rect(20, 20, 280, 100), kBlue, 80) > 30; }));
    text->endEditing();
    EXPECT_FALSE(text->isEditing());
    text->setDelegate(nullptr);
}

}  // namespace
