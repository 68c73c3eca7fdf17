// The toolbox: build identity, device kind and interface files, sign-in providers and the
// device information, screen geometry, JSON and texts, time stamps and cache folder names.

#include "a_scoped_bundle.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVUtilities.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/Regex.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "support/ProcessState.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace {

using platform::Json;
using Text = std::optional<std::string>;

// A fresh home (defaults, keychain file), the fixture bundle, a fresh application and delegate.
class Utilities : public ::testing::Test {
protected:
    // Members are built before this body runs, so the temporary home and the fixture bundle are
    // already in place when state left by an earlier test is released.
    Utilities() {
        platform::Keychain::useFileBackend(true);
        zvtest::releaseProcessState();
    }
    // This body runs before the members are destroyed, so the process state is released while the
    // home and the bundle still exist.
    ~Utilities() override { zvtest::releaseProcessState(); }

    // These accessors look the shared objects up on each call, so no test holds a reference taken
    // before the release in the constructor.
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    Zelvo_IPadAppDelegate& delegate() { return ZVUtilities::getAppDelegate(); }
    platform::Application& app() { return platform::Application::shared(); }

    // Declared ahead of the bundle, so it is built first and destroyed last.
    platform::TemporaryHome home;
    ScopedBundle bundle{fixturePath("a_bundle")};
};

// ---- application and device ----------------------------------------------------------------------

TEST_F(Utilities, BuildIdentityComesFromTheInfoPlist) {
    EXPECT_EQ(ZVUtilities::getNetId(), "123");
    EXPECT_EQ(ZVUtilities::getAppVersion(), "2.5");
    EXPECT_EQ(ZVUtilities::getAppBuildNumber(), "77");
    // The bundle version is the build number 77, not the marketing version 2.5.
    EXPECT_EQ(ZVUtilities::bundleVersionString(), "77");
    EXPECT_EQ(ZVUtilities::getAppName(), "Fixture Reader");
    EXPECT_EQ(ZVUtilities::getAppBundleIdentifier(), "com.example.fixture");
    EXPECT_EQ(ZVUtilities::urlScheme(), "fixture123");
    EXPECT_FALSE(ZVUtilities::isPreviewMacroEnabled());
    EXPECT_FALSE(ZVUtilities::isWorkSpaceApp());
}

TEST_F(Utilities, ABuildWithoutNetworkIdOrURLTypesAnswersNothing) {
    // Takes the place of the fixture's bundle until the test body ends, which is before the
    // fixture's own members are destroyed.
    ScopedBundle bare(fixturePath("a_bundle_bare"));
    EXPECT_EQ(ZVUtilities::getNetId(), std::nullopt);
    EXPECT_EQ(ZVUtilities::urlScheme(), std::nullopt);
    // The missing id leaves both of its places empty: "cache_123/123" for id 123 becomes "cache_/"
    // here.
    EXPECT_EQ(ZVUtilities::getServerStructuredPath(), "cache_/");
}

TEST_F(Utilities, FlagsReadFromTheDelegateAndTheDefaults) {
    EXPECT_FALSE(ZVUtilities::isPreviewLaunch());
    delegate().setPreviewMode(true);
    EXPECT_TRUE(ZVUtilities::isPreviewLaunch());

    // The stored flag has the opposite sense of the question: with nothing stored this is a first
    // launch, and storing true makes the answer false.
    EXPECT_TRUE(ZVUtilities::isFirstLaunchOfApp());
    ZVUtilities::setFirstLaunchOfApp(true);
    EXPECT_FALSE(ZVUtilities::isFirstLaunchOfApp());
    // The test never calls synchronize() itself, so a second object reading the same file finds
    // the flag only if the setter wrote it to disk.
    platform::UserDefaults reread(defaults().filePath());
    EXPECT_TRUE(reread.boolForKey("ISFirstLaunch")) << "stored and synchronized";

    EXPECT_FALSE(ZVUtilities::isJsonDataAvailabel());
    defaults().setBool(true, "JsonData");
    EXPECT_TRUE(ZVUtilities::isJsonDataAvailabel());

    // Each row is a viewer type with its answers for the articles page and the category page: type
    // 0 serves the category page, type 1 the articles page, type 2 neither.
    const std::pair<int, std::pair<bool, bool>> viewer[] = {{0, {false, true}}, {1, {true, false}}, {2, {false, false}}};
    for (const auto& [type, answers] : viewer) {
        delegate().setImageViewControllerType(type);
        EXPECT_EQ(ZVUtilities::isImageViewerEnableForArticlesPage(), answers.first) << type;
        EXPECT_EQ(ZVUtilities::isImageViewerEnableForCategoryPage(), answers.second) << type;
    }
}

