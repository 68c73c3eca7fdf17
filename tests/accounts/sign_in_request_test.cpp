// The viewer mode's sign-in request: its address per device kind and server, its headers and a
// form body that carries "&", "=", "+" and non-ASCII as typed; the refresh's account choice; where
// the password is kept.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "accounts/ZVSignInRequest.h"
#include "accounts/ZVViewerAccount.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

#include <string>

namespace {

// Tests the request builders as plain functions: no server runs, and the results are compared as
// strings. SetUp gives each test fresh process state and a temporary home through
// resetProcessState, with the keychain on its file backend. Account data, defaults and the domain
// address are process-wide, so a test that changes them relies on this set-up and on its own
// clean-up.
class SignInRequest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
    }
    void TearDown() override {
        // The refresh test expects "device=ios_tablet" without choosing a device kind itself, so a
        // kind left over from another test would change its address.
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        zvtest::releaseProcessState();
    }
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(SignInRequest, FormBodyEncodesEveryValueAsOneField) {
    struct Case {
        const char* user;
        const char* password;
        const char* body;
    };
    // A bare "&" or "=" in a value would end the field: "a&password=x" would send a second
    // password field. "+" becomes %2B because form decoding reads a bare "+" as a space, while a
    // space goes out as %20. "é" is two UTF-8 bytes and gives two escapes, and a typed "%41"
    // becomes "%2541" so it does not decode to "A". Empty values keep their field names.
    const Case cases[] = {
        {"ann@example.com", "pass1234", "username=ann%40example.com&password=pass1234"},
        {"a&password=x", "p&q=r", "username=a%26password%3Dx&password=p%26q%3Dr"},
        {"a+b@example.com", "one two", "username=a%2Bb%40example.com&password=one%20two"},
        {"jos\xC3\xA9", "%41~._-", "username=jos%C3%A9&password=%2541~._-"},
        {"", "", "username=&password="},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVSignInRequestBody({c.user, c.password}), c.body) << c.user;
}

TEST_F(SignInRequest, PostsTheFormWithItsHeadersToTheAccountService) {
    const auto request = ZVSignInRequest("http://127.0.0.1:8089/5.0/secure/index?device=ios_tablet", {"u@x.org", "p&1"});
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.url.absoluteString(), "http://127.0.0.1:8089/5.0/secure/index?device=ios_tablet");
    EXPECT_EQ(request.httpBody, "username=u%40x.org&password=p%261");
    EXPECT_EQ(request.valueForHTTPHeaderField("Accept"), "application/xml");
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Length"), std::to_string(request.httpBody.size()));
    EXPECT_FLOAT_EQ(request.timeoutInterval, 15.0);
    EXPECT_FALSE(request.httpShouldHandleCookies);
}

TEST_F(SignInRequest, AddressesFollowTheDeviceKindAndTheServers) {
    ZVEndpointInputs inputs;
    // The domain brings its own version path, "/6.0", while the sign-in base gets "/5.0" added.
    // The site address ends in a slash and the expected result still has a single one.
    inputs.domain = "http://apps.test/6.0";
    inputs.signInBase = "https://accounts.test";
    inputs.cmsSite = "https://cms.test/";
    const ZVEndpoints tablet(inputs);
    EXPECT_EQ(tablet.accountSignIn(), "https://accounts.test/5.0/secure/index?device=ios_tablet");
    EXPECT_EQ(tablet.accountSignInOnDomain(), "http://apps.test/6.0/secure/index?device=ios_tablet");
    EXPECT_EQ(tablet.forgotPassword(), "https://cms.test/forgotpasswordnew.aspx");
    inputs.phone = true;
    const ZVEndpoints phone(inputs);
    EXPECT_EQ(phone.accountSignIn(), "https://accounts.test/5.0/secure/index?device=ios_smartphone");
    EXPECT_EQ(phone.accountSignInOnDomain(), "http://apps.test/6.0/secure/index?device=ios_smartphone");
}

TEST_F(SignInRequest, RefreshSignsInWithTheStoredAccountOrTheShowcase) {
    ZVViewerAccount::storeCredentials("ed@example.com", "s3cret&more");
    // The trailing slash must not turn into "//secure". The expected address also shows that a
    // refresh asks the app's domain and not the separate sign-in base.
    ZVDomainURL = "http://other-app.test/6.0/";
    auto request = ZVSignInRequestForRefresh();
    EXPECT_EQ(request.url.absoluteString(), "http://other-app.test/6.0/secure/index?device=ios_tablet");
    EXPECT_EQ(request.httpBody, "username=ed%40example.com&password=s3cret%26more");

    // The stored account is still there, so this checks that the flag outranks it.
    platform::UserDefaults::standardUserDefaults().setBool(true, ZVViewerAccount::kFeaturedAppKey);
    request = ZVSignInRequestForRefresh();
    EXPECT_EQ(request.httpBody, ZVSignInRequestBody(ZVShowcaseCredentials()));
    // The comparison above would also hold if both sides were built from empty credentials, so the
    // two values are checked on their own.
    EXPECT_FALSE(ZVShowcaseCredentials().username.empty());
    EXPECT_FALSE(ZVShowcaseCredentials().password.empty());
    // The address is global and would otherwise reach later tests. The checks above are EXPECTs,
    // which do not return, so a failed one still gets here.
    ZVDomainURL.restoreBuildValue();
}

TEST_F(SignInRequest, PasswordLivesInTheKeychainNotInTheDefaultsFile) {
    ZVViewerAccount::storeCredentials("ed@example.com", "Distinctive-Pw-77");
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Writes the defaults out first, so that the file read below holds what was just stored.
    defaults.synchronize();
    EXPECT_EQ(defaults.stringForKey("uname"), "ed@example.com");
    EXPECT_FALSE(defaults.objectForKey("pwd"));
    const auto file = platform::readFile(defaults.filePath());
    ASSERT_TRUE(file);
    // Searches the raw file rather than one key, so the password would be found under whatever
    // name it was written.
    EXPECT_EQ(file->find("Distinctive-Pw-77"), std::string::npos);
    EXPECT_EQ(ZVViewerAccount::storedPassword(), "Distinctive-Pw-77");
    EXPECT_TRUE(ZVViewerAccount::hasStoredAccount());

    ZVViewerAccount::clearCredentials();
    EXPECT_EQ(ZVViewerAccount::storedPassword(), "");
    EXPECT_FALSE(ZVViewerAccount::hasStoredAccount());
}

TEST_F(SignInRequest, PasswordLeftInTheDefaultsMovesToTheKeychain) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Writes both keys directly instead of through storeCredentials, to get the state in which the
    // password still sits in the defaults.
    defaults.setString("ed", "uname");
    defaults.setString("old-pw", "pwd");
    // Reading is what moves the password: no other account call comes between setting "pwd" and
    // finding it gone.
    EXPECT_EQ(ZVViewerAccount::storedPassword(), "old-pw");
    EXPECT_FALSE(defaults.objectForKey("pwd"));
    EXPECT_TRUE(ZVViewerAccount::hasStoredAccount());
}

}  // namespace
