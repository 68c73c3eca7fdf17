// The customization plist and the status-bar customizer: strip colour and bar style per class
// of page URL.

#include "store_test_support.h"

#include "core/CustomizationSingleton.h"
#include "core/DefaultCustomizationFactory.h"
#include "core/DefaultStatusBarCustomizationController.h"
#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

using platform::Color;
using platform::Json;

namespace {

// Checks the status-bar customizer that CustomizationSingleton hands out, against a plist in a
// test bundle. The fixture switches the main bundle, reloads the settings and drops the shared
// instance, so a test builds its customizer from that bundle. Tests then pass a page URL, or none,
// and compare the colour of the returned strip or the style left on the shared Application. One
// strip view is recoloured per request, so its colour has to be read before the next request.
// Expected colours are given as 0 to 255 channels, with alpha already between 0 and 1.
Color rgba(double r, double g, double b, double a) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

class CustomizationTest : public StoreTest {
protected:
    // The bundle path is switched before the settings reload, so the reload runs against the test
    // bundle. Dropping the singleton last means the first customizer() call cannot return an
    // instance left from before the switch.
    void SetUp() override {
        StoreTest::SetUp();
        platform::Bundle::setMainBundlePath(fixture("custom_bundle"));
        ZVBuildSetting::reloadAll();
        CustomizationSingleton::resetSharedInstanceForTesting();
    }
    // Undoes SetUp from the inside out: the instance built on the test bundle goes first, then the
    // path and settings are put back, and the base fixture is torn down last.
    void TearDown() override {
        CustomizationSingleton::resetSharedInstanceForTesting();
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
        StoreTest::TearDown();
    }
    std::shared_ptr<StatusBarCustomizationInterface> customizer() { return CustomizationSingleton::sharedInstance().getInstance(); }
    // getUIView recolours the strip as it returns it, so the colour read here is the one for this
    // URL.
    std::optional<Color> strip(const std::optional<std::string>& url) { return customizer()->getUIView(url)->backgroundColor(); }
};

TEST_F(CustomizationTest, StripColourPerClassOfURL) {
    auto bar = customizer();
    ASSERT_TRUE(bar);
    // The first strip has the default colour whatever the page.
    EXPECT_EQ(bar->getUIView(std::string("http://appsurl/imageviewer?list=a"))->backgroundColor(), rgba(10, 20, 30, 1));
    struct Case { std::optional<std::string> url; std::optional<Color> colour; };
    const Case cases[] = {
        {std::nullopt, rgba(10, 20, 30, 1)},
        {"http://appsurl/imageviewer?list=a", rgba(255, 0, 0, 1)},
        {"http://appsurl/videoviewer?v=1", rgba(0, 0, 255, 1)},
        {"http://appsurl/inappbrowser?url=x", rgba(0, 255, 0, 0.5)},
        {"http://appsurl/applist", rgba(60, 53, 51, 1)},
        {"http://appsurl/splashscreen", Color::clearColor()},  // no "RGBA": transparent
        {"http://127.0.0.1:8089/6.0/40374/home", rgba(10, 20, 30, 1)},
        {"https://127.0.0.1:8443/v1.0/entity", rgba(10, 20, 30, 1)},
        {"http://appsurl/category?id=1", rgba(10, 20, 30, 1)},
        {"https://example.org/story", rgba(0, 255, 0, 0.5)},
    };
    // The cases run on the strip made by the request above. Without that request the first row
    // would be the one that makes it.
    for (const auto& c : cases) EXPECT_EQ(strip(c.url), c.colour) << c.url.value_or("nil");
    EXPECT_EQ(bar->getUIView(std::nullopt)->frame().size.width, 1024);
    EXPECT_EQ(bar->getUIView(std::nullopt)->frame().size.height, 20);
    EXPECT_FALSE(bar->isHidden(std::nullopt));
}

// The strip is the application's status-bar strip from when it is made. Asking for it again, for
// each page shown, recolours the same strip and gives the application nothing more: a strip the
// application was given since stays its strip.
TEST_F(CustomizationTest, TheStripIsGivenToTheApplicationOnceWhenItIsMade) {
    auto bar = customizer();
    auto& app = platform::Application::shared();
    // Building the customizer gives the application no strip; the getUIView call below does.
    ASSERT_EQ(app.statusBarStrip(), nullptr);
    const auto made = bar->getUIView(std::nullopt);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(app.statusBarStrip(), made);

    // Stands for a strip set by other code after the customizer made its own. If getUIView
    // registered its strip again, this one would be replaced and the loop would notice.
    const auto since = std::make_shared<platform::View>(platform::Rect{0, 0, 1024, 20});
    app.setStatusBarStrip(since);
    const std::optional<std::string> pages[] = {std::nullopt, "http://appsurl/imageviewer", "http://appsurl/applist",
                                                "https://example.org/story"};
    for (const auto& url : pages) {
        // Compares pointers, so a new view with the right colour would still fail.
        EXPECT_EQ(bar->getUIView(url), made) << url.value_or("nil");
        EXPECT_EQ(app.statusBarStrip(), since) << url.value_or("nil");
    }
    EXPECT_EQ(made->backgroundColor(), rgba(0, 255, 0, 0.5));  // still recoloured for each page
}

TEST_F(CustomizationTest, StatusBarStylePerClassOfURL) {
    auto bar = customizer();
    using S = platform::StatusBarStyle;
    struct Case { std::optional<std::string> url; S style; };
    // The v1.0 address gets the default colour in the strip test but the outside style here, so
    // colour and style do not sort pages alike. A change to one classification must not be assumed
    // to hold for the other.
    const Case cases[] = {
        {std::nullopt, S::Default},                                   // DefaultView "0"
        {"http://appsurl/imageviewer", S::LightContent},              // PhotoView without "Style"
        {"http://appsurl/videoviewer", S::LightContent},              // "light"
        {"http://appsurl/splashscreen", S::LightContent},             // "1"
        {"http://127.0.0.1:8089/6.0/40374/home", S::Default},
        {"https://127.0.0.1:8443/v1.0/entity", S::LightContent},      // the v1.0 API counts as outside here
        {"https://example.org/", S::LightContent},
    };
    for (const auto& c : cases) {
        // Starts from the opposite style, so a match proves that the call below set it. For an
        // expected Default the application first holds LightContent.
        platform::Application::shared().setStatusBarStyle(c.style == S::Default ? S::LightContent : S::Default);
        bar->setCustomStatusBarStyle(c.url);
        EXPECT_EQ(platform::Application::shared().statusBarStyle(), c.style) << c.url.value_or("nil");
    }
}

TEST_F(CustomizationTest, RestyleTest) {
    auto bar = customizer();
    // The host alone does not decide: imageviewer, splashscreen and category on appsurl need a
    // restyle, while trigger, nativesharepopup and finished on the same host do not.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true},
        {"http://appsurl/imageviewer", true},
        {"http://appsurl/splashscreen", true},
        {"http://127.0.0.1:8089/img/photo.png", false},  // the platform's own pages keep the style
        {"about:blank", true},
        {"https://cdn.example.org/a.jpeg", true},
        {"http://appsurl/trigger?x", false},
        {"http://appsurl/nativesharepopup", false},
        {"http://appsurl/finished", false},
        {"http://appsurl/category", true},
    };
    for (const auto& [url, required] : cases) EXPECT_EQ(bar->isRefreshRequired(url), required) << url.value_or("nil");
}

