// The gallery's caption: its own strip of three labels (measures per device kind, the labels with
// text stacked, the strip gone for a photo without texts and back with the next), and the caption
// template fetched once from the page's address on a worker and kept in the cache.

#include "gallery_extras_fixture.h"

#include "core/ZVCache.h"
#include "media/KMThumbsTableViewCell.h"
#include "media/KMThumbsViewController.h"
#include "platform/Log.h"
#include "platform/Reachability.h"

namespace {

using galleryextras::GalleryExtrasTest;
using platform::Json;
using platform::Rect;

// A customizer that makes the caption panels and keeps the HTML it is given for each.
class PanelCustomizer : public PhotoViewerCustomizationInterface {
public:
    // One entry for each call, with nullopt recorded when the gallery had no template to pass, so
    // `back()` tells what the latest panel was built from.
    std::vector<std::optional<std::string>> panels;
    bool respondsTo(Operation op) const override { return op == Operation::GetCaptionView; }
    // The index is ignored. A fresh view is returned on every call, so the gallery always gets a
    // panel.
    std::shared_ptr<platform::View> getCaptionViewForIndex(long, bool, const std::optional<std::string>& html) override {
        panels.push_back(html);
        return std::make_shared<platform::View>();
    }
};

class GalleryCaptionTest : public GalleryExtrasTest {
protected:
    // The device kind and screen of the window the gallery opens in.
    void useDevice(platform::DeviceKind kind, platform::Size portrait) {
        // Kind and screen size go in before the window is made, because the window made by SetUp
        // belongs to a 320 by 480 phone; the one made here takes its place around the same
        // navigation controller.
        auto& app = platform::Application::shared();
        app.setDeviceKind(kind);
        app.setScreenPortraitSize(portrait);
        window = mediatest::showInWindow(nav, *loop);
    }
    // The stored template file, or nothing.
    std::optional<std::string> stored() const {
        // Nullopt stands both for a key without a path and for a file that cannot be read, while
        // an empty file comes back as an empty string.
        const auto path = ZVCache::sharedCache().cachePathForKey(ALThumbsViewController::kCaptionTemplateFileName,
                                                                 ZVCacheDirectoryTemplates);
        return path ? platform::readFile(*path) : std::nullopt;
    }
    void store(const std::string& text) {
        // A failed ASSERT in a helper leaves only the helper: the test is marked as failed but
        // goes on with its next line.
        ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForKey(text, ZVCacheDirectoryTemplates,
                                                                   ALThumbsViewController::kCaptionTemplateFileName));
    }
    // A stored template keeps downloadCaptionHTML from fetching, so a case that expects a request
    // must start without the file. A missing file is fine here.
    void forgetStored() {
        if (const auto path = ZVCache::sharedCache().cachePathForKey(ALThumbsViewController::kCaptionTemplateFileName,
                                                                     ZVCacheDirectoryTemplates))
            platform::removePath(*path);
    }
    // Until the fetch has ended, one way or the other.
    bool fetchEnded(const platform::LogCapture& log) {
        // The texts must match the gallery's log lines exactly, including the two spaces before
        // "received". Create the LogCapture before starting the fetch, or the line may be missed.
        // False means that neither line came within the limit of 10.
        return loop->runUntil([&] { return log.contains("photo View Caption  received") || log.contains("is not taken"); }, 10);
    }
};

// ---- the built-in strip -------------------------------------------------------------------------

