#pragma once
// An asynchronous request whose answer comes back on the main thread, as a page's data request
// needs it: the request is sent on a global queue and `completion` runs once on the main loop with
// whatever came back (an answer of any status, or the transport error). Judging the status and the
// body is the caller's business.
//
// The request's kind bounds the answer's size and the whole load's time; its time-out bounds the
// wait without progress, so a stalled or dropped server ends in an error, never in silence.

#include <functional>

#include "platform/HttpClient.h"
#include "platform/UrlRequest.h"

class ZVURLConnection {
public:
    ZVURLConnection() = delete;

    using Completion = std::function<void(const platform::HttpResult& result)>;
    static void sendAsynchronousRequest(platform::UrlRequest request, Completion completion);
};
