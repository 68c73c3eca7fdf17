#pragma once
// Walks over the category tree of the content model. Ids are compared as the text of the stored
// value ("%@"), so the number 12 and the text "12" name the same category; a category's article
// list is stored under its own id text. Internal to the content model's sources.

#include "platform/Values.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zvtree {

using platform::Json;

// The id text of a category ("cid"); nothing for a non-dictionary or a missing / null id.
inline std::optional<std::string> idText(const Json& category) {
    if (!category.is_object()) return std::nullopt;
    const Json* cid = platform::objectForKey(category, "cid");
    if (!cid || cid->is_null()) return std::nullopt;
    return platform::textOf(*cid);
}

inline bool hasId(const Json& category, const std::string& id) {
    auto text = idText(category);
    return text && *text == id;
}

// The text of an item's "item_id"; nothing when it has none.
inline std::optional<std::string> itemId(const Json& item) {
    const Json* id = item.is_object() ? platform::objectForKey(item, "item_id") : nullptr;
    if (!id || id->is_null()) return std::nullopt;
    return platform::textOf(*id);
}

inline std::string itemIdText(const Json& item) { return itemId(item).value_or(std::string()); }

// The array under `key`, nullptr when absent or of another kind.
template <class J>
J* listUnder(J& category, const std::string& key) {
    if (!category.is_object()) return nullptr;
    auto it = category.find(key);
    if (it == category.end() || !it->is_array()) return nullptr;
    return &*it;
}

// The category's own article list (under its own id text).
template <class J>
J* ownList(J& category) {
    auto id = idText(category);
    return id ? listUnder(category, *id) : nullptr;
}

inline bool holdsArticles(const Json* list) { return list && list->is_array() && !list->empty(); }

template <class J>
std::vector<J*> subcategories(J& category) {
    std::vector<J*> subs;
    if (J* list = listUnder(category, "subcats"))
        for (auto& sub : *list) subs.push_back(&sub);
    return subs;
}

template <class J>
J* directSubcategory(J& category, const std::string& id) {
    for (J* sub : subcategories(category))
        if (hasId(*sub, id)) return sub;
    return nullptr;
}

// The first category with the id in a depth-first, pre-order walk over an array of categories.
template <class J>
J* findDepthFirst(J& categories, const std::string& id) {
    if (!categories.is_array()) return nullptr;
    for (auto& node : categories) {
        if (hasId(node, id)) return &node;
        if (J* subs = listUnder(node, "subcats"))
            if (J* hit = findDepthFirst(*subs, id)) return hit;
    }
    return nullptr;
}

// The category itself when its id matches, else its direct subcategory with the id.
template <class J>
J* categoryForID(J& category, const std::string& id) {
    if (hasId(category, id)) return &category;
    return directSubcategory(category, id);
}

// Among the roots with `rootId`: the root itself when both ids are equal, else its direct
// subcategory with `categoryId`.
template <class J>
J* bgCategory(J& roots, const std::string& rootId, const std::string& categoryId) {
    if (!roots.is_array()) return nullptr;
    for (auto& root : roots) {
        if (!hasId(root, rootId)) continue;
        if (rootId == categoryId) return &root;
        if (J* sub = directSubcategory(root, categoryId)) return sub;
    }
    return nullptr;
}

// Visits a category and all its descendants, pre-order.
inline void forEachPreOrder(const Json& category, const std::function<void(const Json&)>& visit) {
    if (!category.is_object()) return;
    visit(category);
    for (const Json* sub : subcategories(category)) forEachPreOrder(*sub, visit);
}

// Decimal digits only: the ids that may name a file.
inline bool isDecimalId(const std::string& id) {
    if (id.empty() || id.size() > 20) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace zvtree
