// The search of the publication's content: "ajax/search/<network id>/<term>" answers the articles
// whose title or description holds the term (without regard to case), as a JSON array in the order of
// the category tree, each article once. A search without a term finds nothing. Failures,
// statuses, delays and dropped connections come from the route knobs like every other answer.

#include <algorithm>
#include <cctype>
#include <set>

#include "SampleServer.h"

namespace sampleserver {

namespace {

const char* const kSearchJsonType = "application/json";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool holds(const Json& item, const std::string& key, const std::string& term) {
    return lowered(platform::textForKey(item, key)).find(term) != std::string::npos;
}

}  // namespace

std::optional<SampleServer::Answer> SampleServer::routeSearch(const std::vector<std::string>& s,
                                                              const std::string& method) const {
    if (s.size() < 3 || s[0] != "ajax" || s[1] != "search") return std::nullopt;
    if (method != "POST" && method != "GET") return Answer{405, Json{{"error", "method not allowed"}}.dump(), kSearchJsonType};
    // The term is the rest of the path (a phone marker at its end is no part of it).
    std::string term;
    for (size_t i = 3; i < s.size(); ++i) {
        if (i + 1 == s.size() && i > 3 && s[i] == "smartphone") break;
        term += (i > 3 ? "/" : "") + s[i];
    }
    Json results = Json::array();
    term = lowered(term);
    if (term.empty()) return Answer{200, results.dump(), kSearchJsonType};
    std::set<std::string> seen;
    for (const Json* category : publication().allCategories()) {
        auto found = publication().articles.find(platform::textForKey(*category, "cid"));
        if (found == publication().articles.end()) continue;
        for (const Json& item : found->second) {
            if (!holds(item, "item_title", term) && !holds(item, "item_description", term)) continue;
            if (seen.insert(platform::textForKey(item, "item_id")).second) results.push_back(item);
        }
    }
    return Answer{200, results.dump(), kSearchJsonType};
}

}  // namespace sampleserver
