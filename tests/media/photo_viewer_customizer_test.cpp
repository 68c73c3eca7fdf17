// The gallery's look from the customization file: the top bar's colours and style, the position
// counting the related-galleries page, the share button on that page, the caption panel (open,
// collapsed, across photos, the corner tap, rotation), what its web view may load, and the related
// page itself: the articles found in the order of the page's context, their thumbnails, and the
// page a tapped row opens.

#include <gtest/gtest.h>

#include "bad_pictures.h"
#include "gallery_fixture.h"

#include "core/CustomizationSingleton.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "media/DefaultPhotoViewerCustomizationController.h"
#include "media/KMThumbsViewController.h"
#include "media/KMURLRequestQueue.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Label.h"
#include "screens/ZVScreenFactory.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;
using Customizer = DefaultPhotoViewerCustomizationController;

// The phone's screen without the status bar, and the open panel's height there.
constexpr double kW = 320, kH = 460, kPanel = kH * 0.25 + 50;
// The background expected wherever the customization gives no usable colour.
const Color kDefaultBar = Color::blackColor().withAlpha(0.7);

// "black_share_" for ".../black_share_@2x.png": the file's name without scale or type; "(bytes)"
// for a picture that came over the network.
std::string imageName(const std::optional<platform::Image>& image) {
    if (!image) return "(none)";
    // A picture made from downloaded data has no file behind it, so an empty path marks it.
    if (image->path().empty()) return "(bytes)";
    std::string name = std::filesystem::path(image->path()).stem().string();
    if (name.ends_with("@2x")) name.resize(name.size() - 3);
    return name;
}

// An article as the data source holds it. Its page address ends in the id, so article "2" can be
// told from article "1" by the address it opens.
Json article(const std::string& id, const std::string& smallImage = "") {
    Json a{{"item_id", id}, {"title", "Story " + id}, {"article_url", "article/40374/7/" + id}};
    // The pictures are JSON text inside the JSON, not a nested object, so a reader has to parse
    // this field a second time. Without a picture the key is left out.
    if (!smallImage.empty()) a["images"] = platform::toJsonText(Json{{"images", Json::array({{{"smallImageUrl", smallImage}}})}});
    return a;
}

// Category 7 holding articles "1" ... "count".
void putCategory(int count, const std::function<std::string(int)>& smallImage = nullptr) {
    Json articles = Json::array();
    for (int n = 1; n <= count; ++n) articles.push_back(article(std::to_string(n), smallImage ? smallImage(n) : ""));
    // The articles sit under a key equal to the category's own id. Each call replaces the whole
    // data source, so a test has only the last category it put.
    ZVDataSourceManager::sharedInstance().setDataSource(Json::array({{{"cid", "7"}, {"subcats", Json::array()}, {"7", articles}}}));
}

// A gallery context naming the related articles. Only the first entry carries the category: for
// "30", "999" and 5 just "30" has category_id "7", and the others must be looked up there too. The
// ids are Json so that a test can mix text and numbers.
std::string related(const std::vector<Json>& ids) {
    Json list = Json::array();
    for (size_t i = 0; i < ids.size(); ++i) {
        Json entry{{"item_id", ids[i]}};
        if (i == 0) entry["category_id"] = "7";
        list.push_back(entry);
    }
    return platform::toJsonText(Json{{"related", list}});
}

// Opens galleries with the customizer installed and reaches the customizer, the position label and
// the share button through the gallery on show. open(), next() and tap() return only after the
// loop has settled or the clock has moved on, so checks can follow them directly.
class PhotoViewerCustomizerTest : public mediatest::GalleryFixture<platform::ViewController> {
protected:
    // The customizer is installed before any gallery is opened, so every gallery of the test gets
    // it.
    void SetUp() override {
        GalleryFixture::SetUp();
        installPhotoViewerCustomizer();
    }
    // The bundle path and the build settings belong to the process and some tests change them. The
    // path is set back before the settings are reloaded, because they are read from the bundle.
    void TearDown() override {
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
        GalleryFixture::TearDown();
    }

    // Photos 0 ... count-1, each with its caption unless `captions` says "".
    static Json photos(int count, bool showCaptionByDefault, const std::vector<std::string>& captions = {}) {
        Json entries = Json::array();
        for (int n = 0; n < count; ++n) {
            // A photo past the end of `captions` gets its numbered caption, while a given "" stays
            // empty. So photos(1, true, {""}) makes one photo without a caption, and photos(2,
            // true) makes "Photo 0" and "Photo 1".
            const std::string caption = n < int(captions.size()) ? captions[n] : "Photo " + std::to_string(n);
            entries.push_back({{"FilePath", KMPhotoViewController::kDefaultImageURL}, {"FileSize", "64*48"},
                               {"FileCaption", caption}, {"showCaptionByDefault", showCaptionByDefault}});
        }
        return entries;
    }
    void open(Json entries, int centre = 0, std::optional<std::string> context = std::nullopt, bool share = true,
              bool topToolbar = true) {
        gallery = ZVScreenFactory::galleryScreen(std::move(entries));
        // Photos count from 0, so a centre equal to their number is the related page after them:
        // 12 photos opened at 12 start there. All these fields are set before the push, which puts
        // the gallery on screen with them.
        gallery->centerIndex = centre;
        gallery->albumbTitle = "Harbour";
        gallery->needToShowTopToolbar = topToolbar;
        gallery->needToShowShare = share;
        gallery->contextJson = std::move(context);
        nav->pushViewController(gallery, false);
        settle();
    }
    void next() {
        gallery->nextAction();
        // A little longer than the flick, so the new page is in place when the caller looks.
        advance(KMScrollView::kFlickDuration + 0.05);
    }
    // A finger down and up at `p` of the gallery, and the tap's delay.
    void tap(platform::Point p) {
        send(p, platform::TouchPhase::Began);
        send(p, platform::TouchPhase::Ended);
        // A single tap counts only after its delay, so without this step the caller would still
        // see the state before the tap.
        advance(KMScrollView::kTapDelay + 0.01);
    }
    // The cast to a reference throws if the gallery has another customizer, which ends the test
    // instead of reading a wrong object.
    Customizer& customizer() { return dynamic_cast<Customizer&>(*gallery->customClassInstance()); }
    // Reads the label on the bar itself, so it needs a gallery opened with the top bar.
    std::string position() {
        return dynamic_cast<platform::Label&>(*gallery->topToolbarView()->viewWithTag(Customizer::kPositionLabelTag)).text();
    }
    platform::View* shareButton() { return gallery->topToolbarView()->viewWithTag(Customizer::kShareButtonTag); }
};

