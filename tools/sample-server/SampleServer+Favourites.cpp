// The favourites the server keeps per device: the favourites download answers the device's list,
// and "ajax/addFavorite" and "ajax/removeFavorite" change it. A device starts from the
// publication's favourites. Failures, statuses, delays and dropped connections come from the
// route knobs like every other answer.

#include <algorithm>

#include "SampleServer.h"

namespace sampleserver {

namespace {

const char* const kFavouritesJsonType = "application/json";

// Gives an entry's id as text, so that a numeric 42 dumps to "42" and matches the path segment
// "42". An entry that is no object or has no id gives an empty string.
std::string itemIdOf(const Json& entry) {
    if (!entry.is_object() || !entry.contains("item_id")) return {};
    const Json& id = entry["item_id"];
    return id.is_string() ? id.get<std::string>() : id.dump();
}

}  // namespace

std::optional<SampleServer::Answer> SampleServer::routeFavourites(const std::vector<std::string>& s,
                                                                  const std::string& method) const {
    const bool list = s.size() == 4 && s[0] == "getjson" && s[1] == "favorites";
    const bool change = s[0] == "ajax" && (s[1] == "addFavorite" || s[1] == "removeFavorite") &&
                        (s.size() == 5 || (s.size() == 6 && s[5] == "smartphone"));
    if (!list && !change) return std::nullopt;
    if (method != "POST") return Answer{405, Json{{"error", "method not allowed"}}.dump(), kFavouritesJsonType};
    // The device is the fourth segment of a list request but the fifth of a change, where the
    // fourth is the item id.
    const std::string& device = list ? s[3] : s[4];

    // Held until the return, since the iterator and the reference below point into the shared map.
    std::lock_guard lock(favouritesMutex_);
    auto kept = deviceFavourites_.find(device);
    if (list) {
        // Reading stores nothing: until its first change a device gets the publication's own text.
        if (kept == deviceFavourites_.end()) return Answer{200, publication().favorites, kFavouritesJsonType};
        return Answer{200, kept->second.dump(), kFavouritesJsonType};
    }
    // The first change gives the device its own copy, even if the add then answers 404. A
    // publication list that is no JSON array starts it empty.
    if (kept == deviceFavourites_.end()) {
        auto start = platform::parseJson(publication().favorites);
        kept = deviceFavourites_.emplace(device, start && start->is_array() ? *start : Json::array()).first;
    }
    Json& favourites = kept->second;
    const std::string& itemId = s[3];
    auto same = [&](const Json& entry) { return itemIdOf(entry) == itemId; };
    if (s[1] == "addFavorite") {
        const Json* article = publication().findArticle("", itemId);
        if (!article) return Answer{404, Json{{"error", "no such article"}}.dump(), kFavouritesJsonType};
        // Adding an id twice keeps one entry and still answers success.
        if (std::none_of(favourites.begin(), favourites.end(), same)) favourites.push_back(*article);
    } else {
        // Drops every entry with the id; an absent id changes nothing and also succeeds.
        favourites.erase(std::remove_if(favourites.begin(), favourites.end(), same), favourites.end());
    }
    return Answer{200, Json{{"success", "1"}}.dump(), kFavouritesJsonType};
}

}  // namespace sampleserver
