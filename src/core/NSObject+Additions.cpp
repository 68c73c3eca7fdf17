/*
 * Walks a dotted key path with one pointer into the caller's value, looking up a key or an array
 * element for each piece. A failed step turns the pointer null, which ends the walk, and only the
 * value finally reached is copied.
 */
#include "core/NSObject+Additions.h"

#include <charconv>
#include <string_view>

using platform::Json;

namespace {

const Json* valueForKey(const Json* object, std::string_view key) {
    return object != nullptr ? platform::objectForKey(*object, key) : nullptr;
}

// "name[i]" → the element i of the value for name.
const Json* valueForIndexedPiece(const Json* object, std::string_view piece, size_t open) {
    size_t close = piece.find(']', open);
    // Brackets count only when the first "]" ends the piece; "a[1]b" and "a[1][2]" are looked up
    // whole, as plain keys.
    if (close == std::string_view::npos || close != piece.size() - 1) return valueForKey(object, piece);
    std::string_view digits = piece.substr(open + 1, close - open - 1);
    size_t index = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // "[]", "[-1]", "[1x]" and an index too large for size_t all end here.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return nullptr;
    const Json* array = valueForKey(object, piece.substr(0, open));
    if (array == nullptr || !array->is_array() || index >= array->size()) return nullptr;
    return &(*array)[index];
}

}  // namespace

Json valueForKeyPathWithIndexes(const Json& object, const std::string& keyPath) {
    const bool indexed = keyPath.find('[') != std::string::npos;
    const Json* value = &object;
    std::string_view rest(keyPath);
    while (value != nullptr) {
        size_t dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        size_t open = indexed ? piece.find('[') : std::string_view::npos;
        value = open != std::string_view::npos ? valueForIndexedPiece(value, piece, open) : valueForKey(value, piece);
        // The last piece has no dot after it.
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return value != nullptr ? *value : Json();
}
