#pragma once
// In-place shuffle of an array (a vector or a JSON array).
//
// The draw follows the system's own recipe: the C library generator is seeded from the time in
// seconds, the position and a process-wide counter (starting at 126) before every draw, and a draw
// that falls outside the position is drawn again. Arrays of 0 or 1 elements are left alone.

#include <cstddef>
#include <utility>

// One draw for position `i` (counting from 1): an index in 0...i-1. Advances the counter.
std::size_t shuffleDrawIndexBelow(std::size_t i);

template <typename Array>
void shuffle(Array& array) {
    using std::swap;
    for (std::size_t i = array.size(); i >= 2; --i) {
        swap(array[i - 1], array[shuffleDrawIndexBelow(i)]);
    }
}
