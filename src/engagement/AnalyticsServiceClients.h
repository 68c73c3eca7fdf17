#pragma once
// The clients of the two hosted analytics services the senders report to. Those services have no
// counterpart on this system, so each client is an interface with exactly the calls the senders
// and the launch make; the local clients (the ones in use unless a test installs others) append
// one JSON line per call to "analytics.jsonl" in the home folder:
//
//   {"time": "<ISO-8601>", "service": "omniture"|"flurry", "call": "<call>", "event": <name or null>,
//    "parameters": {...}}
//
// The file is only a record of the calls: nothing leaves the machine, and no line says an event
// was delivered. It is created with mode 0600 (events carry the device id), and every line is
// written whole under one lock, so lines of concurrent senders never mix.
//
// Thread-safety: every call may be made on any thread.

#include "platform/Values.h"

#include <memory>
#include <string>

class OmnitureClient {
public:
    virtual ~OmnitureClient() = default;
    // An event raised while the app is active.
    virtual void trackAction(const std::string& name, const platform::Json& data) = 0;
    // An event raised while the app is inactive or in the background.
    virtual void trackActionFromBackground(const std::string& name, const platform::Json& data) = 0;
};

class FlurryClient {
public:
    virtual ~FlurryClient() = default;
    // The launch starts the client's session with the application key (empty: none was given).
    virtual void startSession(const std::string& apiKey) = 0;
    virtual void setBackgroundSessionEnabled(bool enabled) = 0;
    virtual void logEvent(const std::string& name, const platform::Json& parameters) = 0;
    virtual void logPageView() = 0;
};

namespace ZVAnalyticsClients {

// The clients in use (the local ones until others are installed); never null.
std::shared_ptr<OmnitureClient> omniture();
std::shared_ptr<FlurryClient> flurry();
// Tests: replaces the clients (null puts the local one back).
void install(std::shared_ptr<OmnitureClient> omniture, std::shared_ptr<FlurryClient> flurry);
// Where the local clients write: "<home folder>/analytics.jsonl".
std::string logPath();

}  // namespace ZVAnalyticsClients
