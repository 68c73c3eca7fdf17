// The app settings model: defaults for missing values, the switch rules, wrong-typed values
// counting as absent, the document download restrictions, and replacing the settings while other
// threads read them.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"

using platform::Json;

namespace {

// The manager is one object for the whole process, so it is reset on both sides of each test:
// before, against settings left by others, and after, so that none leak out.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ZVAppSettingsManager::resetSharedInstanceForTesting(); }
    void TearDown() override { ZVAppSettingsManager::resetSharedInstanceForTesting(); }

    static ZVAppSettingsManager& settings() { return ZVAppSettingsManager::sharedInstance(); }
    // Replaces the whole settings object and does not merge, so a key from an earlier call is gone
    // unless the new text repeats it.
    static void use(const char* jsonText) { settings().setAppSettingsDict(Json::parse(jsonText)); }
};

using Number = std::function<double(const ZVAppSettingsManager&)>;

// `name` serves twice: it labels a failure, and the rule tables further down look an accessor up
// by it. `read` returns double so that integer, float and enumeration-like answers fit one table.
struct NumberCase {
    const char* name;
    Number read;
    double whenEmpty;
};

// Every numeric accessor with its default on an empty settings object.
const std::vector<NumberCase>& numberAccessors() {
    // Built once, on the first call, and kept for the rest of the process, so the returned
    // reference stays valid. Times here are in seconds, even where the setting is stored in
    // milliseconds. Among the polling intervals, just the cache status one has a default other
    // than 0, namely 180.
    static const std::vector<NumberCase> cases = {
        {"getArticleAnimationType", [](auto& s) { return s.getArticleAnimationType(); }, 3},
        {"getArticlesAnimationType", [](auto& s) { return s.getArticlesAnimationType(); }, 2},
        {"getCategoryAnimationType", [](auto& s) { return s.getCategoryAnimationType(); }, 2},
        {"getFavoritesAnimationType", [](auto& s) { return s.getFavoritesAnimationType(); }, 3},
        {"getRequestTimeOutTime", [](auto& s) { return s.getRequestTimeOutTime(); }, 15.0},
        {"getFetchAllRequestTimeOutTime", [](auto& s) { return s.getFetchAllRequestTimeOutTime(); }, 15.0},
        {"cacheStatusTimeout", [](auto& s) { return s.cacheStatusTimeout(); }, 2.0},
        {"B2FRefreshInterval", [](auto& s) { return s.B2FRefreshInterval(); }, 0.0},
        {"getAppurlFinishTimeoutInSec", [](auto& s) { return s.getAppurlFinishTimeoutInSec(); }, 20.0},
        {"getMaxArticlesCount", [](auto& s) { return s.getMaxArticlesCount(); }, 100},
        {"inAppNotificationDisplayTimeout", [](auto& s) { return s.inAppNotificationDisplayTimeout(); }, 5.0},
        {"pollingIntervalForReview", [](auto& s) { return s.pollingIntervalForReview(); }, 0},
        {"pollingIntervalforBook", [](auto& s) { return s.pollingIntervalforBook(); }, 0},
        {"pollingIntervalForCustomContent", [](auto& s) { return s.pollingIntervalForCustomContent(); }, 0},
        {"pollingIntervalForNotification", [](auto& s) { return s.pollingIntervalForNotification(); }, 0},
        {"pollingIntervalForCacheStatus", [](auto& s) { return s.pollingIntervalForCacheStatus(); }, 180},
        {"getCustomActivityIndicatorStyle", [](auto& s) { return s.getCustomActivityIndicatorStyle(); }, 0},
        {"getSupportedOrientation", [](auto& s) { return s.getSupportedOrientation(); }, 1},
        {"getAddMobBannerInitialLaunchDelay", [](auto& s) { return s.getAddMobBannerInitialLaunchDelay(); }, 2.0},
        {"getAddMobBannerRefreshDelay", [](auto& s) { return s.getAddMobBannerRefreshDelay(); }, 10.0},
        {"getAddMobBannerAdWidth", [](auto& s) { return s.getAddMobBannerAdWidth(); }, 0},
        {"getAddMobBannerAdHeight", [](auto& s) { return s.getAddMobBannerAdHeight(); }, 0},
        {"yuMeAdSwipeCount", [](auto& s) { return s.yuMeAdSwipeCount(); }, 0},
    };
    return cases;
}

using Switch = std::function<bool(const ZVAppSettingsManager&)>;

