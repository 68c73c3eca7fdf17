/*
 * Joins the arrays held by a dictionary, one level deep: {"a": [1, [2]], "b": 3} gives [1, [2]].
 */
#include "core/NSMutableDictionary+Additions.h"

platform::Json toMutableArray(const platform::Json& dictionary) {
    platform::Json result = platform::Json::array();
    if (!dictionary.is_object()) return result;
    for (const auto& [key, value] : dictionary.items()) {
        if (!value.is_array()) continue;
        for (const auto& element : value) result.push_back(element);
    }
    return result;
}
