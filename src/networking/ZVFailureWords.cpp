#include "networking/ZVFailureWords.h"

#include <cctype>

#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"

namespace ZVFailureWords {

namespace {

std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string transportReason(const platform::Error& error) {
    return error.userInfo.is_object() ? platform::textForKey(error.userInfo, "ZVTransportReason") : std::string();
}

// " (URI too long)": what a refused request's status says of the request.
std::string statusName(int status) {
    switch (status) {
        case 400: return " (bad request)";
        case 405: return " (method not allowed)";
        case 408: return " (request timeout)";
        case 413: return " (request too large)";
        case 414: return " (URI too long)";
        case 429: return " (too many requests)";
        default: return "";
    }
}

}  // namespace

ZVFailureText wordsFor(const ZVFailure& failure) {
    const ZVDownloadRule& rule = ZVDownloadGate::ruleFor(failure.kind);
    const std::string what = "The " + std::string(failure.what ? failure.what : rule.name) + ": ";
    const std::optional<platform::Error>& error = failure.transportError;
    const long code = error ? error->code : 0;
    const std::string status = "HTTP status " + std::to_string(failure.status);
    ZVFailureText text;
    if (failure.refusal == ZVRefusal::Locked) {
        text = {"DocumentLockedTitle", "DocumentLockedMsg", what + "it is locked with a password.", "locked"};
    } else if (failure.refusal == ZVRefusal::Damaged) {
        text = {"DocumentDamagedTitle", "DocumentDamagedMsg", what + "it arrived whole but is damaged and does not open.",
                "damaged"};
    } else if (failure.offline || code == platform::URLErrorNotConnectedToInternet) {
        text = {"NO_INTERNET", "NO_INTERNET_MESSAGE", what + "the device is offline.", "offline"};
    } else if (code == platform::URLErrorCancelled) {
        // Stopped on purpose: by the end of the run (its reason is the transfer's), or by the
        // screen that asked.
        const std::string reason = transportReason(*error);
        const std::string why = reason.rfind("stopped: ", 0) == 0 ? reason.substr(9) : std::string("it was cancelled");
        text = {"TransferStoppedTitle", "TransferStoppedMsg", what + "the transfer was stopped: " + why + ".", "stopped"};
    } else if (code == platform::URLErrorTimedOut) {
        text = {"SlowNWErrorTitle", "SlowNWErrorMsg", what + "the server did not answer in time.", "timedOut"};
    } else if (code == platform::URLErrorDataLengthExceedsMaximum || failure.refusal == ZVRefusal::TooLarge) {
        const std::string reason = error ? transportReason(*error) : std::string();
        text = {"AnswerTooLargeTitle", "AnswerTooLargeMsg",
                what + "the answer is too large" + (reason.empty() ? std::string(".") : " (" + reason + ")."), "tooLarge"};
    } else if (code == platform::URLErrorNetworkConnectionLost || failure.refusal == ZVRefusal::Cut) {
        text = {"AnswerBrokeOffTitle", "AnswerBrokeOffMsg", what + "the answer broke off before its end.", "brokeOff"};
    } else if (code == platform::URLErrorCannotDecodeContentData || code == platform::URLErrorBadServerResponse) {
        text = {"PARSE_ERROR", "PARSE_ERROR_MESSAGE", what + capitalised(error->localizedDescription()), "invalidAnswer"};
    } else if (error) {
        text = {"LaunchNoConnectionTitle", "LaunchNoConnectionMsg",
                what + capitalised(error->localizedDescription()) + " (" + std::to_string(code) + ").", "connectionFailed"};
    } else if (failure.status == 401 || failure.status == 403) {
        text = {"LaunchSignInRefusedTitle", "LaunchSignInRefusedMsg", what + status + ".", "signInRequired"};
    } else if (failure.status == 404 || failure.status == 410) {
        // The settings are the first thing asked of an address: none there means a wrong address.
        const bool address = failure.kind == ZVDownloadKind::AppSettings;
        text = {address ? "LaunchWrongAddressTitle" : "ServerMissingTitle", address ? "LaunchWrongAddressMsg" : "ServerMissingMsg",
                what + status + ".", "notFound"};
    } else if (failure.status >= 400 && failure.status < 500) {
        // The server refused the request itself (too long, malformed, too many): asking the same
        // again later changes nothing.
        text = {"RequestRefusedTitle", "RequestRefusedMsg", what + status + statusName(failure.status) + ".", "requestRefused"};
    } else if (failure.status != 0 && (failure.status < 200 || failure.status > 299)) {
        text = {"ServerFailedTitle", "ServerFailedMsg", what + status + ".", "serverError"};
    } else if (failure.status >= 200 && failure.status <= 299 && failure.refusal == ZVRefusal::Status) {
        // A success status the kind is not answered with (an article comes with a 200 only),
        // whatever the body held.
        text = {"PARSE_ERROR", "PARSE_ERROR_MESSAGE", what + "the server answered " + status + ", where only 200 carries this answer.",
                "invalidAnswer"};
    } else if (failure.status > 200 && failure.status <= 299 && failure.refusal == ZVRefusal::Empty) {
        // A success status that came without a body (a 201 or 204 where an answer was asked for).
        text = {"PARSE_ERROR", "PARSE_ERROR_MESSAGE", what + "the server answered " + status + " without the answer asked for.",
                "invalidAnswer"};
    } else {
        const ZVRefusal refusal = failure.refusal == ZVRefusal::None ? ZVRefusal::NotItsKind : failure.refusal;
        text = {"PARSE_ERROR", "PARSE_ERROR_MESSAGE",
                what + "the server answered with " + ZVDownloadGate::describe(refusal) + ".", "invalidAnswer"};
    }
    return text;
}

ZVFailureText wordsForRefusedBundle(const std::string& why) {
    const std::string what = "The " + std::string(ZVDownloadGate::ruleFor(ZVDownloadKind::Bundle).name) + ": ";
    return {"PARSE_ERROR", "PARSE_ERROR_MESSAGE", what + "refused, " + why + ".", "invalidAnswer"};
}

ZVFailureText wordsForUntakenPost(const std::string& what, bool signInRefused) {
    const std::string kept = " Its text is kept for the next try.";
    if (signInRefused)
        return {"LaunchSignInRefusedTitle", "LaunchSignInRefusedMsg",
                "The " + what + " was not posted: the sign-in address the page gave is not on the sign-in host the reader knows." + kept,
                "signInRequired"};
    return {"PostNotTakenTitle", "PostNotTakenMsg",
            "The " + what + " was not posted: the page answered neither a success nor a sign-in address." + kept, "notPosted"};
}

ZVFailureText wordsForEndedPage(int ends, int seconds) {
    return {"PageEndedTitle", "PageEndedMsg",
            "The page's web process ended " + std::to_string(ends) + " times within " + std::to_string(seconds) +
                " seconds; it was not loaded again on its own.",
            "pageEnded"};
}

ZVFailureText wordsForUnopenedLink(const std::string& scheme, ZVUnopenedLink why) {
    // A scheme is letters, digits and "+-." (Url's parsing); the words keep a short one.
    const std::string what = "The \"" + (scheme.empty() ? std::string("unnamed") : scheme.substr(0, 32)) + "\" link: ";
    const char* because = "";
    switch (why) {
        case ZVUnopenedLink::NotHandedOn:
            because = "the reader opens web pages, mail and store links only.";
            break;
        case ZVUnopenedLink::NoProgram:
            because = "no program of the desktop opens such links.";
            break;
        case ZVUnopenedLink::ProgramFailed:
            because = "the program it was handed to did not open it.";
            break;
    }
    return {"LinkNotOpenedTitle", "LinkNotOpenedMsg", what + because, "notOpened"};
}

bool knownAtOnce(const ZVFailure& failure) {
    if (failure.offline) return false;
    if (!failure.transportError) return true;
    // The transfer told why it ended: the server cut the answer off, sent more than the kind may
    // be, or sent something that does not decode. Waiting longer changes none of that.
    const long code = failure.transportError->code;
    return code == platform::URLErrorNetworkConnectionLost || code == platform::URLErrorDataLengthExceedsMaximum ||
           code == platform::URLErrorCannotDecodeContentData || code == platform::URLErrorBadServerResponse;
}

std::string alertMessage(const ZVFailureText& text) { return ZVLocalizedString(text.messageKey) + "\n" + text.detail; }

void showAlert(const ZVFailure& failure, platform::AlertDelegateRef delegateRef, int tag,
               const std::optional<std::string>& cancelKey, const std::vector<std::string>& otherKeys) {
    if (!ZVShellSeam::isReachable()) {
        // The network alert knows the offline device's words and buttons.
        ZVUtilities::displayInternetAlertMessageWithTag(tag, std::move(delegateRef), cancelKey,
                                                        otherKeys.empty() ? std::nullopt : std::optional<std::string>(otherKeys.front()));
        return;
    }
    const ZVFailureText text = wordsFor(failure);
    ZVLog("[NETWORK_STATE] %s", text.detail.c_str());
    platform::runOnMain([delegateRef = std::move(delegateRef), tag, text, cancelKey, otherKeys] {
        platform::AlertViewDelegate* delegate = delegateRef.lock();
        std::vector<std::string> others;
        for (const auto& key : otherKeys) others.push_back(ZVLocalizedString(key));
        auto alert = platform::AlertView::create(ZVLocalizedString(text.titleKey), alertMessage(text), delegate,
                                                 cancelKey ? std::optional<std::string>(ZVLocalizedString(*cancelKey)) : std::nullopt,
                                                 std::move(others));
        if (tag != 0) alert->setTag(tag);
        alert->show();
    });
}

}  // namespace ZVFailureWords
