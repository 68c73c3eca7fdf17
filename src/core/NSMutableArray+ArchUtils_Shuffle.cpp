#include "core/NSMutableArray+ArchUtils_Shuffle.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {
// Only the randomness depends on it, so concurrent shuffles need no more than an atomic counter.
std::atomic<std::uint32_t> gShuffleSeedCounter{126};
}  // namespace

std::size_t shuffleDrawIndexBelow(std::size_t i) {
    std::size_t m = 2;
    while (m < i) m <<= 1;
    const auto position = static_cast<std::uint32_t>(i);
    std::size_t c = 0;
    do {
        // The seed is the 32-bit product of time, position and counter.
        std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr)) * position * gShuffleSeedCounter.load();
        std::srand(seed);
        auto r = static_cast<std::size_t>(std::rand());
        gShuffleSeedCounter += position;
        c = r % m;
    } while (c >= i);
    gShuffleSeedCounter += position;
    return c;
}
