// JSON text from outside (servers, pages, files a damaged disk or another program changed): the
// parser refuses what later code could not survive, never throws, and stays linear in time.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "platform/Values.h"

using platform::Json;
using platform::kMaximumJsonDepth;
using platform::parseJson;

namespace {

std::string nested(int depth, const char* open, const char* close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

TEST(JsonLimits, RefusesTextThatIsNotAValueWithinTheLimits) {
    struct Case { std::string name; std::string text; std::string reason; };
    const Case cases[] = {
        {"arrays 100000 deep", nested(100000, "[", "]"), "nested deeper"},
        {"dictionaries 100000 deep", nested(100000, "{\"a\":", "}"), "nested deeper"},
        {"one level past the limit", nested(kMaximumJsonDepth + 1, "[", "]"), "nested deeper"},
        {"unclosed nesting", std::string(100000, '['), "nested deeper"},
        {"number past the double range", "1e400", "number overflow"},
        {"negative number past the range", "{\"a\":[-1e400]}", "number overflow"},
        {"malformed", "{\"a\":", "parse error"},
        {"invalid UTF-8 in a text", "[\"\xff\"]", "parse error"},
        {"empty", "", "parse error"},
        {"trailing bytes", "{} x", "parse error"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseJson(c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(parseJson(c.text)) << c.name << " without an error out-parameter";
    }
}

TEST(JsonLimits, AcceptsNestingUpToTheLimitAndThatValueCanBePrintedAndCopied) {
    auto deepest = parseJson(nested(kMaximumJsonDepth, "{\"a\":", "}"));
    ASSERT_TRUE(deepest);
    Json copy = *deepest;
    EXPECT_EQ(platform::toJsonText(copy), nested(kMaximumJsonDepth, "{\"a\":", "}"));
}

TEST(JsonLimits, ValuesComeOutAsTheLibraryWouldBuildThem) {
    const std::string text =
        R"({"s":"t\u00e9","i":-3,"u":18446744073709551615,"f":2.5,"b":true,"n":null,"a":[1,[],{}],"o":{"k":"v"}})";
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, Json::parse(text));
    EXPECT_EQ(platform::toJsonText(*parsed), platform::toJsonText(Json::parse(text)));  // key order too
}

TEST(JsonLimits, RepeatedKeyKeepsItsFirstPlaceAndItsLastValue) {
    // Below and above the size at which keys are looked up through a hash.
    for (int others : {2, 40}) {
        std::string text = "{\"dup\":1";
        for (int i = 0; i < others; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
        text += ",\"dup\":2,\"dup\":{\"x\":3}}";
        auto parsed = parseJson(text);
        ASSERT_TRUE(parsed) << others;
        ASSERT_EQ(parsed->size(), static_cast<size_t>(others + 1));
        EXPECT_EQ(parsed->begin().key(), "dup") << others;
        EXPECT_EQ((*parsed)["dup"], Json({{"x", 3}})) << others;
        EXPECT_EQ(*parsed, Json::parse(text)) << others;
    }
}

TEST(JsonLimits, DictionaryWithManyKeysParsesInLinearTime) {
    constexpr int kKeys = 200000;
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    // The parsing thread's own processor time: other work on a busy machine does not count.
    const auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto started = cpuNow();
    auto parsed = parseJson(text);
    const auto elapsed = cpuNow() - started;
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), static_cast<size_t>(kKeys));
    EXPECT_EQ((*parsed)["199999"], 199999);
    EXPECT_EQ(std::prev(parsed->end()).key(), "199999");  // order as received
    // The library's own insertion takes minutes here; linear insertion takes a fraction of a second.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(JsonLimits, PrintingTextThatIsNotUtf8ReplacesTheBadBytes) {
    Json value = {{"title", "caf\xe9 \xff\xfe"}, {"ok", "caf\xc3\xa9"}};
    std::string text;
    ASSERT_NO_THROW(text = platform::toJsonText(value));
    EXPECT_EQ(text, "{\"title\":\"caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\",\"ok\":\"caf\xc3\xa9\"}");
    ASSERT_NO_THROW(text = platform::toPrettyJsonText(value));
    EXPECT_TRUE(platform::isValidUtf8(text));
    EXPECT_EQ(platform::textOf(Json::array({"\xc3"})), "[\"\xef\xbf\xbd\"]");
}

TEST(JsonLimits, Utf8Validity) {
    struct Case { std::string bytes; bool valid; };
    const Case cases[] = {
        {"", true}, {"plain", true}, {"caf\xc3\xa9", true}, {"\xe2\x82\xac", true}, {"\xf0\x9f\x98\x80", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\xff", false}, {"\xc3", false},             // stray byte, cut sequence
        {"\xc0\xaf", false}, {"\xe0\x80\xaf", false},  // overlong forms
        {"\xed\xa0\x80", false},                       // a surrogate
        {"\xf4\x90\x80\x80", false},                   // past U+10FFFF
        {"\xe2\x82", false}, {"\xe2\x28\xa1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}
