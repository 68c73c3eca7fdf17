// libFuzzer target: the commit journal as a killed run, a damaged disk or a copied folder could
// leave it. Whatever reads as a journal names only places below its folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ZVCommitPoint.h"

namespace {

bool staysBelow(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto journal = ZVCommitPoint::readJournal(text, &why);
    if (!journal) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& move : journal->moves)
        if (!staysBelow(move.from) || !staysBelow(move.to)) __builtin_trap();
    for (const auto& name : journal->removals)
        if (!staysBelow(name)) __builtin_trap();
    for (const auto& restore : journal->restores)
        if (!staysBelow(restore.from) || !staysBelow(restore.to)) __builtin_trap();
    return 0;
}