TEST_F(CustomizationTest, TheFileIsNamedByTheAppSettingAndReloadedOnEveryUse) {
    // The setting names the plist without its extension. The colour 1, 2, 3 comes from the brand
    // file, where the default file gives 10, 20, 30.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"appCustomisation", "brand"}});
    auto bar = customizer();
    EXPECT_EQ(strip(std::nullopt), rgba(1, 2, 3, 1));
    EXPECT_EQ(strip(std::string("http://appsurl/imageviewer")), Color::clearColor());  // unreadable colour: transparent

    // A name with dots, a slash or a space, or with nothing in it, is not used as a file name; the
    // default name is returned instead.
    for (const std::string hostile : {"../Info", "brand.plist", "a/b", "", "br and"}) {
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"appCustomisation", hostile}});
        EXPECT_EQ(DefaultStatusBarCustomizationController::customizationPlistName(), "newsfeed") << hostile;
    }
    // The same test got 1, 2, 3 earlier, so the colour follows the setting as it is now, not as it
    // was when the customizer was made.
    EXPECT_EQ(strip(std::nullopt), rgba(10, 20, 30, 1));
}

TEST_F(CustomizationTest, WithoutAFileTheBuiltInDefaultsApply) {
    // This name is well formed but has no file. It is not swapped for the default plist, whose
    // colour would be 10, 20, 30; the colour built into the code, 66, 65, 67, shows instead.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"appCustomisation", "missing"}});
    auto bar = customizer();
    EXPECT_EQ(strip(std::nullopt), rgba(66, 65, 67, 1));
    bar->setCustomStatusBarStyle(std::nullopt);
    EXPECT_EQ(platform::Application::shared().statusBarStyle(), platform::StatusBarStyle::LightContent);
}

TEST_F(CustomizationTest, TheFactoryIsFoundByItsClassName) {
    EXPECT_EQ(DefaultCustomizationFactory::createByClassName("Other"), nullptr);
    auto factory = DefaultCustomizationFactory::createByClassName("DefaultCustomizationFactory");
    ASSERT_TRUE(factory);
    // Both pointers are alive during the comparison, so being unequal means that two calls made
    // two customizers.
    EXPECT_NE(factory->getStatusBarCustomizer(), factory->getStatusBarCustomizer());
    EXPECT_EQ(factory->getPhotoViewerCustomizer(), nullptr);
    struct Viewer : PhotoViewerCustomizationInterface {};
    // Until a maker is set the factory returns null for the photo viewer, as checked above. The
    // maker is static, so the factory made earlier picks it up as well.
    DefaultCustomizationFactory::setPhotoViewerCustomizerMaker([] { return std::make_shared<Viewer>(); });
    EXPECT_NE(factory->getPhotoViewerCustomizer(), nullptr);
    // The maker would outlive this test, and later tests would then get a photo viewer customizer,
    // so it is cleared here.
    DefaultCustomizationFactory::setPhotoViewerCustomizerMaker(nullptr);
}

}  // namespace
