// The reviews and replies the server keeps for the publication (one list for every reader):
//
//   POST   reviews/N                          every review, each with its "replies"
//   POST   reviews/N/TYPE/ITEM                body "action" "GET": the item's reviews; "POST": adds one
//   POST   reviews/N/TYPE/ITEM/REVIEW         updates the review (only its owner may)
//   DELETE reviews/N/TYPE/ITEM/REVIEW         deletes the review (only its owner may)
//   POST   reviews/reply/N/REVIEW             "GET": the review's replies; "POST": adds a reply
//   POST   reviews/reply/N/REVIEW/REPLY       updates the reply (only its owner may)
//
// A review keeps what its writer sent besides the server's own fields, so the PDF reader's notes
// and comments (reviews whose "extended_attributes" say which, with a note's page and spot) come
// back as they went. A DELETE carries its JSON body like the other writes.
//
// Answers are {"success": 1, "data": [...]}: the listed reviews, the review written or deleted,
// or for replies the review's whole reply list as the one element of "data". Refusals answer
// {"success": "0", "reason": ...} with 400, 403 or 404. Two reviews of the first articles, written
// by the harbour's staff, are there from the start. Failures, delays and dropped connections
// come from the route knobs like every other answer.

#include <chrono>
#include <ctime>

#include "SampleServer.h"

