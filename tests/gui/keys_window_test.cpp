// A desktop user's keys in the real window against the sample server: Escape closes the About
// sheet, Alt+Left goes back from an article to its list, the PDF reader turns its pages by the
// arrows, End and Home and closes by Escape, the outside site shown in the reader is left by every
// key and by its back button, and the window's title names what is shown. Needs Xvfb (run under
// xvfb-run).

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/NavigationController.h"
#include "support/PageScriptForTests.h"
#include "platform/ui/WayBack.h"
#include "reader_window_support.h"
#include "media/ZVVideoPlayer.h"
#include "platform/ui/KeyCommand.h"
#include "screens/ZLURLViewController.h"

#include "OutsideSite.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class KeysWindowTest : public readertest::ReaderWindowTest {
protected:
    bool titleHas(const std::string& words) {
        return spinUntil([&] { return host_->title().find(words) != std::string::npos; }, 10);
    }
};

TEST_F(KeysWindowTest, EscapeClosesTheAboutSheet) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(titleHas("Harbour Gazette")) << host_->title();

    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(clickWhenSettled(pointer, "#about-link"));
    ASSERT_TRUE(spinUntil([&] { return presented() != nullptr; }, 20)) << "the About sheet did not open";
    EXPECT_TRUE(titleHas("About")) << host_->title();
    ASSERT_TRUE(pointer.key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return presented() == nullptr; }, 10)) << "Escape left the About sheet open";
    EXPECT_EQ(topScreen(), home);
}

TEST_F(KeysWindowTest, AltLeftLeavesTheArticleAndThePdfReaderTakesPageKeys) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    const std::string title = script("document.title");
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(titleHas(title)) << "the window names the article: " << host_->title();

    // The PDF reader: the arrows, End and Home turn its pages; Escape closes it.
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#report-link"));
    ASSERT_TRUE(spinUntil([&] { return readerPageDrawn(1); }, 30)) << "the report did not open in the reader";
    EXPECT_TRUE(titleHas(readerOnTop()->title())) << "the window names the document: " << host_->title();
    EXPECT_FALSE(readerOnTop()->title().empty());
    ASSERT_TRUE(pointer.key("Right"));
    ASSERT_TRUE(spinUntil([&] { return readerOnTop() && readerOnTop()->currentPage() == 2; }, 10)) << "Right did not turn";
    ASSERT_TRUE(pointer.key("End"));
    ASSERT_TRUE(spinUntil([&] { return readerOnTop() && readerOnTop()->currentPage() == readerOnTop()->maximumPage(); }, 10));
    ASSERT_TRUE(pointer.key("Home"));
    ASSERT_TRUE(spinUntil([&] { return readerOnTop() && readerOnTop()->currentPage() == 1; }, 10));
    ASSERT_TRUE(pointer.key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return readerOnTop() == nullptr && topScreen() == article; }, 15)) << "Escape did not close the reader";

    // Alt+Left: the article's back link, to its list.
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return !host_->isHoldingPreviousLook(); }, 10));
    ASSERT_TRUE(pointer.key("Left", {"Alt_L"}));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) != nullptr; }, 15))
        << "Alt+Left did not go back";
}