TEST_F(Utilities, InternetAvailabilityFollowsTheReachabilityMonitor) {
    platform::Reachability::setForcedStatus(platform::NotReachable);
    EXPECT_FALSE(ZVUtilities::isInternetAvailable());
    platform::Reachability::setForcedStatus(platform::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(ZVUtilities::isInternetAvailable());
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    EXPECT_TRUE(ZVUtilities::isInternetAvailable());
}

TEST_F(Utilities, InterfaceFileNamesByDeviceAndScreenHeight) {
    struct Case {
        platform::DeviceKind kind;
        double height;
        const char* base;
        const char* expected;
    };
    using K = platform::DeviceKind;
    // On a phone the height picks the suffix, 480 for _iPhone and 568 for _iPhone_Widescreen, and
    // the name falls back to _iPad when the bundle has no such file. A tablet gets _iPad even at a
    // height of 480. The expected names therefore depend on which interface files the fixture
    // bundle holds.
    const Case cases[] = {
        {K::Tablet, 1024, "Home", "Home_iPad"},
        {K::Tablet, 480, "Home", "Home_iPad"},
        {K::Phone, 480, "Home", "Home_iPhone"},
        {K::Phone, 568, "Home", "Home_iPhone_Widescreen"},
        {K::Phone, 568, "Menu", "Menu_iPad"},   // no widescreen file for this name
        {K::Phone, 480, "Article", "Article_iPad"},
        {K::Phone, 667, "Home", "Home_iPad"},   // other heights never look for a phone file
    };
    for (const auto& c : cases) {
        // Kind and size are set before each query because the answers follow the application's
        // current state.
        app().setDeviceKind(c.kind);
        app().setScreenPortraitSize({320, c.height});
        EXPECT_EQ(ZVUtilities::getNibNameForKey(c.base), c.expected) << c.base << " " << c.height;
        EXPECT_EQ(ZVUtilities::getDeviceType(), c.kind == K::Tablet ? "iPad" : "iPhone");
        EXPECT_EQ(ZVUtilities::isIpadApp(), c.kind == K::Tablet);
    }
    // A landscape phone of 320 x 568 is 320 high: no phone file either.
    app().setScreenPortraitSize({320, 568});
    // The last table row left the device kind at Phone, so only the orientation and the height
    // differ from the widescreen case above.
    app().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(ZVUtilities::getNibNameForKey("Home"), "Home_iPad");
}

// ---- sign-in providers and the device information ------------------------------------------------

const Json kProviders = {
    {"google", {{"access_token", "tok-123"}, {"profile", {{"_ZLUserId", 42}, {"name", "Ann"}}}, {"context", {{"org", 7}}}}},
    {"plain", {{"profile", {{"_ZLUserId", nullptr}}}}},
};

// The store maps provider names to entries, and the "defaultProvider" default selects one. In the
// test data "google" has a token, a profile and a context, while "plain" has just a profile with a
// null id.
TEST_F(Utilities, ProviderEntriesAreReadThroughTheDefaultProvider) {
    EXPECT_EQ(ZVUtilities::getOAuthProviderInfo(), std::nullopt);
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(kProviders));
    EXPECT_EQ(ZVUtilities::getOAuthProviderInfo(), std::nullopt) << "no default provider yet";

    defaults().setString("google", "defaultProvider");
    EXPECT_EQ(ZVUtilities::getOAuthProviderInfo(), kProviders["google"]);
    // The id is the number 42 in the profile and comes back as text.
    EXPECT_EQ(ZVUtilities::loggedInUserID(), "42");
    const std::string deviceId = UIDevice::deviceUniqueIdentifier();
    // The context here is the provider's own "context" entry, not its profile, with the device id
    // added beside it.
    EXPECT_EQ(ZVUtilities::getAppContextDict(), (Json{{"context", {{"org", 7}}}, {"device_id", deviceId}}));

    defaults().setString("plain", "defaultProvider");
    EXPECT_EQ(ZVUtilities::loggedInUserID(), std::nullopt) << "a JSON null id is no id";
    // A provider without a context leaves the key out altogether instead of storing null.
    EXPECT_EQ(ZVUtilities::getAppContextDict(), (Json{{"device_id", deviceId}}));

    // A default provider that names no stored entry counts as not signed in.
    defaults().setString("absent", "defaultProvider");
    EXPECT_EQ(ZVUtilities::getOAuthProviderInfo(), std::nullopt);
    EXPECT_EQ(ZVUtilities::loggedInUserID(), std::nullopt);
}

