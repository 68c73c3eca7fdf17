// The generic backend as the platform serves it: pages reach other REST services through
// "POST v1.0/N/<path>", whose body names the external call (url_mapping, with "httpmethod" for
// updates), the data and the headers. The sample server plays the one outside service the sample
// publication maps, the harbour's notice board, itself and keeps it in memory:
//
//   POST v1.0/N/event/ID                         read:   {"success": "1", "data": {"id", "title", "date", "place", "text"}}
//                                                (the harbour's events, a fixed list; an unknown id answers 404)
//   POST v1.0/N/board/AREA                       read:   {"success": "1", "data": {"area", "message", "updated"}}
//        (url_mapping.mapping.httpmethod PUT|POST)  update: data {"message": text} replaces the notice
//        (url_mapping.mapping.httpmethod DELETE)    clears the notice
//
// Other paths under v1.0/N answer 404 {"success": "0", "error": ...}; a body that is no JSON
// object, 400. Failures, delays and dropped connections come from the route knobs as elsewhere.

#include <cctype>
#include <chrono>
#include <ctime>

#include "SampleServer.h"

namespace sampleserver {

namespace {

const char* const kGenericJsonType = "application/json";
constexpr size_t kMaximumNoticeLength = 500;

std::string failure(const std::string& reason) { return Json{{"success", "0"}, {"error", reason}}.dump(); }

std::string genericNowStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

bool validArea(const std::string& area) {
    if (area.empty() || area.size() > 40) return false;
    for (char c : area)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// The events the harbour's calendar lists, by id.
std::optional<Json> eventRecord(const std::string& id) {
    if (id == "regatta")
        return Json{{"id", id}, {"title", "Summer regatta"}, {"date", "2026-07-18 10:00"}, {"place", "Outer harbour"},
                    {"text", "Thirty boats race round the lighthouse and back. The quay opens to walkers at nine."}};
    if (id == "fish-market")
        return Json{{"id", id}, {"title", "Night fish market"}, {"date", "2026-08-01 19:00"}, {"place", "North quay"},
                    {"text", "The boats sell their catch by lantern light until midnight."}};
    return std::nullopt;
}

}  // namespace

std::optional<SampleServer::Answer> SampleServer::routeGeneric(const std::vector<std::string>& parts,
                                                               const RequestRecord& record) const {
    if (parts.empty() || parts[0] != "v1.0") return std::nullopt;
    if (parts.size() < 2 || parts[1] != publication().netId)
        return Answer{404, failure("unknown network id"), kGenericJsonType};
    if (record.method != "POST") return Answer{405, failure("method not allowed"), kGenericJsonType};
    if (parts.size() == 4 && parts[2] == "event") {
        const auto event = validArea(parts[3]) ? eventRecord(parts[3]) : std::nullopt;
        if (!event) return Answer{404, failure("no such event"), kGenericJsonType};
        return Answer{200, Json{{"success", "1"}, {"data", *event}}.dump(), kGenericJsonType};
    }
    if (parts.size() != 4 || parts[2] != "board" || !validArea(parts[3]))
        return Answer{404, failure("no mapped service for this path"), kGenericJsonType};
    Json body;
    try {
        body = Json::parse(record.body);
    } catch (const std::exception&) {
        return Answer{400, failure("the body is no JSON"), kGenericJsonType};
    }
    if (!body.is_object()) return Answer{400, failure("the body is no JSON object"), kGenericJsonType};

    std::string method = "GET";
    if (auto mapping = body.find("url_mapping"); mapping != body.end() && mapping->is_object())
        if (auto call = mapping->find("mapping"); call != mapping->end() && call->is_object())
            if (auto verb = call->find("httpmethod"); verb != call->end() && verb->is_string()) method = *verb;

    const std::string& area = parts[3];
    std::lock_guard lock(boardMutex_);
    auto notice = [&] {
        auto found = board_.find(area);
        if (found != board_.end()) return found->second;
        return Json{{"area", area}, {"message", area == "harbour" ? "High water 14:20. The ferry keeps to its times." : ""},
                    {"updated", "2026-01-05 08:00:00"}};
    };
    if (method == "GET") return Answer{200, Json{{"success", "1"}, {"data", notice()}}.dump(), kGenericJsonType};
    if (method == "DELETE") {
        board_[area] = Json{{"area", area}, {"message", ""}, {"updated", genericNowStamp()}};
        return Answer{200, Json{{"success", "1"}, {"data", board_[area]}}.dump(), kGenericJsonType};
    }
    if (method != "PUT" && method != "POST") return Answer{405, failure("method not allowed"), kGenericJsonType};
    const Json data = body.value("data", Json());
    const Json message = data.is_object() ? data.value("message", Json()) : Json();
    if (!message.is_string()) return Answer{400, failure("a notice needs a message"), kGenericJsonType};
    if (message.get_ref<const std::string&>().size() > kMaximumNoticeLength)
        return Answer{400, failure("the notice is too long"), kGenericJsonType};
    board_[area] = Json{{"area", area}, {"message", message}, {"updated", genericNowStamp()}};
    return Answer{200, Json{{"success", "1"}, {"data", board_[area]}}.dump(), kGenericJsonType};
}

}  // namespace sampleserver