// ---- colours --------------------------------------------------------------------------------------

TEST_F(PhotoViewerCustomizerTest, BarsAndCaptionTakeTheFilesColoursAndStyle) {
    // A bundle of the app's settings and pictures with customization files of the test's own.
    const std::string bundle = home->path() + "/bundle";
    std::filesystem::create_directories(bundle);
    // Read before the main bundle is switched below; afterwards this would name the new, still
    // empty folder and there would be nothing to copy.
    const std::string resources = platform::Bundle::main().bundlePath();
    for (const char* file : {"Info.plist", "share_.png", "black_share_.png", "black_share_@2x.png", "close.png", "close@2x.png",
                             "imageUp_.png", "imageUp_@2x.png", "white_imageUp_.png", "white_imageUp_@2x.png"})
        std::filesystem::copy_file(resources + "/" + file, bundle + "/" + file);
    platform::Bundle::setMainBundlePath(bundle);
    // Writes `photoViewer` as the whole content of a property list, whatever its keys. A failed
    // write ends only this lambda, though the test still counts as failed.
    auto writeList = [&](const std::string& name, const std::string& photoViewer) {
        ASSERT_TRUE(platform::writeFileAtomically(
            bundle + "/" + name + ".plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + photoViewer + "</dict></plist>\n"));
    };
    writeList("bare", "<key>StatusBar</key><dict/>");

    const Color black = Color::blackColor(), white = Color::whiteColor();
    // Colour and style go together. Dark text needs a valid RGBA and style "0"; a bad RGBA drops
    // the style as well. So "255,0,0,0.5" with "0" gives black text, but "256,0,0,1" with the same
    // "0" gives the default bar with white text. Spaces around the numbers are accepted.
    const struct {
        const char* name;
        const char* list;  // the file named by "appCustomisation"
        // nullopt leaves the key out of the file, which is not the same as an empty value.
        std::optional<std::string> rgba, style;
        Color background;
        bool light;
    } cases[] = {
        {"half-transparent red, dark style", "entry", "255,0,0,0.5", "0", Color::rgba(1, 0, 0, 0.5), false},
        {"style 1", "entry", "0,0,255,1", "1", Color::rgba(0, 0, 1, 1), true},
        {"no style", "entry", " 0, 0, 255, 1", std::nullopt, Color::rgba(0, 0, 1, 1), true},
        {"no RGBA", "entry", std::nullopt, "0", kDefaultBar, true},
        {"short RGBA", "entry", "255,0,0", "0", kDefaultBar, true},
        {"not numbers", "entry", "red,0,0,1", "0", kDefaultBar, true},
        {"a channel past 255", "entry", "256,0,0,1", "0", kDefaultBar, true},
        {"alpha past 1", "entry", "255,0,0,1.5", "0", kDefaultBar, true},
        {"negative", "entry", "-1,0,0,1", "0", kDefaultBar, true},
        {"no customization file", "missing", std::nullopt, std::nullopt, kDefaultBar, true},
        {"a file without PhotoViewer", "bare", std::nullopt, std::nullopt, kDefaultBar, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string entry = "<dict>";
        if (c.rgba) entry += "<key>RGBA</key><string>" + *c.rgba + "</string>";
        if (c.style) entry += "<key>Style</key><string>" + *c.style + "</string>";
        entry += "</dict>";
        // Top bar and caption panel get the same entry, so one expected colour and one `light`
        // serve both. The file is rewritten each round, also in the rounds whose setting names
        // another list.
        writeList("entry", "<key>PhotoViewer</key><dict><key>TopToolbarColor</key>" + entry +
                               "<key>CaptionViewColor</key>" + entry + "</dict>");
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"appCustomisation", c.list}});
        // Made only after the file and the setting are in place, and anew for each case: a
        // customizer keeps its first bar, so an old one would still show the colours of the round
        // before.
        auto viewer = std::make_shared<Customizer>();

        auto bar = viewer->getCustomTopToolbar();
        EXPECT_EQ(bar->frame(), Rect(0, 0, kW, 44));
        EXPECT_EQ(bar->backgroundColor(), c.background);
        const Color text = c.light ? white : black;
        // Found by its place, not by a tag: the close button has to stay the bar's first subview.
        auto* close = dynamic_cast<platform::Button*>(bar->subviews().front().get());
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->titleForState(platform::ControlStateNormal), "Close");
        EXPECT_EQ(close->titleColorForState(platform::ControlStateNormal), text);
        auto* share = dynamic_cast<platform::Button*>(bar->viewWithTag(Customizer::kShareButtonTag));
        ASSERT_NE(share, nullptr);
        // With light text the share picture has the plain name and with dark text the prefixed
        // one. The toggle's pictures below follow their own naming, where the "white_" one belongs
        // to dark text.
        EXPECT_EQ(imageName(share->imageForState(platform::ControlStateNormal)), c.light ? "share_" : "black_share_");
        EXPECT_EQ(dynamic_cast<platform::Label&>(*bar->viewWithTag(Customizer::kPositionLabelTag)).textColor(), text);
        EXPECT_EQ(viewer->getCustomTopToolbar(), bar) << "made once";

        // The panel takes its caption from this data, so it has to be set before the panel is
        // asked for.
        viewer->setCurrentViewData(Json{{"FileCaption", "Nets drying"}});
        auto panel = viewer->getCaptionViewForIndex(0, false, std::nullopt);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(viewer->holderView->backgroundColor(), c.background);
        // Looks for the colour attribute directly followed by the caption, so the colour is known
        // to apply to this very text.
        EXPECT_NE(viewer->captionWebView->pageHTML().find(std::string("color=\"") + (c.light ? "white" : "black") + "\">Nets drying<"),
                  std::string::npos);
        EXPECT_EQ(imageName(viewer->showHideButton->imageForState(platform::ControlStateNormal)),
                  c.light ? "imageUp_" : "white_imageUp_");
    }
}