TEST_F(Utilities, ProviderTokensStayOutOfTheDefaultsFile) {
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(kProviders));
    defaults().setString("google", "defaultProvider");
    // The search below reads the file and not the memory, so pending values have to be written out
    // first.
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(platform::readFile(defaults().filePath()).value_or("").find("tok-123"), std::string::npos);
    // The token is missing from the defaults file but still comes back here, so the store is
    // complete when read through the accessor.
    EXPECT_EQ(ZVUtilities::getOAuthProviderStore(), kProviders);

    // A provider text that is not UTF-8 is refused and the last good providers stay.
    EXPECT_FALSE(ZVUtilities::setOAuthProviderStore(Json{{"x", {{"access_token", std::string("\xff")}}}}));
    EXPECT_EQ(ZVUtilities::getOAuthProviderStore(), kProviders);

    // Passing nothing clears the store and counts as success; reading it then gives nothing, not
    // an empty object.
    EXPECT_TRUE(ZVUtilities::setOAuthProviderStore(std::nullopt));
    EXPECT_EQ(ZVUtilities::getOAuthProviderStore(), std::nullopt);
}

TEST_F(Utilities, ProvidersLeftInTheDefaultsMoveToTheKeychain) {
    defaults().setObject(kProviders, "oAuthProvider");
    defaults().setString("google", "defaultProvider");
    // This read triggers the move, so it has to come before the check that the defaults entry is
    // gone.
    EXPECT_EQ(ZVUtilities::loggedInUserID(), "42");
    EXPECT_FALSE(defaults().objectForKey("oAuthProvider").has_value());
    // With the defaults entry removed, a second read has to be answered from the keychain.
    EXPECT_EQ(ZVUtilities::getOAuthProviderStore(), kProviders);
}

TEST_F(Utilities, DeviceInformationWithoutSignInOrLocation) {
    // A single number without a comma is no coordinate pair, so both coordinates below fall back
    // to "0".
    delegate().setLocationInfo("12.5");
    const auto text = ZVUtilities::getDeviceInfo();
    ASSERT_TRUE(text);
    // Being const, the object cannot gain a key through [], which would upset the contains()
    // checks below.
    const Json info = Json::parse(*text);
    EXPECT_EQ(info["device_id"], UIDevice::deviceUniqueIdentifier());
    EXPECT_EQ(info["app_version"], "2.5");
    EXPECT_EQ(info["app_build_number"], "77");
    EXPECT_EQ(info["app_bundle_id"], "com.example.fixture");
    EXPECT_EQ(info["app_name"], "Fixture Reader");
    EXPECT_TRUE(info.contains("device_type"));
    EXPECT_TRUE(info.contains("lang"));
    // Without a sign-in these keys are left out, so a reader must test for presence and not for
    // null.
    for (const char* key : {"att", "context", "oAuthProviderInfos"}) EXPECT_FALSE(info.contains(key)) << key;
    EXPECT_EQ(info["latitude"], "0");
    EXPECT_EQ(info["longitude"], "0");
}

