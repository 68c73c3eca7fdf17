#pragma once
// The one place where a failed download becomes words: the alert's title and message (message
// keys, resolved by ZVLocalizedString), a detail that names what failed and why, and the short
// reason a page's answer carries.
//
// A failure is what the transfer, the server or the download gate said: no network, a time-out,
// a connection lost, an HTTP status, or the gate's refusal of an answer. Each names its own cause:
// a server that answered 500 at once is no slow connection and no wrong address.

#include <optional>
#include <string>

#include "networking/ZVDownloadGate.h"
#include "platform/Error.h"

struct ZVFailure {
    ZVDownloadKind kind = ZVDownloadKind::Content;
    std::optional<platform::Error> transportError;  // the transfer itself failed
    int status = 0;                                  // the HTTP status, when an answer came
    ZVRefusal refusal = ZVRefusal::None;             // the gate's refusal of that answer
    bool offline = false;                            // the network is not reachable
};

struct ZVFailureText {
    std::string titleKey;
    std::string messageKey;
    std::string detail;      // "The templates list: HTTP status 500." (never an answer's body)
    std::string pageReason;  // "offline", "timedOut", "connectionFailed", "signInRequired", "notFound",
                             // "serverError", "invalidAnswer"
};

namespace ZVFailureWords {

ZVFailureText wordsFor(const ZVFailure& failure);

}  // namespace ZVFailureWords
