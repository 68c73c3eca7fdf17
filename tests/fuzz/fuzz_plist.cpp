// libFuzzer target: property lists (binary and XML) and strings tables as a damaged disk or
// another program could leave them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::Error error;
    if (auto value = platform::Bundle::propertyListFromData(bytes, &error)) (void)platform::toJsonText(*value);
    if (auto table = platform::Bundle::stringsTableFromData(bytes, &error)) (void)platform::toJsonText(*table);
    return 0;
}