TEST_F(Utilities, DeviceInformationWithSignInAndLocation) {
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(kProviders));
    defaults().setString("google", "defaultProvider");
    delegate().setLocationInfo("52.370216,4.895168");
    const std::string text = ZVUtilities::getDeviceInfo().value();
    const Json info = Json::parse(text);
    // Pages get who is signed in, never a provider's tokens.
    EXPECT_FALSE(info.contains("att"));
    // Searching the raw text also covers JSON nested inside string values, such as "context",
    // which a look at the parsed fields could miss.
    EXPECT_EQ(text.find("tok-"), std::string::npos) << text;
    // "context" is a string that itself holds JSON, hence the second parse. It carries the default
    // provider's profile, unlike the context in getAppContextDict().
    EXPECT_EQ(Json::parse(info["context"].get<std::string>()), kProviders["google"]["profile"]);
    Json withoutTokens = kProviders;
    // Erasing a key that is absent does nothing, so "plain", which has no token, passes through
    // unchanged.
    for (auto& [name, provider] : withoutTokens.items()) provider.erase("access_token");
    // The list holds every stored provider, not just the default one, which is named separately.
    EXPECT_EQ(info["oAuthProviderInfos"], (Json{{"providerInfos", withoutTokens}, {"defaultProvider", "google"}}));
    // Coordinates stay text, so their digits arrive exactly as given.
    EXPECT_EQ(info["latitude"], "52.370216");
    EXPECT_EQ(info["longitude"], "4.895168");

    delegate().setLocationInfo("1,2,3");
    // Three parts are no pair either, so the latitude falls back to "0" even though the first part
    // is a number.
    EXPECT_EQ(Json::parse(ZVUtilities::getDeviceInfo().value())["latitude"], "0");
}

// ---- screen geometry -------------------------------------------------------------------------------

TEST_F(Utilities, ScreenGeometryByOrientationAndSystem) {
    using O = platform::InterfaceOrientation;
    struct Case {
        const char* system;
        O orientation;
        platform::Rect frame;
        // The status bar takes 20 off the height: 1024 - 20 = 1004 upright and 768 - 20 = 748
        // sideways. On system 9.0 beforeRotation is the size for the other orientation, so
        // portrait gives 1024 x 748; on 7.1 it equals withoutBar.
        platform::Size size, withoutBar, beforeRotation;
    };
    // A 768 x 1024 tablet. From system 8 on the screen's bounds turn with the interface.
    const Case cases[] = {
        {"9.0", O::Portrait, {0, 0, 768, 1004}, {768, 1024}, {768, 1004}, {1024, 748}},
        {"9.0", O::LandscapeLeft, {0, 0, 1024, 748}, {1024, 768}, {1024, 748}, {768, 1004}},
        {"7.1", O::Portrait, {0, 0, 768, 1004}, {768, 1024}, {768, 1004}, {768, 1004}},
        {"7.1", O::PortraitUpsideDown, {0, 0, 768, 1004}, {768, 1024}, {768, 1004}, {768, 1004}},
        {"7.1", O::LandscapeRight, {0, 0, 1024, 748}, {1024, 768}, {1024, 748}, {1024, 748}},
    };
    // No screen size is set here, so the table relies on the size a fresh application starts with.
    for (const auto& c : cases) {
        app().setSystemVersion(c.system);
        app().setStatusBarOrientation(c.orientation);
        const std::string at = std::string(c.system) + " / " + std::to_string(static_cast<int>(c.orientation));
        EXPECT_EQ(ZVUtilities::getMainViewFrame(), c.frame) << at;
        EXPECT_EQ(ZVUtilities::screenSize(), c.size) << at;
        EXPECT_EQ(ZVUtilities::screenSizeWithoutStatusBar(), c.withoutBar) << at;
        EXPECT_EQ(ZVUtilities::screenSizeWithoutStatusBarBeforeRotation(static_cast<int>(c.orientation)), c.beforeRotation) << at;
    }
    // Earlier systems swap the sides for landscape codes (and for 0).
    app().setSystemVersion("7.1");
    // The status bar is upright, so any swap below comes from the code passed in and not from the
    // current orientation.
    app().setStatusBarOrientation(O::Portrait);
    EXPECT_EQ(ZVUtilities::screenSize(3), (platform::Size{1024, 768}));
    EXPECT_EQ(ZVUtilities::screenSize(0), (platform::Size{1024, 768}));
    // The sides are swapped first and the bar comes off the new height: 768 x 1024 becomes 1024 x
    // 768, then 1024 x 748.
    EXPECT_EQ(ZVUtilities::screenSizeWithoutStatusBar(4), (platform::Size{1024, 748}));
    // Only width and height change places; the origin 1, 2 stays.
    EXPECT_EQ(ZVUtilities::swapWidthAndHeightInRect({1, 2, 30, 40}), (platform::Rect{1, 2, 40, 30}));
}

