/*
 * Turns each kind of failure (a download, a launch, a local or system fault, a post, a link) into
 * one ZVFailureText of four strings: title key, message key, detail and page reason. The wordsFor
 * family picks the row; showAlert, noticeText and answerForPage then put it on the screen or into
 * a page's answer. Titles and messages stay keys until that last step, where ZVLocalizedString
 * looks them up, while the detail is composed here in English and shown and logged as it is. The
 * page reason is a fixed word for code to compare, which isRefusedAnswer does. No state is kept
 * between calls.
 */
#include "networking/ZVFailureWords.h"

#include <cctype>
#include <utility>

#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"

// The one maker of failure texts.
class ZVFailureTextMaker {
public:
    static ZVFailureText make(std::string titleKey, std::string messageKey, std::string detail, std::string pageReason) {
        return ZVFailureText(std::move(titleKey), std::move(messageKey), std::move(detail), std::move(pageReason));
    }
};

namespace ZVFailureWords {

namespace {

// A row of the table as it is put together.
struct Words {
    // The rows are brace-initialised by position: title key, message key, detail, page reason. All
    // four are strings, so two swapped values in a row still compile and only show up as wrong
    // words.
    std::string titleKey, messageKey, detail, pageReason;
    // Callable on a temporary or a moved value only, because it moves the four strings out and
    // leaves the row spent.
    ZVFailureText text() && {
        return ZVFailureTextMaker::make(std::move(titleKey), std::move(messageKey), std::move(detail), std::move(pageReason));
    }
};

std::string capitalised(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127. Only the first byte is changed.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string transportReason(const platform::Error& error) {
    // The userInfo may be something other than an object, so that is tested before the key is
    // read. Callers take an empty result as "no reason given".
    return error.userInfo.is_object() ? platform::textForKey(error.userInfo, "ZVTransportReason") : std::string();
}

// " (URI too long)": what a refused request's status says of the request.
std::string statusName(int status) {
    // The names start with a space because they are appended straight to the status: 414 gives
    // "HTTP status 414 (URI too long).", while 418 has no name here and gives "HTTP status 418.".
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

// The first matching branch wins, so the order of the branches is the rule. A locked or damaged
// document comes before everything, then being offline, then the transport error, and the HTTP
// status counts only when no transport error is set. A failure with status 404 and a timeout is
// therefore worded as "timedOut", not "notFound". A new branch has to go above the broader ones
// that would swallow it.
ZVFailureText wordsFor(const ZVFailure& failure) {
    const ZVDownloadRule& rule = ZVDownloadGate::ruleFor(failure.kind);
    // A name set on the failure itself goes before the name of its kind; wordsForUnsavedWrite uses
    // this to say "The note: " instead. A null name falls back to the rule's.
    const std::string what = "The " + std::string(failure.what ? failure.what : rule.name) + ": ";
    const std::optional<platform::Error>& error = failure.transportError;
    // With no transport error the code is 0, so the branches below can compare it without testing
    // the error first. The branches that then dereference the error rely on their constants not
    // being 0.
    const long code = error ? error->code : 0;
    const std::string status = "HTTP status " + std::to_string(failure.status);
    Words text;
    if (failure.refusal == ZVRefusal::Locked) {
        text = {"DocumentLockedTitle", "DocumentLockedMsg", what + "it is locked with a password.", "locked"};
    } else if (failure.refusal == ZVRefusal::Damaged) {
        text = {"DocumentDamagedTitle", "DocumentDamagedMsg", what + "it arrived whole but is damaged and does not open.",
                "damaged"};
    } else if (failure.offline || code == platform::URLErrorNotConnectedToInternet) {
        text = {"NO_INTERNET", "NO_INTERNET_MESSAGE", what + "the device is offline.", "offline"};
    } else if (failure.serverUnreachable && !error) {
        // Only for a failure that carries the flag and nothing more; when there is an error, its
        // code picks a more exact row below.
        text = {"ConnectionErrorTitle", "ConnectionErrorMsg", what + "the server could not be reached.", "connectionFailed"};
    } else if (code == platform::URLErrorCancelled) {
        // Stopped on purpose: by the end of the run (its reason is the transfer's), or by the
        // screen that asked.
        const std::string reason = transportReason(*error);
        // The rfind from position 0 tests for a prefix, and 9 is the length of "stopped: ", so the
        // two must change together. A reason "stopped: the run is over" ends as "the transfer was
        // stopped: the run is over."; any other reason, or none, reads "it was cancelled".
        const std::string why = reason.rfind("stopped: ", 0) == 0 ? reason.substr(9) : std::string("it was cancelled");
        text = {"TransferStoppedTitle", "TransferStoppedMsg", what + "the transfer was stopped: " + why + ".", "stopped"};
    } else if (code == platform::URLErrorTimedOut) {
        text = {"SlowNWErrorTitle", "SlowNWErrorMsg", what + "the server did not answer in time.", "timedOut"};
    } else if (code == platform::URLErrorDataLengthExceedsMaximum || failure.refusal == ZVRefusal::TooLarge) {
        // This row is reached by the transport's code or by the refusal alone. In the second case
        // there may be no error to ask for a reason, and the sentence then ends at "too large.".
        const std::string reason = error ? transportReason(*error) : std::string();
        text = {"AnswerTooLargeTitle", "AnswerTooLargeMsg",
                what + "the answer is too large" + (reason.empty() ? std::string(".") : " (" + reason + ")."), "tooLarge"};
    } else if (failure.refusal == ZVRefusal::PastLimits) {
        // JSON the reader refuses by its own limits: it is JSON, and no answer the reader reads.
        text = {"AnswerPastLimitsTitle", "AnswerPastLimitsMsg",
                what + "the server answered with JSON past the reader's limits (nested deeper than " +
                    std::to_string(platform::kMaximumJsonDepth) + " levels, or a number past the double range).",
                "tooLarge"};
    } else if (code == platform::URLErrorNetworkConnectionLost || failure.refusal == ZVRefusal::Cut) {
        // The transport can lose the connection, or the refusal can mark an answer as cut without
        // any transport error; both get the same words.
        text = {"AnswerBrokeOffTitle", "AnswerBrokeOffMsg", what + "the answer broke off before its end.", "brokeOff"};
    } else if (code == platform::URLErrorCannotDecodeContentData || code == platform::URLErrorBadServerResponse) {
        text = {"PARSE_ERROR", "PARSE_ERROR_MESSAGE", what + capitalised(error->localizedDescription()), "invalidAnswer"};
    } else if (error) {
        // Takes every transport error that no branch above has named, and keeps its number in the
        // detail so that the log tells which one it was. Below this point there is no transport
        // error, and only the status and the refusal decide.
        text = {"LaunchNoConnectionTitle", "LaunchNoConnectionMsg",
                what + capitalised(error->localizedDescription()) + " (" + std::to_string(code) + ").", "connectionFailed"};
    } else if (failure.status == 401 || failure.status == 403) {
        text = {"LaunchSignInRefusedTitle", "LaunchSignInRefusedMsg", what + status + ".", "signInRequired"};
    } else if (failure.status == 404 || failure.status == 410) {
        // The settings are the first thing asked of an address: none there means a wrong address.
        const bool address = failure.kind == ZVDownloadKind::AppSettings;
        // The same 404 reads differently by kind: for the settings it sends the user to the
        // address they typed, for anything else it says that the item is missing on the server.
        // The page reason is "notFound" either way.
        text = {address ? "LaunchWrongAddressTitle" : "ServerMissingTitle", address ? "LaunchWrongAddressMsg" : "ServerMissingMsg",
                what + status + ".", "notFound"};
    } else if (failure.status >= 400 && failure.status < 500) {
        // The server refused the request itself (too long, malformed, too many): asking the same
        // again later changes nothing.
        text = {"RequestRefusedTitle", "RequestRefusedMsg", what + status + statusName(failure.status) + ".", "requestRefused"};
    } else if (failure.status != 0 && (failure.status < 200 || failure.status > 299)) {
        // By now the 4xx range is taken, so this row gets 5xx as well as 1xx and 3xx. A status of
        // 0 is left out on purpose of the test, as there is no status to quote, and falls through
        // to the last row.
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
        // A failure without a refusal is described as NotItsKind so that the sentence still names
        // something. A plain 200 with an empty body also ends here, since the branch above asks
        // for a status over 200.
        const ZVRefusal refusal = failure.refusal == ZVRefusal::None ? ZVRefusal::NotItsKind : failure.refusal;
        text = {"PARSE_ERROR", "PARSE_ERROR_MESSAGE",
                what + "the server answered with " + ZVDownloadGate::describe(refusal) + ".", "invalidAnswer"};
    }
    // The move is required: text() accepts only an rvalue, and the local has a name.
    return std::move(text).text();
}

// True for the reasons that stand for an answer that came and was turned down, false for ones such
// as "offline", "timedOut", "brokeOff" or "connectionFailed". The match is on the literal page
// reason, so a reason renamed in a row above must be renamed in this list too.
bool isRefusedAnswer(const ZVFailureText& text) {
    static const char* const kAnswered[] = {"signInRequired", "notFound", "serverError", "invalidAnswer",
                                            "tooLarge",       "requestRefused", "locked", "damaged"};
    for (const char* reason : kAnswered)
        if (text.pageReason() == reason) return true;
    return false;
}

// Unlike the other makers this one puts no "The " before the name, so the caller's text has to
// begin the sentence itself.
ZVFailureText wordsFor(ZVLaunchRefusal why, const std::string& what) {
    switch (why) {
        case ZVLaunchRefusal::SignInPageRefused:
            return Words{"LaunchSignInRefusedTitle", "LaunchSignInRefusedMsg",
                         what + ": HTTP 401 without a sign-in page the reader may open.", "signInRequired"}
                .text();
        case ZVLaunchRefusal::NoServerAtAddress:
            return Words{"LaunchNoConnectionTitle", "LaunchNoConnectionMsg", what + ": no connection could be made to it.",
                         "connectionFailed"}
                .text();
    }
    // Reached only by a value outside the cases above. The switch has no default label, which lets
    // a compiler that checks enum switches point out an enumerator without a row.
    return Words{"Error", "Unable_to_download", what + ".", "failed"}.text();
}

// Each row is fixed and takes nothing from the caller. The keys go to ZVLocalizedString letter for
// letter, so their spelling is part of the lookup; some are whole English sentences rather than
// short names. Rows with an empty detail show their message alone and write no log line.
ZVFailureText wordsFor(ZVLocalFailure failure) {
    switch (failure) {
        case ZVLocalFailure::DocumentWithoutAddress:
            return Words{"Invalid_Url", "Unable_to_download", "The document: it has no web address or no place on the device.",
                         "invalidRequest"}
                .text();
        case ZVLocalFailure::DocumentNotPlaced:
            return Words{"DocumentNotKeptTitle", "DocumentNotKeptMsg",
                         "The document: it arrived whole but could not be put in its place on the device.", "notSaved"}
                .text();
        case ZVLocalFailure::PictureUnreadable:
            return Words{"PARSE_ERROR", "PictureUnreadableMsg", "The picture: it cannot be read.", "invalidAnswer"}.text();
        case ZVLocalFailure::PictureTooLarge:
            return Words{"AnswerTooLargeTitle", "PictureTooLargeMsg", "The picture: it has more pixels than the reader draws.",
                         "tooLarge"}
                .text();
        case ZVLocalFailure::LinkedContentMissing:
            return Words{"ServerMissingTitle", "ServerMissingMsg", "The linked content: the server's list does not hold it.",
                         "notFound"}
                .text();
        // The rows below say all in their message; they have no detail to add.
        case ZVLocalFailure::CategoryNotKept: return Words{"Error", "cat_download_failed", "", "failed"}.text();
        case ZVLocalFailure::CategoryNotRefreshed: return Words{"Error", "cat_refresh_failed", "", "failed"}.text();
        case ZVLocalFailure::DocumentNotOpened:
            return Words{"Invalid_Url", "Document_Viewer_Download_Failure_msg", "", "notFound"}.text();
        case ZVLocalFailure::DocumentRequestMissing: return Words{"Error!", "Invalid request (null)", "", "invalidRequest"}.text();
        // An empty title key is allowed: it is never looked up, the alert gets an empty title, and
        // noticeText leaves out the "title: " part.
        case ZVLocalFailure::ShareWithoutPicture: return Words{"", "No image", "", "invalidRequest"}.text();
        case ZVLocalFailure::NoMailAccount:
            return Words{"MailAccountErrorMagTitile", "MailAccountErrorMagDesc", "", "unavailable"}.text();
        case ZVLocalFailure::NoPinterest: return Words{"Error", "NoPinterestMsg", "", "unavailable"}.text();
        case ZVLocalFailure::VideoServerUnreachable:
            return Words{"ConnectionErrorTitle", "VideoCantDisplayServerNotReachable", "", "connectionFailed"}.text();
        case ZVLocalFailure::VideoFormatUnsupported:
            return Words{"Error", "VideoCantDisplayFormatUnsupported", "", "unavailable"}.text();
        case ZVLocalFailure::PageNotOpened: return Words{"Error", "UnableToNavigate", "", "unavailable"}.text();
        case ZVLocalFailure::CommandTooLong: return Words{"CommandTooLongTitle", "CommandTooLongMsg", "", "requestRefused"}.text();
        case ZVLocalFailure::BookMissing: return Words{"", "Book_Doesnt_Exist", "", "notFound"}.text();
        case ZVLocalFailure::ServerUnreachable:
            return Words{"ConnectionErrorTitle", "ConnectionErrorMsg", "", "connectionFailed"}.text();
        case ZVLocalFailure::SignInCertificateRefused:
            return Words{"SignInCertificateRefusedTitle", "SignInCertificateRefusedMsg", "", "connectionFailed"}.text();
        case ZVLocalFailure::CredentialsRefused:
            return Words{"InvalidCredentials", "Please_check_your_login_information_and_try_again", "", "signInRequired"}.text();
        case ZVLocalFailure::EmptySignInAnswer: return Words{"Error", "The_response_string_is_empty", "", "invalidAnswer"}.text();
        // Same title and message as ServerUnreachable, but the page reason is "offline" rather
        // than "connectionFailed", so code that reads the reason can still tell the two apart.
        case ZVLocalFailure::NoConnection: return Words{"ConnectionErrorTitle", "ConnectionErrorMsg", "", "offline"}.text();
        case ZVLocalFailure::SlowNetwork: return Words{"SlowNWErrorTitle", "SlowNWErrorMsg", "", "timedOut"}.text();
        case ZVLocalFailure::ReadingListShareMissing:
            return Words{"", "Share detail for AddToReadingList is not provided.", "", "unavailable"}.text();
        case ZVLocalFailure::AirDropShareMissing:
            return Words{"", "Share detail for AirDrop is not provided.", "", "unavailable"}.text();
        case ZVLocalFailure::CalendarDatesInvalid:
            return Words{"Warning", "Incorrect_start_or_end_dates_are_sent", "", "invalidRequest"}.text();
        case ZVLocalFailure::ScanNotQRCode: return Words{"Info", "Try scanning QR-Code only", "", "notRead"}.text();
        case ZVLocalFailure::ScanNothingUsable: return Words{"Info", "No valid VCard or URL received", "", "notRead"}.text();
        case ZVLocalFailure::CommandRefused:
            return Words{"CommandRefusedTitle", "CommandRefusedMsg",
                         "The page's command: it names no single item the reader may ask for, or carries more than the reader takes.",
                         "invalidRequest"}
                .text();
        case ZVLocalFailure::KeptCopyUnreadable:
            return Words{"PARSE_ERROR", "KeptCopyUnreadableMsg", "What the reader kept on the device: it does not read, and was set aside.",
                         "notRead"}
                .text();
        case ZVLocalFailure::ContentNotOnDevice:
            return Words{"Error", "ContentNotOnDeviceMsg", "The content: none is on the device yet.", "notFound"}.text();
        case ZVLocalFailure::NoAccountForAddress:
            // Here the title carries the whole sentence, and the message and detail are both
            // empty, so alertMessage returns an empty string.
            return Words{"There is no account registered with this e-mail address.", "", "", "notFound"}.text();
        case ZVLocalFailure::LaunchStopped:
            return Words{"LaunchStoppedTitle", "LaunchStoppedMsg",
                         "The launch: every answer has come, and no home page could be made from them.", "failed"}
                .text();
    }
    return Words{"Error", "Unable_to_download", "", "failed"}.text();
}

// The system's own explanation becomes the detail unchanged, without a "The ...: " before it. Most
// rows leave the message key empty so that the explanation stands alone; PictureNotScanned has a
// message, and the explanation follows it on a new line.
ZVFailureText wordsFor(ZVSystemFailure failure, const std::string& why) {
    switch (failure) {
        case ZVSystemFailure::MailNotSent: return Words{"MailAccountErrorMagTitile", "", why, "notSent"}.text();
        case ZVSystemFailure::PrintFailed: return Words{"PrintFailedTitle", "", why, "notPrinted"}.text();
        case ZVSystemFailure::PageNotLoaded: return Words{"Error", "", why, "notLoaded"}.text();
        case ZVSystemFailure::PictureNotScanned: return Words{"Info", "PictureNotScannedMsg", why, "notRead"}.text();
        case ZVSystemFailure::PictureNotPicked: return Words{"Error", "", why, "notPicked"}.text();
        case ZVSystemFailure::CalendarNotOpened: return Words{"Calendar Event", "", why, "notOpened"}.text();
    }
    return Words{"Error", "", why, "failed"}.text();
}

// Without a cause, no request failed in a way that can be worded, and the detail speaks of sending
// and keeping instead. With a cause, its title, detail and page reason are kept and only the
// message is replaced, so that the user learns both what was lost and why.
ZVFailureText wordsForUnsavedWrite(ZVUnsavedWrite what, const std::optional<ZVFailure>& cause) {
    const char* name = "comment";
    const char* messageKey = "CommentNotSavedMsg";
    switch (what) {
        // The comment's name and key are the starting values above, so this case has nothing to
        // set.
        case ZVUnsavedWrite::Comment: break;
        case ZVUnsavedWrite::Note: name = "note", messageKey = "NoteNotSavedMsg"; break;
        case ZVUnsavedWrite::NoteDeletion: name = "note's deletion", messageKey = "NoteNotDeletedMsg"; break;
    }
    if (!cause)
        return Words{"Error", messageKey, "The " + std::string(name) + ": the reader could not send it, or could not keep it on the device.",
                     "notSaved"}
            .text();
    // The copy leaves the caller's failure as it was. Its name is a pointer to one of the literals
    // above, which outlive it. For a note whose cause is a bare status 500, the result is
    // ServerFailedTitle, NoteNotSavedMsg, "The note: HTTP status 500." and "serverError".
    ZVFailure named = *cause;
    named.what = name;
    const ZVFailureText why = wordsFor(named);
    return Words{why.titleKey(), messageKey, why.detail(), why.pageReason()}.text();
}

// The explanation lands between "refused, " and a full stop, so it should be a phrase without its
// own ending.
ZVFailureText wordsForRefusedBundle(const std::string& why) {
    const std::string what = "The " + std::string(ZVDownloadGate::ruleFor(ZVDownloadKind::Bundle).name) + ": ";
    return Words{"PARSE_ERROR", "PARSE_ERROR_MESSAGE", what + "refused, " + why + ".", "invalidAnswer"}.text();
}

// Both details end by telling the user that the text is kept, so these words fit only a post whose
// text the caller still holds. The flag only chooses between a sign-in address that was turned
// down and an answer that was neither a success nor a sign-in address.
ZVFailureText wordsForUntakenPost(const std::string& what, bool signInRefused) {
    const std::string kept = " Its text is kept for the next try.";
    if (signInRefused)
        return Words{"LaunchSignInRefusedTitle", "LaunchSignInRefusedMsg",
                "The " + what + " was not posted: the sign-in address the page gave is not on the sign-in host the reader knows." + kept,
                "signInRequired"}
            .text();
    return Words{"PostNotTakenTitle", "PostNotTakenMsg",
                 "The " + what + " was not posted: the page answered neither a success nor a sign-in address." + kept, "notPosted"}
        .text();
}

// Both numbers are put in as given, so 3 and 60 read "ended 3 times within 60 seconds". The
// sentence also says that no reload follows, so it belongs after the decision to stop reloading.
ZVFailureText wordsForEndedPage(int ends, int seconds) {
    return Words{"PageEndedTitle", "PageEndedMsg",
                 "The page's web process ended " + std::to_string(ends) + " times within " + std::to_string(seconds) +
                     " seconds; it was not loaded again on its own.",
                 "pageEnded"}
        .text();
}

// An empty scheme is quoted as "unnamed", and a long one is cut to 32 bytes, which cannot split a
// character in a scheme made of ASCII. With "mailto" and NoProgram the detail reads: The "mailto"
// link: no program of the desktop opens such links.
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
        case ZVUnopenedLink::LocalFile:
            because = "a link does not open the desktop's files.";
            break;
        case ZVUnopenedLink::OwnLinkRefused:
            because = "the reader's own links do not open while its notifications are off.";
            break;
    }
    return Words{"LinkNotOpenedTitle", "LinkNotOpenedMsg", what + because, "notOpened"}.text();
}

// The sentence is built in two halves: the first switch words the cause, the second picks the
// subject, title and message. All rows share the page reason "notOpened", so a page cannot tell
// the causes apart by it.
ZVFailureText wordsForFailedHandOver(ZVHandOver what, ZVHandOverFailure why) {
    const bool mail = what == ZVHandOver::MailProgram;
    std::string because;
    switch (why) {
        case ZVHandOverFailure::NoItem: because = "it names no app."; break;
        case ZVHandOverFailure::NoStoreHost: because = "the reader has no store address to open it at."; break;
        case ZVHandOverFailure::NoProgram:
            // Read from the top: mail, then documents, then both kinds of link. What remains is
            // the store, whose link opens as a web page, hence "The store link: no program of the
            // desktop opens web pages.".
            because = mail                            ? "no mail program of the desktop takes it."
                      : what == ZVHandOver::Document ? "no program of the desktop opens such files."
                      : what == ZVHandOver::Link || what == ZVHandOver::PageLink ? "no program of the desktop opens such links."
                                                     : "no program of the desktop opens web pages.";
            break;
        case ZVHandOverFailure::ProgramFailed: because = "the program it was handed to did not open it."; break;
    }
    switch (what) {
        case ZVHandOver::MailProgram:
            return Words{"MailNotHandedOverTitle", "MailNotHandedOverMsg", "The mail: " + because, "notOpened"}.text();
        case ZVHandOver::Store:
            return Words{"LinkNotOpenedTitle", "There was a problem opening the app store", "The store link: " + because, "notOpened"}.text();
        case ZVHandOver::Link:
        // A PageLink given to handOver does not come through here, as that goes to
        // wordsForUnopenedLink to name the scheme; this case serves direct calls.
        case ZVHandOver::PageLink: return Words{"LinkNotOpenedTitle", "LinkNotOpenedMsg", "The link: " + because, "notOpened"}.text();
        case ZVHandOver::Document:
            return Words{"LinkNotOpenedTitle", "DocumentNotHandedOverMsg", "The document: " + because, "notOpened"}.text();
    }
    return Words{"LinkNotOpenedTitle", "LinkNotOpenedMsg", because, "notOpened"}.text();
}

// Asks first whether any program takes the address, and only then hands it over. Each failure
// shows an alert before the callback hears false; success shows nothing and reports true. When no
// program is found, the callback runs before this function returns. It may be empty, so it is
// tested before each call.
void handOver(const platform::Url& url, ZVHandOver what, std::function<void(bool opened)> then) {
    auto& app = platform::Application::shared();
    // Everything is captured by value, and the scheme is worked out now, because the url is only a
    // reference and the lambda is copied into the callback of openURL, which may outlive this
    // call.
    const auto failed = [what, then, scheme = platform::lowercaseScheme(url)](ZVHandOverFailure why) {
        showAlert(what == ZVHandOver::PageLink
                      ? wordsForUnopenedLink(scheme, why == ZVHandOverFailure::NoProgram ? ZVUnopenedLink::NoProgram : ZVUnopenedLink::ProgramFailed)
                      : wordsForFailedHandOver(what, why),
                  nullptr, 0, std::string("OK"));
        if (then) then(false);
    };
    if (!app.canOpenURL(url)) return failed(ZVHandOverFailure::NoProgram);
    app.openURL(url, [failed, then](bool opened) {
        if (!opened) return failed(ZVHandOverFailure::ProgramFailed);
        if (then) then(true);
    });
}

std::optional<ZVFailureText> wordsForMailHandOver(const std::optional<platform::Error>& error) {
    // The domain is tested before the code, since a code has meaning only within its domain. An
    // empty result tells the caller that this was no failed hand-over and needs other words.
    if (!error || error->domain != platform::MailComposer::kHandOverErrorDomain) return std::nullopt;
    // Any code in this domain other than NoMailProgram is worded as a program that did not open
    // the mail.
    return wordsForFailedHandOver(ZVHandOver::MailProgram, error->code == platform::MailComposer::NoMailProgram
                                                               ? ZVHandOverFailure::NoProgram
                                                               : ZVHandOverFailure::ProgramFailed);
}

// Tells whether a failure is already settled, so that waiting longer is pointless. Being offline
// can pass, so it is tested first and answers false even if a transport error is also set. Without
// a transport error the answer is true. Timeouts and other codes not listed below count as
// unsettled.
bool knownAtOnce(const ZVFailure& failure) {
    if (failure.offline) return false;
    if (!failure.transportError) return true;
    // The transfer told why it ended: the server cut the answer off, sent more than the kind may
    // be, or sent something that does not decode. Waiting longer changes none of that.
    const long code = failure.transportError->code;
    return code == platform::URLErrorNetworkConnectionLost || code == platform::URLErrorDataLengthExceedsMaximum ||
           code == platform::URLErrorCannotDecodeContentData || code == platform::URLErrorBadServerResponse;
}

// The publication's message takes the place of the message key, so the functions that show it pass
// it through ZVLocalizedString like any key. If it is empty, the user sees just the title and the
// detail.
ZVFailureText wordsWithPublicationMessage(const ZVFailureText& cause, const std::string& message) {
    return Words{cause.titleKey(), message, cause.detail(), cause.pageReason()}.text();
}

// Prefers the server's own explanation. The keys are tried in the order listed and the first
// usable text wins, so "reason" beats "message" when both are filled. If the report is no object
// or holds nothing usable, the detail from wordsFor is returned.
std::string reasonForPage(const platform::Json& report, const ZVFailure& failure) {
    if (report.is_object()) {
        for (const char* key : {"reason", "message", "msg", "error", "error_message"}) {
            const platform::Json* value = platform::objectForKey(report, key);
            if (!value || !value->is_string()) continue;
            const std::string& text = value->get_ref<const std::string&>();
            // Text made only of blanks is passed over for the next key; text that is used keeps
            // its surrounding blanks.
            if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            // Cut whole: a character a cut splits goes with it.
            std::string cut = text.substr(0, 512);
            // A UTF-8 character has at most four bytes, so a cut leaves at most three stray ones
            // and four tries are enough. If a two-byte character starts at the 512th byte, one pop
            // removes its first half and leaves 511 bytes.
            for (int i = 0; i < 4 && !platform::isValidUtf8(cut); ++i) cut.pop_back();
            if (platform::isValidUtf8(cut)) return cut;
            // Still invalid after the pops means that the text was broken before the cut. The
            // search ends here without trying the remaining keys, and the failure's own words are
            // used.
            break;
        }
    }
    return wordsFor(failure).detail();
}

// The message comes first and the detail on the next line. The line break is added only when both
// are there; otherwise the one that exists is returned alone, or an empty string.
std::string alertMessage(const ZVFailureText& text) {
    const std::string message = text.messageKey().empty() ? std::string() : ZVLocalizedString(text.messageKey());
    if (message.empty() || text.detail().empty()) return message + text.detail();
    return message + "\n" + text.detail();
}

// Keeps the title, detail and page reason of the cause and changes only the message, which tells
// what is on the screen in place of the fresh content. KeptContent is the starting value, so its
// case sets nothing.
ZVFailureText wordsOverHome(const ZVFailureText& cause, ZVShownInstead instead) {
    const char* message = "KeptContentShownMsg";
    switch (instead) {
        case ZVShownInstead::KeptContent: break;
        case ZVShownInstead::KeptDesignFiles: message = "KeptDesignFilesMsg"; break;
        case ZVShownInstead::KeptDesign: message = "KeptDesignMsg"; break;
        case ZVShownInstead::NothingKept: message = "NothingKeptMsg"; break;
        case ZVShownInstead::KeptCopy: message = "KeptCopyMsg"; break;
    }
    return Words{cause.titleKey(), message, cause.detail(), cause.pageReason()}.text();
}

// The single-line form, with the detail ahead of the message, the reverse of alertMessage: "Title:
// detail message". Empty parts drop out together with their separators.
std::string noticeText(const ZVFailureText& text) {
    std::string notice = text.titleKey().empty() ? std::string() : ZVLocalizedString(text.titleKey()) + ": ";
    notice += text.detail();
    const std::string message = text.messageKey().empty() ? std::string() : ZVLocalizedString(text.messageKey());
    if (!message.empty()) notice += (text.detail().empty() ? "" : " ") + message;
    return notice;
}

// The status is the text "false", not a JSON boolean. In JavaScript a non-empty string counts as
// true, so a page has to compare it with "false". The reason stays untranslated for scripts, while
// title and message are already localised for display.
platform::Json answerForPage(const ZVFailureText& text) {
    return platform::Json{{"status", "false"},
                          {"reason", text.pageReason()},
                          {"title", text.titleKey().empty() ? std::string() : ZVLocalizedString(text.titleKey())},
                          {"message", alertMessage(text)}};
}

namespace {

// Does the actual showing for both showAlert overloads, which see to it that it runs on the main
// thread. Keys are localised here, at the last moment, and a missing cancel key is passed on as no
// cancel title.
void present(const ZVFailureText& text, platform::AlertViewDelegate* delegate, int tag, const std::optional<std::string>& cancelKey,
             const std::vector<std::string>& otherKeys) {
    std::vector<std::string> others;
    for (const auto& key : otherKeys) others.push_back(ZVLocalizedString(key));
    const std::string title = text.titleKey().empty() ? std::string() : ZVLocalizedString(text.titleKey());
    auto alert = platform::AlertView::create(title, alertMessage(text), delegate,
                                             cancelKey ? std::optional<std::string>(ZVLocalizedString(*cancelKey)) : std::nullopt,
                                             std::move(others));
    // A tag of 0 means "no tag", so the alert keeps the value it was created with.
    if (tag != 0) alert->setTag(tag);
    alert->show();
}

}  // namespace

void showAlert(const ZVFailure& failure, platform::AlertDelegateRef delegateRef, int tag,
               const std::optional<std::string>& cancelKey, const std::vector<std::string>& otherKeys) {
    // Reachability is asked now, at the time of showing, and if it fails the network alert
    // replaces the failure's own words, whatever the failure was. That alert takes a single
    // further button, so only the first of the other keys is passed on.
    if (!ZVShellSeam::isReachable()) {
        // The network alert knows the offline device's words and buttons.
        ZVUtilities::displayInternetAlertMessageWithTag(tag, std::move(delegateRef), cancelKey,
                                                        otherKeys.empty() ? std::nullopt : std::optional<std::string>(otherKeys.front()));
        return;
    }
    const ZVFailureText text = wordsFor(failure);
    ZVLog("[NETWORK_STATE] %s", text.detail().c_str());
    // The words and keys are copied into the block because it may run after this call has
    // returned. The delegate is locked only inside the block, so it is looked up when the alert is
    // shown and not when it was queued.
    platform::runOnMain([delegateRef = std::move(delegateRef), tag, text, cancelKey, otherKeys] {
        present(text, delegateRef.lock(), tag, cancelKey, otherKeys);
    });
}

// For words already made; unlike the overload for a ZVFailure it does not ask about reachability,
// so the given text is what appears.
void showAlert(const ZVFailureText& text, platform::AlertDelegateRef delegateRef, int tag,
               const std::optional<std::string>& cancelKey, const std::vector<std::string>& otherKeys) {
    if (!text.detail().empty()) ZVLog("[FAILURE] %s", text.detail().c_str());
    // On the main thread the alert is shown before this returns, which keeps it in order with what
    // the caller does next. From another thread it is queued, and the caller goes on before it
    // appears.
    if (platform::MainLoop::main().isMainThread()) return present(text, delegateRef.lock(), tag, cancelKey, otherKeys);
    platform::runOnMain([delegateRef = std::move(delegateRef), tag, text, cancelKey, otherKeys] {
        present(text, delegateRef.lock(), tag, cancelKey, otherKeys);
    });
}

}  // namespace ZVFailureWords
