#pragma once
// The analytics events whose name starts with a prefix, as the analytics sender hands them to the
// hosted service's client (header only, like SamplePublication.h).

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engagement/AnalyticsServiceClients.h"
#include "platform/Values.h"

namespace zvtest {

class RecordingEvents : public OmnitureClient {
public:
    explicit RecordingEvents(std::string prefix) : prefix_(std::move(prefix)) {}
    void trackAction(const std::string& name, const platform::Json& data) override { record(name, data); }
    void trackActionFromBackground(const std::string& name, const platform::Json& data) override { record(name, data); }
    std::vector<std::pair<std::string, platform::Json>> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    void record(const std::string& name, const platform::Json& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (name.rfind(prefix_, 0) == 0) events_.emplace_back(name, data);
    }
    std::string prefix_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, platform::Json>> events_;
};

}  // namespace zvtest