TEST_F(Utilities, CurrentSizeIsTheNavigationControllerView) {
    // With no navigation controller set yet there is no view to measure, and the width is 0.
    EXPECT_EQ(ZVUtilities::getDeviceCurrentWidth(), 0);
    auto nav = std::make_shared<platform::NavigationController>();
    // A size unlike any screen in these tests shows that the answer comes from the view.
    nav->view().setFrame({0, 0, 700, 900});
    delegate().setNavController(nav);
    EXPECT_EQ(ZVUtilities::getDeviceCurrentWidth(), 700);
    EXPECT_EQ(ZVUtilities::getDeviceCurrentHeight(), 900);
}

TEST_F(Utilities, OrientationKeptByTheDelegateAndModeKeys) {
    // Codes 1 and 2 are upright and give mode 1; codes 3 and 4 are sideways and give mode 0. The
    // delegate keeps the raw code, and the mode is derived on reading.
    const std::pair<int, int> stored[] = {{1, 1}, {2, 1}, {3, 0}, {4, 0}};
    for (const auto& [orientation, mode] : stored) {
        ZVUtilities::setInterfaceOrientaion(orientation);
        EXPECT_EQ(delegate().deviceOrientaion(), orientation);
        EXPECT_EQ(ZVUtilities::getDeviceCurrentOrientaion(), mode) << orientation;
    }
    // Codes outside 1 to 4 leave the delegate untouched, so it still holds 4 from the last turn of
    // the loop.
    for (int ignored : {0, 5, -1}) ZVUtilities::setInterfaceOrientaion(ignored);
    EXPECT_EQ(delegate().deviceOrientaion(), 4);

    EXPECT_EQ(ZVUtilities::getKeyForMode(1), "Portrait");
    EXPECT_EQ(ZVUtilities::getKeyForMode(7), "Portrait");
    EXPECT_EQ(ZVUtilities::getKeyForMode(0), "Landscape");
    EXPECT_EQ(ZVUtilities::getPageControllerKeyForMode(1), "pObjCnt");
    EXPECT_EQ(ZVUtilities::getPageControllerKeyForMode(0), "lObjCnt");
    // The two key functions treat unknown modes differently: 7 above still gives "Portrait", while
    // 2 here gives an empty text.
    EXPECT_EQ(ZVUtilities::getPageControllerKeyForMode(2), "");
}

// ---- orientation redraw ----------------------------------------------------------------------------

// A w x h PNG whose pixel (c, r) has red 10c+1 and green 10r+1, so every pixel tells where it was.
std::string markedPng(int w, int h) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded beyond 3 * w bytes, so a pixel has to be addressed through the stride.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            guchar* p = pixels + r * stride + c * 3;
            // Pixel (2, 1) gets red 21 and green 11, a pair that no other pixel in the image has.
            p[0] = static_cast<guchar>(10 * c + 1);
            p[1] = static_cast<guchar>(10 * r + 1);
            p[2] = 0;
        }
    gchar* buffer = nullptr;
    gsize length = 0;
    // PNG is lossless, so the marks survive exactly. The first nullptr declines error details and
    // the second ends the option list.
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
    // The length is passed because PNG data contains zero bytes; the copy is made before the
    // buffer is freed.
    std::string png(buffer, length);
    g_free(buffer);
    g_object_unref(pixbuf);
    return png;
}

