// The section-menu pan of the paged screens: where a released pan leaves the navigation view
// (the menu open or closed) for each menu side, style and release point.

#include "screens/home/home_fixture.h"

#include "platform/Bundle.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVGestureViewController.h"
#include "screens/ZVSectionViewController.h"

namespace {

using Json = platform::Json;

class SectionPanTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        screen = std::make_shared<ZVGestureViewController>();
        nav = std::make_shared<platform::NavigationController>(screen);
        nav->view().setFrame({0, 0, 768, 1024});
        menu = std::make_shared<ZVSectionViewController>();
        auto& app = ZVUtilities::getAppDelegate();
        app.setNavController(nav);
        app.setSectionViewController(menu);
        // The finger's recognizer sits on a view of its own that stays put while the
        // navigation view slides.
        surface = std::make_shared<platform::View>(platform::Rect{0, 0, 768, 1024});
        recognizer = std::make_shared<platform::PanGestureRecognizer>(
            [this](platform::GestureRecognizer& g) { screen->pan(g); });
        surface->addGestureRecognizer(recognizer);
    }
    void TearDown() override {
        platform::Bundle::main().setInfoValue("disableSection", false);
        HomeTest::TearDown();
    }

    // The menu 300 points wide on the side and with the style given.
    static void setMenu(int animationType, int style) {
        ZVDataSourceManager::sharedInstance().setSectionsTemplateSettings(
            Json{{"style", std::to_string(style)},
                 {"animationType", std::to_string(animationType)},
                 {"tablet", {{"portrait", {{"width", "300"}}}}}});
    }

    // A finger moving `dx` points sideways and lifted; the navigation view's x afterwards.
    double panBy(double dx) {
        EXPECT_TRUE(recognizer->firePan({384, 500}, {384 + dx, 500}));
        loop->drain();
        return nav->view().frame().origin.x;
    }

    std::shared_ptr<ZVGestureViewController> screen;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<ZVSectionViewController> menu;
    std::shared_ptr<platform::View> surface;
    std::shared_ptr<platform::PanGestureRecognizer> recognizer;
};

TEST_F(SectionPanTest, AReleasedPanOpensTheMenuPastAFifthOfItsWidthAndClosesItOtherwise) {
    struct Case {
        const char* what;
        int animationType;
        int style;
        double dx;
        double restsAt;
        bool open;
    };
    const Case cases[] = {
        {"left menu, released past a fifth", 0, 1, 61, 300, true},
        {"left menu, released at a fifth", 0, 1, 60, 0, false},
        {"left menu of style 2", 0, 2, 150, 300, true},
        {"left menu that panning may not open (style 0)", 0, 0, 150, 0, false},
        {"right menu, released past a fifth", 1, 1, -61, -300, true},
        {"right menu, released at a fifth", 1, 1, -60, 0, false},
        {"right menu dragged the wrong way", 1, 1, 100, 0, false},
        {"right menu that panning may not open", 1, 0, -150, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setMenu(c.animationType, c.style);
        nav->view().setFrame({0, 0, 768, 1024});
        menu->setIsOpen(false);
        EXPECT_DOUBLE_EQ(panBy(c.dx), c.restsAt);
        EXPECT_EQ(menu->isOpen(), c.open);
    }
}

TEST_F(SectionPanTest, ALeftwardPanDragsAnOpenLeftMenuClosedOrLetsItStay) {
    setMenu(0, 1);
    ASSERT_DOUBLE_EQ(panBy(100), 300);
    // From 300 back to 61 it stays open; to 60 or less it closes.
    EXPECT_DOUBLE_EQ(panBy(-239), 300);
    EXPECT_DOUBLE_EQ(panBy(-240), 0);
    // The menu's own side rules: a pan towards the left from a closed menu moves nothing.
    EXPECT_DOUBLE_EQ(panBy(-100), 0);
}

TEST_F(SectionPanTest, WithSectionsDisabledNothingMoves) {
    setMenu(0, 1);
    platform::Bundle::main().setInfoValue("disableSection", true);
    EXPECT_DOUBLE_EQ(panBy(150), 0);
    EXPECT_FALSE(menu->isOpen());
}

}  // namespace
