// The sections and the about page in a real window against the local sample server, driven by the
// X server's pointer: the home page's sections link shows the sections page in its popover, and
// its about link shows the about page under a navigation bar whose drawn "Cancel" closes it; a
// category of the sections page opens its list and leaves no activity wheel behind. Pictures are
// kept in the build folder. Needs Xvfb with the XTEST extension (run under
// xvfb-run).

#include <gtest/gtest.h>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverController.h"
#include "reader_window_support.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVGeneralViewController.h"
#include "screens/ZVSectionsViewController.h"
#include "support/PageScriptForTests.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

bool isBarBlue(unsigned c) {
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return b > 180 && r < 120 && b > g + 40;
}
bool isDarkText(unsigned c) { return ((c >> 16) & 0xff) < 90 && ((c >> 8) & 0xff) < 90 && (c & 0xff) < 90; }

class SectionsWindowTest : public readertest::ReaderWindowTest {
protected:
    // What the window shows modally over everything else; nullptr when nothing is presented.
    platform::ViewController* presented() {
        platform::ViewController* shown = delegate().window()->rootViewController();
        while (shown && shown->presentedViewController()) shown = shown->presentedViewController();
        return shown == delegate().window()->rootViewController() ? nullptr : shown;
    }

    // The web view of the sections page shown in a popover (or pushed), nullptr while none shows.
    gui::GtkWebView* sectionsPage() {
        for (const auto& popover : platform::PopoverController::visiblePopovers(delegate().window().get())) {
            if (auto* page = dynamic_cast<ZVSectionsViewController*>(popover->contentViewController()))
                return dynamic_cast<gui::GtkWebView*>(page->webView.get());
        }
        if (auto* page = dynamic_cast<ZVSectionsViewController*>(topScreen()))
            return dynamic_cast<gui::GtkWebView*>(page->webView.get());
        return nullptr;
    }

    // An activity wheel (the application's, tag 12) shown anywhere in the window.
    static bool wheelIn(const platform::View& view) {
        if (view.isHidden()) return false;
        if (view.tag() == 12) return true;
        for (const auto& subview : view.subviews())
            if (wheelIn(*subview)) return true;
        return false;
    }
    bool wheelShown() { return wheelIn(*delegate().window()); }
};

TEST_F(SectionsWindowTest, TheSectionsOpenInTheirPopoverAndTheAboutPageClosesByItsCancel) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ZVViewController* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);

    // The sections: a popover over the home page, listing the root categories.
    ASSERT_TRUE(spinUntil([&] { return pageValue("String(!!document.getElementById('sections-link'))") == "true"; }, 10));
    ASSERT_TRUE(clickWhenSettled(pointer, "#sections-link"));
    ASSERT_TRUE(spinUntil([&] { return sectionsPage() && !sectionsPage()->isLoading(); }, 30)) << "no sections popover";
    auto listed = [&] {
        return sectionsPage()->stringByEvaluatingJavaScript("String(document.querySelectorAll('#sections li a').length)");
    };
    // Four categories, the tags, the mail to the desk and the refresh link.
    ASSERT_TRUE(spinUntil([&] { return listed() == "7"; }, 10)) << listed();
    EXPECT_EQ(topScreen(), home) << "the sections show over the screen that asked";
    auto sections = picture("sections-window.png");
    ASSERT_TRUE(sections) << "no picture of the window";
    const platform::Point masthead = inPicture(*sectionsPage(), {200, 3});
    EXPECT_TRUE(readertest::isMastheadBlue(sections->at(static_cast<int>(masthead.x), static_cast<int>(masthead.y))))
        << "the sections page is not drawn in its popover";

    // A touch outside the popover closes it, and only that: the category card under the finger
    // does not open.
    ASSERT_TRUE(clickElement(pointer, "#categories .card:nth-of-type(3)"));
    ASSERT_TRUE(spinUntil([&] { return sectionsPage() == nullptr; }, 10)) << "the popover stays";
    spinUntil([&] { return topScreen() != home; }, 3);
    EXPECT_EQ(topScreen(), home) << "the touch that closed the popover opened the card under it";
    int x = 0, y = 0;

    // The about page: a general screen under a navigation bar titled "About", with "Cancel".
    ASSERT_TRUE(clickWhenSettled(pointer, "#about-link"));
    ZVGeneralViewController* about = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* wrapper = dynamic_cast<platform::NavigationController*>(presented());
            about = wrapper ? dynamic_cast<ZVGeneralViewController*>(wrapper->topViewController()) : nullptr;
            return about && about->webView && !about->webView->isLoading() &&
                   about->webView->stringByEvaluatingJavaScript("String(!!document.getElementById('about'))") == "true";
        },
        30))
        << "the about page did not open";
    auto& bar = about->navigationController()->navigationBar();
    ASSERT_FALSE(bar.isHidden());
    const auto slots = bar.slots();
    ASSERT_EQ(slots.size(), 2u);
    ASSERT_EQ(slots[0].text, "Cancel");
    ASSERT_EQ(slots[1].text, "About");

    std::optional<viewtest::Picture> shown;
    auto count = [&](const platform::BarSlot& slot, bool (*test)(unsigned)) {
        const platform::Point from = inPicture(bar, slot.frame.origin);
        const platform::Point to = inPicture(bar, {slot.frame.maxX(), slot.frame.maxY()});
        int n = 0;
        for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py)
            for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) n += test(shown->at(px, py)) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            shown = picture("about-window.png");
            return shown && count(slots[0], isBarBlue) > 10;
        },
        10))
        << "the Cancel item is not drawn";
    EXPECT_GT(count(slots[1], isDarkText), 10) << "the title is not drawn";

    // A click on the drawn "Cancel" closes the about page.
    const platform::Point cancel = inPicture(bar, slots[0].frame.center());
    ASSERT_TRUE(pointer.screenPoint(host_->contentWidget(), cancel, x, y));
    pointer.moveTo(x, y);
    pointer.press(true);
    pointer.press(false);
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return presented() == nullptr; }, 10))
        << "Cancel did not close the about page";
    EXPECT_EQ(topScreen(), home);
}

