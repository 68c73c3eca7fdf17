// The push server: "register/<N>/<token>/<device id>/APNS/0/0" (GET; the location, when sent,
// follows "0/0" directly as "<lat>/<lon>") and "getNotifications/<N>" (POST, form-encoded
// "deviceIds" or "userIds"), answered with the publication's notification list. The log names a
// registration by its network id only: the token and the device id identify a device.

#include "SampleServer.h"
#include "platform/Log.h"

namespace sampleserver {

namespace {

const char* const kPushJsonType = "application/json";

}  // namespace

std::optional<SampleServer::Answer> SampleServer::routePush(const std::vector<std::string>& s,
                                                            const std::string& method) const {
    if (s.empty()) return std::nullopt;
    const std::string net = publication().netId;
    if (s[0] == "register") {
        // register N token device APNS 0 0[<lat>] [<lon>]
        if (s.size() != 7 && s.size() != 8) return Answer{404, R"({"error":"not a registration"})", kPushJsonType};
        if (method != "GET") return Answer{405, R"({"error":"method not allowed"})", kPushJsonType};
        if (s[1] != net) return Answer{404, R"({"error":"unknown network id"})", kPushJsonType};
        if (s[2].empty() || s[3].empty() || s[4] != "APNS" || s[5] != "0" || s[6].rfind("0", 0) != 0)
            return Answer{400, R"({"error":"malformed registration"})", kPushJsonType};
        PushRegistration registration;
        registration.netId = s[1];
        if (s.size() == 8) {
            registration.withLocation = true;
            registration.location = s[6].substr(1) + "/" + s[7];
        }
        {
            std::lock_guard lock(pushMutex_);
            pushRegistrations_.push_back(registration);
        }
        bool log;
        {
            std::lock_guard lock(mutex_);
            log = logRequests_;
        }
        if (log) {
            const std::string where = registration.withLocation ? " at " + registration.location : std::string();
            ZVLog("[SAMPLE_SERVER] push registration for network %s%s", registration.netId.c_str(), where.c_str());
        }
        return Answer{200, R"({"status":"registered"})", kPushJsonType};
    }
    if (s[0] == "getNotifications") {
        if (s.size() != 2) return Answer{404, R"({"error":"not a notification list"})", kPushJsonType};
        if (method != "POST") return Answer{405, R"({"error":"method not allowed"})", kPushJsonType};
        if (s[1] != net) return Answer{200, R"({"message":"unknown network id"})", kPushJsonType};
        return Answer{200, publication().notifications, kPushJsonType};
    }
    return std::nullopt;
}

std::vector<SampleServer::PushRegistration> SampleServer::pushRegistrations() const {
    std::lock_guard lock(pushMutex_);
    return pushRegistrations_;
}

}  // namespace sampleserver