// The counterpart of NumberCase for yes-or-no settings; `whenEmpty` also tells which way a missing
// key falls.
struct SwitchCase {
    const char* name;
    Switch read;
    bool whenEmpty;
};

const std::vector<SwitchCase>& switchAccessors() {
    // Defaults of true belong to settings that switch off something normally present, such as the
    // page kinds; defaults of false belong to features that must be asked for. A new switch needs
    // a row here to be covered by the default tests.
    static const std::vector<SwitchCase> cases = {
        {"isCategoryPageExists", [](auto& s) { return s.isCategoryPageExists(); }, true},
        {"isArticlesPageExists", [](auto& s) { return s.isArticlesPageExists(); }, true},
        {"isArticlePageExists", [](auto& s) { return s.isArticlePageExists(); }, true},
        {"isSectionExists", [](auto& s) { return s.isSectionExists(); }, true},
        {"isToolBarExists", [](auto& s) { return s.isToolBarExists(); }, true},
        {"isFavoritePageExists", [](auto& s) { return s.isFavoritePageExists(); }, true},
        {"isSearchPageExists", [](auto& s) { return s.isSearchPageExists(); }, true},
        {"needNavigationOnPageLoadTimeOut", [](auto& s) { return s.needNavigationOnPageLoadTimeOut(); }, false},
        {"shouldUpdateToolBarsOnNavigation", [](auto& s) { return s.shouldUpdateToolBarsOnNavigation(); }, true},
        {"isGetAllActiveTemplatesEnabled", [](auto& s) { return s.isGetAllActiveTemplatesEnabled(); }, true},
        {"shouldEnableDelayedScroll", [](auto& s) { return s.shouldEnableDelayedScroll(); }, true},
        {"getStatusBarInfo", [](auto& s) { return s.getStatusBarInfo(); }, true},
        {"shouldShowZelvoAdsInlineWithArticle", [](auto& s) { return s.shouldShowZelvoAdsInlineWithArticle(); }, false},
        {"shouldEnableDisplayActivityWheel", [](auto& s) { return s.shouldEnableDisplayActivityWheel(); }, false},
        {"isFavICloudStorageEnabled", [](auto& s) { return s.isFavICloudStorageEnabled(); }, false},
        {"shouldBackupArticlePage", [](auto& s) { return s.shouldBackupArticlePage(); }, false},
        {"getCustomPopoverInfo", [](auto& s) { return s.getCustomPopoverInfo(); }, false},
        {"shouldBackgroundToForegroundRefresh", [](auto& s) { return s.shouldBackgroundToForegroundRefresh(); }, false},
        {"isAdMobMobBannerAdPresent", [](auto& s) { return s.isAdMobMobBannerAdPresent(); }, false},
        {"shouldEnablePushNotification", [](auto& s) { return s.shouldEnablePushNotification(); }, false},
        {"notificationStoreEnabled", [](auto& s) { return s.notificationStoreEnabled(); }, false},
        {"multipleDocumentDownloadEnabled", [](auto& s) { return s.multipleDocumentDownloadEnabled(); }, true},
        {"shouldEnableBackCallback", [](auto& s) { return s.shouldEnableBackCallback(); }, true},
        {"shouldEnableYuMeAd", [](auto& s) { return s.shouldEnableYuMeAd(); }, false},
    };
    return cases;
}

// Uses EXPECT throughout, so one run reports every accessor that strays from its default instead
// of stopping at the first. `context` names the settings in use, since several tests share this
// check.
void expectAllDefaults(const ZVAppSettingsManager& s, const std::string& context) {
    for (const auto& c : numberAccessors()) {
        EXPECT_DOUBLE_EQ(c.read(s), c.whenEmpty) << c.name << " with " << context;
    }
    for (const auto& c : switchAccessors()) {
        EXPECT_EQ(c.read(s), c.whenEmpty) << c.name << " with " << context;
    }
    // These four do not fit the tables, being texts or raw values. The two messages have a
    // built-in wording, while the localization address and the analytics entry are null when
    // absent.
    EXPECT_EQ(s.getRequestTimeOutMsg(), "Unable to refresh. Could not connect to internet.") << context;
    EXPECT_EQ(s.getFetchAllRequestTimeOutMsg(), "Unable to fetch remaining fetch. Please try again later.") << context;
    EXPECT_TRUE(s.getLocalizationURL().is_null()) << context;
    EXPECT_TRUE(s.getAnalyticInfo().is_null()) << context;
}

