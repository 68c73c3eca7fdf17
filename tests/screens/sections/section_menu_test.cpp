// The shell opening and closing the section menu: where the content or the menu goes for each
// style and edge, what is refused, and the menu's view event sent once per opening.

#include "screens/home/home_fixture.h"

#include "engagement/AnalyticsServiceClients.h"
#include "platform/MainLoop.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "core/ZVUtilities.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVSectionViewController.h"

#include <sstream>

namespace {

using Json = platform::Json;

// Builds a small window with the menu's view lying under the navigation view, and hands both
// controllers to the app delegate, whose open and close calls are under test. Results are read
// from the frames and hidden flags of the two views, and from the analytics log for the menu's
// event. Animations and hiding finish when the main loop is drained, while events also need
// settle(), which waits for background work first.
class SectionMenuTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // An empty analytics entry is enough for the menu's event to reach the log that
        // menuEvents() reads.
        setSettings(Json{{"analytics", Json::object()}});
        nav = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
        nav->view().setFrame({0, 0, 768, 1024});
        menu = std::make_shared<ZVSectionViewController>();
        root = std::make_shared<platform::View>(platform::Rect{0, 0, 768, 1024});
        // Added before the navigation view and therefore beneath it: later subviews lie in front.
        root->addSubview(menu->view().shared_from_this());
        root->addSubview(nav->view().shared_from_this());
        menu->view().setFrame({0, 0, 300, 1024});
        app().setNavController(nav);
        app().setSectionViewController(menu);
    }
    void TearDown() override {
        // The main bundle outlives a test, so the value is put back here even when a failed
        // assertion ends the test early.
        platform::Bundle::main().setInfoValue("disableSection", false);
        HomeTest::TearDown();
    }

    static Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }

    // The animation type picks the menu's edge: the cases below use 0 for left, 1 for right, 2 for
    // top and 3 for bottom. Numbers go in as text, as the template settings hold them, so a width
    // may carry a fraction.
    static void setMenu(int animationType, int style, const char* width = "300") {
        ZVDataSourceManager::sharedInstance().setSectionsTemplateSettings(
            Json{{"style", std::to_string(style)},
                 {"animationType", std::to_string(animationType)},
                 {"tablet", {{"portrait", {{"width", width}}}}}});
    }

    // The menu-view events the analytics client wrote so far.
    static std::vector<Json> menuEvents() {
        std::vector<Json> events;
        // The whole log is read each time, so the count grows through a test and is compared with
        // an earlier one. A log that does not exist yet reads as no events.
        std::istringstream in(platform::readFile(ZVAnalyticsClients::logPath()).value_or(""));
        for (std::string line; std::getline(in, line);) {
            auto json = platform::parseJson(line);
            // Other events, and lines that are no JSON, are passed over.
            if (json && platform::textForKey(*json, "event") == "ZelvoCategoryMenuDisplay") events.push_back(*json);
        }
        return events;
    }
    void settle() {
        // Background work comes first, because it may leave calls for the main loop, which the
        // drain then runs.
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 5);
        loop->drain();
    }

    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<ZVSectionViewController> menu;
    std::shared_ptr<platform::View> root;
};

