/*
 * Turns each call on the two analytics interfaces into one JSON line in a shared local file. The
 * getters create a local client when their slot is empty and hand out shared pointers; both local
 * clients write through the same log object, whose lock keeps their lines apart. A second,
 * separate lock guards the client slots, so fetching a client does not wait for a file write.
 */
#include "engagement/AnalyticsServiceClients.h"

#include <mutex>

#include "core/ZVUtilities.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

namespace {

using platform::Json;

// Appends whole lines to the analytics file. One lock for both services: a line is one write of
// the open file, made while the lock (and the file's own lock, for other processes on the same
// home folder) is held.
class LocalAnalyticsLog {
public:
    // The line is built before the lock is taken, so only the path lookup and the write hold up
    // other threads.
    void append(const char* service, const std::string& call, const Json& event, const Json& parameters,
                const char* note = nullptr) {
        // Parameters that are not an object, such as null or an array, are recorded as {}, which
        // keeps the field's type the same on every line.
        Json line = {{"time", ZVUtilities::getCurrentTimeString()}, {"service", service}, {"call", call},
                     {"event", event},       {"parameters", parameters.is_object() ? parameters : Json::object()}};
        if (note) line["note"] = note;
        // No indentation and escaped line breaks keep one event on one line. The replace handler
        // swaps invalid UTF-8 for a replacement character; the default handler would throw out of
        // the sender's call.
        const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        std::lock_guard lock(mutex_);
        const std::string path = ZVAnalyticsClients::logPath();
        std::string reason;
        // A failed write loses this line but does not reach the caller; the next call tries the
        // file again.
        if (!platform::appendToFile(path, text, &reason, 0600)) complainOnce(reason);
    }

private:
    // Called with the lock held, which guards the flag too; taking the lock again here would
    // deadlock. A lasting failure such as a full disk gives one log line, not one per event.
    void complainOnce(const std::string& why) {
        if (complained_) return;
        complained_ = true;
        ZVLog("[ANALYTICS] the analytics record is not kept: %s", why.c_str());
    }

    std::mutex mutex_;
    bool complained_ = false;
};

// One object for both services, since the lock works just when they share it.
LocalAnalyticsLog& localLog() {
    static LocalAnalyticsLog log;
    return log;
}

// An empty name becomes JSON null, so trackAction("", data) records "event": null and not "".
Json eventName(const std::string& name) { return name.empty() ? Json(nullptr) : Json(name); }

class LocalOmnitureClient : public OmnitureClient {
public:
    void trackAction(const std::string& name, const Json& data) override {
        localLog().append("omniture", "trackAction", eventName(name), data);
    }
    void trackActionFromBackground(const std::string& name, const Json& data) override {
        localLog().append("omniture", "trackActionFromBackground", eventName(name), data);
    }
};

class LocalFlurryClient : public FlurryClient {
public:
    // Both cases write a line. With an empty key it carries a note, and with a key the fixed word
    // "(given)" stands in the parameters.
    void startSession(const std::string& apiKey) override {
        // The key itself is a build secret of the publisher's: the line says only whether one came.
        if (apiKey.empty()) {
            localLog().append("flurry", "startSession", nullptr, Json::object(),
                              "no application key: no session is started and nothing would be delivered");
            return;
        }
        localLog().append("flurry", "startSession", nullptr, Json{{"apiKey", "(given)"}});
    }
    void setBackgroundSessionEnabled(bool enabled) override {
        localLog().append("flurry", "setBackgroundSessionEnabled", nullptr, Json{{"enabled", enabled}});
    }
    void logEvent(const std::string& name, const Json& parameters) override {
        localLog().append("flurry", "logEvent", eventName(name), parameters);
    }
    void logPageView() override { localLog().append("flurry", "logPageView", nullptr, Json::object()); }
};

std::mutex gClientsMutex;
std::shared_ptr<OmnitureClient> gOmniture;
std::shared_ptr<FlurryClient> gFlurry;

// Empties both slots, so the next getter call makes a new local client.
const bool kAnalyticsServiceClientsResetRegistered = platform::SharedInstances::registerReset(
    "ZVAnalyticsClients", platform::ResetStage::Model, [] { ZVAnalyticsClients::install(nullptr, nullptr); });

}  // namespace

namespace ZVAnalyticsClients {

std::shared_ptr<OmnitureClient> omniture() {
    (void)kAnalyticsServiceClientsResetRegistered;
    std::lock_guard lock(gClientsMutex);
    // Created under the lock, so two threads asking at once get the same client.
    if (!gOmniture) gOmniture = std::make_shared<LocalOmnitureClient>();
    return gOmniture;
}

std::shared_ptr<FlurryClient> flurry() {
    std::lock_guard lock(gClientsMutex);
    if (!gFlurry) gFlurry = std::make_shared<LocalFlurryClient>();
    return gFlurry;
}

// Both slots change under one lock. A null argument takes effect at the next getter call, and a
// caller that still holds a former client can go on using it.
void install(std::shared_ptr<OmnitureClient> omniture, std::shared_ptr<FlurryClient> flurry) {
    std::lock_guard lock(gClientsMutex);
    gOmniture = std::move(omniture);
    gFlurry = std::move(flurry);
}

std::string logPath() { return platform::Paths::homeRoot() + "/analytics.jsonl"; }

}  // namespace ZVAnalyticsClients
