// Writing one character as UTF-8.

#include "platform/Characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Characters, ACharacterIsWrittenInOneToFourBytesAndANonCharacterAsTheReplacement) {
    const struct {
        char32_t code;
        std::string bytes;
    } cases[] = {
        {0x0, std::string(1, '\0')},                // a NUL byte: a caller that refuses it says so
        {0x41, "A"},
        {0x7F, "\x7F"},                             // the last of one byte
        {0x80, "\xC2\x80"},                         // the first of two
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},                        // the last of two
        {0x800, "\xE0\xA0\x80"},                    // the first of three
        {0x20AC, "\xE2\x82\xAC"},
        {0xD7FF, "\xED\x9F\xBF"},                   // just below the surrogates
        {0xD800, "\xEF\xBF\xBD"},                   // a surrogate half alone is no character
        {0xDBFF, "\xEF\xBF\xBD"},
        {0xDC00, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0xE000, "\xEE\x80\x80"},                   // just above them
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},                   // the last of three
        {0x10000, "\xF0\x90\x80\x80"},              // the first of four
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},             // the last character there is
        {0x110000, "\xEF\xBF\xBD"},                 // past it: the replacement
        {0x7FFFFFFF, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned long>(c.code));
        std::string text = "x";
        platform::appendCharacter(text, c.code);
        EXPECT_EQ(text, "x" + c.bytes);  // appended, nothing before it touched
        EXPECT_EQ(platform::characterCount(text), 2u);
    }
}

}  // namespace
