// A desktop user's keys in the real window against the sample server: Escape closes the About
// sheet, Alt+Left goes back from an article to its list, the PDF reader turns its pages by the
// arrows, End and Home and closes by Escape, and the window's title names what is shown. Needs Xvfb
// (run under xvfb-run).

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/NavigationController.h"
#include "reader_window_support.h"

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

}  // namespace
