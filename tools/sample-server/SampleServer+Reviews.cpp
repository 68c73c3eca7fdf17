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

const char* const kReviewsJsonType = "application/json";
const char* const kStaffOwner = "harbour-staff";

std::string reviewRefusal(const std::string& reason) { return Json{{"success", "0"}, {"reason", reason}}.dump(); }
std::string listAnswer(const Json& data) { return Json{{"success", 1}, {"data", data}}.dump(); }

std::string reviewNowStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string reviewFieldText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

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
        return Answer{404, reviewRefusal("unknown network id"), kReviewsJsonType};
    const std::vector<std::string> ids(s.begin() + static_cast<long>(netIndex) + 1, s.end());
    const Json body = record.requestContext.value_or(Json::object());
    const std::string action = body.is_object() && body.contains("action") ? reviewFieldText(body["action"]) : "";
    const std::string owner = body.is_object() && body.contains("owner_id") ? reviewFieldText(body["owner_id"]) : "";
    const std::string device = body.is_object() && body.contains("device_id") ? reviewFieldText(body["device_id"]) : "";

    std::lock_guard lock(reviewsMutex_);
    if (!reviews_) reviews_ = seedReviews();
    Json& all = *reviews_;
    auto findReview = [&](const std::string& id) -> Json* {
        for (Json& review : all)
            if (reviewFieldText(review["id"]) == id) return &review;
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
        if (record.method != "POST") return Answer{405, reviewRefusal("method not allowed"), kReviewsJsonType};
        if (ids.empty() || ids.size() > 2) return Answer{404, reviewRefusal("no such route"), kReviewsJsonType};
        Json* review = findReview(ids[0]);
        if (!review) return Answer{404, reviewRefusal("no such review"), kReviewsJsonType};
        Json& replies = (*review)["replies"];
        if (!replies.is_array()) replies = Json::array();
        if (ids.size() == 1 && action == "GET") return Answer{200, listAnswer(Json::array({replies})), kReviewsJsonType};
        if (action != "POST") return Answer{400, reviewRefusal("unknown action"), kReviewsJsonType};
        if (ids.size() == 1) {
            Json entry = writtenFields(body);
            entry["id"] = nextId(replies);
            entry["review_id"] = (*review)["id"];
            entry["owner_id"] = owner;
            entry["last_modified_device_id"] = device;
            entry["added_datetime"] = reviewNowStamp();
            replies.push_back(entry);
        } else {
            Json* entry = nullptr;
            for (Json& candidate : replies)
                if (reviewFieldText(candidate["id"]) == ids[1]) entry = &candidate;
            if (!entry) return Answer{404, reviewRefusal("no such reply"), kReviewsJsonType};
            if (reviewFieldText((*entry)["owner_id"]) != owner) return Answer{403, reviewRefusal("not the reply's owner"), kReviewsJsonType};
            const Json fields = writtenFields(body);
            for (const auto& [key, value] : fields.items()) (*entry)[key] = value;
            (*entry)["last_modified_device_id"] = device;
        }
        return Answer{200, listAnswer(Json::array({replies})), kReviewsJsonType};
    }

    if (ids.empty()) {
        if (record.method != "POST") return Answer{405, reviewRefusal("method not allowed"), kReviewsJsonType};
        return Answer{200, listAnswer(all), kReviewsJsonType};
    }
    if (ids.size() < 2 || ids.size() > 3) return Answer{404, reviewRefusal("no such route"), kReviewsJsonType};
    const std::string& type = ids[0];
    const std::string& item = ids[1];
    if (ids.size() == 2) {
        if (record.method != "POST") return Answer{405, reviewRefusal("method not allowed"), kReviewsJsonType};
        if (action == "GET") {
            Json listed = Json::array();
            for (const Json& review : all)
                if (reviewFieldText(review["entity_id"]) == item && reviewFieldText(review["entity_type"]) == type) listed.push_back(review);
            return Answer{200, listAnswer(listed), kReviewsJsonType};
        }
        if (action != "POST") return Answer{400, reviewRefusal("unknown action"), kReviewsJsonType};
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
        review["added_datetime"] = reviewNowStamp();
        review["replies"] = nullptr;
        all.push_back(review);
        return Answer{200, listAnswer(Json::array({review})), kReviewsJsonType};
    }
    Json* review = findReview(ids[2]);
    if (!review || reviewFieldText((*review)["entity_id"]) != item) return Answer{404, reviewRefusal("no such review"), kReviewsJsonType};
    if (reviewFieldText((*review)["owner_id"]) != owner) return Answer{403, reviewRefusal("not the review's owner"), kReviewsJsonType};
    if (record.method == "DELETE") {
        const Json removed = *review;
        for (auto it = all.begin(); it != all.end(); ++it)
            if (&*it == review) {
                all.erase(it);
                break;
            }
        return Answer{200, listAnswer(Json::array({removed})), kReviewsJsonType};
    }
    if (record.method != "POST") return Answer{405, reviewRefusal("method not allowed"), kReviewsJsonType};
    if (action != "POST") return Answer{400, reviewRefusal("unknown action"), kReviewsJsonType};
    const Json fields = writtenFields(body);
    for (const auto& [key, value] : fields.items())
        if (key != "id" && key != "entity_id") (*review)[key] = value;
    (*review)["last_modified_device_id"] = device;
    return Answer{200, listAnswer(Json::array({*review})), kReviewsJsonType};
}

}  // namespace sampleserver