TEST_F(SectionsWindowTest, ACategoryOfTheSectionsOpensItsListAndNoWheelStays) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ZVViewController* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(spinUntil([&] { return pageValue("String(!!document.getElementById('sections-link'))") == "true"; }, 10));
    // Twice: the second opening finds the sections page loaded and the list of the first gone.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(clickWhenSettled(pointer, "#sections-link"));
        ASSERT_TRUE(spinUntil([&] { return sectionsPage() && !sectionsPage()->isLoading(); }, 30)) << "no sections popover";
        ASSERT_TRUE(spinUntil([&] { return sectionsPage()->stringByEvaluatingJavaScript("String(document.querySelectorAll('#sections li a').length)") == "7"; }, 10));
        // The fourth section (Sport) has articles of its own.
        ASSERT_TRUE(waitUntilSettled("#sections li:nth-of-type(4) a", sectionsPage()));
        ASSERT_TRUE(clickElementOf(pointer, sectionsPage(), "#sections li:nth-of-type(4) a"));
        ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticlesViewController>(); }, 30)) << "the section's list was not pushed";
        ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10));
        // The wheel of the opening is gone with it and comes no more (it was due 0.75 s after the click).
        EXPECT_FALSE(spinUntil([&] { return wheelShown(); }, 1.5)) << "a wheel spins over the shown list";
        EXPECT_TRUE(topScreen()->view().isUserInteractionEnabled());
        EXPECT_TRUE(pictureOfWindow("sections-category-window.png"));
        ASSERT_TRUE(clickInArticleWhenSettled(pointer, "a.back"));
        ASSERT_TRUE(spinUntil([&] { return topScreen() == home && homeWebView() && !homeWebView()->isLoading(); }, 20))
            << "back did not return home";
        EXPECT_FALSE(wheelShown()) << "a wheel spins over the home page";
    }
}

// Section titles that look like markup or end a script string, one per category: the sections
// page opened from the toolbar finishes and lists each title as its text.
TEST_F(SectionsWindowTest, SectionTitlesThatLookLikeMarkupOpenFromTheToolbarAndShowAsText) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    const std::vector<std::string> titles = {"Cul<!--<script>ture", "Ends</script>]]><SCRIPT>",
                                             "q'u\"o`t\\e\u2028l\u2029s", std::string("n\0ul", 4)};
    publication = zvtest::samplePublicationWithToolbars();
    for (size_t at = 0; at < titles.size(); ++at) publication.categories[at]["category_title"] = titles[at];
    ASSERT_NE(launchSampleToHome(), nullptr);
    gui::GtkWebView* bar = toolbarPage();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(spinUntil([&] { return pageValueOf(bar, "String(!!document.getElementById('sections-link'))") == "true"; }, 10));
    ASSERT_TRUE(clickElementOf(pointer, bar, "#sections-link"));

    ASSERT_TRUE(spinUntil([&] { return sectionsPage() && !sectionsPage()->isLoading(); }, 30)) << "no sections page";
    // The page ran to its end: its links are there, the four sections first.
    const auto shown = [&] {
        return platform::parseJson(pageValueOf(sectionsPage(),
            "JSON.stringify(Array.from(document.querySelectorAll('#sections li a')).map(function (a) { return a.textContent; }))"));
    };
    ASSERT_TRUE(spinUntil([&] { auto list = shown(); return list && list->size() == 7; }, 20))
        << "the sections page did not finish: " << pageValueOf(sectionsPage(), "document.body.innerHTML");
    const auto list = shown();
    for (size_t at = 0; at < titles.size(); ++at) EXPECT_EQ((*list)[at], titles[at]) << at;
}

}  // namespace
