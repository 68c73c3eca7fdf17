// The sign-in answer's app list: records in answer order numbered from 500, the image addresses per
// asset set, what reads as a list at all, and the splash addresses kept in the user defaults.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "networking/ZVDataSource.h"
#include "platform/UserDefaults.h"

#include <string>
#include <vector>

namespace {

// The user defaults are shared by the whole process, so each test starts from a reset state. The
// splash test relies on this when it counts keys.
class AppListRecords : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

// The assets argument is pasted in as raw JSON, and nothing is escaped, so callers must pass valid
// JSON text and plain ids.
std::string app(const std::string& id, const std::string& assets = "{}") {
    return R"({"network_id":")" + id + R"(","network_title":"App )" + id +
           R"(","base_url":"http://h/6.0/","base_resources_url":"http://h/r","base_pns_url":"http://h/pns/","assets":)" +
           assets + "}";
}

// One id gives all the account's fields: "3" becomes user account "ua3", account "a3" and title
// "Account 3". The apps argument is the inside of the array, so an empty string makes an account
// without applications.
std::string account(const std::string& id, const std::string& apps) {
    return R"({"user_id":"u1","useraccount_id":"ua)" + id + R"(","account_id":"a)" + id + R"(","account_title":"Account )" +
           id + R"(","applications":[)" + apps + "]}";
}

TEST_F(AppListRecords, RecordsAreNumberedFrom500InAnswerOrderWithAccountsWithoutAppsTakingANumber) {
    // The second account has no apps and the third has a string between its two apps. The first
    // takes number 502 with an empty network id; the string is skipped and takes none, so app 32
    // gets 504 and not 505.
    const std::string answer =
        "[" + account("1", app("11") + "," + app("12")) + "," + account("2", "") + "," +
        account("3", app("31") + R"(,"stray text",)" + app("32")) + "]";
    const auto apps = ZVDataSource::createDataSourceFromJsonString(answer);
    ASSERT_EQ(apps.size(), 5u);
    const std::vector<std::pair<int, std::string>> expected = {{500, "11"}, {501, "12"}, {502, ""}, {503, "31"}, {504, "32"}};
    for (size_t i = 0; i < apps.size(); ++i) {
        EXPECT_EQ(apps[i].index, expected[i].first);
        EXPECT_EQ(apps[i].appNetID, expected[i].second);
    }
    // The record for an account without apps carries the account's name but no app title, which is
    // what lets the grid draw it as a label.
    EXPECT_EQ(apps[2].accountName, "Account 2");
    EXPECT_TRUE(apps[2].appTitle.empty());
    // Account fields are copied onto every app record of that account, so the last app of the
    // third account still knows its ids.
    EXPECT_EQ(apps[4].userAccountID, "ua3");
    EXPECT_EQ(apps[4].accountId, "a3");
    EXPECT_EQ(apps[0].baseURL, "http://h/6.0/");
    EXPECT_EQ(apps[0].basePnsURL, "http://h/pns/");
    EXPECT_EQ(apps[0].baseResourcesURL, "http://h/r");
}

TEST_F(AppListRecords, ImageAddressesFollowTheirAssetSets) {
    // Each url value names the set it came from, so a mix-up between device, iOS 7 and retina sets
    // shows in the failing comparison. Sets missing here, such as the iphone_ios7 standard one,
    // test what is filled in from elsewhere.
    const std::string assets = R"({
        "ipad":{"standard":{"appicon":{"url":"i-s"},"portrait":{"url":""},"landscape":{"url":"l-s"}},
                "retina":{"appicon":{"url":"i-r"}}},
        "ipad_ios7":{"retina":{"appicon":{"url":"i7-r"}},"standard":{"portrait":{"url":"p7-s"}}},
        "iphone_ios7":{"retina":{"appicon":{"url":"ph7-r"},"landscape":{"url":"phl7-r"}}},
        "iphone5":{"standard":{"appicon":{"url":"ignored"}}},
        "iphone":{"standard":{"appicon":{"url":"ph-s"}},"retina":{"appicon":{"url":"http:\/\/h\/ph-r.png"}}}})";
    const auto apps = ZVDataSource::createDataSourceFromJsonString("[" + account("1", app("11", assets)) + "]");
    ASSERT_EQ(apps.size(), 1u);
    const ZVAppInfo& a = apps[0];
    EXPECT_EQ(a.iconURL, "i-s");
    EXPECT_EQ(a.portraiteSplashImageURL, "");  // an empty url is no value
    EXPECT_EQ(a.landscapeSplashImageURL, "l-s");
    EXPECT_EQ(a.iconURL_ipad_retina, "i-r");
    EXPECT_EQ(a.iconURL_ipad_ios7_retina, "i7-r");
    EXPECT_EQ(a.portraiteSplashImageURL_ios7, "p7-s");
    EXPECT_EQ(a.iconURL_iphone_ios7_retina, "ph7-r");
    EXPECT_EQ(a.iconURL_iphone_ios7_std, "ph7-r");  // the retina set fills both
    EXPECT_EQ(a.landscapeSplashImageURL_iphone_ios7_std, "phl7-r");
    EXPECT_EQ(a.iconURL_iphone_5, "");  // iphone5.standard is not read
    EXPECT_EQ(a.iconURL_iphone_std, "ph-s");
    EXPECT_EQ(a.iconURL_iphone_retina, "http://h/ph-r.png");  // escaped slashes read as slashes
}