// ---- the top bar in the gallery -------------------------------------------------------------------

TEST_F(PhotoViewerCustomizerTest, ThePositionCountsThePhotosNotTheRelatedPageAndItsShareButtonHides) {
    // Article "4" must exist for the related page to appear; without it the gallery would have 12
    // pages in both cases.
    putCategory(20);
    // `third` is the label's text with the third photo in the centre and `pages` is what the photo
    // source counts. With a related page these differ: 13 pages, but still "3 of 12".
    const struct {
        const char* name;
        std::optional<std::string> context;
        std::string third;
        long pages;
    } cases[] = {
        {"related galleries after the photos", related({"4"}), "3 of 12", 13},
        {"no context", std::nullopt, "3 of 12", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(photos(12, false), 2, c.context);
        ASSERT_EQ(gallery->photoSource()->numberOfPhotos(), c.pages);
        EXPECT_EQ(position(), c.third);
        EXPECT_EQ(gallery->topToolbarView()->alpha(), 1);
        EXPECT_FALSE(shareButton()->isHidden());
        // Back to the root, so that the next case opens its gallery on the same stack as this one.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }

    // On the related page the share button hides; back on a photo it shows again.
    open(photos(12, false), 12, related({"4"}));
    // The related page is named, not counted as a thirteenth photo, on the bar and in the title.
    EXPECT_EQ(position(), "More galleries");
    EXPECT_EQ(gallery->navigationItem().title, "More galleries");
    EXPECT_TRUE(shareButton()->isHidden());
    gallery->previousAction();
    advance(KMScrollView::kFlickDuration + 0.05);
    EXPECT_EQ(position(), "12 of 12");
    EXPECT_EQ(gallery->navigationItem().title, "12 of 12");
    EXPECT_FALSE(shareButton()->isHidden());
    nav->popToRootViewControllerAnimated(false);
    settle();

    // With sharing off the gallery hides it: a visit to the related page does not bring it back.
    open(photos(2, false), 1, related({"4"}), false);
    next();
    // Makes sure the related page was reached; otherwise the hidden share button at the end would
    // prove nothing.
    ASSERT_EQ(position(), "More galleries");
    gallery->previousAction();
    advance(KMScrollView::kFlickDuration + 0.05);
    EXPECT_EQ(position(), "2 of 2");
    EXPECT_TRUE(shareButton()->isHidden());
}

TEST_F(PhotoViewerCustomizerTest, TheBarsCloseButtonClosesTheGalleryAndTakesThePanelAlong) {
    open(photos(2, true));
    // Shares ownership of the panel, so that its superview can still be read after the gallery has
    // gone.
    auto panel = gallery->customCaptionView()->shared_from_this();
    ASSERT_NE(panel->superview(), nullptr);
    auto* close = dynamic_cast<platform::Button*>(gallery->topToolbarView()->subviews().front().get());
    ASSERT_NE(close, nullptr);
    // It answers the touch down.
    close->sendActionsForControlEvents(platform::ControlEventTouchDown);
    settle();
    EXPECT_EQ(nav->topViewController(), below.get());
    // The panel must not stay behind in a view once its gallery is closed.
    EXPECT_EQ(panel->superview(), nullptr);
}

// The status bar the gallery found (the sample's navy strip with light text) is what it leaves,
// however it closes: after a tap hid the bars and the strip, after the related page restyled the
// strip for its outside address, by its bar's close button, Escape or the Back key. On the related
// page the strip's colour and the text's style go together (a light strip gets dark text).
TEST_F(PhotoViewerCustomizerTest, TheGalleryLeavesTheStatusBarAsItFoundItHoweverItCloses) {
    // Gives the contexts below articles to find, so the galleries get a related page.
    putCategory(3);
    auto statusBar = CustomizationSingleton::sharedInstance().getInstance();
    ASSERT_NE(statusBar, nullptr);
    // The strip has to be in the window and styled before the look is recorded, because this
    // recorded look is what each closing is compared with.
    window->addSubview(statusBar->getUIView(std::nullopt));
    statusBar->setCustomStatusBarStyle(std::nullopt);
    auto& app = platform::Application::shared();
    const platform::StatusBarLook found = app.statusBarLook();
    // Pins the starting look. If it were a plain default, a gallery that merely reset the status
    // bar would pass as well.
    ASSERT_EQ(found.style, platform::StatusBarStyle::LightContent);
    ASSERT_EQ(found.stripColor, Color::rgba(34 / 255.0, 52 / 255.0, 71 / 255.0, 1));

    // The ways to close, each used twice per round: once with the bars hidden and once from the
    // related page. The lambdas read `gallery` when they are called, so they act on the one opened
    // last.
    const struct {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"its bar's close button",
         [this] {
             auto* close = dynamic_cast<platform::Button*>(gallery->topToolbarView()->subviews().front().get());
             ASSERT_NE(close, nullptr);
             close->sendActionsForControlEvents(platform::ControlEventTouchDown);
         }},
        {"Escape", [this] { platform::KeyCommands::perform(*window, platform::KeyCommand::Close); }},
        {"the Back key", [this] { platform::KeyCommands::perform(*window, platform::KeyCommand::Back); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // A tap hides the bars, the strip and the status bar.
        open(photos(2, false), 0, related({"1", "2"}));
        // The middle of the screen, away from the corner that belongs to the caption panel.
        tap({kW / 2, kH / 2});
        // The strip must really be hidden before the closing, or there would be nothing to
        // restore.
        ASSERT_FALSE(gallery->isShowingChrome());
        ASSERT_TRUE(app.isStatusBarHidden());
        ASSERT_TRUE(app.statusBarStrip()->isHidden());
        way.close();
        settle();
        ASSERT_EQ(nav->topViewController(), below.get());
        EXPECT_EQ(app.statusBarLook(), found);

        // The related page after the photos: a strip for its address, and a style that goes with it.
        open(photos(2, false), 2, related({"1", "2"}));
        const platform::StatusBarLook onRelated = app.statusBarLook();
        ASSERT_TRUE(onRelated.stripColor);
        // The mean of the three channels, from 0 to 1. The navy strip found at the start would
        // give (34 + 52 + 71) / 3 / 255, about 0.2, which calls for light text; above 0.5 the text
        // has to be dark.
        const double light = (onRelated.stripColor->red + onRelated.stripColor->green + onRelated.stripColor->blue) / 3;
        EXPECT_EQ(onRelated.style, light > 0.5 ? platform::StatusBarStyle::Default : platform::StatusBarStyle::LightContent)
            << "the clock's colour does not go with the strip's";
        EXPECT_FALSE(onRelated.hidden);
        EXPECT_FALSE(onRelated.stripHidden);
        way.close();
        settle();
        ASSERT_EQ(nav->topViewController(), below.get());
        EXPECT_EQ(app.statusBarLook(), found);
    }
}

// Without sharing the customizer's bar is see-through and takes no touch: the gallery's own close
// button shows (with the chrome) and closes it, for one photo, many, none, and the related page.
TEST_F(PhotoViewerCustomizerTest, WithoutSharingTheGallerysCloseButtonIsTheWayBack) {
    // Gives the last case its related page; the others have no context and do not use the
    // category.
    putCategory(20);
    const struct {
        const char* name;
        int photos;
        std::optional<std::string> context;
    } cases[] = {
        {"no photos", 0, std::nullopt},
        {"one photo", 1, std::nullopt},
        {"many photos and the related page", 40, related({"4"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(photos(c.photos, false), 0, c.context, false);
        ASSERT_NE(gallery->topToolbarView(), nullptr);
        // The point lies inside the 44-point bar. No view answers there, so the touch goes on to
        // what lies under the bar.
        EXPECT_EQ(gallery->topToolbarView()->hitTest({30, 20}), nullptr) << "the bar is see-through";
        platform::Button* close = gallery->closeButton();
        ASSERT_NE(close, nullptr);
        EXPECT_FALSE(close->isHidden());
        EXPECT_EQ(close->superview(), &gallery->view());
        // 8 points from the top and from the right edge: on a view 320 wide the button starts at
        // 320 - 8 - 52 = 260.
        EXPECT_EQ(close->frame(), platform::Rect(gallery->view().bounds().width() - 8 - 52, 8, 52, 28));
        // This button answers the finger going up, while the close button on the customizer's bar
        // answers the finger going down.
        close->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        settle();
        EXPECT_EQ(nav->topViewController(), below.get());
    }
    // With sharing the bar shows its own close: no second button.
    open(photos(2, false));
    EXPECT_EQ(gallery->closeButton(), nullptr);
}

// Opens the grid from a gallery and checks the bar the customizer supplies for it, which is a
// different one from the gallery's bar.
TEST_F(PhotoViewerCustomizerTest, TheThumbnailGridGetsTheCustomizersBarAndNoBottomBar) {
    open(photos(6, false));
    gallery->showThumbnails();
    settle();
    auto* grid = dynamic_cast<KMThumbsViewController*>(nav->topViewController());
    ASSERT_NE(grid, nullptr);
    // The customizer keeps the grid's bar in a member of its own, so it can be compared below with
    // what the getter returns.
    auto bar = customizer().topToolbarThumbsView;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->superview(), &grid->view());
    EXPECT_EQ(bar->frame(), Rect(0, 0, kW, 60));
    EXPECT_EQ(bar->backgroundColor(), Color::rgba(66 / 255.0, 65 / 255.0, 67 / 255.0, 1));
    auto* close = dynamic_cast<platform::Button*>(bar->subviews().front().get());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->frame(), Rect(10, 10, 60, 40));
    EXPECT_EQ(close->titleForState(platform::ControlStateNormal), "Close");
    EXPECT_EQ(customizer().getTopToolbarForThumbsView(), bar) << "made once";
    EXPECT_EQ(customizer().getBottomToolbarForThumbsView(), nullptr);
    EXPECT_EQ(customizer().getCustomBottomToolbar(), nullptr);
    // Its Close closes the gallery under it too.
    close->sendActionsForControlEvents(platform::ControlEventTouchDown);
    settle();
    // One press removes two screens: the stack shows what was there before the gallery, not the
    // gallery itself.
    EXPECT_EQ(nav->topViewController(), below.get());
}

// Without the top bar the caption panel still shows (it hides only with a bar that is hidden).
TEST_F(PhotoViewerCustomizerTest, WithoutTheTopBarTheCaptionPanelShows) {
    open(photos(2, true), 0, std::nullopt, false, false);
    // Confirms there is no bar at all, which is a different case from a bar that is there but
    // hidden.
    EXPECT_EQ(gallery->topToolbarView(), nullptr);
    ASSERT_NE(gallery->customCaptionView(), nullptr);
    EXPECT_FALSE(gallery->customCaptionView()->isHidden());
}

// The customizer's bar stands where the navigation bar would: the navigation bar stays hidden,
// as it appears and after it.
TEST_F(PhotoViewerCustomizerTest, TheNavigationBarStaysHiddenUnderTheCustomizersBar) {
    open(photos(2, true));
    ASSERT_NE(gallery->topToolbarView(), nullptr);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    // Even a direct request to show the navigation bar has no effect while the customizer's bar is
    // there.
    gallery->unhideNavBar();
    EXPECT_TRUE(nav->isNavigationBarHidden());
}

// ---- the caption panel ------------------------------------------------------------------------------

TEST_F(PhotoViewerCustomizerTest, AnOpenPanelStaysOpenUntilATapCollapsesItForTheFollowingPhotos) {
    open(photos(4, true));
    // Asks the gallery each time instead of keeping a pointer, so the frame is that of the panel
    // currently shown, also after a change of photo.
    auto panelFrame = [&] { return gallery->customCaptionView()->frame(); };
    ASSERT_NE(gallery->customCaptionView(), nullptr);
    EXPECT_EQ(gallery->customCaptionView()->tag(), Customizer::kCaptionViewTag);
    // With a height of 460 the panel is 460 * 0.25 + 50 = 165 high and starts at y = 295.
    EXPECT_EQ(panelFrame(), Rect(0, kH - kPanel, kW, kPanel));
    EXPECT_TRUE(customizer().isCaptionBeingDisplayed);
    // The first 40 points of the panel are the strip with the toggle, and the holder starts below
    // it. It keeps the panel's full height, so its last 40 points reach past the panel's end.
    EXPECT_EQ(customizer().holderView->frame(), Rect(0, 40, kW, kPanel));
    // Inside the holder: 300 wide and 165 - 45 = 120 high, so it ends at 160 of the panel's 165
    // and the text stays on screen.
    EXPECT_EQ(customizer().captionWebView->frame(), Rect(10, 0, kW - 20, kPanel - 45));
    EXPECT_EQ(gallery->customCaptionView()->backgroundColor(), customizer().holderView->backgroundColor());
    EXPECT_EQ(imageName(customizer().showHideButton->imageForState(platform::ControlStateNormal)), "close");
    EXPECT_EQ(customizer().showHideButton->frame(), Rect(kW - 40, 0, 40, 40));

    next();
    EXPECT_EQ(panelFrame(), Rect(0, kH - kPanel, kW, kPanel)) << "the next photo keeps it open";
    EXPECT_NE(customizer().captionWebView->pageHTML().find("Photo 1"), std::string::npos);

    tap({160, 240});
    // Collapsing moves the panel and does not shrink it: it keeps its 165 points and goes down to
    // y = 420, which leaves the 40-point strip in view.
    EXPECT_EQ(panelFrame(), Rect(0, kH - 40, kW, kPanel)) << "a tap on the photo collapses it to the strip";
    EXPECT_FALSE(customizer().isCaptionBeingDisplayed);
    EXPECT_EQ(gallery->customCaptionView()->backgroundColor(), Color::clearColor());
    // The title names what a press would do next, not the present state: "show" when collapsed and
    // "hide" when open.
    EXPECT_EQ(customizer().showHideButton->titleForState(platform::ControlStateNormal), "show");
    next();
    EXPECT_EQ(panelFrame(), Rect(0, kH - 40, kW, kPanel)) << "and it stays collapsed";

    // The toggle opens it again.
    customizer().showHideButton->sendActionsForControlEvents(platform::ControlEventTouchDown);
    EXPECT_EQ(panelFrame(), Rect(0, kH - kPanel, kW, kPanel));
    EXPECT_EQ(customizer().showHideButton->titleForState(platform::ControlStateNormal), "hide");
    EXPECT_TRUE(customizer().isCaptionBeingDisplayed);
}

// The entry's own flag decides how the first panel stands, and an empty caption gives no panel
// even when the flag asks for one.
TEST_F(PhotoViewerCustomizerTest, APanelStartsAsThePageSaysAndAPhotoWithoutCaptionHasNone) {
    const struct {
        const char* name;
        bool byDefault;
        std::vector<std::string> captions;
        bool panel;
        // The panel's expected top: 295 when open, 420 when collapsed. Not used where no panel is
        // expected.
        double y;
    } cases[] = {
        {"shown by default", true, {"Quay"}, true, kH - kPanel},
        {"not by default", false, {"Quay"}, true, kH - 40},
        {"no caption", true, {""}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(photos(1, c.byDefault, c.captions));
        // Compares both directions, a panel where one is due and none where it is not. As an
        // ASSERT it also keeps the frame check below from using a missing panel.
        ASSERT_EQ(gallery->customCaptionView() != nullptr, c.panel);
        if (c.panel) {
            EXPECT_EQ(gallery->customCaptionView()->frame(), Rect(0, c.y, kW, kPanel));
        }
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PhotoViewerCustomizerTest, TheBottomRightCornerOpensAndClosesThePanel) {
    open(photos(2, false));
    ASSERT_EQ(gallery->customCaptionView()->frame().origin.y, kH - 40);
    // Five points from the right and bottom edges of a 320 by 480 screen.
    tap({315, 475});
    EXPECT_EQ(gallery->customCaptionView()->frame().origin.y, kH - kPanel);
    EXPECT_TRUE(customizer().isCaptionBeingDisplayed);
    // A tap elsewhere on the photo can hide the bars; this one must reach only the panel.
    EXPECT_TRUE(gallery->isShowingChrome()) << "the corner is the panel's, not the chrome's";
    tap({315, 475});
    EXPECT_EQ(gallery->customCaptionView()->frame().origin.y, kH - 40);
    EXPECT_FALSE(customizer().isCaptionBeingDisplayed);
}

TEST_F(PhotoViewerCustomizerTest, RotationLaysThePanelAndTheBarOutForTheNewScreen) {
    auto& app = platform::Application::shared();
    // The customizer's two orientation callbacks take the orientation as a number, while the
    // application takes the enum.
    const int landscape = static_cast<int>(platform::InterfaceOrientation::LandscapeLeft);
    // Landscape on the phone: 480 by 300 below the status bar.
    constexpr double lw = 480, lh = 300, lpanel = lh * 0.25 + 50;
    for (bool open_ : {true, false}) {
        SCOPED_TRACE(open_ ? "open" : "collapsed");
        // The round before ends in landscape, so each one has to start from portrait again.
        app.setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        open(photos(1, open_));
        Customizer& viewer = customizer();
        // The order is that of a real turn: the customizer is told first, then the status bar's
        // orientation changes, then the customizer lays out for the new screen. The layout must
        // follow the change, since it uses the new size.
        viewer.beforeOrientationChange(landscape);
        EXPECT_EQ(viewer.captionView->isHidden(), !open_) << "a collapsed panel hides while the screen turns";
        app.setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
        viewer.didOrientationChanged(landscape);
        EXPECT_FALSE(viewer.captionView->isHidden());
        EXPECT_EQ(viewer.topToolbarView->frame(), Rect(0, 0, lw, 44));
        EXPECT_EQ(viewer.topToolbarView->viewWithTag(Customizer::kShareButtonTag)->frame().origin.x, lw - 50);
        EXPECT_EQ(viewer.showHideButton->frame(), Rect(lw - 40, 0, 40, 40));
        if (open_) {
            // In landscape the panel is 300 * 0.25 + 50 = 125 high and starts at y = 175; its web
            // view is then 460 by 80.
            EXPECT_EQ(viewer.captionView->frame(), Rect(0, lh - lpanel, lw, lpanel));
            EXPECT_EQ(viewer.holderView->frame(), Rect(0, 40, lw, lpanel));
            EXPECT_EQ(viewer.captionWebView->frame(), Rect(10, 0, lw - 20, lpanel - 45));
        } else {
            // The strip spans the new width, so its toggle stays inside it.
            EXPECT_EQ(viewer.captionView->frame(), Rect(0, lh - 40, lw, kPanel));
        }
        // The stored rectangle has to follow the panel's frame in both states.
        EXPECT_EQ(viewer.captionRect, viewer.captionView->frame());
        EXPECT_FALSE(viewer.shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::PortraitUpsideDown));
        EXPECT_TRUE(viewer.shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeRight));
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PhotoViewerCustomizerTest, TheCaptionShowsAsHTMLAndItsWebViewLoadsNothingElse) {
    auto viewer = std::make_shared<Customizer>();
    viewer->setCurrentViewData(Json{{"FileCaption", "<b>Fog</b> on the <a href=\"http://example.org/\">breakwater</a>"}});
    // Called for its effect: it builds the panel and with it the web view looked at below.
    viewer->getCaptionViewForIndex(0, true, std::nullopt);
    // Held here: the panel drops it below, and the test still looks at it then.
    const std::shared_ptr<platform::WebView> first = viewer->captionWebView;
    auto* web = dynamic_cast<platform::HeadlessWebView*>(first.get());
    ASSERT_NE(web, nullptr);
    EXPECT_NE(web->pageHTML().find(">Fog</b> on the <a href"), std::string::npos) << "the caption's markup is kept";
    EXPECT_EQ(web->delegate(), viewer.get());
    // The page load is queued on the loop, so the request can be read only after the queue has
    // run.
    loop->drain();
    EXPECT_EQ(web->request().url.absoluteString(), "about:blank");
    // Only the blank page itself may load. The address that merely carries its name in the query
    // shows that the whole address is compared, not a part of it.
    const std::pair<const char*, bool> loads[] = {
        {"about:blank", true},
        {"http://example.org/", false},
        {"http://example.org/?about:blank", false},
        {"http://appsurl/share?text=x", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& [url, allowed] : loads) EXPECT_EQ(web->simulatePageLoad(url), allowed) << url;

    // The page's caption template replaces the built-in one; a new panel drops the old web view.
    viewer->getCaptionViewForIndex(0, true, std::string("<p class=\"caption\">Fog</p>"));
    EXPECT_EQ(viewer->captionWebView->pageHTML(), "<p class=\"caption\">Fog</p>");
    // The old web view may outlive the panel, as it does here, so it must no longer call back into
    // the customizer.
    EXPECT_EQ(web->delegate(), nullptr);
    EXPECT_EQ(web->superview(), nullptr);
}

// Captions are the server's text: formatting shows, a script or a picture in one shows as text,
// in the built-in page and in the page's caption template alike.
TEST_F(PhotoViewerCustomizerTest, ACaptionsScriptOrPictureShowsAsTextAndNothingOfItRuns) {
    // Each caption with the text its page must contain. Tags that are not allowed are escaped and
    // stay readable, while an allowed tag stays a tag but loses its event attribute, as <b> does
    // here.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<script>fetch('http://127.0.0.1:9/caption')</script>Fog", "&lt;script&gt;fetch('http://127.0.0.1:9/caption')&lt;/script&gt;Fog"},
        {"<img src=\"http://127.0.0.1:9/p.png\" onerror=\"location='http://127.0.0.1:9/'\">",
         "&lt;img src=\"http://127.0.0.1:9/p.png\" onerror=\"location='http://127.0.0.1:9/'\"&gt;"},
        {"<b onclick=\"x()\">Fog</b> at dawn", "<b>Fog</b> at dawn"},
    };
    std::vector<std::string> captions;
    for (const auto& c : cases) captions.push_back(c.first);
    // nullopt selects the built-in page. In the template {{@1}} is the place the caption goes
    // into.
    for (const std::optional<std::string>& page : {std::optional<std::string>(), std::optional<std::string>("<p class=\"caption\">{{@1}}</p>")}) {
        SCOPED_TRACE(page ? "the page's template" : "the built-in page");
        // Built here and not through open(), which does not set the caption template; the template
        // has to be in place before the push.
        gallery = ZVScreenFactory::galleryScreen(photos(int(cases.size()), true, captions));
        gallery->needToShowTopToolbar = true;
        gallery->captionHtml = page;
        nav->pushViewController(gallery, false);
        settle();
        for (size_t n = 0; n < cases.size(); ++n) {
            if (n > 0) next();
            ASSERT_NE(customizer().captionWebView, nullptr);
            const std::string html = customizer().captionWebView->pageHTML();
            EXPECT_NE(html.find(cases[n].second), std::string::npos) << html;
            // The search is for lower-case names, so the page is lowered first and a tag in
            // capitals would be found too. The unsigned char matters because tolower() is
            // undefined for negative values.
            std::string lower = html;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // "onerror=" is not in the list, because it rightly appears in the page as part of the
            // escaped picture tag.
            for (const char* danger : {"<script", "<img", "onclick="})
                EXPECT_EQ(lower.find(danger), std::string::npos) << danger << " in " << html;
            // The text around the placeholder must survive, which shows that the template was used
            // and not the built-in page.
            if (page) {
                EXPECT_TRUE(html.starts_with("<p class=\"caption\">")) << html;
            }
        }
        nav->popViewControllerAnimated(false);
        settle();
    }
}

// ---- the related page -----------------------------------------------------------------------------

TEST_F(PhotoViewerCustomizerTest, TheRelatedPageListsTheArticlesFoundInTheContextsOrder) {
    // Three related entries, two of them in a category of 100 articles; ids as text or number.
    putCategory(100);
    // Page 3 is the one after photos 0 to 2. "999" is in no category and drops out; the number 5
    // must match the article whose id is the text "5", in the category that only the first entry
    // names.
    open(photos(3, false), 3, related({"30", "999", 5}));
    ASSERT_EQ(gallery->customViewsArray().size(), 1u);
    // The page's place is given as text and counts from 0, so after three photos it is "3".
    EXPECT_EQ(gallery->customViewsArray()[0].index, "3");
    auto& table = *customizer().tableView1;
    // The table starts at 105 and is 480 - 155 = 325 high, so it ends at 430 and leaves 50 points
    // below.
    EXPECT_EQ(table.frame(), Rect(0, 105, 320, 480 - 155));
    table.reloadData();
    ASSERT_EQ(table.numberOfRows(), 2);
    std::vector<std::string> titles;
    for (long row = 0; row < 2; ++row) {
        auto cell = table.cellForRowAtIndexPath({0, row});
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->frame().height(), Customizer::kRelatedRowHeight);
        titles.push_back(dynamic_cast<platform::Label&>(*cell->viewWithTag(Customizer::kTitleLabelTag)).text());
    }
    // The context's order, not the category's, where article 5 comes before article 30.
    EXPECT_EQ(titles, (std::vector<std::string>{"Story 30", "Story 5"}));
    // The page sits in the gallery's last photo page.
    ASSERT_NE(gallery->centerPhotoView(), nullptr);
    EXPECT_NE(gallery->centerPhotoView()->viewWithTag(ALThumbsViewController::kCustomPageTag), nullptr);
}

// Contexts that are broken, of the wrong shape or without a match must all end the same way: no
// extra page and no exception.
TEST_F(PhotoViewerCustomizerTest, AContextWithoutRelatedArticlesFoundGivesNoPage) {
    putCategory(3);
    const std::pair<const char*, std::string> contexts[] = {
        {"no JSON", "{related: [1]"},
        {"a list at the top", "[{\"item_id\": \"1\", \"category_id\": \"7\"}]"},
        {"related is a dictionary", "{\"related\": {\"item_id\": \"1\", \"category_id\": \"7\"}}"},
        {"related is a text", "{\"related\": \"1,2\"}"},
        {"related is empty", "{\"related\": []}"},
        {"no category", "{\"related\": [{\"item_id\": \"1\"}]}"},
        {"a category of lists", "{\"related\": [{\"item_id\": \"1\", \"category_id\": [7]}]}"},
        {"no such article", related({"999"})},
        {"an id that is a list", "{\"related\": [{\"item_id\": [\"1\"], \"category_id\": \"7\"}]}"},
    };
    for (const auto& [name, context] : contexts) {
        SCOPED_TRACE(name);
        auto viewer = std::make_shared<Customizer>();
        // No gallery is needed here, because the context alone decides whether there is a page.
        viewer->setPhotoViewerDelegate(nullptr, context);
        EXPECT_TRUE(viewer->getCustomViews(photos(3, false)).empty());
        // The total stays at the three photos; a page without articles must not be counted.
        EXPECT_EQ(viewer->totalViews, 3);
    }
}

TEST_F(PhotoViewerCustomizerTest, ARowsThumbnailComesFromTheNetworkOnceAndOnlyOverHttp) {
    const std::string picture = mediatest::pngOfSize(8, 8);
    // Counted on the server's threads and read by the test. It is declared before the server, as
    // the picture is, so both outlive the handlers that use them.
    std::atomic<int> requests{0};
    nettest::HttpServer server([&](httplib::Server& s, nettest::HttpServer& self) {
        s.Get("/small.png", [&](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(picture, "image/png");
        });
        mediatest::addBadPictureRoutes(s, self);
    });
    // Rows 0 and 3 share an address, row 1's download fails and row 2 is not a web address.
    const std::vector<std::string> small = {server.url("/small.png"), server.url("/missing.png"),
                                            std::string("file:///etc/hostname"), server.url("/small.png")};
    // Articles count from 1 and the list from 0.
    putCategory(4, [&](int n) { return small[size_t(n - 1)]; });
    auto viewer = std::make_shared<Customizer>();
    viewer->setPhotoViewerDelegate(nullptr, related({"1", "2", "3", "4"}));
    ASSERT_EQ(viewer->getCustomViews(photos(1, false)).size(), 1u);
    auto& table = *viewer->tableView1;
    ASSERT_EQ(table.numberOfRows(), 4);
    // Asks the table for the row's cell each time, so it reports the picture as it is now.
    auto thumbnail = [&](long row) {
        return imageName(dynamic_cast<platform::ImageView&>(*table.cellForRowAtIndexPath({0, row})->viewWithTag(Customizer::kThumbnailTag)).image());
    };
    // Asking for the cells is also what starts the downloads; until one finishes, each row shows
    // the placeholder.
    for (long row = 0; row < 4; ++row) EXPECT_EQ(thumbnail(row), "placeHolderImg") << row;
    // Shown again before the picture is in: no second download.
    table.reloadData();
    // Waits for two things: the picture is stored and no request is pending. The first alone could
    // hold while the failing download was still on its way, and row 1 would then be checked too
    // early.
    ASSERT_TRUE(loop->runUntil([&] { return viewer->tableImagesDict.count(small[0]) && KMURLRequestQueue::mainQueue().pendingCount() == 0; }, 10));
    // Two rows with the same address and a reload in between share one download.
    EXPECT_EQ(requests.load(), 1);
    EXPECT_EQ(thumbnail(0), "(bytes)") << "the picture replaces the placeholder";
    EXPECT_EQ(thumbnail(3), "(bytes)") << "in every row that shows it";
    EXPECT_EQ(thumbnail(1), "placeHolderImg") << "a failed download leaves the placeholder";
    EXPECT_EQ(thumbnail(2), "placeHolderImg") << "only http(s) pictures load";
    // The pictures are kept by address, so the two rows share one entry, and the failed address
    // gets none.
    EXPECT_EQ(viewer->tableImagesDict.size(), 1u);
    // Shown again, the rows take the picture from the cache.
    table.reloadData();
    EXPECT_EQ(thumbnail(0), "(bytes)");
    EXPECT_EQ(thumbnail(3), "(bytes)");
    // Runs whatever the reload may have queued before the requests are counted again.
    loop->drain();
    EXPECT_EQ(requests.load(), 1);
}

// Follows a tap on a related row through the log: the gallery's title, the address built from site
// and article, and the handing over to the application delegate.
TEST_F(PhotoViewerCustomizerTest, ATappedRowOpensTheArticlesPageOnThePublicSiteOnly) {
    putCategory(3);
    // The third article has no page address, for the case where a tap has nothing to open.
    Json articles = Json::array({article("1"), article("2"), Json{{"item_id", "3"}, {"title", "No page"}}});
    articles[1]["article_url"] = "article/40374/7/2?tmpl=story.html";
    ZVDataSourceManager::sharedInstance().setDataSource(Json::array({{{"cid", "7"}, {"subcats", Json::array()}, {"7", articles}}}));
    const struct {
        const char* name;
        // nullopt changes nothing, so a site set by an earlier case stays. The cases that expect
        // the build's site therefore have to come before the first one that sets its own.
        std::optional<std::string> site;  // nullopt: the build's
        long row;
        // The site, "/4.0/" and the article's address put together, with a single slash even if
        // the site ends in one. nullopt means that nothing may open.
        std::optional<std::string> page;
    } cases[] = {
        {"the build's site", std::nullopt, 0, "http://127.0.0.1:8089/4.0/article/40374/7/1"},
        {"a query kept", std::nullopt, 1, "http://127.0.0.1:8089/4.0/article/40374/7/2?tmpl=story.html"},
        {"a site with a slash", "https://pages.example.org/", 0, "https://pages.example.org/4.0/article/40374/7/1"},
        {"no page address", std::nullopt, 2, std::nullopt},
        {"a site that is no web site", "javascript:alert(1)//", 0, std::nullopt},
        {"no site", "", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.site) platform::Bundle::main().setInfoValue("ZVPublicPageSiteURL", *c.site);
        // The settings are read again here, after the value was changed and before the gallery
        // opens.
        ZVBuildSetting::reloadAll();
        open(photos(1, false), 1, related({"1", "2", "3"}));
        auto& table = *customizer().tableView1;
        table.reloadData();
        // Starts after the gallery is open, so it holds only what the tap itself logs.
        platform::LogCapture log;
        // The row's button takes the tap; the row is gray while pressed.
        auto cell = table.cellForRowAtIndexPath({0, c.row});
        // Found by its place: the button has to stay the last subview of the cell's content, which
        // also puts it on top of the others, where the touch arrives.
        auto* button = dynamic_cast<platform::Button*>(cell->contentView().subviews().back().get());
        ASSERT_NE(button, nullptr);
        button->sendActionsForControlEvents(platform::ControlEventTouchDown);
        EXPECT_EQ(cell->backgroundColor(), Color::grayColor());
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_EQ(cell->backgroundColor(), Color::blackColor());
        // Logged for every tap, so it shows that the tap arrived even where no page may open.
        EXPECT_TRUE(log.contains("---> title: Harbour"));
        if (c.page) {
            EXPECT_TRUE(log.contains("--->> url clicked: " + *c.page));
            EXPECT_TRUE(log.contains("--->>> " + *c.page)) << "handed to the application delegate";
        } else {
            // Neither line may appear: the address is refused before it is logged as clicked, and
            // nothing reaches the delegate.
            EXPECT_FALSE(log.contains("url clicked"));
            EXPECT_FALSE(log.contains("--->>> "));
        }
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

}  // namespace