// With a 768-point content and a 300-point menu on the right, the menu goes to 768 - 300 = 468 and
// the content to -300. An unknown edge is laid out like the left one.
TEST_F(SectionMenuTest, TheContentSlidesAsideByTheMenusWidthAndBack) {
    struct Case {
        const char* what;
        int edge;
        const char* width;
        double contentX;
        double menuX;
    };
    const Case cases[] = {
        {"left menu", 0, "300", 300, 0},
        {"a width with a fraction is cut to whole points", 0, "250.7", 250, 0},
        {"right menu: placed at the right edge, the content goes left", 1, "300", -300, 768 - 300},
        {"an edge the layout does not know", 7, "300", 300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setMenu(c.edge, 1, c.width);
        // The right-hand case moves the menu, so every case starts again from the left edge.
        menu->view().setFrame({0, 0, 300, 1024});
        // Both ways must end in the same place; the drain lets the animated one finish before the
        // frames are read.
        for (bool animated : {false, true}) {
            app().openSectionMenuAnimated(animated);
            loop->drain();
            EXPECT_TRUE(menu->isOpen());
            EXPECT_DOUBLE_EQ(nav->view().frame().origin.x, c.contentX);
            EXPECT_DOUBLE_EQ(menu->view().frame().origin.x, c.menuX);
            app().closeSectionMenuAnimated(animated);
            loop->drain();
            EXPECT_FALSE(menu->isOpen());
            EXPECT_DOUBLE_EQ(nav->view().frame().origin.x, 0);
            EXPECT_FALSE(menu->view().isHidden()) << "the menu stays under the content";
        }
    }
}

// A menu that lies under the content is uncovered down to the window's bottom edge when the content
// slides aside: it reaches that far, whatever height its settings give, so nothing of the window
// behind it shows under its rows. The one that slides in over the content keeps its height.
TEST_F(SectionMenuTest, AMenuUnderTheContentReachesTheWindowsBottomEdge) {
    const double screen = ZVUtilities::screenSize().height;
    struct Case {
        const char* what;
        int style;
        const char* height;
        double expected;
    };
    const Case cases[] = {
        {"style 1, shorter than the window", 1, "420", screen},
        {"style 0, shorter than the window", 0, "420", screen},
        {"style 1, no height given", 1, "0", screen},
        {"style 2 slides over the content: its own height", 2, "420", 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written out in full because setMenu() gives no height.
        ZVDataSourceManager::sharedInstance().setSectionsTemplateSettings(
            Json{{"style", std::to_string(c.style)},
                 {"animationType", "0"},
                 {"tablet", {{"portrait", {{"width", "320"}, {"height", c.height}}}}}});
        // Lays the menu out from its settings alone, without opening it.
        menu->setSectionFrame();
        const platform::Rect frame = menu->view().frame();
        EXPECT_DOUBLE_EQ(frame.size.width, 320);
        // Styles 0 and 1 are judged by where the menu ends, origin plus height, so it may begin
        // below the window's top and still pass. Style 2 is judged by its height.
        EXPECT_DOUBLE_EQ(c.style == 2 ? frame.size.height : frame.maxY(), c.expected) << "the menu ends at " << frame.maxY();
    }
}

// The open menu rests at (0, 20) whichever edge it came from; the edge decides where it goes on
// closing. Towards the bottom that is 1024 + 20 = 1044, towards the top -1024, and to the right
// the content's width, 768.
TEST_F(SectionMenuTest, InStyleTwoTheMenuSlidesInFromItsEdgeAndLeavesHidden) {
    struct Case {
        const char* what;
        int edge;
        platform::Point gone;
    };
    // The menu is 300 × 1024; the content 768 wide; 20 points of status bar above it.
    const Case cases[] = {
        {"from the left", 0, {-300, 20}},
        {"from the right", 1, {768, 20}},
        {"from the top", 2, {0, -1024}},
        {"from the bottom: out by its height and 20 more", 3, {0, 1044}},
        {"no edge", 9, {0, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setMenu(c.edge, 2);
        menu->view().setFrame({0, 0, 300, 1024});
        // Starts hidden, so opening has to show the view as well as place it.
        menu->view().setHidden(true);
        app().openSectionMenuAnimated(false);
        EXPECT_FALSE(menu->view().isHidden());
        // The last subview is the frontmost one, and SetUp had put the navigation view there.
        EXPECT_EQ(root->subviews().back().get(), &menu->view()) << "the menu comes to the front";
        EXPECT_EQ(menu->view().frame().origin, (platform::Point{0, 20}));
        EXPECT_DOUBLE_EQ(nav->view().frame().origin.x, 0) << "the content stays";
        loop->drain();

        app().closeSectionMenuAnimated(false);
        // The frame is already at its end place before the loop runs, but the view is hidden only
        // by work the drain below carries out. Hence the frame is checked first.
        EXPECT_EQ(menu->view().frame().origin, c.gone);
        loop->drain();
        EXPECT_TRUE(menu->view().isHidden()) << "hidden once it has left";
    }
}

TEST_F(SectionMenuTest, AnOpenMenuOrDisabledSectionsRefuseToOpenAndAClosedMenuStillLaysTheContentBack) {
    setMenu(0, 1);
    platform::Bundle::main().setInfoValue("disableSection", true);
    app().openSectionMenuAnimated(false);
    EXPECT_FALSE(menu->isOpen());
    // The start time goes into the menu's event, so a refused opening must not set one.
    EXPECT_TRUE(menu->startSectionTime().empty()) << "no start time for a refused opening";
    EXPECT_DOUBLE_EQ(nav->view().frame().origin.x, 0);
    platform::Bundle::main().setInfoValue("disableSection", false);

    app().openSectionMenuAnimated(false);
    const std::string opened = menu->startSectionTime();
    ASSERT_FALSE(opened.empty());
    // Puts the content where neither opening nor closing would leave it. A second opening that
    // took effect would move it to 300.
    nav->view().setFrame({120, 0, 768, 1024});
    app().openSectionMenuAnimated(false);
    EXPECT_DOUBLE_EQ(nav->view().frame().origin.x, 120) << "an open menu is not opened again";

    app().closeSectionMenuAnimated(false);
    settle();
    // Counted after settling, so the event of the real closing is already in and cannot be
    // mistaken for one from the second closing.
    const size_t sent = menuEvents().size();
    // The same mark again, but this time the call has to move the content, back to 0.
    nav->view().setFrame({120, 0, 768, 1024});
    app().closeSectionMenuAnimated(false);
    settle();
    EXPECT_DOUBLE_EQ(nav->view().frame().origin.x, 0) << "closing a closed menu lays the content back";
    EXPECT_EQ(menuEvents().size(), sent) << "but sends no event";
}

TEST_F(SectionMenuTest, ClosingSendsTheMenusEventOncePerOpeningWithItsCategory) {
    ZVDataSourceManager::sharedInstance().setDataSource(
        Json::array({Json{{"cid", "1"}, {"category_title", "Science"}}, Json{{"cid", "2"}}}));
    setMenu(0, 1);
    // Events still on their way from earlier work must be in the log before the starting count is
    // taken.
    settle();
    const size_t before = menuEvents().size();

    struct Case {
        const char* what;
        std::string category;
        std::string id;
        std::string title;
    };
    const Case cases[] = {
        {"a category of the model", "1", "1", "Science"},
        {"a category without a title", "2", "2", "-"},
        {"no category", "", "-", "-"},
        {"a category the model lacks", "404", "404", "-"},
    };
    size_t expected = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The event takes its category from here, and looks the title up in the model by this id.
        menu->loadedCatID = c.category;
        app().openSectionMenuAnimated(true);
        app().closeSectionMenuAnimated(true);
        // The second closing finds the menu closed and must add no event.
        app().closeSectionMenuAnimated(true);
        settle();
        const auto events = menuEvents();
        // Asserted, not just expected, because the checks below read the last event and would
        // otherwise look at an older one, or at none.
        ASSERT_EQ(events.size(), ++expected) << "one event per opening";
        const Json& params = events.back()["parameters"];
        // A dash stands in for an empty id or a missing title; an id the model lacks, such as 404,
        // is still sent as it is.
        EXPECT_EQ(platform::textForKey(params, "ZelvoEventCategoryId"), c.id);
        EXPECT_EQ(platform::textForKey(params, "ZelvoEventCategoryTitle"), c.title);
        // The menu keeps its start time after closing, so it can still be compared here.
        EXPECT_EQ(platform::textForKey(params, "ZelvoEventStartTime"), menu->startSectionTime());
        EXPECT_FALSE(platform::textForKey(params, "ZelvoEventTimeSpent").empty());
        EXPECT_FALSE(platform::textForKey(params, "ZelvoEventNetId").empty()) << "the common parameters";
    }
}

}  // namespace