TEST_F(GalleryCaptionTest, TheStripStacksTheLabelsWithTextAtTheDeviceKindsOffsets) {
    const struct {
        const char* name;
        platform::DeviceKind kind;
        platform::Size screen;
        std::optional<std::string> album;
        std::string imageTitle, caption;
        // The margin is taken off both sides: a phone label is 320 - 2 * 10 = 300 points wide, a
        // tablet one 768 - 2 * 20 = 728.
        double margin, titleFont;
        // Top and height of the title, image title and description labels (0, 0: no room).
        double title[2], image[2], description[2];
        // Tops add up label by label. On the phone the gap is 6 and there is no padding: 20 + 6 =
        // 26, 46 + 6 = 52, 52 + 60 = 112. The tablet pads 15 above and below with gaps of 10: 15 +
        // 26 + 10 = 51, 77 + 10 = 87, 147 + 15 = 162. A label without text takes neither height
        // nor gap, so the album title alone gives 15 + 26 + 15 = 56.
        double strip;
    } cases[] = {
        {"phone, all three", platform::DeviceKind::Phone, {320, 480}, "Harbour", "Nets%20drying", "At dawn",
         10, 20, {0, 20}, {26, 20}, {52, 60}, 112},
        {"phone, no album title", platform::DeviceKind::Phone, {320, 480}, std::nullopt, "Nets", "At dawn",
         10, 20, {0, 0}, {0, 20}, {26, 60}, 86},
        {"phone, an empty album title and a caption", platform::DeviceKind::Phone, {320, 480}, "", "", "At dawn",
         10, 20, {0, 0}, {0, 0}, {0, 60}, 60},
        {"tablet, all three", platform::DeviceKind::Tablet, {768, 1024}, "Harbour", "Nets", "At dawn",
         20, 24, {15, 26}, {51, 26}, {87, 60}, 162},
        {"tablet, the album title only", platform::DeviceKind::Tablet, {768, 1024}, "Harbour", "", "",
         20, 24, {15, 26}, {0, 0}, {0, 0}, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useDevice(c.kind, c.screen);
        open(Json::array({entry(0, "", c.imageTitle, c.caption)}));
        // open() has already shown the gallery, so the album title set here needs the explicit
        // reset below to get into the labels.
        gallery->albumbTitle = c.album;
        gallery->resetCaptionViewAttributesForIndex(0);
        ASSERT_NE(gallery->descriptionView, nullptr);
        EXPECT_EQ(gallery->descriptionView->superview(), &gallery->view());
        const Rect bounds = gallery->view().bounds();
        const double width = bounds.width() - 2 * c.margin;
        // A height of 0 in the table means that the label must have the empty default frame, not a
        // zero-high one at the margin.
        const auto frameOf = [&](const double (&at)[2]) {
            return at[1] == 0 ? Rect() : Rect(c.margin, at[0], width, at[1]);
        };
        EXPECT_EQ(gallery->titleCaptionLabel->frame(), frameOf(c.title));
        EXPECT_EQ(gallery->imageTitleLabel->frame(), frameOf(c.image));
        EXPECT_EQ(gallery->descriptionCaptionLabel->frame(), frameOf(c.description));
        // The strip spans the full width without margins, and its bottom edge rests on the top of
        // the toolbar.
        EXPECT_EQ(gallery->descriptionView->frame(),
                  Rect(0, bounds.height() - gallery->getToolBarHeight() - c.strip, bounds.width(), c.strip));
        EXPECT_EQ(gallery->titleCaptionLabel->font(), (platform::Font{"Helvetica-Bold", c.titleFont, true}));
        EXPECT_EQ(gallery->descriptionCaptionLabel->font(), (platform::Font{"Helvetica", 14, false}));
        // Only the first case has a percent escape; the other titles must come through unchanged.
        EXPECT_EQ(gallery->imageTitleLabel->text(), c.imageTitle == "Nets%20drying" ? "Nets drying" : c.imageTitle) << "unescaped";
        // Takes this case's gallery off the stack, so that the next case opens its own over the
        // article screen in a new window.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(GalleryCaptionTest, TheDescriptionIsAtLeastSixtyAndAtMostTwelveHundredPointsHigh) {
    const std::string words = "The ferry leaves the outer harbour at seven and returns at dusk. ";
    std::string long20, long400;
    for (int i = 0; i < 20; ++i) long20 += words;
    for (int i = 0; i < 400; ++i) long400 += words;
    const struct {
        const char* name;
        std::string caption;
        // 61 to 1199 shows that the middle text is measured, touching neither limit; equal bounds
        // in the other rows show that the limit itself was applied.
        double low, high;
    } cases[] = {
        {"one short line", "At dawn", 60, 60},
        {"twenty sentences", long20, 61, 1199},
        {"four hundred sentences", long400, 1200, 1200},
    };
    Json list = Json::array();
    // The list's size before the push numbers the photo, so photo i carries the caption of case i,
    // which the loop below relies on.
    for (const auto& c : cases) list.push_back(entry(static_cast<int>(list.size()), "", "", c.caption));
    open(list);
    for (int i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Lays out the caption for the given index without sliding the pager there.
        gallery->resetCaptionViewAttributesForIndex(i);
        const Rect description = gallery->descriptionCaptionLabel->frame();
        EXPECT_GE(description.height(), c.low);
        EXPECT_LE(description.height(), c.high);
        // The frame must agree with getHeightForString at the label's own width, so the limits
        // have to be applied inside that method and not just in the layout.
        EXPECT_EQ(description.height(), gallery->getHeightForString(c.caption, description.width()));
        // The strip grows with it: the description ends the stack.
        EXPECT_EQ(gallery->descriptionView->frame().height(), description.maxY());
    }
}

TEST_F(GalleryCaptionTest, APhotoWithoutTextsRemovesTheStripAndTheNextCaptionBringsItBack) {
    open(Json::array({entry(0, "", "", "At dawn"), entry(1), entry(2, "", "", "At dusk")}));
    // An album title is enough to keep a strip on screen, so it must be absent for photo 1 to
    // count as having no texts.
    gallery->albumbTitle.reset();
    gallery->resetCaptionViewAttributesForIndex(0);
    ASSERT_NE(gallery->descriptionView, nullptr);
    // A weak pointer, since a strong one would keep the strip alive itself. Its expiry below
    // proves that the gallery's view let go of the strip as well as the member.
    std::weak_ptr<platform::View> first = gallery->descriptionView;

    next();
    EXPECT_EQ(gallery->currentIndex(), 1);
    EXPECT_EQ(gallery->descriptionView, nullptr);
    EXPECT_EQ(gallery->titleCaptionLabel, nullptr);
    EXPECT_EQ(gallery->descriptionCaptionLabel, nullptr);
    EXPECT_TRUE(first.expired()) << "the strip left the view";
    // Showing the chrome again on that photo brings no empty strip.
    gallery->hideBottomCaptionView(false);
    EXPECT_EQ(gallery->descriptionView, nullptr);

    next();
    ASSERT_NE(gallery->descriptionView, nullptr);
    EXPECT_EQ(gallery->descriptionView->superview(), &gallery->view());
    EXPECT_EQ(gallery->descriptionCaptionLabel->text(), "At dusk");
    // The new strip is stacked from the top again: with no title above it, the description starts
    // at 0.
    EXPECT_EQ(gallery->descriptionCaptionLabel->frame().origin.y, 0);
}

TEST_F(GalleryCaptionTest, TheStripSpeaksOfThePhotoOnScreen) {
    // Opened at the third photo.
    open(entries(6), 2);
    ASSERT_NE(gallery->descriptionCaptionLabel, nullptr);
    EXPECT_EQ(gallery->descriptionCaptionLabel->text(), "Caption 2");
    // The entry holds "Photo%202", which is the escape %20 followed by the digit 2, hence "Photo
    // 2".
    EXPECT_EQ(gallery->imageTitleLabel->text(), "Photo 2");

    // Back from the thumbnails at another photo.
    gallery->showThumbnails();
    settle();
    auto* grid = dynamic_cast<KMThumbsViewController*>(nav->topViewController());
    ASSERT_NE(grid, nullptr);
    // Has the table build its rows, so that the row asked for next exists.
    grid->tableView().reloadData();
    auto* row = dynamic_cast<KMThumbsTableViewCell*>(grid->tableView().cellForRowAtIndexPath({0, 1}).get());
    ASSERT_NE(row, nullptr);
    // The second thumb of the second row is photo 5, which makes four thumbs a row: 1 * 4 + 1 = 5.
    row->thumbViews()[1]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Gives the slide back to the gallery its time on the manual loop, before the top of the stack
    // is checked.
    loop->advance(1);
    settle();
    ASSERT_EQ(nav->topViewController(), gallery.get());
    ASSERT_EQ(gallery->centerPhotoIndex(), 5);
    EXPECT_EQ(gallery->descriptionCaptionLabel->text(), "Caption 5");
}

TEST_F(GalleryCaptionTest, HidingTheStripHidesTheCloseButtonWhenThereIsNoTopToolbar) {
    gallery = ZVScreenFactory::galleryScreen(entries(2));
    gallery->albumbTitle = "Harbour";
    nav->pushViewController(gallery, false);
    settle();
    // The close button must exist here, as the checks below dereference it. It follows the strip
    // in both directions.
    ASSERT_NE(gallery->closeButton(), nullptr);
    gallery->hideBottomCaptionView(true);
    EXPECT_TRUE(gallery->descriptionView->isHidden());
    EXPECT_TRUE(gallery->closeButton()->isHidden());
    gallery->hideBottomCaptionView(false);
    EXPECT_FALSE(gallery->descriptionView->isHidden());
    EXPECT_FALSE(gallery->closeButton()->isHidden());
}

TEST_F(GalleryCaptionTest, ACustomizerThatMakesPanelsLeavesNoStrip) {
    auto customizer = std::make_shared<PanelCustomizer>();
    // The maker hands out the same object each time, so the test sees the panels whichever call
    // made them. TearDown clears the maker.
    DefaultCustomizationFactory::setPhotoViewerCustomizerMaker([customizer] { return customizer; });
    open(entries(2));
    gallery->resetCaptionViewAttributesForIndex(0);
    // Neither a reset nor showing the chrome may fall back to the built-in strip once panels come
    // from the customizer.
    gallery->hideBottomCaptionView(false);
    EXPECT_EQ(gallery->descriptionView, nullptr);
    ASSERT_FALSE(customizer->panels.empty());
    EXPECT_EQ(customizer->panels.back(), std::nullopt) << "no template: the customizer makes its own HTML";
    EXPECT_NE(gallery->customCaptionView(), nullptr);
}

// ---- the caption template -----------------------------------------------------------------------

TEST_F(GalleryCaptionTest, OnlyATwoHundredAnswerWithATextBodyBecomesTheStoredTemplate) {
    const std::string page = "<html><body><p class=\"caption\">{{@1}}</p></body></html>";
    const struct {
        const char* name;
        int status;
        std::string body;
        bool taken;
    } cases[] = {
        {"200 with an HTML body: the template itself", 200, page, true},
        {"404 with an HTML error page", 404, "<html><body><h1>Not Found</h1></body></html>", false},
        {"200 with an empty body", 200, "", false},
        {"500", 500, page, false},
        {"200 with bytes that are no UTF-8 text", 200, std::string("<p>\xff\xfe{{@1}}</p>"), false},
        {"200 larger than a template may be", 200, std::string(ALThumbsViewController::kCaptionTemplateMaximumBytes + 1, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case stores its page. Left in place, it would stop the later fetches, and the
        // check for an empty store would fail too.
        forgetStored();
        answerTemplate([&c](httplib::Response& res, nettest::HttpServer&) {
            res.status = c.status;
            res.set_content(c.body, "text/html");
        });
        // A new capture for each case, so that the ending logged by an earlier fetch cannot
        // satisfy this wait.
        platform::LogCapture log;
        gallery = ZVScreenFactory::galleryScreen(entries(1));
        gallery->downloadCaptionHTML(templateURL());
        ASSERT_TRUE(fetchEnded(log));
        if (c.taken) {
            // The template must arrive in three places: the gallery's member, the cache file, and
            // what the gallery reads back from that file.
            EXPECT_EQ(gallery->captionHtml, c.body);
            EXPECT_EQ(stored(), c.body);
            EXPECT_EQ(gallery->getStoredCaptionHtml(), c.body);
        } else {
            // A refused answer must leave no trace in memory or on disk; a stored error page would
            // be used in place of later fetches.
            EXPECT_EQ(gallery->captionHtml, std::nullopt);
            EXPECT_EQ(stored(), std::nullopt);
        }
    }
}

TEST_F(GalleryCaptionTest, AStoredTemplateOrNoNetworkMeansNoFetch) {
    answerTemplate([](httplib::Response& res, nettest::HttpServer&) { res.set_content("<i>{{@1}}</i>", "text/html"); });
    const struct {
        const char* name;
        std::optional<std::string> storedBefore;
        bool online;
        bool asked;
        std::optional<std::string> template_;
    } cases[] = {
        {"stored and online", "<b>{{@1}}</b>", true, false, "<b>{{@1}}</b>"},
        {"stored and offline", "<b>{{@1}}</b>", false, false, "<b>{{@1}}</b>"},
        {"an empty stored file counts as none", "", true, true, "<i>{{@1}}</i>"},
        {"nothing stored and offline", std::nullopt, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetStored();
        // The empty string is still a value, so it writes an empty file, whereas nullopt writes
        // none.
        if (c.storedBefore) store(*c.storedBefore);
        platform::Reachability::setForcedStatus(c.online ? platform::ReachableViaWiFiNetwork : platform::NotReachable);
        templateRequests = 0;
        platform::LogCapture log;
        gallery = ZVScreenFactory::galleryScreen(entries(1));
        gallery->downloadCaptionHTML(templateURL());
        // Waits for a log line only where a request is due; the other rows start no fetch that
        // could log one.
        if (c.asked) {
            ASSERT_TRUE(fetchEnded(log));
        }
        // Lets the worker queue run empty and then the main loop, so that an unwanted request or a
        // late delivery would show up in the checks below.
        ASSERT_TRUE(platform::DispatchQueue::awaitGlobalWork(5));
        loop->drain();
        EXPECT_EQ(templateRequests.load(), c.asked ? 1 : 0);
        // A stored template must reach the gallery even offline, and it wins over the different
        // one the server offers.
        EXPECT_EQ(gallery->captionHtml, c.template_);
    }

    // Only http(s) addresses are fetched.
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    // Online and with nothing stored, the address's scheme is the one reason left for not
    // fetching.
    forgetStored();
    gallery = ZVScreenFactory::galleryScreen(entries(1));
    gallery->downloadCaptionHTML("file:///etc/hostname");
    ASSERT_TRUE(platform::DispatchQueue::awaitGlobalWork(5));
    loop->drain();
    EXPECT_EQ(gallery->captionHtml, std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(GalleryCaptionTest, AStallingServerNeitherHoldsTheGalleryNorOutlastsTheTimeOut) {
    answerTemplate([](httplib::Response& res, nettest::HttpServer& self) {
        // Holds the answer far longer than the 0.3 time-out given below; the wait ends early if
        // the server is released.
        self.waitUnlessReleased(10000);
        res.set_content("<p>{{@1}}</p>", "text/html");
    });
    platform::LogCapture log;
    gallery = ZVScreenFactory::galleryScreen(entries(1));
    gallery->downloadCaptionHTML(templateURL(), 0.3);
    // The call came back while the server still holds the answer.
    EXPECT_FALSE(log.contains("is not taken"));
    // Nothing has been delivered yet, as the loop has not run since the call.
    EXPECT_EQ(gallery->captionHtml, std::nullopt);
    ASSERT_TRUE(fetchEnded(log));
    EXPECT_TRUE(log.contains("is not taken: ") && log.contains("(-1001)")) << "the time-out ended it";
    EXPECT_EQ(gallery->captionHtml, std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(GalleryCaptionTest, AFetchedTemplateFillsTheCustomizersPanelFromTheNextChromeUpdate) {
    auto customizer = std::make_shared<PanelCustomizer>();
    DefaultCustomizationFactory::setPhotoViewerCustomizerMaker([customizer] { return customizer; });
    // Set by the test and read by the server's handler on another thread, hence atomic.
    std::atomic<bool> release{false};
    // The handler waits in short steps until the test lets it answer. It also stops when the
    // server is released, so a test that fails early does not leave it waiting.
    answerTemplate([&release](httplib::Response& res, nettest::HttpServer& self) {
        while (!release && !self.released()) self.waitUnlessReleased(5);
        res.set_content("<p>{{@1}}</p><p>{{@1}}</p>", "text/html");
    });
    platform::LogCapture log;
    gallery = ZVScreenFactory::galleryScreen(entries(3));
    gallery->downloadCaptionHTML(templateURL());
    nav->pushViewController(gallery, false);
    settle();
    ASSERT_FALSE(customizer->panels.empty());
    EXPECT_EQ(customizer->panels.back(), std::nullopt) << "the gallery opened without waiting for the template";

    release = true;
    ASSERT_TRUE(fetchEnded(log));
    ASSERT_TRUE(gallery->captionHtml);
    // The arrival of the template does not redraw the panel already shown; moving to photo 1 makes
    // a new one.
    next();
    // Both placeholders are filled, not just the first, with the caption of photo 1.
    EXPECT_EQ(customizer->panels.back(), "<p>Caption 1</p><p>Caption 1</p>");
    // The file keeps the placeholders, so the stored template can serve other photos.
    EXPECT_EQ(stored(), "<p>{{@1}}</p><p>{{@1}}</p>");
}

}  // namespace
