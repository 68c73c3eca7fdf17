/*
 * Checks the file-backed password store through its shared instance: passwords are written, the
 * instance is dropped and fetched again, and the answers are compared with what the file should
 * hold. The fixture forces the file backend and gives each test a temporary home, under which the
 * JSON file lives. Some tests change, damage or block that file from outside and then look at the
 * answer, the file mode or the captured log. The last test does without the fixture and lets the
 * store pick its backend from the environment.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Paths.h"

using namespace platform;

class KeychainFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend is forced before the reset, so that the instance made by the next shared()
        // call already follows it.
        Keychain::useFileBackend(true);
        Keychain::resetShared();
    }
    void TearDown() override {
        Keychain::resetShared();
        Keychain::useFileBackend(false);
    }
    TemporaryHome home;
};

TEST_F(KeychainFileTest, StoresReplacesAndDeletesByAccountAndService) {
    auto& k = Keychain::shared();
    ASSERT_EQ(k.backend(), Keychain::Backend::File);
    EXPECT_EQ(k.filePath(), home.path() + "/support/keychain.json");

    Error error;
    EXPECT_EQ(k.passwordForAccount("com.zelvo.reader", "com.zelvo.reader", &error), std::nullopt);
    EXPECT_EQ(error.code, KeychainErrorItemNotFound);

    // The arguments are password, account and service. These four writes leave three entries:
    // "second" replaces "first" because account and service both match, while a change in either
    // one makes a separate entry.
    ASSERT_TRUE(k.setPassword("first", "com.zelvo.reader", "com.zelvo.reader"));
    ASSERT_TRUE(k.setPassword("second", "com.zelvo.reader", "com.zelvo.reader"));
    ASSERT_TRUE(k.setPassword("other", "someone", "com.zelvo.reader"));
    ASSERT_TRUE(k.setPassword("elsewhere", "com.zelvo.reader", "another.service"));

    Keychain::resetShared();  // a new run reads the file again
    auto& again = Keychain::shared();
    EXPECT_EQ(again.passwordForAccount("com.zelvo.reader", "com.zelvo.reader"), "second");
    EXPECT_EQ(again.passwordForAccount("someone", "com.zelvo.reader"), "other");
    EXPECT_EQ(again.passwordForAccount("com.zelvo.reader", "another.service"), "elsewhere");

    EXPECT_TRUE(again.deletePassword("com.zelvo.reader", "com.zelvo.reader"));
    EXPECT_TRUE(again.deletePassword("com.zelvo.reader", "com.zelvo.reader"));  // nothing left: still fine
    EXPECT_EQ(again.passwordForAccount("com.zelvo.reader", "com.zelvo.reader"), std::nullopt);
    EXPECT_EQ(again.passwordForAccount("someone", "com.zelvo.reader"), "other");
}

// Reads are answered from the last read while the file is unchanged; a file another process
// replaced (every writer replaces the file whole) is read again, and a removed one is empty.
TEST_F(KeychainFileTest, AFileChangedByAnotherProcessIsReadAgain) {
    auto& k = Keychain::shared();
    ASSERT_TRUE(k.setPassword("aaaa", "user", "svc"));
    EXPECT_EQ(k.passwordForAccount("user", "svc"), "aaaa");
    EXPECT_EQ(k.passwordForAccount("user", "svc"), "aaaa");

    // The text shows the layout of the file: the service outside, the account inside it, the
    // password as value.
    ASSERT_TRUE(writeFileAtomically(k.filePath(), R"({"svc":{"user":"bbbb"}})", nullptr, 0600));
    EXPECT_EQ(k.passwordForAccount("user", "svc"), "bbbb");

    ASSERT_TRUE(removePath(k.filePath()));
    EXPECT_EQ(k.passwordForAccount("user", "svc"), std::nullopt);
}

TEST_F(KeychainFileTest, FileIsPrivateAndSecretsStayOutOfTheLog) {
    LogCapture log;
    auto& k = Keychain::shared();
    ASSERT_TRUE(k.setPassword("s3cr3t-token", "user", "svc"));
    struct stat st {};
    ASSERT_EQ(::stat(k.filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Rewrites keep the mode even when something widened it in between.
    ::chmod(k.filePath().c_str(), 0644);
    // Both passwords share the prefix "s3cr3t", so the single search at the end covers the two
    // writes.
    ASSERT_TRUE(k.setPassword("s3cr3t-2", "user", "svc"));
    ASSERT_EQ(::stat(k.filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST_F(KeychainFileTest, DamagedFileIsKeptAsideWithoutLoggingItsContent) {
    auto& k = Keychain::shared();
    ASSERT_TRUE(createDirectories(home.path() + "/support"));
    // The first text stops before its closing braces. The second is closed, but 1e400 is beyond
    // the range of a double, which ends near 1.8e308.
    const char* damaged[] = {"{\"svc\": {\"user\": \"leaked-secret\"", "{\"svc\": {\"user\": \"leaked-secret\", \"n\": 1e400}}"};
    for (const char* text : damaged) {
        ASSERT_TRUE(writeFileAtomically(k.filePath(), text, nullptr, 0600));
        LogCapture log;
        EXPECT_EQ(k.passwordForAccount("user", "svc"), std::nullopt) << text;
        EXPECT_EQ(log.lines().size(), 1u) << text;
        EXPECT_FALSE(log.contains("leaked-secret")) << text;
        EXPECT_TRUE(k.setPassword("fresh", "user", "svc"));
        EXPECT_EQ(k.passwordForAccount("user", "svc"), "fresh");
    }
    // The second damaged file gets a numbered name because ".corrupt" is already taken, so neither
    // copy is overwritten.
    EXPECT_EQ(readFile(k.filePath() + ".corrupt"), damaged[0]);
    EXPECT_EQ(readFile(k.filePath() + ".corrupt.1"), damaged[1]);
}

TEST_F(KeychainFileTest, FailedWriteKeepsTheStoredPassword) {
    auto& k = Keychain::shared();
    ASSERT_TRUE(k.setPassword("kept", "user", "svc"));
    // Only writes to the keychain file itself fail.
    setWriteFailureForTesting([&](const std::string& p) { return p == k.filePath(); });
    Error error;
    EXPECT_FALSE(k.setPassword("new", "user", "svc", &error));
    EXPECT_EQ(error.code, KeychainErrorStoreFailed);
    setWriteFailureForTesting(nullptr);
    EXPECT_EQ(k.passwordForAccount("user", "svc"), "kept");
}

TEST(Keychain, WithoutASessionBusTheFileStoreIsChosen) {
    TemporaryHome home;
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied first, because unsetenv may invalidate the pointer from getenv;
    // afterwards `saved` serves only as a null test.
    std::string keep = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    Keychain::resetShared();
    EXPECT_EQ(Keychain::shared().backend(), Keychain::Backend::File);
    Keychain::resetShared();
    if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
}
