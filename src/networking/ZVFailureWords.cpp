#include "networking/ZVFailureWords.h"

#include <cctype>

#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/AlertView.h"

namespace ZVFailureWords {

namespace {

std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

ZVFailureText wordsFor(const ZVFailure& failure) {
    const ZVDownloadRule& rule = ZVDownloadGate::ruleFor(failure.kind);
    const std::string what = "The " + std::string(failure.what ? failure.what : rule.name) + ": ";
    ZVFailureText text;
    if (failure.refusal == ZVRefusal::Locked) {
        text = {"DocumentLockedTitle", "DocumentLockedMsg", what + "it is locked with a password.", "locked"};
    } else if (failure.refusal == ZVRefusal::Damaged) {
        text = {"DocumentDamagedTitle", "DocumentDamagedMsg", what + "it arrived whole but is damaged and does not open.",
                "damaged"};
    } else if (failure.offline || (failure.transportError && failure.transportError->code == platform::URLErrorNotConnectedToInternet)) {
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

bool knownAtOnce(const ZVFailure& failure) { return !failure.offline && !failure.transportError; }

std::optional<ZVFailure> failureOf(ZVDownloadKind kind, const platform::HttpResult& result, ZVGateVerdict* verdict,
                                   const std::string& name) {
    if (!result.ok()) return ZVFailure{kind, result.error};
    const long long announced = result.response ? result.response->expectedContentLength : -1;
    const std::string type = result.response ? result.response->mimeType : std::string();
    ZVGateVerdict judged = ZVDownloadGate::judge(kind, {result.statusCode(), type, result.data, announced, name});
    std::optional<ZVFailure> failure;
    if (!judged.accepted()) failure = ZVFailure{kind, std::nullopt, result.statusCode(), judged.refusal};
    if (verdict) *verdict = std::move(judged);
    return failure;
}

std::string alertMessage(const ZVFailureText& text) { return ZVLocalizedString(text.messageKey) + "\n" + text.detail; }

void showAlert(const ZVFailure& failure, platform::AlertViewDelegate* delegate, int tag,
               const std::optional<std::string>& cancelKey, const std::vector<std::string>& otherKeys) {
    if (!ZVShellSeam::isReachable()) {
        // The network alert knows the offline device's words and buttons.
        ZVUtilities::displayInternetAlertMessageWithTag(tag, delegate, cancelKey,
                                                        otherKeys.empty() ? std::nullopt : std::optional<std::string>(otherKeys.front()));
        return;
    }
    const ZVFailureText text = wordsFor(failure);
    ZVLog("[NETWORK_STATE] %s", text.detail.c_str());
    platform::runOnMain([delegate, tag, text, cancelKey, otherKeys] {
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