// A file that cannot be opened gives an empty string here and no error; the trouble shows up
// later, when the caller parses it.
std::string readFixture(const char* name) {
    std::ifstream in(std::string(ZV_TEST_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(AppSettingsTest, EmptySettingsAnswerEveryDefault) {
    // A fresh manager holds an empty object, which is not the same as holding none; the next test
    // covers the null pointer.
    EXPECT_TRUE(settings().appSettingsDict() != nullptr);
    EXPECT_TRUE(settings().appSettingsDict()->empty());
    expectAllDefaults(settings(), "an empty settings object");
}

TEST_F(AppSettingsTest, NoSettingsObjectAnswersDefaultsAndLogsForTheTwoThatSaySo) {
    // An empty shared pointer stands for settings that have not arrived. It is stored as null, and
    // the accessors must answer without reading through it.
    settings().setAppSettingsDict(std::shared_ptr<const Json>());
    EXPECT_EQ(settings().appSettingsDict(), nullptr);
    {
        // This capture lives just for the block, so the lines logged by the full sweep, which
        // includes getSupportedOrientation(), stay out of the exact comparison below.
        platform::LogCapture quiet;
        expectAllDefaults(settings(), "no settings object");
    }

    platform::LogCapture log;
    EXPECT_TRUE(settings().pageTransitionInfo().is_null());
    EXPECT_EQ(settings().getSupportedOrientation(), 1);
    // Exactly one line for each of the two calls, in order; an extra or repeated message would
    // fail as well.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Setting not yet downloaded", "Setting not yet downloaded"}));
}

TEST_F(AppSettingsTest, WrongTypedValuesCountAsAbsent) {
    // Every key the accessors read, each holding a value of a type no accessor expects there.
    use(R"({"includeTemplateTypes": "articles", "Article_AnimationType": {"a": 1},
            "Articles_AnimationType": [1], "badNetwork": "slow", "CacheStatusTimeout": null,
            "appsurlFinishTimeout": [5], "maxArticles": {}, "pushNotificationSettings": "on",
            "polling": {"intervals": "fast"}, "invokeGetContextIOS": false,
            "enableGetAllActiveTemplates": 0, "displayActivityWheel": true, "adMob": null,
            "documentDownload": "queued", "orientation": 3, "isPushNotificationEnabled": null,
            "NotificationStoreRequired": true, "YuMeAd": 7})");
    // Some of these look usable and still count as absent: the boolean true for
    // displayActivityWheel leaves it off, since that switch wants text, and the number 3 for
    // orientation gives the default 1. The 0 for enableGetAllActiveTemplates does not turn it off,
    // because it is not the text "false".
    expectAllDefaults(settings(), "wrong-typed values");
}

TEST_F(AppSettingsTest, NumbersFollowTheirRules) {
    // `accessor` must match a name in numberAccessors(), which supplies the function to call, so a
    // row here needs no lambda of its own.
    struct Case {
        const char* settings;
        const char* accessor;
        double expected;
    };
    // Whole-number settings drop the fraction: 2.9 gives 2 and "1.7" gives 1, while -4 is raised
    // to 0. Text that is no number gives 0 and not the default. The network timeouts, the article
    // limit and the cache status interval treat 0 as unset: maxArticles 0 gives 100. Milliseconds
    // become seconds, so 3500 gives 3.5, but timeoutInSec is taken as it is. Orientation words are
    // case-sensitive: "landscape" gives 3, "Landscape" the default 1.
    const Case cases[] = {
        {R"({"Article_AnimationType": 2.9})", "getArticleAnimationType", 2},
        {R"({"Article_AnimationType": "1.7"})", "getArticleAnimationType", 1},
        {R"({"Articles_AnimationType": -4})", "getArticlesAnimationType", 0},
        {R"({"Category_AnimationType": 0})", "getCategoryAnimationType", 0},
        {R"({"Favorites_AnimationType": "abc"})", "getFavoritesAnimationType", 0},
        {R"({"badNetwork": {"reqTimeout": 30}})", "getRequestTimeOutTime", 30},
        {R"({"badNetwork": {"reqTimeout": "7.5"}})", "getRequestTimeOutTime", 7.5},
        {R"({"badNetwork": {"reqTimeout": 0}})", "getRequestTimeOutTime", 15},
        {R"({"badNetwork": {"reqTimeout": -3}})", "getRequestTimeOutTime", 15},
        {R"({"badNetwork": {"fetchAllReqTimeout": 40}})", "getFetchAllRequestTimeOutTime", 40},
        {R"({"badNetwork": {"fetchAllReqTimeout": -1}})", "getFetchAllRequestTimeOutTime", 15},
        {R"({"CacheStatusTimeout": 3500})", "cacheStatusTimeout", 3.5},
        {R"({"CacheStatusTimeout": "500"})", "cacheStatusTimeout", 0.5},
        {R"({"B2FRefreshInterval": 60000})", "B2FRefreshInterval", 60},
        {R"({"appsurlFinishTimeout": {"timeoutInSec": 5}})", "getAppurlFinishTimeoutInSec", 5},
        {R"({"appsurlFinishTimeout": {"enabled": true, "timeoutInSec": "8"}})", "getAppurlFinishTimeoutInSec", 8},
        {R"({"appsurlFinishTimeout": {"enabled": false, "timeoutInSec": 5}})", "getAppurlFinishTimeoutInSec", 20},
        {R"({"appsurlFinishTimeout": {"enabled": "false", "timeoutInSec": 5}})", "getAppurlFinishTimeoutInSec", 20},
        {R"({"appsurlFinishTimeout": {"enabled": true}})", "getAppurlFinishTimeoutInSec", 20},
        {R"({"maxArticles": 0})", "getMaxArticlesCount", 100},
        {R"({"maxArticles": "25"})", "getMaxArticlesCount", 25},
        {R"({"pushNotificationSettings": {"InAppNotifDisplayTimeout": 2500}})", "inAppNotificationDisplayTimeout", 2.5},
        {R"({"polling": {"intervals": {"review": 30, "book": "45"}}})", "pollingIntervalForReview", 30},
        {R"({"polling": {"intervals": {"review": 30, "book": "45"}}})", "pollingIntervalforBook", 45},
        {R"({"polling": {"intervals": {"customContent": 12}}})", "pollingIntervalForCustomContent", 12},
        {R"({"polling": {"intervals": {"notification": 90}}})", "pollingIntervalForNotification", 90},
        {R"({"polling": {"intervals": {"CacheStatus": 0}}})", "pollingIntervalForCacheStatus", 180},
        {R"({"polling": {"intervals": {"CacheStatus": 300}}})", "pollingIntervalForCacheStatus", 300},
        {R"({"customActivityIndicator": 2})", "getCustomActivityIndicatorStyle", 2},
        {R"({"orientation": "portrait"})", "getSupportedOrientation", 2},
        {R"({"orientation": "landscape"})", "getSupportedOrientation", 3},
        {R"({"orientation": "Landscape"})", "getSupportedOrientation", 1},
        {R"({"adMob": {"initialDelay": 1500, "refreshDelay": 30000}})", "getAddMobBannerInitialLaunchDelay", 1.5},
        {R"({"adMob": {"initialDelay": 1500, "refreshDelay": 30000}})", "getAddMobBannerRefreshDelay", 30},
        {R"({"adMob": {"width": "320", "height": 50}})", "getAddMobBannerAdWidth", 320},
        {R"({"adMob": {"width": "320", "height": 50}})", "getAddMobBannerAdHeight", 50},
        {R"({"YuMeAd": {"swipeCount": 4}})", "yuMeAdSwipeCount", 4},
    };
    for (const Case& c : cases) {
        // Loading the case's text drops the previous case's keys, so the rows are independent and
        // may be reordered.
        use(c.settings);
        // Without this flag a misspelt accessor name would match nothing, and the case would pass
        // without checking anything.
        bool found = false;
        for (const auto& accessor : numberAccessors()) {
            if (std::string(accessor.name) != c.accessor) continue;
            found = true;
            // A tolerance instead of an exact match, because some accessors answer in float and a
            // fraction may change slightly on its way to double.
            EXPECT_NEAR(accessor.read(settings()), c.expected, 1e-6) << c.accessor << " with " << c.settings;
        }
        EXPECT_TRUE(found) << c.accessor;
    }
}

TEST_F(AppSettingsTest, SwitchesFollowTrueTextAndUnlessFalseRules) {
    // As in the number test, `accessor` is looked up by name, here in switchAccessors().
    struct Case {
        const char* settings;
        const char* accessor;
        bool expected;
    };
    // For push notifications either place can turn the switch on: a nested false with "yes" at the
    // top level still gives true. NotificationStoreRequired differs by place: nested, the boolean
    // true is enough, but at the top level the text "true" is needed, and neither "1" nor a
    // boolean will do. For the finish timeout, "enabled": false overrules "navigate": true. An
    // empty adMob object already counts as present.
    const Case cases[] = {
        // unless-false: only the text "false" turns it off.
        {R"({"invokeGetContextIOS": "false"})", "shouldUpdateToolBarsOnNavigation", false},
        {R"({"invokeGetContextIOS": "FALSE"})", "shouldUpdateToolBarsOnNavigation", true},
        {R"({"invokeGetContextIOS": false})", "shouldUpdateToolBarsOnNavigation", true},
        {R"({"enableGetAllActiveTemplates": "false"})", "isGetAllActiveTemplatesEnabled", false},
        {R"({"enableDelayedScroll": "false"})", "shouldEnableDelayedScroll", false},
        {R"({"adjustViewsForStatusBar": "false"})", "getStatusBarInfo", false},
        // true-text: only the text "true" turns it on.
        {R"({"interstitialAd": {"enableInline": "true"}})", "shouldShowZelvoAdsInlineWithArticle", true},
        {R"({"interstitialAd": {"enableInline": true}})", "shouldShowZelvoAdsInlineWithArticle", false},
        {R"({"displayActivityWheel": "true"})", "shouldEnableDisplayActivityWheel", true},
        {R"({"displayActivityWheel": "True"})", "shouldEnableDisplayActivityWheel", false},
        {R"({"enableFavICloudStorage": "true"})", "isFavICloudStorageEnabled", true},
        {R"({"backupArticlePage": "true"})", "shouldBackupArticlePage", true},
        {R"({"customPopover": "true"})", "getCustomPopoverInfo", true},
        {R"({"backgroundToForegroundRefresh": "true"})", "shouldBackgroundToForegroundRefresh", true},
        // Presence, bool values, and the two-place rules.
        {R"({"adMob": {}})", "isAdMobMobBannerAdPresent", true},
        {R"({"pushNotificationSettings": {"isPushNotificationEnabled": "1"}})", "shouldEnablePushNotification", true},
        {R"({"isPushNotificationEnabled": true})", "shouldEnablePushNotification", true},
        {R"({"pushNotificationSettings": {"isPushNotificationEnabled": false}, "isPushNotificationEnabled": "yes"})",
         "shouldEnablePushNotification", true},
        {R"({"pushNotificationSettings": {"isPushNotificationEnabled": "no"}})", "shouldEnablePushNotification", false},
        {R"({"pushNotificationSettings": {"NotificationStoreRequired": true}})", "notificationStoreEnabled", true},
        {R"({"NotificationStoreRequired": "true"})", "notificationStoreEnabled", true},
        {R"({"NotificationStoreRequired": "1"})", "notificationStoreEnabled", false},
        {R"({"documentDownload": null})", "multipleDocumentDownloadEnabled", true},
        {R"({"documentDownload": {"queueEnabled": null}})", "multipleDocumentDownloadEnabled", true},
        {R"({"documentDownload": {"queueEnabled": false}})", "multipleDocumentDownloadEnabled", false},
        {R"({"documentDownload": {"queueEnabled": "true"}})", "multipleDocumentDownloadEnabled", true},
        {R"({"appsurlFinishTimeout": {"navigate": true}})", "needNavigationOnPageLoadTimeOut", true},
        {R"({"appsurlFinishTimeout": {"enabled": false, "navigate": true}})", "needNavigationOnPageLoadTimeOut", false},
        {R"({"appsurlFinishTimeout": {"navigate": "0"}})", "needNavigationOnPageLoadTimeOut", false},
        {R"({"YuMeAd": {"enabled": "true"}})", "shouldEnableYuMeAd", false},
    };
    for (const Case& c : cases) {
        use(c.settings);
        // Serves the same purpose as in the number test: a name that is not in the table must fail
        // and not pass unnoticed.
        bool found = false;
        for (const auto& accessor : switchAccessors()) {
            if (std::string(accessor.name) != c.accessor) continue;
            found = true;
            EXPECT_EQ(accessor.read(settings()), c.expected) << c.accessor << " with " << c.settings;
        }
        EXPECT_TRUE(found) << c.accessor;
    }
}

TEST_F(AppSettingsTest, RequestTimeOutDefaultIsLongerForAPreview) {
    // A new delegate first, so that preview mode is the one flag that differs from a fresh start.
    Zelvo_IPadAppDelegate::resetSharedInstance();
    ZVUtilities::getAppDelegate().setPreviewMode(true);
    // The settings are empty here, so this is the default itself: 60 seconds in a preview against
    // 15 otherwise.
    EXPECT_FLOAT_EQ(settings().getRequestTimeOutTime(), 60.0f);
    // A value that is not positive counts as unset and falls back to the preview default, not to
    // the usual 15.
    use(R"({"badNetwork": {"reqTimeout": -1}})");
    EXPECT_FLOAT_EQ(settings().getRequestTimeOutTime(), 60.0f);
    // A positive value wins over either default, so preview mode changes nothing once the setting
    // is usable.
    use(R"({"badNetwork": {"reqTimeout": 30}})");
    EXPECT_FLOAT_EQ(settings().getRequestTimeOutTime(), 30.0f);
    EXPECT_FLOAT_EQ(settings().getFetchAllRequestTimeOutTime(), 15.0f);  // no preview rule there
    // The fresh delegate is not in preview mode, while the settings stay as they were; the answer
    // is still the configured 30.
    Zelvo_IPadAppDelegate::resetSharedInstance();
    EXPECT_FLOAT_EQ(settings().getRequestTimeOutTime(), 30.0f);
}

TEST_F(AppSettingsTest, PageKindsMatchWholeWords) {
    // "articles" contains "article", so a search for part of the text would wrongly report the
    // article page. The number 3 is not a text; it matches no page and does no harm to its
    // neighbours.
    use(R"({"includeTemplateTypes": ["articles", "favorites", 3]})");
    EXPECT_TRUE(settings().isArticlesPageExists());
    EXPECT_FALSE(settings().isArticlePageExists());
    EXPECT_FALSE(settings().isCategoryPageExists());
    EXPECT_FALSE(settings().isFavoritePageExists());  // the word is "favorite", singular
    EXPECT_FALSE(settings().isSearchPageExists());

    // Names six of the seven page kinds and leaves out "articles", so the one false answer shows
    // that "article" does not stand for its plural either.
    use(R"({"includeTemplateTypes": ["categories", "article", "sections", "toolbars", "favorite", "search"]})");
    EXPECT_TRUE(settings().isCategoryPageExists());
    EXPECT_TRUE(settings().isArticlePageExists());
    EXPECT_FALSE(settings().isArticlesPageExists());
    EXPECT_TRUE(settings().isSectionExists());
    EXPECT_TRUE(settings().isToolBarExists());
    EXPECT_TRUE(settings().isFavoritePageExists());
    EXPECT_TRUE(settings().isSearchPageExists());

    // An empty list does not mean "no pages": the article page exists again, just as it does when
    // the key is absent.
    use(R"({"includeTemplateTypes": []})");
    EXPECT_TRUE(settings().isArticlePageExists());
}

TEST_F(AppSettingsTest, StoredValuesAndMessagesComeBackUnchanged) {
    // The expected values below are those of this fixture, so a change to the file has to be
    // matched here.
    settings().setAppSettingsDict(Json::parse(readFixture("B_app_settings.json")));
    // A reference to the shared manager and not a copy, so the message set through settings() at
    // the end is visible through it.
    const ZVAppSettingsManager& s = settings();
    EXPECT_EQ(s.getLocalizationURL(), "http://127.0.0.1:8089/labels/en.json");
    EXPECT_EQ(s.getAnalyticInfo(), Json::parse(R"({"type": "platform", "sessionTimeout": 30})"));
    EXPECT_EQ(s.pageTransitionInfo(), Json::parse(R"({"article": "slide"})"));
    EXPECT_EQ(s.getContentOnLaunchInfo(), Json::parse(R"({"type": "latest", "count": 10})"));
    EXPECT_EQ(s.getAdmobBackGroundColor(), "#202020");
    EXPECT_EQ(s.getAddMobBannerAdUnitID(), "unit-1");
    EXPECT_EQ(s.getAdmobPosition(), "bottom");
    EXPECT_EQ(s.articleSpotLightSearchMapping(), Json::parse(R"({"title": "item_title"})"));
    // A mapping the fixture does not define comes back as null, unlike the article mapping, which
    // is returned whole.
    EXPECT_TRUE(s.bookSpotLightSearchMapping().is_null());
    EXPECT_EQ(s.imageDownloadList(), Json::parse(R"(["thumb_image"])"));
    EXPECT_EQ(s.getRequestTimeOutMsg(), "Still offline.");
    EXPECT_EQ(s.getFetchAllRequestTimeOutMsg(), "Try later.");
    // The raw lookup returns the stored value with no rule applied; getMaxArticlesCount() below
    // gives the same 40 because the value is positive.
    EXPECT_EQ(s.getObjectForKey("maxArticles"), 40);
    EXPECT_TRUE(s.getObjectForKey("missing").is_null());
    EXPECT_EQ(s.getMaxArticlesCount(), 40);
    EXPECT_EQ(s.getArticleAnimationType(), 1u);
    EXPECT_TRUE(s.isAdMobMobBannerAdPresent());

    // This message has its own setter, so the settings object need not be replaced to change it.
    settings().setRefreshFailMsg("Refresh failed");
    EXPECT_EQ(s.refreshFailMsg(), "Refresh failed");
}

TEST_F(AppSettingsTest, DocumentDownloadRestrictionsReplaceWholeEntries) {
    // Read while the settings are still empty, so these are the built-in defaults. They are held
    // by value and stay the same while the cases below replace the settings.
    const Json defaults = settings().documentDownloadRestrictions()["documentDownloadRestrictions"];
    // An ASSERT, because the checks that follow reach into this table by key.
    ASSERT_EQ(defaults["allowedMimeTypes"].size(), 11u);
    EXPECT_EQ(defaults["allowedMimeTypes"]["pptx"][0],
              "application/vnd.openxmlformats-officedocument.presentationml.presentation");
    EXPECT_EQ(defaults["keysToDownload"]["image_url"], Json::parse(R"({"type": "url", "key": ["link"]})"));
    EXPECT_EQ(defaults["keysToDownload"]["img_det"], Json::parse(R"({"type": "array", "key": ["link", "url"]})"));
    EXPECT_EQ(defaults["keysToDownload"]["media_url"], Json::parse(R"({"type": "url", "key": []})"));
    EXPECT_EQ(defaults["catKeysToDownload"], Json::parse(R"({"category_image_url": {"type": "url", "key": []}})"));

    // None of these three replacements shares a key with the corresponding default, so a merge of
    // the two would show up as extra keys in the comparisons.
    const Json keys = Json::parse(R"({"pdf_url": {"type": "url", "key": []}})");
    const Json mime = Json::parse(R"({"pdf": ["application/pdf"]})");
    const Json cats = Json::parse(R"({"banner": {"type": "url", "key": []}})");
    // The three expected parts are spelled out for every case, so a case also proves which parts
    // must stay at their defaults.
    struct Case {
        Json settings;
        Json expectedMime, expectedKeys, expectedCats;
    };
    // An entry replaces its default as a whole: with `keys` set, just pdf_url remains and
    // image_url is gone. The choice of source is whole too. In the fourth case the nested
    // restrictions hold `mime` alone, yet the top-level `keys` is ignored, and keysToDownload
    // returns to its default instead of being filled in from the other place.
    const Case cases[] = {
        // Only keysToDownload at the top level: the other two stay the defaults.
        {{{"documentDownloadRestrictions", {{"keysToDownload", keys}}}},
         defaults["allowedMimeTypes"], keys, defaults["catKeysToDownload"]},
        // Category keys are taken from "documentDownload" → "restrictions" only.
        {{{"documentDownloadRestrictions", {{"catKeysToDownload", cats}, {"allowedMimeTypes", mime}}}},
         mime, defaults["keysToDownload"], defaults["catKeysToDownload"]},
        {{{"documentDownload", {{"restrictions", {{"catKeysToDownload", cats}}}}}},
         defaults["allowedMimeTypes"], defaults["keysToDownload"], cats},
        // The nested source wins over the top-level one, whole.
        {{{"documentDownload", {{"restrictions", {{"allowedMimeTypes", mime}}}}},
          {"documentDownloadRestrictions", {{"keysToDownload", keys}}}},
         mime, defaults["keysToDownload"], defaults["catKeysToDownload"]},
        // Empty or wrong-typed entries leave the defaults.
        {{{"documentDownloadRestrictions", {{"allowedMimeTypes", Json::object()}, {"keysToDownload", "x"}}}},
         defaults["allowedMimeTypes"], defaults["keysToDownload"], defaults["catKeysToDownload"]},
    };
    for (const Case& c : cases) {
        settings().setAppSettingsDict(c.settings);
        const Json answer = settings().documentDownloadRestrictions();
        // The answer has one outer key that wraps the three parts, the same shape as the top-level
        // setting.
        ASSERT_EQ(answer.size(), 1u);
        // A reference into `answer`, which must therefore stay alive for as long as `r` is used.
        const Json& r = answer["documentDownloadRestrictions"];
        EXPECT_EQ(r["allowedMimeTypes"], c.expectedMime) << c.settings.dump();
        EXPECT_EQ(r["keysToDownload"], c.expectedKeys) << c.settings.dump();
        EXPECT_EQ(r["catKeysToDownload"], c.expectedCats) << c.settings.dump();
    }
}

TEST_F(AppSettingsTest, RemoteAdhocHostsAreHostNamesOnly) {
    // A null `value` stands for a missing key and a plain text for a wrong type; both must give an
    // empty list. In the last case the entries with a scheme, a path, a user or a port are
    // dropped, as are the empty text and the number. "d.example.org" stands after them, so one bad
    // entry does not cost the rest of the list.
    const struct {
        const char* name;
        Json value;
        std::vector<std::string> hosts;
    } cases[] = {
        {"absent", Json(), {}},
        {"not a list", "api.example.org", {}},
        {"host names, lower-cased in order", Json::array({"API.Example.org", "feeds-2.example.net"}),
         {"api.example.org", "feeds-2.example.net"}},
        {"entries that are no host name are left out",
         Json::array({"", 7, "https://api.example.org", "a.example.org/path", "user@b.example.org", "c.example.org:8443",
                      "d.example.org"}),
         {"d.example.org"}},
    };
    for (const auto& c : cases) {
        Json dict = Json::object();
        // Leaves the key out for the "absent" case; storing the null would test a different input,
        // a key that is there with no value.
        if (!c.value.is_null()) dict["remoteAdhocHosts"] = c.value;
        settings().setAppSettingsDict(dict);
        // Compares whole lists, so the order of the hosts and their lower-casing are checked along
        // with the selection.
        EXPECT_EQ(settings().remoteAdhocHosts(), c.hosts) << c.name;
    }
}

TEST_F(AppSettingsTest, ANonObjectSettingsValueAnswersDefaults) {
    // Valid JSON, but not an object: looking keys up in an array or a text must give the defaults
    // and not fail.
    settings().setAppSettingsDict(Json::parse(R"(["not", "a", "dictionary"])"));
    expectAllDefaults(settings(), "an array as settings");
    // Replaces the array directly, so the second check also shows that one unusable value may
    // follow another.
    settings().setAppSettingsDict(Json("text"));
    expectAllDefaults(settings(), "a text as settings");
}

TEST_F(AppSettingsTest, ReadersSeeWholeSettingsWhileAnotherThreadReplacesThem) {
    // In both objects the timeout is 100 times the count: 10 with 1000 and 20 with 2000. A reader
    // that caught half of each, such as 10 with 2000, would break the relation and be counted.
    const Json first = Json::parse(R"({"maxArticles": 10, "CacheStatusTimeout": 1000})");
    const Json second = Json::parse(R"({"maxArticles": 20, "CacheStatusTimeout": 2000})");
    std::atomic<bool> stop{false};
    // Atomic because three readers may add to it at once; they count here instead of asserting,
    // and the test judges the total at the end.
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                // Takes the pointer once and reads both values through it. Asking the manager
                // again for the second value could give the other object and a false alarm. The
                // pointer also keeps the object alive if it is replaced in the meantime.
                auto dict = ZVAppSettingsManager::sharedInstance().appSettingsDict();
                // Before the first replacement the settings are the empty ones of a fresh manager,
                // which have neither key to compare.
                if (dict == nullptr || dict->empty()) continue;
                int count = (*dict)["maxArticles"].get<int>();
                int timeout = (*dict)["CacheStatusTimeout"].get<int>();
                if (timeout != count * 100) ++mixed;
            }
        });
    }
    // Odd passes store `first` and even ones `second`, so every replacement changes both values.
    for (int i = 0; i < 2000; ++i) settings().setAppSettingsDict(i % 2 ? first : second);
    // Set after the last replacement, and followed by the joins: the readers hold references to
    // `stop` and `mixed`, so they must have ended before those go out of scope.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(mixed, 0);
}

TEST_F(AppSettingsTest, SharedInstanceIsOneObjectAcrossThreads) {
    std::vector<const ZVAppSettingsManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread gets its own copy of `i` and writes its own slot of a vector that no longer
    // changes size, so the writes need no lock.
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &ZVAppSettingsManager::sharedInstance(); });
    }
    for (auto& t : threads) t.join();
    // Compared with what the main thread gets, after all the joins, so the slots are fully written
    // and a second instance seen by any thread would fail.
    for (const auto* p : seen) EXPECT_EQ(p, &settings());
}

}  // namespace
