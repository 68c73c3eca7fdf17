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

// Wraps the number 1 in exactly `depth` containers: nested(2, "[", "]") gives "[[1]]". The limit
// tests rely on that count being exact.
std::string nested(int depth, const char* open, const char* close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

TEST(JsonLimits, RefusesTextThatIsNotAValueWithinTheLimits) {
    using platform::JsonFailure;
    // `reason` is a piece of the expected message, not the whole of it, while `failure` must match
    // exactly.
    struct Case { std::string name; std::string text; std::string reason; JsonFailure failure; };
    // PastLimits is for input the parser gives up on because of depth or number size, NotJson for
    // text that breaks the grammar. The unclosed brackets would be both; they are expected as
    // PastLimits, so the depth has to be noticed before the missing end.
    const Case cases[] = {
        {"arrays 100000 deep", nested(100000, "[", "]"), "nested deeper", JsonFailure::PastLimits},
        {"dictionaries 100000 deep", nested(100000, "{\"a\":", "}"), "nested deeper", JsonFailure::PastLimits},
        {"one level past the limit", nested(kMaximumJsonDepth + 1, "[", "]"), "nested deeper", JsonFailure::PastLimits},
        {"unclosed nesting", std::string(100000, '['), "nested deeper", JsonFailure::PastLimits},
        {"number past the double range", "1e400", "number overflow", JsonFailure::PastLimits},
        {"negative number past the range", "{\"a\":[-1e400]}", "number overflow", JsonFailure::PastLimits},
        {"malformed", "{\"a\":", "parse error", JsonFailure::NotJson},
        {"a byte that is no UTF-8 outside a text", "[1]\xff", "parse error", JsonFailure::NotJson},
        {"a control character in a text", "[\"a\x01\"]", "parse error", JsonFailure::NotJson},
        {"a malformed escape", "[\"\\u12\"]", "parse error", JsonFailure::NotJson},
        {"empty", "", "parse error", JsonFailure::NotJson},
        {"trailing bytes", "{} x", "parse error", JsonFailure::NotJson},
    };
    for (const auto& c : cases) {
        std::string error;
        // Starts as None so that the comparison below fails if the parser leaves it unset.
        JsonFailure failure = JsonFailure::None;
        EXPECT_FALSE(parseJson(c.text, &error, &failure)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(failure, c.failure) << c.name;
        // Both out-parameters can be left out, and the refusal must not depend on them.
        EXPECT_FALSE(parseJson(c.text)) << c.name << " without an error out-parameter";
    }
}

// A browser reads a text that is not well-formed Unicode: what is broken reads as U+FFFD where it
// stands (one for each longest broken byte sequence, as its decoder does), and the rest as it came.
TEST(JsonLimits, TextsThatAreNotWellFormedUnicodeReadWithReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case { std::string name; std::string text; std::string reads; };
    const Case cases[] = {
        {"a title cut mid-emoji", R"(["Culture \ud83d"])", "Culture " + fffd},
        {"a low half alone", R"(["\udc00 tide"])", fffd + " tide"},
        {"a high half before another escape", R"(["\ud83d\u0041"])", fffd + "A"},
        {"two high halves", R"(["\ud83d\ud83d\ude00"])", fffd + "\xF0\x9F\x98\x80"},
        {"a whole pair stays", R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},
        {"an escaped backslash before u", R"(["\\ud83d"])", "\\ud83d"},
        {"a raw byte 0xFF", "[\"Culture \xFF\"]", "Culture " + fffd},
        {"a sequence cut short", "[\"a\xE2\x82" "b\"]", "a" + fffd + "b"},
        {"an overlong form", "[\"\xC0\xAF\"]", fffd + fffd},
        {"a surrogate in UTF-8", "[\"\xED\xA0\x80\"]", fffd + fffd + fffd},
        {"a sequence cut at the text's end", "[\"\xF0\x9F\x98\"]", fffd},
    };
    for (const auto& c : cases) {
        std::string error;
        // Starts as a failure, so the check for None proves that a successful parse sets it.
        platform::JsonFailure failure = platform::JsonFailure::NotJson;
        const auto value = parseJson(c.text, &error, &failure);
        ASSERT_TRUE(value) << c.name << ": " << error;
        EXPECT_EQ(failure, platform::JsonFailure::None) << c.name;
        EXPECT_EQ(value->at(0).get<std::string>(), c.reads) << c.name;
    }
    // In a key, and beside the rest of the answer untouched.
    const auto keyed = parseJson("{\"t\xFF\":\"\\ud83d\",\"ok\":\"caf\xC3\xA9\",\"n\":[1,2]}");
    ASSERT_TRUE(keyed);
    // The expected value is written with the replacement already in place, in the key as well as
    // in the text, so the library can parse it as it stands.
    EXPECT_EQ(*keyed, Json::parse("{\"t\xEF\xBF\xBD\":\"\xEF\xBF\xBD\",\"ok\":\"caf\xC3\xA9\",\"n\":[1,2]}"));
}

TEST(JsonLimits, AcceptsNestingUpToTheLimitAndThatValueCanBePrintedAndCopied) {
    // Exactly at the limit; one level more is refused by the test above.
    auto deepest = parseJson(nested(kMaximumJsonDepth, "{\"a\":", "}"));
    ASSERT_TRUE(deepest);
    // Copying and printing walk the whole depth of the value, so the limit has to be low enough
    // for both and not just for parsing.
    Json copy = *deepest;
    EXPECT_EQ(platform::toJsonText(copy), nested(kMaximumJsonDepth, "{\"a\":", "}"));
}

TEST(JsonLimits, ValuesComeOutAsTheLibraryWouldBuildThem) {
    // One member for each kind of value, with an empty array and dictionary among them.
    // 18446744073709551615 is the largest unsigned 64-bit number and would not fit a signed one.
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
        // With 2 others the text is {"dup":1,"k0":0,"k1":1,"dup":2,"dup":{"x":3}}: five members
        // but three keys, "dup" still first and holding {"x":3}. The last value also changes type,
        // from number to dictionary.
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
    // Every key but the first gets a comma in front. The text is complete before the clock is
    // read, so building it is not timed.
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
    // The size is read before the lookup below, because operator[] on a value that is not const
    // adds a missing key.
    EXPECT_EQ(parsed->size(), static_cast<size_t>(kKeys));
    EXPECT_EQ((*parsed)["199999"], 199999);
    EXPECT_EQ(std::prev(parsed->end()).key(), "199999");  // order as received
    // The library's own insertion takes minutes here; linear insertion takes a fraction of a second.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(JsonLimits, PrintingTextThatIsNotUtf8ReplacesTheBadBytes) {
    // E9 announces a longer sequence but a space follows, so it is replaced alone; FF and FE
    // cannot occur in UTF-8 and are replaced one by one. That makes three replacements, with the
    // space kept, and the well-formed "ok" text passes unchanged.
    Json value = {{"title", "caf\xe9 \xff\xfe"}, {"ok", "caf\xc3\xa9"}};
    std::string text;
    ASSERT_NO_THROW(text = platform::toJsonText(value));
    EXPECT_EQ(text, "{\"title\":\"caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\",\"ok\":\"caf\xc3\xa9\"}");
    ASSERT_NO_THROW(text = platform::toPrettyJsonText(value));
    // The indented form is checked only for being valid UTF-8, which leaves its layout free to
    // change.
    EXPECT_TRUE(platform::isValidUtf8(text));
    EXPECT_EQ(platform::textOf(Json::array({"\xc3"})), "[\"\xef\xbf\xbd\"]");
}

TEST(JsonLimits, Utf8Validity) {
    struct Case { std::string bytes; bool valid; };
    // F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80 is the first one past it, so
    // the two cases mark the upper edge. In E2 28 A1 the second byte is an ordinary "(" where a
    // continuation byte is needed. Empty text counts as valid.
    const Case cases[] = {
        {"", true}, {"plain", true}, {"caf\xc3\xa9", true}, {"\xe2\x82\xac", true}, {"\xf0\x9f\x98\x80", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\xff", false}, {"\xc3", false},             // stray byte, cut sequence
        {"\xc0\xaf", false}, {"\xe0\x80\xaf", false},  // overlong forms
        {"\xed\xa0\x80", false},                       // a surrogate
        {"\xf4\x90\x80\x80", false},                   // past U+10FFFF
        {"\xe2\x82", false}, {"\xe2\x28\xa1", false},
    };
    // PrintToString escapes the bytes, which keeps a failure message readable when the input is
    // not text.
    for (const auto& c : cases) EXPECT_EQ(platform::isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}