TEST_F(Utilities, OrientationRedrawPlacesEveryPixelAsTheTransformsDo) {
    // Unequal sides make a missed swap of width and height visible. Both must stay constants,
    // because the lambdas below use them without a capture and would otherwise no longer convert
    // to Place.
    const int w = 3, h = 2;
    const auto image = platform::Image::withData(markedPng(w, h), 2.0);
    ASSERT_TRUE(image);
    // Where input pixel (c, r) lands, for each orientation code.
    using Place = std::pair<int, int> (*)(int c, int r);
    // Code 1 is a half turn, 2 a quarter turn counter-clockwise and 3 one clockwise; 4 mirrors
    // left to right and 5 top to bottom; 6 and 7 flip across the two diagonals. With w = 3 and h =
    // 2, code 3 moves pixel (2, 1) to (2 - 1 - 1, 2) = (0, 2).
    const std::pair<int, Place> codes[] = {
        {1, [](int c, int r) { return std::pair{w - 1 - c, h - 1 - r}; }},
        {2, [](int c, int r) { return std::pair{r, w - 1 - c}; }},
        {3, [](int c, int r) { return std::pair{h - 1 - r, c}; }},
        {4, [](int c, int r) { return std::pair{w - 1 - c, r}; }},
        {5, [](int c, int r) { return std::pair{c, h - 1 - r}; }},
        {6, [](int c, int r) { return std::pair{h - 1 - r, w - 1 - c}; }},
        {7, [](int c, int r) { return std::pair{r, c}; }},
    };
    for (const auto& [code, place] : codes) {
        const auto turned = ZVUtilities::rotateImage(*image, code);
        ASSERT_TRUE(turned) << code;
        EXPECT_EQ(turned->scale(), 2.0);
        // The stream does not copy the bytes, so the turned image must outlive it; the pixbuf is
        // fully decoded by the time the stream is released.
        GInputStream* stream = g_memory_input_stream_new_from_data(turned->data().data(), turned->data().size(), nullptr);
        GdkPixbuf* out = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
        g_object_unref(stream);
        ASSERT_NE(out, nullptr);
        // These codes exchange the sides, so the 3 x 2 input comes out as 2 x 3.
        const bool sideways = code == 2 || code == 3 || code == 6 || code == 7;
        EXPECT_EQ(gdk_pixbuf_get_width(out), sideways ? h : w) << code;
        EXPECT_EQ(gdk_pixbuf_get_height(out), sideways ? w : h) << code;
        const guchar* pixels = gdk_pixbuf_get_pixels(out);
        // The channel count is read from the output, since the redrawn image may carry alpha and
        // then has 4 bytes per pixel instead of 3.
        const int stride = gdk_pixbuf_get_rowstride(out), channels = gdk_pixbuf_get_n_channels(out);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // Each input pixel is looked up where it should have landed and must still carry
                // its own marks. No two share a place, so the six lookups cover the whole output.
                const auto [x, y] = place(c, r);
                const guchar* p = pixels + y * stride + x * channels;
                EXPECT_EQ(p[0], 10 * c + 1) << "code " << code << " pixel " << c << "," << r;
                EXPECT_EQ(p[1], 10 * r + 1) << "code " << code << " pixel " << c << "," << r;
            }
        g_object_unref(out);
    }
    // Codes just outside 1 to 7 give no image, and neither does an empty image with a valid code.
    EXPECT_EQ(ZVUtilities::rotateImage(*image, 0), std::nullopt);
    EXPECT_EQ(ZVUtilities::rotateImage(*image, 8), std::nullopt);
    EXPECT_EQ(ZVUtilities::rotateImage(platform::Image(), 1), std::nullopt);
}

// ---- JSON and texts --------------------------------------------------------------------------------