// The regatta clip returns to the article by itself at its end. Escape as it ends (the player gone
// from the screens, the window not showing the article yet) is not lost: it waits until the window
// shows the article, and then leaves it for its list.
TEST_F(KeysWindowTest, EscapeAsTheClipEndsActsOnTheArticleOnceItShows) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(launchSampleToHome(), nullptr);
    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(4)"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticlesViewController>(); }, 30));
    auto* list = topScreen();
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10));
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#articles .row:nth-of-type(2)"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticleViewController>(); }, 30));
    auto* article = topScreen();
    ASSERT_EQ(script("document.title"), "Sailing lessons for every school year");

    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "a[href$=\"clip.mp4\"]"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVVideoPlayer*>(presented()) != nullptr; }, 20)) << "the clip did not open";
    EXPECT_TRUE(titleHas("Video")) << host_->title();
    // The clip ends and its player goes; the key comes in the same turn of the loop.
    ASSERT_TRUE(spinUntil([&] { return presented() == nullptr; }, 20)) << "the clip did not end by itself";
    const bool shown = delegate().window()->showsTopScreen();
    EXPECT_TRUE(host_->performKeyCommand(platform::KeyCommand::Close));
    if (!shown) {
        EXPECT_EQ(topScreen(), article) << "Escape acted before the window showed the article";
    }
    EXPECT_TRUE(spinUntil([&] { return topScreen() == list; }, 15)) << "Escape pressed as the clip ended was lost";
}

// The sample article's "The harbour's site in the reader" shows the outside site in the URL
// screen, whose page takes no command of the reader: Escape, Alt+Left, BackSpace and the back
// button given to the screen each lead back to the article.
TEST_F(KeysWindowTest, TheOutsideSiteInTheReaderIsLeftByEveryKeyAndByItsBackButton) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    sampleserver::OutsideSite outside;
    ASSERT_TRUE(outside.start(0));
    publication = zvtest::samplePublicationWithToolbars();
    startServer();
    server->setOutsideRoot(outside.rootURL());
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(4)"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticlesViewController>(); }, 30));
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10));
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#articles .row:nth-of-type(1)"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticleViewController>(); }, 30));
    auto* article = topScreen();

    for (const std::string way : {"Escape", "Alt+Left", "BackSpace", "its back button"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(spinUntil([&] { return script("String(!!document.getElementById('outside-panel-link'))") == "true"; }, 10));
        ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#outside-panel-link"));
        ZLURLViewController* shown = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                shown = dynamic_cast<ZLURLViewController*>(topScreen());
                auto* page = shown ? homeWebView() : nullptr;
                return page && !page->isLoading() && page->request().url.absoluteString() == outside.rootURL() + "/";
            },
            30))
            << "the outside page did not show in the URL screen";
        // Clicked only once the screen has come to rest (its way back slides in with it).
        ASSERT_TRUE(screenAtRest(shown));
        const platform::WayBackControl control = platform::wayBackControl(*shown);
        ASSERT_TRUE(control) << "no way back";
        EXPECT_EQ(control.view->tag(), platform::kGivenBackButtonTag);
        EXPECT_TRUE(platform::isShownToReader(control)) << "the back button is not where the reader sees it";
        if (way == "Escape") {
            // The strip of the back button paints itself: nothing of the screens below (the list's
            // heading and its rule) shows beside the button.
            const platform::View& strip = *control.view->superview();
            const platform::Point from = inPicture(strip, {0, 0});
            const platform::Point to = inPicture(strip, {strip.bounds().width(), strip.bounds().height()});
            const platform::Point button = inPicture(*control.view, {control.view->bounds().width() + 8, 0});
            const auto shownPicture = pictureOfWindow("outside-site-shown.png");
            ASSERT_TRUE(shownPicture);
            const platform::Color c = platform::givenStripColor();
            const unsigned rgb = (unsigned(c.red * 255 + 0.5) << 16) | (unsigned(c.green * 255 + 0.5) << 8) |
                                 unsigned(c.blue * 255 + 0.5);
            const platform::Rect beside(button.x, from.y + 2, to.x - 2 - button.x, to.y - from.y - 4);
            // (A few pixels of the button's soft shadow may reach past its frame.)
            const int other = int(beside.width()) * int(beside.height()) - shownPicture->count(beside, rgb, 4);
            EXPECT_LT(other, 40) << "the page below shows in the back button's strip";
        }
        if (way == "Escape") ASSERT_TRUE(pointer.key("Escape"));
        else if (way == "Alt+Left") ASSERT_TRUE(pointer.key("Left", {"Alt_L"}));
        else if (way == "BackSpace") ASSERT_TRUE(pointer.key("BackSpace"));
        else {
            ASSERT_TRUE(spinUntil([&] {
                GtkWidget* button = host_->widgetForView(control.view);
                return button && gtk_widget_get_mapped(button) && !host_->isSliding(control.view);
            }, 10)) << "the back button is not on screen";
            ASSERT_TRUE(clickView(pointer, *control.view, control.area.center()));
        }
        ASSERT_TRUE(spinUntil([&] { return topScreen() == article && homeWebView() && !homeWebView()->isLoading(); }, 20))
            << "still on " << (topScreen() ? topScreen()->className() : "no screen");
    }
    const auto picture = pictureOfWindow("outside-site-left.png");
    EXPECT_TRUE(picture) << "no picture of the window";
    outside.stop();
}

