// The article page's notice board in a real window against the local sample server: "Show
// notice" reads the mapped service through the platform's API, "Post notice" replaces the notice
// with the page's data and the page shows the answer. A picture is kept in the build folder. Needs
// Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "networking/GenericBackendHandler.h"
#include "networking/GenericUtilities.h"
#include "reader_window_support.h"
#include "screens/ZVArticleViewController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class NoticeBoardWindowTest : public readertest::ReaderWindowTest {
protected:
    std::string textOf(const std::string& id) {
        return script("document.getElementById('" + id + "') ? document.getElementById('" + id + "').textContent : ''");
    }
};

TEST_F(NoticeBoardWindowTest, ThePageReadsAndPostsTheNoticeThroughTheGenericBackend) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(openFirstArticle(pointer), nullptr);
    // The board is the last part of the article.
    script("document.getElementById('board').scrollIntoView()");

    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#board-show"));
    ASSERT_TRUE(spinUntil([&] { return textOf("board-notice") == "High water 14:20. The ferry keeps to its times."; }, 15))
        << textOf("board-notice") << " / " << textOf("board-status");
    const std::string kept = GenericUtilities::getExtBaseURL() + "/board/harbour";
    EXPECT_TRUE(GenericBackendHandler::getData(kept)) << "the answer is kept";

    script("document.getElementById('board-text').value = 'Gale warning from noon'");
    ASSERT_TRUE(clickWhenSettled(pointer, "#board-post"));
    ASSERT_TRUE(spinUntil([&] { return textOf("board-status") == "Posted."; }, 15)) << textOf("board-status");
    EXPECT_EQ(textOf("board-notice"), "Gale warning from noon");
    EXPECT_FALSE(GenericBackendHandler::getData(kept)) << "the update drops the kept answer";

    // The next read fetches what the update changed.
    ASSERT_TRUE(clickWhenSettled(pointer, "#board-show"));
    ASSERT_TRUE(spinUntil([&] { return textOf("board-status").rfind("As of ", 0) == 0; }, 15)) << textOf("board-status");
    EXPECT_EQ(textOf("board-notice"), "Gale warning from noon");
    ASSERT_TRUE(pictureOfWindow("notice-board-window.png"));
}

}  // namespace
