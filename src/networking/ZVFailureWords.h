#pragma once
// The one place where a failed download becomes words: the alert's title and message (message
// keys, resolved by ZVLocalizedString), a detail that names what failed and why, and the short
// reason a page's answer carries.
//
// A failure is what the transfer, the server or the download gate said: no network, a time-out,
// an answer that broke off or was too large, a transfer stopped by the run's end, an HTTP status,
// or the gate's refusal of an answer. Each names its own cause: a server that answered 500 at once
// is no slow connection and no wrong address, an answer that broke off is no missing connection.

#include <optional>
#include <string>
#include <vector>

#include "networking/ZVDownloadGate.h"
#include "platform/Error.h"
#include "platform/HttpClient.h"
#include "platform/ui/AlertView.h"

struct ZVFailure {
    ZVDownloadKind kind = ZVDownloadKind::Content;
    std::optional<platform::Error> transportError;  // the transfer itself failed
    int status = 0;                                  // the HTTP status, when an answer came
    ZVRefusal refusal = ZVRefusal::None;             // the gate's refusal of that answer
    bool offline = false;                            // the network is not reachable
    const char* what = nullptr;                      // names a request that is no download kind ("sign-in")
};

// Why a link of an outside page did not open.
enum class ZVUnopenedLink {
    NotHandedOn,    // another program's scheme: the reader hands other programs web pages and mail only
    NoProgram,      // no program of the desktop takes links of its scheme
    ProgramFailed,  // the program it was handed to did not open it
};

struct ZVFailureText {
    std::string titleKey;
    std::string messageKey;
    std::string detail;      // "The templates list: HTTP status 500." (never an answer's body)
    std::string pageReason;  // "offline", "timedOut", "connectionFailed", "signInRequired", "notFound",
                             // "serverError", "invalidAnswer", "locked", "damaged", "tooLarge", "brokeOff",
                             // "requestRefused", "stopped", "notPosted", "notOpened"
};


namespace ZVFailureWords {

ZVFailureText wordsFor(const ZVFailure& failure);

// Whether the failure is known the moment it happens: the server answered (an error status, an
// answer the gate refused), or the transfer ended for a cause of the answer's own (it broke off,
// it was too large, it did not decode). A time-out, an offline device and a cancelled request are
// not: those keep the slow-network and no-connection paths.
bool knownAtOnce(const ZVFailure& failure);

// The failure told to the user at once. The network alert ("No connection", its buttons and tag)
// is for a device that is offline; every other failure — a server that answered 500, an answer
// cut short, a connection the server dropped — gets an alert of its own words, with the same
// buttons and tag, so the screen's handling of the answer stays as it was. Any thread: the alert
// is made on a later turn of the main loop, and tells its delegate only if that is still there.
void showAlert(const ZVFailure& failure, platform::AlertDelegateRef delegate, int tag,
               const std::optional<std::string>& cancelKey, const std::vector<std::string>& otherKeys = {});

// A bundle that arrived whole and was refused as it was unpacked (past its bounds: too many
// entries, too large once unpacked; an unsafe or damaged entry): `why` is the unpacking's reason.
// Its words name the refusal, never the network.
ZVFailureText wordsForRefusedBundle(const std::string& why);

// A post that a page did not take ("_shout", "postToTwitter", "postToFacebook"): `what` names it
// ("shout", "tweet", "Facebook post"). The page answered neither success nor a sign-in address,
// or (`signInRefused`) a sign-in address that is not one the reader may open. The page's answer
// itself is never shown: it is the page's, and may be anything.
ZVFailureText wordsForUntakenPost(const std::string& what, bool signInRefused);

// A page whose web process ended unasked `ends` times within `seconds`, and that is not loaded
// again on its own: the page says so in these words and offers to load it again.
ZVFailureText wordsForEndedPage(int ends, int seconds);
// A link of an outside page that did not open, and why. Its words name the link's scheme, never
// its address (a link may carry anything).
ZVFailureText wordsForUnopenedLink(const std::string& scheme, ZVUnopenedLink why);

// The alert's message: the message's words and, below them, the detail.
std::string alertMessage(const ZVFailureText& text);

}  // namespace ZVFailureWords