// An empty array and an unreadable answer both give 0 records, so the record count alone cannot
// tell "no accounts" from "no list"; isAppListAnswer makes that distinction. An object whose
// values are accounts reads as a list too, but an object or array holding just an error text does
// not, nor does JSON that breaks off midway.
TEST_F(AppListRecords, WhatReadsAsAListOfAccounts) {
    struct Case {
        const char* text;
        bool list;
        size_t records;
    };
    const Case cases[] = {
        {"[]", true, 0},
        {R"({"first":{"account_title":"A","applications":[]}})", true, 1},
        {R"([{"account_title":"A","applications":[{"network_id":"1","network_title":"Say \"hi\""}]}])", true, 1},
        {"", false, 0},
        {"error", false, 0},
        {R"({"error":"Invalid credentials"})", false, 0},
        {R"(["error"])", false, 0},
        {"<html><body>Server Error</body></html>", false, 0},
        {"[{\"account_title\":", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVDataSource::isAppListAnswer(c.text), c.list) << c.text;
        EXPECT_EQ(ZVDataSource::createDataSourceFromJsonString(c.text).size(), c.records) << c.text;
    }
}

// Ten address fields are set or blanked for one app. The empty iPhone 5 portrait address must
// leave its key absent, not stored as an empty string, so nine keys remain. The iOS 7 address has
// no key of its own.
TEST_F(AppListRecords, SplashAddressesAreKeptPerNetworkIdAndOnlyWhereThereIsOne) {
    ZVAppInfo a;
    a.appNetID = "77";
    a.landscapeSplashImageURL = "L";
    a.portraiteSplashImageURL = "P";
    a.landscapeSplashImageURL_ipad_retina = "LR";
    a.portraiteSplashImageURL_ipad_retina = "PR";
    a.landscapeSplashImageURL_iphone_std = "pl";
    a.portraiteSplashImageURL_iphone_std = "pp";
    a.landscapeSplashImageURL_iphone_retina = "plr";
    a.portraiteSplashImageURL_iphone_retina = "ppr";
    a.landscapeSplashImageURL_iphone_5 = "5l";
    a.portraiteSplashImageURL_iphone_5 = "";
    a.portraiteSplashImageURL_ios7 = "not recorded";
    // This record has an address but no network id, so there is no key to keep it under.
    ZVAppInfo accountOnly;
    accountOnly.landscapeSplashImageURL = "nobody's";
    ZVDataSource::recordSplashAddresses({a, accountOnly});

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
        {"splash_77_ipad_lSplash", "L"},          {"splash_77_ipad_pSplash", "P"},
        {"splash_77_ipad_lSplash_retina", "LR"},  {"splash_77_ipad_pSplash_retina", "PR"},
        {"splash_77_iphone_lSplash", "pl"},       {"splash_77_iphone_pSplash", "pp"},
        {"splash_77_iphone_lSplash_retina", "plr"}, {"splash_77_iphone_pSplash_retina", "ppr"},
        {"splash_77_iphone5_lSplash", "5l"},      {"splash_77_iphone5_pSplash", std::nullopt},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(defaults.stringForKey(key), value) << key;
    // Counting over the whole store finds keys the table does not list, such as one written for
    // the record without an id or for the iOS 7 address.
    size_t splashKeys = 0;
    const platform::Json all = defaults.dictionaryRepresentation();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it.key().find("splash_") != std::string::npos) ++splashKeys;
    EXPECT_EQ(splashKeys, 9u);
}

}  // namespace
