/*
 * Fixes the rules by which JSON values turn into text, booleans and numbers, and how dictionary
 * lookups and parsing report what they cannot deliver. Conversions are lenient and fall back to 0
 * or false, while typed lookups give a null pointer or nullopt. The tests call free functions and
 * share no state.
 */
#include <gtest/gtest.h>

#include "platform/Values.h"

using platform::Json;

// A whole double prints without a fraction, so 12.0 gives "12", and booleans print as 1 and 0. A
// JSON null prints "<null>", whereas a null pointer prints "(null)"; the cast below selects the
// pointer overload.
TEST(Values, TextOfValueFollowsPlatformPrinting) {
    struct Case { Json value; std::string text; };
    const Case cases[] = {
        {12, "12"}, {12.0, "12"}, {2.5, "2.5"}, {-3, "-3"}, {true, "1"}, {false, "0"},
        {"abc", "abc"}, {"", ""}, {nullptr, "<null>"}, {Json::array({1, "a"}), "[1,\"a\"]"},
        {Json{{"k", 1}}, "{\"k\":1}"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::textOf(c.value), c.text) << c.value.dump();
    EXPECT_EQ(platform::textOf(static_cast<const Json*>(nullptr)), "(null)");
}

// Leading spaces, a minus sign and zeros do not decide the result: "007" and "-1" are true, "000"
// is false. In "x1" the letter comes first, so the digit after it does not count.
TEST(Values, BoolValueOfText) {
    struct Case { const char* text; bool value; };
    const Case cases[] = {
        {"true", true}, {"True", true}, {"YES", true}, {"y", true}, {"1", true}, {"9", true},
        {"  t", true}, {"007", true}, {"-1", true}, {"false", false}, {"no", false}, {"0", false},
        {"", false}, {"  ", false}, {"abc", false}, {"000", false}, {"x1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::boolValue(std::string_view(c.text)), c.value) << c.text;
}

TEST(Values, NumbersFromLongestPrefix) {
    EXPECT_EQ(platform::intValue(std::string_view("42abc")), 42);
    EXPECT_EQ(platform::intValue(std::string_view("  -7")), -7);
    EXPECT_EQ(platform::intValue(std::string_view("abc")), 0);
    // Out of range for an int, so the result stops at INT_MAX instead of wrapping; the 64-bit
    // variant below holds the number.
    EXPECT_EQ(platform::intValue(std::string_view("99999999999")), INT_MAX);
    EXPECT_EQ(platform::integerValue(std::string_view("99999999999")), 99999999999LL);
    EXPECT_DOUBLE_EQ(platform::doubleValue(std::string_view("3.5kg")), 3.5);
    EXPECT_DOUBLE_EQ(platform::doubleValue(std::string_view("1e3x")), 1000.0);
    // An exponent without digits is not part of the number, so the prefix ends after the 1.
    EXPECT_DOUBLE_EQ(platform::doubleValue(std::string_view("1e")), 1.0);
    EXPECT_DOUBLE_EQ(platform::doubleValue(std::string_view(".")), 0.0);
    // Text such as "inf" and hexadecimal notation, which strtod would accept, is not read as a
    // number: "0x10" stops at the x and gives 0.
    EXPECT_DOUBLE_EQ(platform::doubleValue(std::string_view("inf")), 0.0);
    EXPECT_DOUBLE_EQ(platform::doubleValue(std::string_view("0x10")), 0.0);
}

TEST(Values, NumbersFromValues) {
    EXPECT_EQ(platform::intValue(Json("12")), 12);
    // The fraction is cut off, not rounded.
    EXPECT_EQ(platform::intValue(Json(12.9)), 12);
    EXPECT_EQ(platform::intValue(Json(true)), 1);
    EXPECT_EQ(platform::intValue(Json(nullptr)), 0);
    EXPECT_EQ(platform::intValue(Json::array()), 0);
    EXPECT_TRUE(platform::boolValue(Json("true")));
    EXPECT_TRUE(platform::boolValue(Json(2)));
    EXPECT_FALSE(platform::boolValue(Json(nullptr)));
}

TEST(Values, MissingNullAndOtherType) {
    Json dict = {{"s", "text"}, {"n", nullptr}, {"i", 5}, {"d", {{"a", 1}}}, {"a", {1, 2}}};
    EXPECT_EQ(platform::objectForKey(dict, "missing"), nullptr);
    // A key that holds null is found and gives a pointer to a null value, which tells it apart
    // from a missing key.
    ASSERT_NE(platform::objectForKey(dict, "n"), nullptr);
    EXPECT_TRUE(platform::objectForKey(dict, "n")->is_null());
    EXPECT_EQ(platform::stringForKey(dict, "s"), "text");
    // stringForKey does not convert the 5, while textForKey below turns it into "5" and gives
    // empty text for null, unlike textOf.
    EXPECT_EQ(platform::stringForKey(dict, "i"), std::nullopt);
    EXPECT_EQ(platform::stringForKey(dict, "n"), std::nullopt);
    EXPECT_NE(platform::dictionaryForKey(dict, "d"), nullptr);
    EXPECT_EQ(platform::dictionaryForKey(dict, "a"), nullptr);
    EXPECT_NE(platform::arrayForKey(dict, "a"), nullptr);
    EXPECT_EQ(platform::textForKey(dict, "i"), "5");
    EXPECT_EQ(platform::textForKey(dict, "n"), "");
    // A lookup in something that is no dictionary counts as a missing key.
    EXPECT_EQ(platform::objectForKey(Json::array(), "x"), nullptr);
}

TEST(Values, ParseReportsErrorsAndKeepsKeyOrder) {
    std::string error;
    EXPECT_FALSE(platform::parseJson("{\"a\":", &error).has_value());
    EXPECT_FALSE(error.empty());
    auto parsed = platform::parseJson(R"({"z":1,"a":2})");
    ASSERT_TRUE(parsed.has_value());
    // The keys come out as they were read, z before a, and not sorted.
    EXPECT_EQ(platform::toJsonText(*parsed), R"({"z":1,"a":2})");
}
