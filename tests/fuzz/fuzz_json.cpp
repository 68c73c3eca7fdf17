// libFuzzer target: JSON text as a server, a page or a damaged file could hand it over. Whatever
// parses must print, copy and compare without trouble.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto value = platform::parseJson(text, &error);
    if (!value) return 0;
    const std::string printed = platform::toJsonText(*value);
    platform::Json copy = *value;
    if (!(copy == *value)) __builtin_trap();
    // What was printed reads back as the same value.
    auto again = platform::parseJson(printed);
    if (!again || platform::toJsonText(*again) != printed) __builtin_trap();
    (void)platform::toPrettyJsonText(*value);
    (void)platform::textOf(*value);
    return 0;
}
