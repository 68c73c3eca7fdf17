// Message keys resolve through the server's message table first, then the bundle's strings, then
// to the key itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/ZVLocalizedString.h"
#include "platform/Bundle.h"
#include "ZVBuildPaths.h"

using platform::Json;

namespace {

class LocalizedStringTest : public ::testing::Test {
protected:
    // The path is set first because the language is then set on whatever main() returns. Fixing
    // English keeps the expected texts independent of the machine's own language.
    void SetUp() override {
        platform::Bundle::setMainBundlePath(std::string(ZV_TEST_FIXTURES) + "/B_bundle");
        platform::Bundle::main().setPreferredLocalizations({"en"});
    }
    // The table source and the bundle path are process-wide, so both are reset; otherwise a later
    // test could still get this test's server texts.
    void TearDown() override {
        ZVSetMessageTableSource(nullptr);
        platform::Bundle::setMainBundlePath("");
    }

    // Installs `table` as the server's message table (a null Json means "not arrived yet").
    void serverTable(const Json& table) {
        auto shared = table.is_null() ? nullptr : std::make_shared<const Json>(table);
        // The lambda holds its own reference to the table, which therefore outlives this call and
        // stays valid until the source is replaced.
        ZVSetMessageTableSource([shared] { return shared; });
    }
};

}  // namespace

TEST_F(LocalizedStringTest, LooksUpTheServerTableThenTheBundleThenAnswersTheKey) {
    struct Case {
        const char* name;
        Json table;
        const char* key;
        const char* expected;
    };
    // A server entry counts only if its key matches exactly and its value is text. With 5 or null
    // under "OK", or with an array for a table, the lookup moves on to the bundle and answers
    // "Okay".
    const Case cases[] = {
        {"no table yet: bundle", Json(), "ConnectionErrorTitle", "No connection"},
        {"no table yet: missing everywhere", Json(), "go_back", "go_back"},
        {"server text wins", Json{{"ConnectionErrorTitle", "Offline!"}}, "ConnectionErrorTitle", "Offline!"},
        {"empty server text wins", Json{{"TryAgain", ""}}, "TryAgain", ""},
        {"key not in server table", Json{{"other", "x"}}, "cancel", "Cancel"},
        {"keys are case-sensitive", Json{{"ok", "lower"}}, "OK", "Okay"},
        {"a non-text entry is no display text", Json{{"OK", 5}}, "OK", "Okay"},
        {"a null entry is no display text", Json{{"OK", nullptr}}, "OK", "Okay"},
        {"a table that is not a dictionary", Json::array({"OK"}), "OK", "Okay"},
        {"missing in both", Json{{"a", "b"}}, "NO_SUCH_KEY", "NO_SUCH_KEY"},
    };
    for (const Case& c : cases) {
        // Replaces the source on each pass, so no case sees the table of the one before.
        serverTable(c.table);
        EXPECT_EQ(ZVLocalizedString(c.key), c.expected) << c.name;
    }
}

TEST_F(LocalizedStringTest, ALaterTableChangesTheAnswerForTheSameKey) {
    // A pointer to a pointer: test and lambda share the outer one, so changing the inner one later
    // is visible to the installed source without installing it again.
    auto table = std::make_shared<std::shared_ptr<const Json>>();
    ZVSetMessageTableSource([table] { return *table; });
    EXPECT_EQ(ZVLocalizedString("SlowNWErrorTitle"), "Slow network");
    *table = std::make_shared<const Json>(Json{{"SlowNWErrorTitle", "Network is slow"}});
    // Fails if the first answer was remembered for the key, because the source must be asked again
    // at each lookup.
    EXPECT_EQ(ZVLocalizedString("SlowNWErrorTitle"), "Network is slow");
}

// Every message key the reader's code asks for has a text in the app bundle's English table: a key
// without one would be shown to the user as it is written in the code.
TEST(LocalizedStringTable, EveryKeyTheCodeAsksForHasAnEnglishText) {
    platform::Bundle::setMainBundlePath(ZV_RESOURCES_DIR);
    platform::Bundle::main().setPreferredLocalizations({"en"});
    // Matches only calls whose argument starts with a string literal; a key passed in a variable
    // is not checked. The key is captured as spelled in the source, backslashes included.
    const std::regex call(R"re(ZVLocalizedString\("((?:[^"\\]|\\.)+)")re");
    std::vector<std::string> missing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZV_SOURCE_DIR) + "/src")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            const std::string key = (*it)[1];
            // "\x01" is the fallback for an absent key. Unlike the key itself, it can't be
            // confused with a real entry whose text equals its key.
            if (platform::Bundle::main().localizedStringForKey(key, "\x01") == "\x01")
                missing.push_back(key + " (" + entry.path().filename().string() + ")");
        }
    }
    platform::Bundle::setMainBundlePath("");
    // Checked once after the scan, so one failure lists each missing key with the name of its
    // source file.
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}
