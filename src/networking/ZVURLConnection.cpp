/*
 * Runs the gate's blocking fetch on a high-priority global queue and posts the judged answer to
 * the main loop, so the caller does not wait for the network.
 */
#include "networking/ZVURLConnection.h"

#include <memory>

#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

void ZVURLConnection::sendAsynchronousRequest(ZVDownloadKind kind, platform::UrlRequest request, Completion completion) {
    // Without the query: log lines never carry what a query may hold.
    const std::string& text = request.url.absoluteString();
    ZVLog("[NETWORK_STATE] Request made for URL: %s", text.substr(0, text.find_first_of("?#")).c_str());
    // The log line above must stay before this move, since `text` may refer to storage inside
    // `request`.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([kind, request = std::move(request), completion = std::move(completion)]() mutable {
            auto result = std::make_shared<ZVJudgedAnswer>(ZVDownloadGate::fetch(kind, request));
            platform::runOnMain([result, completion = std::move(completion)] {
                if (completion) completion(*result);
            });
        });
}