// Escape and BackSpace typed into a text field (the top toolbar's search box, the article's own
// note field and review box) are the field's: BackSpace deletes, on an empty field too, and Escape
// takes the focus from the field; no screen leaves. With nothing typed into, Escape leaves the
// article again.
TEST_F(KeysWindowTest, EscapeAndBackSpaceInATextFieldLeaveNoScreen) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    const size_t depth = delegate().navController()->viewControllers().size();
    gui::GtkWebView* toolbar = toolbarPage();
    ASSERT_NE(toolbar, nullptr);
    gui::GtkWebView* page = homeWebView();

    struct Field {
        gui::GtkWebView* web;
        const char* selector;
    };
    for (const Field field : {Field{toolbar, "#term"}, Field{page, "#note-text"}, Field{page, "#review-text"}}) {
        SCOPED_TRACE(field.selector);
        auto value = [&] {
            return field.web->stringByEvaluatingJavaScript(zvtest::testScript(std::string("document.querySelector('") + field.selector + "').value"));
        };
        auto focused = [&] {
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(gtk_widget_get_root(field.web->widget())));
            return focus && (focus == field.web->widget() || gtk_widget_is_ancestor(focus, field.web->widget())) &&
                   field.web->stringByEvaluatingJavaScript(zvtest::testScript(std::string("String(document.activeElement === document.querySelector('") +
                                                           field.selector + "'))")) == "true";
        };
        ASSERT_TRUE(waitUntilSettled(field.selector, field.web));
        ASSERT_TRUE(clickElementOf(pointer, field.web, field.selector));
        ASSERT_TRUE(spinUntil(focused, 10)) << "the field did not take the focus";
        ASSERT_TRUE(pointer.type("abc")) << "no key codes on this X server";
        ASSERT_TRUE(spinUntil([&] { return value() == "abc"; }, 10)) << value();
        // BackSpace deletes, also once the field is empty; the letter typed after it shows that
        // the field had every key.
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(pointer.key("BackSpace"));
        ASSERT_TRUE(pointer.type("x"));
        ASSERT_TRUE(spinUntil([&] { return value() == "x"; }, 10)) << value();
        EXPECT_EQ(topScreen(), article) << "BackSpace in the field left the article";
        ASSERT_TRUE(pointer.key("Escape"));
        ASSERT_TRUE(spinUntil([&] { return !focused() || topScreen() != article; }, 10)) << "Escape left the focus in the field";
        EXPECT_EQ(topScreen(), article) << "Escape in the field left the article";
        EXPECT_EQ(value(), "x") << "the field keeps what was typed";
        EXPECT_EQ(delegate().navController()->viewControllers().size(), depth);
    }
    const auto picture = pictureOfWindow("typing-escape.png");
    EXPECT_TRUE(picture) << "no picture of the window";

    // Nothing is typed into now: Escape leaves the article for its list.
    ASSERT_TRUE(pointer.key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) != nullptr; }, 20))
        << "Escape did not leave the article";
    EXPECT_EQ(delegate().navController()->viewControllers().size(), depth - 1);
}

}  // namespace