TEST_F(Utilities, JsonConversionsAnswerNothingAndLogOnBadInput) {
    platform::LogCapture log;
    // In a Json initializer a list of pairs that start with a text becomes an object, and other
    // lists become arrays, so {1, 2} is [1,2].
    EXPECT_EQ(ZVUtilities::objectWithData(R"({"a":[1,2]})"), (Json{{"a", {1, 2}}}));
    EXPECT_EQ(ZVUtilities::objectWithData("{\"a\":"), std::nullopt);
    EXPECT_TRUE(log.contains("Error while creating json object from data, Error = "));
    EXPECT_EQ(ZVUtilities::objectFromString(std::nullopt), std::nullopt);
    EXPECT_EQ(ZVUtilities::objectFromString(std::string("")), std::nullopt);
    EXPECT_EQ(ZVUtilities::objectFromString(std::string("[true]")), (Json{true}));

    // Keys keep the order they were given in, b before a, and é is written as it is, not as an
    // escape.
    EXPECT_EQ(ZVUtilities::getStringFromObject(Json{{"b", "é"}, {"a", 1}}), R"({"b":"é","a":1})");
    EXPECT_EQ(ZVUtilities::getStringFromObject(std::nullopt), std::nullopt);
    // Clearing the log keeps an earlier message from satisfying the next check.
    log.clear();
    // A bare text at the top level is refused, although the same kind of value is accepted inside
    // an object.
    EXPECT_EQ(ZVUtilities::getStringFromObject(Json("text")), std::nullopt);
    EXPECT_TRUE(log.contains("Error while creating string  from object, Error = "));
    EXPECT_EQ(ZVUtilities::getStringFromObject(Json{{"k", std::string("\xff\xfe")}}), std::nullopt);

    EXPECT_EQ(ZVUtilities::jsonFromNSDict(Json{{"k", 1}}), R"({"k":1})");
    log.clear();
    // The byte 0xC3 opens a two-byte UTF-8 sequence that never ends, so the value cannot be
    // written as JSON.
    EXPECT_EQ(ZVUtilities::jsonFromNSDict(Json{{"k", std::string("\xc3")}}), std::nullopt);
    EXPECT_TRUE(log.contains("jsonFromNSDict Error"));

    // The boolean is written as 1, like a number. An empty array gives an empty text, whereas no
    // array gives nothing.
    EXPECT_EQ(ZVUtilities::getCSVStringFromArray(Json{"a", 2, 2.5, true}), "a,2,2.5,1");
    EXPECT_EQ(ZVUtilities::getCSVStringFromArray(Json::array()), "");
    EXPECT_EQ(ZVUtilities::getCSVStringFromArray(std::nullopt), std::nullopt);
}

TEST_F(Utilities, FormBodyEncodesKeysAndValues) {
    // An empty dictionary gives no body at all, not an empty one.
    EXPECT_EQ(ZVUtilities::createPostBodyDataFromDict(Json::object()), std::nullopt);
    EXPECT_EQ(ZVUtilities::createPostBodyDataFromDict(Json{{"q", "a b"}, {"n", 5}}), "q=a%20b&n=5");
    // Separators inside keys and values are encoded, so the bare & and = left in the body are the
    // ones that join pairs. The plus sign is encoded too, because form decoders read a bare one as
    // a space.
    EXPECT_EQ(ZVUtilities::createPostBodyDataFromDict(Json{{"a&b=c", "x=1&y=2+3"}}), "a%26b%3Dc=x%3D1%26y%3D2%2B3");
    // An array or a null keeps its key with an empty value, and true is sent as 1.
    EXPECT_EQ(ZVUtilities::createPostBodyDataFromDict(Json{{"list", {1}}, {"flag", true}, {"none", nullptr}}),
              "list=&flag=1&none=");
    // Encoding works on UTF-8 bytes, so é becomes the two bytes C3 A9; the slash is encoded while
    // the tilde stays.
    EXPECT_EQ(ZVUtilities::createPostBodyDataFromDict(Json{{"t", "é/~"}}), "t=%C3%A9%2F~");
}

