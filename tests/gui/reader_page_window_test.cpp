// A PDF page in a real window: its tiles reach the screen as pixels, and after a double tap the
// page is drawn again at the new zoom, so a thin rule stays as sharp as it was at fit.

#include <gtest/gtest.h>

#include <memory>

#include "GtkWindowHost.h"
#include "TouchInput.h"
#include "pdfreader/ReaderContentView.h"
#include "platform/Paths.h"
#include "support/PDFFixtures.h"
#include "view_support.h"

namespace {

using platform::Rect;
using viewtest::Picture;

struct ReaderPage : viewtest::HostedWindowTest {
    ReaderPage() : HostedWindowTest("reader page", "reader-page-", Rect(0, 0, 400, 300)) {}
    platform::TemporaryHome home;
};

// Across a horizontal rule, from `top` down `rows` pixels in column `x`: how dark its darkest
// pixel is, and how many pixels are neither page nor rule (the blur around it).
struct RuleProfile {
    int darkest = 255;
    int dark = 0;     // pixels darker than half
    int between = 0;  // pixels between a quarter and three quarters of white
};

RuleProfile profile(const Picture& picture, int x, int top, int rows) {
    RuleProfile p;
    for (int y = top; y < top + rows; ++y) {
        const int value = int(picture.at(x, y) & 0xff);
        p.darkest = std::min(p.darkest, value);
        p.dark += value < 128;
        p.between += value > 64 && value < 192;
    }
    return p;
}

TEST_F(ReaderPage, APageShowsAndADoubleTapDrawsItAgainAsSharpAsAtFit) {
    platform::Application::shared().setScreenScale(1);
    // A 200 × 150 page fits the 400 × 300 window at zoom 2: its 0.5-point rule is one pixel.
    const std::string path = home.path() + "/rule.pdf";
    zvtest::FixturePage page;
    page.width = 200;
    page.height = 150;
    page.thinRules = {75.25};  // a stroke centred here covers 75 … 75.5
    page.blackBoxes = {Rect(10, 10, 20, 20)};
    ASSERT_TRUE(zvtest::writeFixturePDF(path, {page}));
    auto view = ReaderContentView::initWithFrame(Rect(0, 0, 400, 300), platform::Url::fileUrlWithPath(path), 1,
                                                 std::nullopt);
    ASSERT_DOUBLE_EQ(view->zoomScale(), 2.0);
    auto doubleTap = std::make_shared<platform::TapGestureRecognizer>(
        [&](platform::GestureRecognizer& r) { view->zoomIncrement(r); });
    doubleTap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(doubleTap);
    add(view);

    ASSERT_TRUE(viewtest::spinUntil([&] { return view->contentPage().tileLayer().subviews().size() > 0; }));
    viewtest::spinFor(0.3);
    Picture fit = picture("fit");
    // The box at (10, 10) of the page is black on screen at twice its place.
    EXPECT_LT(int(fit.at(40, 40) & 0xff), 64);
    EXPECT_GT(int(fit.at(100, 40) & 0xff), 192);
    const RuleProfile atFit = profile(fit, 300, 140, 20);
    ASSERT_LT(atFit.darkest, 128) << "the rule shows at fit";

    // A double tap at the rule's middle (page 100, 75): zoom 4 around it, the rule now at rows 150 and 151.
    ASSERT_TRUE(viewtest::untilShown(*host));
    host->input().pointerDown({200, 150}, 1.0);
    host->input().pointerUp({200, 150}, 1.05);
    host->input().pointerDown({200, 150}, 1.2);
    host->input().pointerUp({200, 150}, 1.25);
    ASSERT_DOUBLE_EQ(view->zoomScale(), 4.0);
    ASSERT_TRUE(viewtest::spinUntil([&] {
        auto& layer = view->contentPage().tileLayer();
        return layer.tileScale() == 4.0 && layer.pendingCount() == 0;
    }));
    viewtest::spinFor(0.3);
    Picture zoomed = picture("zoomed");
    const RuleProfile atFour = profile(zoomed, 300, 140, 20);
    EXPECT_LE(atFour.darkest, atFit.darkest + 16) << "the rule is as dark as at fit";
    EXPECT_EQ(atFour.dark, 2 * atFit.dark) << "the rule is twice as thick, no more";
    EXPECT_LE(atFour.between, atFit.between) << "no blur around the rule";
}

}  // namespace
