/*
 * Checks MD5 digests against known values, and new UUIDs and random bytes by their shape and by
 * never repeating in a small sample.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/Crypto.h"
#include "platform/Regex.h"

using namespace platform;

TEST(Crypto, Md5HexOfKnownTexts) {
    // The bytes are a std::string so that the zero inside "a\0b" counts as input.
    struct Case { std::string bytes; const char* hex; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"JsonPath", "a904a802ef8dfeef03969fa783674fc3"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
        {"caf\xC3\xA9", "07117fe4a1ebd544965dc19573183da2"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5Hex(c.bytes), c.hex) << c.bytes;
}

TEST(Crypto, UuidsAreUpperCaseAndFresh) {
    // The fixed 4 and the 8, 9, A or B are the version and variant of a random UUID.
    auto shape = Regex::create("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    ASSERT_TRUE(shape);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string id = newUuidString();
        EXPECT_TRUE(shape->matchesWhole(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(randomBytes(16).size(), 16u);
    EXPECT_NE(randomBytes(16), randomBytes(16));
}