TEST_F(Utilities, TextsForScriptsCannotLeaveTheirString) {
    // Quotes, backslashes and line breaks would end or break a script string. The sequences "</",
    // "<script" and "<!--" matter to the HTML parser before any script runs, so their "<" is
    // broken up or escaped. U+2028 and U+2029 can count as line ends in scripts. The NUL case
    // passes its length because a plain literal would stop at the zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"it's", "it\\'s"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"line\nnext\r", "line\\nnext\\r"},
        {"</script><script>alert(1)</script>", "<\\/script>\\u003Cscript>alert(1)<\\/script>"},
        {"<!-- <script", "\\u003C!-- \\u003Cscript"},
        {"\xe2\x80\xa8 and \xe2\x80\xa9", "\\u2028 and \\u2029"},
        {std::string("nul\0x", 5), "nul\\u0000x"},
        {"plain é", "plain é"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(ZVUtilities::htmlEntityDecode(text), escaped) << text;
    // An invalid byte turns into U+FFFD, bytes EF BF BD, and the rest of the text is kept, unlike
    // the JSON conversions, which give nothing.
    EXPECT_EQ(ZVUtilities::htmlEntityDecode("bad \xff"), "bad \xef\xbf\xbd");
}

// ---- time stamps -----------------------------------------------------------------------------------

TEST_F(Utilities, TimeStampsAreGMTAndTimeSpentIsInWholeSeconds) {
    const std::string now = ZVUtilities::getCurrentTimeString();
    const auto pattern = platform::Regex::create(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->matchesWhole(now)) << now;

    const std::string pattern8601 = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";
    // The stamp drops fractions, so the measured time can exceed 1.7 seconds: a start at 9.2 is
    // stamped 9, and at 10.9 that makes 1.9, cut to 1; a start at 8.5 is stamped 8, and at 10.2
    // that makes 2.2, cut to 2. The value 3 leaves room for a slow run.
    const std::string earlier = platform::formatDate(platform::currentTime() - 1.7, pattern8601);
    const std::string spent = ZVUtilities::timeSpentOnEvent(earlier);
    EXPECT_TRUE(spent == "1.000000" || spent == "2.000000" || spent == "3.000000") << spent;
    const std::string minuteAgo = platform::formatDate(platform::currentTime() - 60, pattern8601);
    const double seconds = std::stod(ZVUtilities::timeSpentOnEvent(minuteAgo));
    EXPECT_GE(seconds, 60);
    // The dropped fraction adds less than a second, and the rest of the margin is for the time the
    // test itself takes.
    EXPECT_LE(seconds, 62);
    // The text has six decimals, but the value must be a whole number.
    EXPECT_EQ(seconds, static_cast<long long>(seconds));
    // A text that is no time stamp counts as zero time spent.
    EXPECT_EQ(ZVUtilities::timeSpentOnEvent("yesterday"), "0.000000");
}

// ---- cache path names ------------------------------------------------------------------------------

TEST_F(Utilities, CacheFolderNamesFollowTheBackgroundFetchFlag) {
    EXPECT_EQ(ZVUtilities::getServerStructuredPath(), "cache_123/123");
    // The flag is read on each call, so switching it changes the prefix at once and switching it
    // back restores "cache_".
    delegate().setBgFetch(true);
    EXPECT_EQ(ZVUtilities::getServerStructuredPath(), "bgFetch_123/123");
    delegate().setBgFetch(false);
    EXPECT_EQ(ZVUtilities::getServerStructuredPath(), "cache_123/123");
    // The background name is available even while the flag is off, as it is here.
    EXPECT_EQ(ZVUtilities::getBgfetchPath(), "bgFetch_123/123");
    EXPECT_EQ(ZVUtilities::getSystemStructuredPath(), "cache_123/system");
    EXPECT_EQ(ZVUtilities::getSplashImagePath("splash one.png"),
              "file://" + platform::Paths::cachesDirectory() + "/ZVCache/iPad/123/SplashImage/splash one.png");
}

}  // namespace
