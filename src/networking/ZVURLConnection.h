#pragma once
// An asynchronous request whose answer comes back on the main thread, as a page's data request
// needs it: the request is sent on a global queue through the download gate, and `completion` runs
// once on the main loop with the answer as the gate judged it for `kind` (accepted, refused with
// its status and reason, or the transport error).
//
// The request's kind bounds the answer's size and the whole load's time; its time-out bounds the
// wait without progress, so a stalled or dropped server ends in an error, never in silence.

#include <functional>

#include "networking/ZVDownloadGate.h"
#include "platform/UrlRequest.h"

class ZVURLConnection {
public:
    ZVURLConnection() = delete;

    using Completion = std::function<void(const ZVJudgedAnswer& answer)>;
    static void sendAsynchronousRequest(ZVDownloadKind kind, platform::UrlRequest request, Completion completion);
};