namespace sampleserver {

namespace {

const char* const kJsonType = "application/json";
const char* const kStaffOwner = "harbour-staff";

std::string refusal(const std::string& reason) { return Json{{"success", "0"}, {"reason", reason}}.dump(); }
std::string listAnswer(const Json& data) { return Json{{"success", 1}, {"data", data}}.dump(); }

std::string nowStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

Json seedReviews() {
    return Json::array({
        {{"id", 1},
         {"entity_id", "5002"},
         {"entity_type", "article"},
         {"parent_id", "101"},
         {"title", "Town budget passes with one vote to spare"},
         {"description", "A close vote, and a clear account of it."},
         {"rating", 4},
         {"owner_id", kStaffOwner},
         {"last_modified_device_id", kStaffOwner},
         {"added_datetime", "2026-03-02 09:15:00"},
         {"replies", Json::array({{{"id", 1},
                                   {"review_id", 1},
                                   {"description", "Thank you for reading."},
                                   {"owner_id", kStaffOwner},
                                   {"added_datetime", "2026-03-02 10:00:00"}}})}},
        {{"id", 2},
         {"entity_id", "5001"},
         {"entity_type", "article"},
         {"parent_id", "101"},
         {"title", "Storm warning for the weekend"},
         {"description", "Boats in the outer harbour were moved in time."},
         {"rating", nullptr},
         {"owner_id", kStaffOwner},
         {"last_modified_device_id", kStaffOwner},
         {"added_datetime", "2026-03-01 18:40:00"},
         {"replies", nullptr}},
    });
}

// The writer's own keys of a body: what the page sent, without the request's bookkeeping.
Json writtenFields(const Json& body) {
    Json fields = Json::object();
    for (const auto& [key, value] : body.items())
        if (key != "action" && key != "ownBy" && key != "device_id" && key != "owner_id") fields[key] = value;
    return fields;
}

}  // namespace

std::optional<SampleServer::Answer> SampleServer::routeReviews(const std::vector<std::string>& s,
                                                               const RequestRecord& record) const {
    if (s.empty() || s[0] != "reviews") return std::nullopt;
    const bool reply = s.size() >= 2 && s[1] == "reply";
    const size_t netIndex = reply ? 2 : 1;
    if (s.size() <= netIndex || s[netIndex] != publication().netId)
        return Answer{404, refusal("unknown network id"), kJsonType};
    const std::vector<std::string> ids(s.begin() + static_cast<long>(netIndex) + 1, s.end());
    const Json body = record.requestContext.value_or(Json::object());
    const std::string action = body.is_object() && body.contains("action") ? textOf(body["action"]) : "";
    const std::string owner = body.is_object() && body.contains("owner_id") ? textOf(body["owner_id"]) : "";
    const std::string device = body.is_object() && body.contains("device_id") ? textOf(body["device_id"]) : "";

    std::lock_guard lock(reviewsMutex_);
    if (!reviews_) reviews_ = seedReviews();
    Json& all = *reviews_;
    auto findReview = [&](const std::string& id) -> Json* {
        for (Json& review : all)
            if (textOf(review["id"]) == id) return &review;
        return nullptr;
    };
    auto nextId = [](const Json& list) {
        long long next = 1;
        for (const Json& entry : list)
            if (entry.is_object() && entry.contains("id") && entry["id"].is_number_integer())
                next = std::max(next, entry["id"].get<long long>() + 1);
        return next;
    };

    if (reply) {
        if (record.method != "POST") return Answer{405, refusal("method not allowed"), kJsonType};
        if (ids.empty() || ids.size() > 2) return Answer{404, refusal("no such route"), kJsonType};
        Json* review = findReview(ids[0]);
        if (!review) return Answer{404, refusal("no such review"), kJsonType};
        Json& replies = (*review)["replies"];
        if (!replies.is_array()) replies = Json::array();
        if (ids.size() == 1 && action == "GET") return Answer{200, listAnswer(Json::array({replies})), kJsonType};
        if (action != "POST") return Answer{400, refusal("unknown action"), kJsonType};
        if (ids.size() == 1) {
            Json entry = writtenFields(body);
            entry["id"] = nextId(replies);
            entry["review_id"] = (*review)["id"];
            entry["owner_id"] = owner;
            entry["last_modified_device_id"] = device;
            entry["added_datetime"] = nowStamp();
            replies.push_back(entry);
        } else {
            Json* entry = nullptr;
            for (Json& candidate : replies)
                if (textOf(candidate["id"]) == ids[1]) entry = &candidate;
            if (!entry) return Answer{404, refusal("no such reply"), kJsonType};
            if (textOf((*entry)["owner_id"]) != owner) return Answer{403, refusal("not the reply's owner"), kJsonType};
            const Json fields = writtenFields(body);
            for (const auto& [key, value] : fields.items()) (*entry)[key] = value;
            (*entry)["last_modified_device_id"] = device;
        }
        return Answer{200, listAnswer(Json::array({replies})), kJsonType};
    }

    if (ids.empty()) {
        if (record.method != "POST") return Answer{405, refusal("method not allowed"), kJsonType};
        return Answer{200, listAnswer(all), kJsonType};
    }
    if (ids.size() < 2 || ids.size() > 3) return Answer{404, refusal("no such route"), kJsonType};
    const std::string& type = ids[0];
    const std::string& item = ids[1];
    if (ids.size() == 2) {
        if (record.method != "POST") return Answer{405, refusal("method not allowed"), kJsonType};
        if (action == "GET") {
            Json listed = Json::array();
            for (const Json& review : all)
                if (textOf(review["entity_id"]) == item && textOf(review["entity_type"]) == type) listed.push_back(review);
            return Answer{200, listAnswer(listed), kJsonType};
        }
        if (action != "POST") return Answer{400, refusal("unknown action"), kJsonType};
        const Json* article = publication().findArticle("", item);
        Json review = writtenFields(body);
        review["id"] = nextId(all);
        review["entity_id"] = item;
        review["entity_type"] = type;
        if (!review.contains("parent_id")) review["parent_id"] = article ? article->value("category_id", Json()) : Json();
        if (!review.contains("title")) review["title"] = article ? article->value("item_title", Json()) : Json();
        if (!review.contains("rating")) review["rating"] = nullptr;
        review["owner_id"] = owner;
        review["last_modified_device_id"] = device;
        review["added_datetime"] = nowStamp();
        review["replies"] = nullptr;
        all.push_back(review);
        return Answer{200, listAnswer(Json::array({review})), kJsonType};
    }
    Json* review = findReview(ids[2]);
    if (!review || textOf((*review)["entity_id"]) != item) return Answer{404, refusal("no such review"), kJsonType};
    if (textOf((*review)["owner_id"]) != owner) return Answer{403, refusal("not the review's owner"), kJsonType};
    if (record.method == "DELETE") {
        const Json removed = *review;
        for (auto it = all.begin(); it != all.end(); ++it)
            if (&*it == review) {
                all.erase(it);
                break;
            }
        return Answer{200, listAnswer(Json::array({removed})), kJsonType};
    }
    if (record.method != "POST") return Answer{405, refusal("method not allowed"), kJsonType};
    if (action != "POST") return Answer{400, refusal("unknown action"), kJsonType};
    const Json fields = writtenFields(body);
    for (const auto& [key, value] : fields.items())
        if (key != "id" && key != "entity_id") (*review)[key] = value;
    (*review)["last_modified_device_id"] = device;
    return Answer{200, listAnswer(Json::array({*review})), kJsonType};
}

}  // namespace sampleserver
