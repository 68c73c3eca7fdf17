// A library opened at its first use: its functions are found by name with their own types, and a
// missing library or function leaves the table unusable with the reason, never a crash.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "platform/LazyLibrary.h"
#include "platform/Log.h"

namespace {

#define ZV_TEXT_CALLS(X) X(strlen) X(atoi)
ZV_LAZY_TABLE(TextCalls, ZV_TEXT_CALLS)

// A function the C library has, and one it has not.
extern "C" int zv_no_such_function(int);
#define ZV_PARTLY_MISSING_CALLS(X) X(atol) X(zv_no_such_function)
ZV_LAZY_TABLE(PartlyMissingCalls, ZV_PARTLY_MISSING_CALLS)

TEST(LazyLibrary, FunctionsAreFoundByNameAndCalledWithTheirTypes) {
    const TextCalls* text = platform::lazyTable<TextCalls>("libc.so.6", "texts");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->strlen("harbour"), 7u);
    EXPECT_EQ(text->atoi("42"), 42);
}

TEST(LazyLibrary, AMissingLibraryOrFunctionGivesNoTableAndSaysWhy) {
    platform::LazyLibrary absent("libzv-not-installed.so.0");
    EXPECT_FALSE(absent.open());
    EXPECT_EQ(absent.symbol("anything"), nullptr);
    EXPECT_NE(absent.error().find("libzv-not-installed.so.0"), std::string::npos) << absent.error();

    platform::LazyLibrary c("libc.so.6");
    const PartlyMissingCalls partly(c);
    EXPECT_FALSE(partly.complete);
    EXPECT_NE(partly.atol, nullptr);
    EXPECT_NE(c.error().find("zv_no_such_function"), std::string::npos) << c.error();
    platform::LogCapture log;
    EXPECT_EQ(platform::lazyTable<PartlyMissingCalls>("libc.so.6", "a test"), nullptr);
    EXPECT_TRUE(log.contains("libc.so.6 cannot be used (a test)"));
}

}  // namespace
