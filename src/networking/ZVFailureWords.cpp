#include "networking/ZVFailureWords.h"

#include <cctype>

namespace ZVFailureWords {

namespace {

std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

ZVFailureText wordsFor(const ZVFailure& failure) {
    const ZVDownloadRule& rule = ZVDownloadGate::ruleFor(failure.kind);
    const std::string what = "The " + std::string(rule.name) + ": ";
    ZVFailureText text;
    if (failure.offline || (failure.transportError && failure.transportError->code == platform::URLErrorNotConnectedToInternet)) {
        text = {"NO_INTERNET", "NO_INTERNET_MESSAGE", what + "the device is offline.", "offline"};
    } else if (failure.transportError && failure.transportError->code == platform::URLErrorTimedOut) {
        text = {"SlowNWErrorTitle", "SlowNWErrorMsg", what + "the server did not answer in time.", "timedOut"};
    } else if (failure.transportError) {
        text = {"LaunchNoConnectionTitle", "LaunchNoConnectionMsg",
                what + capitalised(failure.transportError->localizedDescription()) + " (" +
                    std::to_string(failure.transportError->code) + ").",
                "connectionFailed"};
    } else if (failure.status == 401 || failure.status == 403) {
        text = {"LaunchSignInRefusedTitle", "LaunchSignInRefusedMsg",
                what + "HTTP status " + std::to_string(failure.status) + ".", "signInRequired"};
    } else if (failure.status == 404 || failure.status == 410) {
        // The settings are the first thing asked of an address: none there means a wrong address.
        const bool address = failure.kind == ZVDownloadKind::AppSettings;
        text = {address ? "LaunchWrongAddressTitle" : "ServerMissingTitle",
                address ? "LaunchWrongAddressMsg" : "ServerMissingMsg",
                what + "HTTP status " + std::to_string(failure.status) + ".", "notFound"};
    } else if (failure.status != 0 && (failure.status < 200 || failure.status > 299)) {
        text = {"ServerFailedTitle", "ServerFailedMsg", what + "HTTP status " + std::to_string(failure.status) + ".",
                "serverError"};
    } else {
        text = {"PARSE_ERROR", "PARSE_ERROR_MESSAGE",
                what + "the server answered with " + ZVDownloadGate::describe(failure.refusal) + ".", "invalidAnswer"};
    }
    return text;
}

}  // namespace ZVFailureWords
