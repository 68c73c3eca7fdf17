// Answers of a long piece of native work reach the pages of the real window in the order the
// reader made them: two pages whose callback returns at once, a stream of reports that each go to
// both through the answer encoder while the loop also serves a question to one of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GtkWebView.h"
#include "web_support.h"
#include "platform/MainLoop.h"
#include "templates/ZVBridgeAnswer.h"

namespace {

TEST(PageAnswersWindowTest, EveryPageGetsTheReportsInTheOrderTheyWereMade) {
    ASSERT_TRUE(webtest::displayReady()) << "no display: run under xvfb-run";
    auto& loop = platform::MainLoop::main();
    std::vector<std::shared_ptr<gui::GtkWebView>> pages;
    for (int i = 0; i < 2; ++i) {
        auto page = std::make_shared<gui::GtkWebView>(platform::Rect(0, 0, 200, 200));
        page->loadHTMLString("<html><body><script>var zvSeen = []; var oTmpl = {seen: function (v) { zvSeen.push(v); }};"
                             "</script></body></html>",
                             platform::Url());
        ASSERT_TRUE(loop.runUntil([&] { return page->stringByEvaluatingJavaScript("typeof oTmpl") == "object"; }, 10));
        pages.push_back(page);
    }
    // Reports come as loop tasks, as a download's progress does; one page is also asked something
    // meanwhile, as screens do.
    constexpr int kReports = 40;
    for (int i = 0; i < kReports; ++i) {
        loop.post([&pages, i] {
            for (auto& page : pages) ZVBridgeAnswer::answer(*page, "seen", platform::Json(i));
        });
    }
    EXPECT_EQ(pages.front()->stringByEvaluatingJavaScript("'asked'"), "asked");

    std::string expected = "0";
    for (int i = 1; i < kReports; ++i) expected += "," + std::to_string(i);
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        std::string seen;
        ASSERT_TRUE(loop.runUntil([&] {
            seen = pages[p]->stringByEvaluatingJavaScript("zvSeen.join(',')");
            return std::count(seen.begin(), seen.end(), ',') + 1 >= kReports;
        }, 20)) << seen;
        EXPECT_EQ(seen, expected);
    }
}

}  // namespace
