/*
 * Checks a key-value store whose JSON values live in one file, through typed reads, registered
 * fallbacks, malformed files, failed writes, threads and the batching of writes. The tests share a
 * fixture that gives them a temporary home and drops the shared instance before and after the
 * body. Many of them write through one object and read through a second one on the same path, so
 * that the content of the file is checked and not the memory of the first. The write hook and the
 * main loop are global state and have to be put back when a test is done with them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

using namespace platform;

class UserDefaultsTest : public ::testing::Test {
protected:
    // The temporary home is a member and so exists before SetUp runs. An instance created after
    // this reset takes its path from that home.
    void SetUp() override { UserDefaults::resetStandardUserDefaults(); }
    void TearDown() override {
        // The hook goes first, because a test body may have left early through an ASSERT with a
        // hook that still refers to its locals, and the reset may write pending changes through
        // it.
        setWriteFailureForTesting(nullptr);
        // TearDown runs before the members are destroyed, so anything written by this reset still
        // lands in the temporary home.
        UserDefaults::resetStandardUserDefaults();
    }
    // The path the shared instance picks by itself, as the first test checks. Tests that build
    // their own object pass it in.
    std::string file() const { return home.path() + "/support/UserDefaults.json"; }
    TemporaryHome home;
};

// Dropping the shared instance stands in for a restart: what the next instance knows has to come
// from the file.
TEST_F(UserDefaultsTest, TypedValuesSurviveARestart) {
    auto& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.filePath(), file());
    d.setString("40374", "Dynamic_netId");
    d.setBool(true, "ISFirstLaunch");
    d.setInteger(7, "lastSplash");
    d.setDouble(2.5, "ratio");
    // One text and one number, to show that "12" does not come back as 12 or 13 as "13".
    d.setObject(Json::array({"12", 13}), "CatDownloaded");
    d.setObject(Json{{"google", {{"context", {{"profile", {{"_ZLUserId", "u1"}}}}}}}}, "oAuthProvider");

    UserDefaults::resetStandardUserDefaults();
    auto& again = UserDefaults::standardUserDefaults();
    EXPECT_NE(&again, &d);
    EXPECT_EQ(again.stringForKey("Dynamic_netId"), "40374");
    EXPECT_TRUE(again.boolForKey("ISFirstLaunch"));
    EXPECT_EQ(again.integerForKey("lastSplash"), 7);
    EXPECT_DOUBLE_EQ(again.doubleForKey("ratio"), 2.5);
    EXPECT_EQ(again.arrayForKey("CatDownloaded"), Json::array({"12", 13}));
    EXPECT_EQ(again.dictionaryForKey("oAuthProvider")->at("google").at("context").at("profile").at("_ZLUserId"), "u1");
}

// Stored values are converted when read. "YES" is true but has no digits, so it reads as 0; "
// 12abc" gives 12 from its leading number, while its text comes back with the space; 3.0 prints as
// "3"; a dictionary has no scalar form and reads like a missing key, except through objectForKey.
TEST_F(UserDefaultsTest, ReadsFollowTheValueRules) {
    UserDefaults d(file());
    d.setObject("YES", "textYes");
    d.setObject(" 12abc", "textNumber");
    d.setObject(3.0, "number");
    d.setObject(Json::object(), "dict");
    struct Case { const char* key; bool b; long long i; std::optional<std::string> s; };
    const Case cases[] = {
        {"textYes", true, 0, "YES"},
        {"textNumber", true, 12, " 12abc"},
        {"number", true, 3, "3"},
        {"dict", false, 0, std::nullopt},
        {"missing", false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.boolForKey(c.key), c.b) << c.key;
        EXPECT_EQ(d.integerForKey(c.key), c.i) << c.key;
        EXPECT_EQ(d.stringForKey(c.key), c.s) << c.key;
    }
    // Container reads do not convert: a value of another type gives nothing, the same as a missing
    // key.
    EXPECT_EQ(d.arrayForKey("dict"), std::nullopt);
    EXPECT_EQ(d.dictionaryForKey("textYes"), std::nullopt);
    EXPECT_EQ(d.objectForKey("missing"), std::nullopt);
}

// A stored value hides the registered one under the same key, and removing it uncovers the
// registered one again: 30, then 5, then 30.
TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUntilAValueIsStored) {
    UserDefaults d(file());
    d.registerDefaults({{"interval", 30}, {"name", "reader"}});
    EXPECT_EQ(d.integerForKey("interval"), 30);
    d.setInteger(5, "interval");
    EXPECT_EQ(d.integerForKey("interval"), 5);
    d.removeObjectForKey("interval");
    EXPECT_EQ(d.integerForKey("interval"), 30);
    d.setObject(nullptr, "name");  // storing nothing removes, the registered value shows again
    EXPECT_EQ(d.stringForKey("name"), "reader");
    // The representation merges in the registered values, although nothing is stored at this
    // point.
    EXPECT_EQ(d.dictionaryRepresentation(), Json({{"interval", 30}, {"name", "reader"}}));
    // Registered values are never written to the file.
    d.setBool(true, "flag");
    ASSERT_TRUE(d.synchronize());
    UserDefaults reread(file());
    EXPECT_EQ(reread.objectForKey("interval"), std::nullopt);
    EXPECT_TRUE(reread.boolForKey("flag"));
    reread.removeAllObjects();
    ASSERT_TRUE(reread.synchronize());
    // A third object sees an empty dictionary, so the removal of "flag" reached the file too.
    EXPECT_EQ(UserDefaults(file()).dictionaryRepresentation(), Json::object());
}

// Four ways to be unusable: cut off in the middle, an array where a dictionary is needed, a number
// too large for a double, and 100000 nested arrays, which would exhaust the stack of a parser that
// recurses without a limit.
TEST_F(UserDefaultsTest, MalformedFileIsKeptAsideAndDefaultsStartEmpty) {
    const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string& text : {std::string("{\"a\": 1,"), std::string("[1, 2]"), std::string("{\"n\": 1e400}"), deep}) {
        ASSERT_TRUE(createDirectories(home.path() + "/support"));
        ASSERT_TRUE(writeFileAtomically(file(), text));
        // The capture has to start before the object is built, because the file is read and the
        // message logged during construction.
        LogCapture log;
        UserDefaults d(file());
        EXPECT_EQ(log.lines().size(), 1u) << text;
        EXPECT_TRUE(log.contains("malformed"));
        EXPECT_EQ(d.dictionaryRepresentation(), Json::object());
        // The bad file has been moved away, which frees the path for the write of "fresh" below.
        EXPECT_FALSE(fileExists(file()));
        d.setBool(true, "fresh");
        ASSERT_TRUE(d.synchronize());
        EXPECT_TRUE(UserDefaults(file()).boolForKey("fresh"));
        std::filesystem::remove(file());
    }
    // The broken files are all still there, none overwritten.
    EXPECT_EQ(readFile(file() + ".corrupt"), "{\"a\": 1,");
    // The first copy gets the plain suffix and later ones a counter starting at 1, so the four
    // rounds end as .corrupt, .corrupt.1, .corrupt.2 and .corrupt.3 in loop order.
    EXPECT_EQ(readFile(file() + ".corrupt.1"), "[1, 2]");
    EXPECT_EQ(readFile(file() + ".corrupt.2"), "{\"n\": 1e400}");
    EXPECT_EQ(readFile(file() + ".corrupt.3"), deep);
}

TEST_F(UserDefaultsTest, FailedWriteLeavesTheOldFileAndReportsFalse) {
    UserDefaults d(file());
    d.setString("kept", "value");
    ASSERT_TRUE(d.synchronize());
    auto before = readFile(file());
    // Without this, a missing file would compare equal to a missing file further down and the
    // check would prove nothing.
    ASSERT_TRUE(before);

    // Returning true makes the write of that path fail; other paths are left alone.
    setWriteFailureForTesting([&](const std::string& p) { return p == file(); });
    LogCapture log;
    d.setString("lost", "value");
    EXPECT_FALSE(d.synchronize());
    EXPECT_TRUE(log.contains("not saved"));
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(UserDefaults(file()).stringForKey("value"), "kept");
    // In memory the new value stands, and once writing works again synchronize stores it.
    EXPECT_EQ(d.stringForKey("value"), "lost");
    setWriteFailureForTesting(nullptr);
    // No value is set in between, so the change must have stayed pending after the failed attempt.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(file()).stringForKey("value"), "lost");
}

TEST_F(UserDefaultsTest, WriteFailsWhenTheFilePathIsAFolder) {
    // Creating a subfolder makes the file path itself a folder, and one that is not empty, so a
    // rename cannot replace it.
    ASSERT_TRUE(createDirectories(file() + "/occupied"));
    UserDefaults d(file());
    LogCapture log;
    d.setBool(true, "x");
    EXPECT_FALSE(d.synchronize());
    EXPECT_TRUE(isDirectory(file() + "/occupied"));
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    auto& d = UserDefaults::standardUserDefaults();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The object is shared by reference, but t is copied, since the loop changes it while the
        // threads run.
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 25; ++i) {
                d.setInteger(i, "k" + std::to_string(t) + "_" + std::to_string(i));
                (void)d.integerForKey("k0_0");
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(d.synchronize());
    UserDefaults reread(file());
    // Four threads with 25 keys of their own, k0_0 to k3_24, make 100 entries; a lost update would
    // show as a smaller count.
    EXPECT_EQ(reread.dictionaryRepresentation().size(), 100u);
    EXPECT_EQ(reread.integerForKey("k3_24"), 24);
}

// A launch sets dozens of values in one turn: they reach the file in one write at the end of the
// turn, and a defaults object that ends with changes pending writes them before it goes.
TEST_F(UserDefaultsTest, ChangesOfOneTurnAreWrittenOnce) {
    // Work posted to this loop runs when drain is called, which lets the test decide where a turn
    // ends.
    auto loop = std::make_shared<ManualMainLoop>();
    MainLoop::setMain(loop);
    int writes = 0;
    // The hook serves as a counter here: it returns false, so the writes go through.
    setWriteFailureForTesting([&](const std::string& p) {
        if (p == file()) ++writes;
        return false;
    });
    {
        UserDefaults d(file());
        for (int i = 0; i < 35; ++i) d.setInteger(i, "key" + std::to_string(i));
        d.removeObjectForKey("key0");
        EXPECT_EQ(writes, 0);
        EXPECT_FALSE(fileExists(file()));

        loop->drain();
        EXPECT_EQ(writes, 1);
        // 35 keys were set and key0 was removed again, which leaves 34.
        EXPECT_EQ(UserDefaults(file()).dictionaryRepresentation().size(), 34u);
        loop->drain();
        EXPECT_EQ(writes, 1) << "nothing changed, nothing written";

        // This change is still pending when the scope closes, so the destructor makes the second
        // write.
        d.setBool(true, "last");
    }
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(UserDefaults(file()).boolForKey("last"));
    // The write posted for the gone object finds nobody to write for.
    loop->drain();
    EXPECT_EQ(writes, 2);
    // The hook refers to the local counter and must be gone before the test returns.
    setWriteFailureForTesting(nullptr);
    MainLoop::setMain(nullptr);
}
