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
#include "support/RecordingEvents.h"
#include "platform/Values.h"

namespace zvtest {

// Every review event ("ZelvoReview…") the analytics sender hands to the hosted service's client.
class RecordingReviewEvents : public RecordingEvents {
public:
    RecordingReviewEvents() : RecordingEvents("ZelvoReview") {}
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
