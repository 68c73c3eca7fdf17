#pragma once
// What the tests of reviews, comments and notes read: the review events the analytics sender
// hands on, the review requests a sample server received, and the review store as its file holds
// it (header only, like SamplePublication.h).

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SampleServer.h"
#include "core/ZVCache.h"
#include "engagement/AnalyticsServiceClients.h"
#include "platform/Values.h"

namespace zvtest {

// Every review event ("ZelvoReview…") the analytics sender hands to the hosted service's client.
class RecordingReviewEvents : public OmnitureClient {
public:
    void trackAction(const std::string& name, const platform::Json& data) override { record(name, data); }
    void trackActionFromBackground(const std::string& name, const platform::Json& data) override { record(name, data); }
    std::vector<std::pair<std::string, platform::Json>> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    void record(const std::string& name, const platform::Json& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (name.rfind("ZelvoReview", 0) == 0) events_.emplace_back(name, data);
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, platform::Json>> events_;
};

// The requests to the reviews paths, in order.
inline std::vector<sampleserver::RequestRecord> reviewRequests(const sampleserver::SampleServer& server) {
    std::vector<sampleserver::RequestRecord> found;
    for (auto& record : server.requests())
        if (record.path.find("/reviews") != std::string::npos) found.push_back(record);
    return found;
}

// The review store as its file holds it (null when there is none or it is no JSON).
inline platform::Json reviewStoreFile() {
    const auto text = ZVCache::sharedCache().dataForPath(std::string("reviewContent"), 0);
    return platform::parseJson(text.value_or("")).value_or(platform::Json());
}

}  // namespace zvtest
