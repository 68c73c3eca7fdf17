// The PDF reader's bars in a real window: the thumbnails bar's mode switch draws its selected
// segment and changes with a click; the page bar's badge shows and a drag along the bar turns the
// page once the finger rests.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GtkWindowHost.h"
#include "TouchInput.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderMainPagebar.h"
#include "pdfreader/ThumbsMainToolbar.h"
#include "support/PDFFixtures.h"
#include "view_support.h"
#include "platform/Paths.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

struct ReaderBars : viewtest::HostedWindowTest {
    ReaderBars() : HostedWindowTest("reader bars", "reader-") {}
    platform::TemporaryHome home;
};

TEST_F(ReaderBars, TheModeSwitchFillsItsSelectedSegmentAndAClickSelectsTheOther) {
    auto toolbar = ThumbsMainToolbar::create(Rect(0, 0, 320, 44), "Report");
    auto& control = toolbar->showControl();
    control.setTintColor(Color::rgba(0, 0, 1));
    root->view().addSubview(toolbar);
    std::vector<long> modes;
    struct Recorder : ThumbsMainToolbarDelegate {
        std::vector<long>* modes;
        void tappedInToolbarDoneButton(ThumbsMainToolbar&, platform::Button&) override {}
        void tappedInToolbarShowControl(ThumbsMainToolbar&, platform::SegmentedControl& c) override {
            modes->push_back(c.selectedSegmentIndex());
        }
    } recorder;
    recorder.modes = &modes;
    toolbar->setDelegate(&recorder);

    // The switch spans x 234…312: the left half (all pages) is filled with the tint.
    Picture p = picture("segments-left");
    EXPECT_EQ(p.at(237, 12), 0x0000ffu);
    EXPECT_NE(p.at(308, 12), 0x0000ffu);

    ASSERT_TRUE(viewtest::untilShown(*host));
    host->input().pointerDown({300, 23}, 1.0);
    host->input().pointerUp({300, 23}, 1.1);
    EXPECT_EQ(modes, std::vector<long>{ThumbsMainToolbar::kBookmarkedSegment});
    viewtest::spinFor(0.2);
    p = picture("segments-right");
    EXPECT_EQ(p.at(308, 12), 0x0000ffu);
    EXPECT_NE(p.at(237, 12), 0x0000ffu);
    toolbar->setDelegate(nullptr);
}

TEST_F(ReaderBars, DraggingAlongThePageBarTurnsThePageWhenTheFingerRests) {
    const std::string path = ReaderDocument::documentsPath() + "/ten-pages.pdf";
    ASSERT_TRUE(zvtest::writeFixturePDF(path, std::vector<zvtest::FixturePage>(10)));
    auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    ASSERT_NE(document, nullptr);
    auto bar = ReaderMainPagebar::create(Rect(0, 240 - 48, 320, 48), document);
    root->view().addSubview(bar);
    bar->layoutSubviews();
    struct Recorder : ReaderMainPagebarDelegate {
        std::vector<int> pages;
        ReaderDocument* document = nullptr;
        void pagebarGotoPage(ReaderMainPagebar&, int page) override {
            pages.push_back(page);
            document->setPageNumber(page);
            bar->updatePagebar();
        }
        ReaderMainPagebar* bar = nullptr;
    } recorder;
    recorder.document = document.get();
    recorder.bar = bar.get();
    bar->setDelegate(&recorder);

    Picture p = picture("pagebar");
    // The badge (black at 0.4 over white) floats above the bar, centred.
    const unsigned badge = p.at(160 - 40, 240 - 48 - 46 + 3);
    EXPECT_LT(badge & 0xff, 0xd0u);
    EXPECT_EQ(bar->pageNumberLabel().text(), "1 of 10");

    // The row of 10 thumbnails spans x 41…279; drag from page 1 to the right end and hold.
    const Rect track = bar->trackControl().frame();
    const double y = 240 - 24;
    ASSERT_TRUE(viewtest::untilShown(*host));
    host->input().pointerDown({track.minX() + 3, y}, 1.0);
    host->input().pointerMove({track.minX() + 100, y}, 1.1);
    host->input().pointerMove({track.maxX() - 3, y}, 1.2);
    EXPECT_EQ(bar->pageNumberLabel().text(), "10 of 10");
    EXPECT_TRUE(viewtest::spinUntil([&] { return !recorder.pages.empty(); }, 2));
    host->input().pointerUp({track.maxX() - 3, y}, 1.6);
    EXPECT_EQ(recorder.pages, std::vector<int>{10});
    bar->setDelegate(nullptr);
}

}  // namespace
