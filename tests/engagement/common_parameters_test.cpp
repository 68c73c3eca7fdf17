// The parameters every analytics event starts from: the signed-in user's profile and the entries
// the app settings add to every event, secrets left out whatever the settings ask.

#include "analytics_fixture.h"

#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

using analyticstest::AnalyticsTest;
using platform::Json;

}  // namespace

// The settings' "_all" entries come in three forms. A plain value is copied as it is, "default.x"
// takes the value of entry x in the same result, and "hash.x" reads the user default x with its
// percent escapes decoded, so "Ann%20Lee%20%C3%A9" becomes "Ann Lee é". An unknown "default." name
// or another prefix gives an empty text, while a "hash." name without a value is left out.
TEST_F(AnalyticsTest, AllEntriesResolvePlainDefaultAndHashValuesButNeverASecret) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(Json("Ann%20Lee%20%C3%A9"), "readerName");
    // A page credential written before credentials moved to the keychain store.
    defaults.setObject(Json("s3cret"), "apiKey");
    setAnalytics(Json{{"events",
                       {{"_all",
                         {{"plain", "abc"},
                          {"number", 5},
                          {"net", "default.ZelvoEventNetId"},
                          {"chained", "default.plain"},
                          {"missing", "default.nothing"},
                          {"reader", "hash.readerName"},
                          {"absent", "hash.nobody"},
                          {"other", "x.y"},
                          {"credential", "hash.apiKey"},
                          {"providers", "hash.oAuthProvider"}}}}}});
    platform::LogCapture log;
    const Json dict = ZVDataSource::getAnalyticsDataDict();
    // The value expected for "net" is read from the result itself, so that case only shows that
    // both entries agree. The check after the loop that the network id is not empty keeps two
    // missing values from passing as equal.
    const struct {
        const char* key;
        std::optional<Json> value;  // nullopt: the key is left out
    } cases[] = {
        {"plain", Json("abc")},
        {"number", Json(5)},
        {"net", dict.value(kNetworkID, Json())},
        {"chained", Json("abc")},
        {"missing", Json("")},
        {"reader", Json("Ann Lee é")},
        {"absent", std::nullopt},
        {"other", Json("")},
        {"credential", std::nullopt},
        {"providers", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.value) {
            // The dictionary is const, and reading a missing key of it with [] is undefined, so
            // the test has to stop here when the key is absent.
            ASSERT_TRUE(dict.contains(c.key));
            EXPECT_EQ(dict[c.key], *c.value);
        } else {
            EXPECT_FALSE(dict.contains(c.key));
        }
    }
    EXPECT_FALSE(platform::textForKey(dict, kNetworkID).empty());
    // The whole serialized dictionary is searched, so the credential may not turn up under another
    // key or inside a nested value either.
    EXPECT_EQ(dict.dump().find("s3cret"), std::string::npos);
    EXPECT_TRUE(log.contains("\"apiKey\""));
    EXPECT_FALSE(dict.contains("LoggedInUserEmail")) << "nobody signed in";
}

TEST_F(AnalyticsTest, TheSignedInProfileGoesIntoEveryEvent) {
    setAnalytics(Json::object());
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(
        Json{{"acme", {{"access_token", "tok"}, {"context", {{"profile", {{"name", "Ann"}, {"_ZLUserId", "ann@example.org"}}}}}}}}));
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(Json("acme"), "defaultProvider");
    Json dict = ZVDataSource::getAnalyticsDataDict();
    // Each profile key gets the prefix "ZelvoUserProfile_". "_ZLUserId" brings its own underscore,
    // hence the double one below, and its value also serves as LoggedInUserEmail.
    EXPECT_EQ(dict.value("ZelvoUserProfile_name", Json()), "Ann");
    EXPECT_EQ(dict.value("ZelvoUserProfile__ZLUserId", Json()), "ann@example.org");
    EXPECT_EQ(dict.value("LoggedInUserEmail", Json()), "ann@example.org");
    EXPECT_EQ(dict.dump().find("tok"), std::string::npos) << "the token is no profile value";

    // The store still holds the "acme" profile, but the default provider now names one without an
    // entry. The next dictionary must follow that change and not keep the earlier profile.
    defaults.setObject(Json("other"), "defaultProvider");
    dict = ZVDataSource::getAnalyticsDataDict();
    EXPECT_FALSE(dict.contains("ZelvoUserProfile_name"));
    EXPECT_FALSE(dict.contains("LoggedInUserEmail"));
}
