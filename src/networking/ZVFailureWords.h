#pragma once
// The one place where a failed download becomes words: the alert's title and message (message
// keys, resolved by ZVLocalizedString), a detail that names what failed and why, and the short
// reason a page's answer carries.
//
// A failure is what the transfer, the server or the download gate said: no network, a time-out,
// an answer that broke off or was too large, a transfer stopped by the run's end, an HTTP status,
// or the gate's refusal of an answer. Each names its own cause: a server that answered 500 at once
// is no slow connection and no wrong address, an answer that broke off is no missing connection.

#include <functional>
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
    bool serverUnreachable = false;                  // the network is up, but the server cannot be reached
};

// Why a link a page followed did not open.
enum class ZVUnopenedLink {
    NotHandedOn,    // another program's scheme: the reader hands other programs web pages and mail only
    NoProgram,      // no program of the desktop takes links of its scheme
    ProgramFailed,  // the program it was handed to did not open it
    LocalFile,      // a file of the desktop, followed from a page
    OwnLinkRefused, // the reader's own scheme, which its deep-link handling did not take
};

// A hand-over to another program of the desktop, and why it failed.
enum class ZVHandOver {
    MailProgram,  // a mail the composer hands to the desktop's mail program
    Store,        // the store's page of an app
    Link,         // a web page the reader itself hands to the desktop (a pin page)
    PageLink,     // a web or mail link a page or a document followed out of the reader: its words
                  // name the link's scheme, as those of every link the reader does not open do
    Document,     // a file handed to the desktop's program for it
};
enum class ZVHandOverFailure {
    NoItem,         // the store link names no app
    NoStoreHost,    // the reader has no store address to open the page at
    NoProgram,      // no program of the desktop takes it
    ProgramFailed,  // the program it was handed to did not open it
};

// Failures of the reader's own, on the device: no server answer is their cause.
enum class ZVLocalFailure {
    DocumentWithoutAddress,  // a file to download without a web address or a place on the device
    DocumentNotPlaced,       // a whole, checked document could not take its place on the device
    PictureUnreadable,       // a picture on the device that does not decode
    PictureTooLarge,         // a picture with more pixels than the reader draws
    LinkedContentMissing,    // the server's list does not hold the linked content
    CategoryNotKept,         // a category's offline copy did not come whole
    CategoryNotRefreshed,    // a category's offline copy was not renewed whole
    DocumentNotOpened,       // a document the viewer was asked for is not on the device and cannot come
    DocumentRequestMissing,  // a document command without its request
    ShareWithoutPicture,     // a share that needs a picture has none
    NoMailAccount,           // the device cannot send mail
    NoPinterest,             // the pin service is not on the device
    VideoServerUnreachable,  // the video's server cannot be reached
    VideoFormatUnsupported,  // the video is of a kind the player does not play
    PageNotOpened,           // the page asked for cannot be opened now
    CommandTooLong,          // a page's command longer than the reader takes
    BookMissing,             // the book asked for is not in the content
    ServerUnreachable,       // the server cannot be reached although the network is up
    SignInCertificateRefused,  // the sign-in server's certificate is not trusted
    CredentialsRefused,      // the account service refused the name and password (or none were given)
    EmptySignInAnswer,       // the account service answered nothing
    ReadingListShareMissing, // the publication gives no share details for the reading list
    AirDropShareMissing,     // the publication gives no share details for a nearby device
    NoConnection,            // the network alert of an offline device
    SlowNetwork,             // the launch's transfers take longer than usual
    CalendarDatesInvalid,    // a page asked for a calendar entry without a proper start or end
    ScanNotQRCode,           // the scanned picture holds no QR code
    ScanNothingUsable,       // the QR code holds neither a contact card nor a web address
    NoAccountForAddress,     // the password-reset page knows no account of that e-mail address
    CommandRefused,          // a page's command names no item the reader may ask for, or carries more than it takes
    KeptCopyUnreadable,      // what the reader kept on the device does not read (set aside, not shown as empty)
    ContentNotOnDevice,      // a page asked for the content while none is on the device
    LaunchStopped,           // nothing of the launch is on its way, nothing failed, and no home page came
};

// Failures of the device or the system that come with the system's own words (`why`, shown below
// the table's message).
enum class ZVSystemFailure {
    MailNotSent,   // the mail composer could not send or keep the message
    PrintFailed,   // the printer did not print
    PageNotLoaded, // a page of the screen did not load
    PictureNotScanned,  // the scanner's picture cannot be read
    PictureNotPicked,   // the picture chosen for a page cannot be taken
    CalendarNotOpened,  // the calendar cannot be opened for writing
};

// Why a launch's answer is not what the launch needs, beyond what the answer's failure says.
enum class ZVLaunchRefusal {
    SignInPageRefused,  // a 401 without a sign-in page the reader may open
    NoServerAtAddress,  // no connection could be made to the address (refused, unknown host)
};

// What a launch that went on without something shows in its place.
enum class ZVShownInstead {
    KeptContent,      // the content kept from before
    KeptDesignFiles,  // the design's common files kept from before
    KeptDesign,       // the design (its templates) kept from before
    NothingKept,      // a first launch: nothing was kept; the pages show without it
    KeptCopy,         // the copy of the refused answer kept from before
};

// Something the person wrote that the server did not keep.
enum class ZVUnsavedWrite { Comment, Note, NoteDeletion };

// What the user and the page are told of a failure. Only the words table makes one (there is no
// other way to build it), and the failure alerts and failure answers take nothing else: a failure
// told anywhere is told in the table's words.
class ZVFailureText {
public:
    const std::string& titleKey() const { return titleKey_; }
    const std::string& messageKey() const { return messageKey_; }
    // "The templates list: HTTP status 500." (never an answer's body)
    const std::string& detail() const { return detail_; }
    // "offline", "timedOut", "connectionFailed", "signInRequired", "notFound", "serverError",
    // "invalidAnswer", "locked", "damaged", "tooLarge", "brokeOff", "requestRefused", "stopped",
    // "notPosted", "notSaved", "invalidRequest", "notOpened", "pageEnded"
    const std::string& pageReason() const { return pageReason_; }

private:
    friend class ZVFailureTextMaker;  // the words table's own (ZVFailureWords.cpp)
    ZVFailureText(std::string titleKey, std::string messageKey, std::string detail, std::string pageReason)
        : titleKey_(std::move(titleKey)), messageKey_(std::move(messageKey)), detail_(std::move(detail)),
          pageReason_(std::move(pageReason)) {}

    std::string titleKey_;
    std::string messageKey_;
    std::string detail_;
    std::string pageReason_;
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

// Whether the failure is a server's answer that was refused (an error status, a wrong shape, a
// report of failure, too large, damaged), as against a transfer that did not complete (offline,
// timed out, no connection, broken off, stopped).
bool isRefusedAnswer(const ZVFailureText& text);

// A launch's answer that is no answer the launch can use; `what` names it ("The app settings at
// <address>").
ZVFailureText wordsFor(ZVLaunchRefusal why, const std::string& what);

// A failure of the reader's own.
ZVFailureText wordsFor(ZVLocalFailure failure);
// A failure the system reports in its own words.
ZVFailureText wordsFor(ZVSystemFailure failure, const std::string& why);

// A write the server did not keep (`cause`: the server's answer or the transfer's end; none when
// nothing could be sent, or the device did not keep what the server took). The words say what was
// not kept and that its text stays; the cause's title and detail say why.
ZVFailureText wordsForUnsavedWrite(ZVUnsavedWrite what, const std::optional<ZVFailure>& cause);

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

// A hand-over to another program that failed: told, never counted as done. Its words say what
// was not handed over and why (a mail that was not handed over stays in the reader's outbox).
ZVFailureText wordsForFailedHandOver(ZVHandOver what, ZVHandOverFailure why);
// Hands `url` to the desktop's program for it: the one way the reader's own code hands anything
// to another program (the link rule's links among them). A failure — no program takes it, or the
// program did not open it — is told in the words above (a page's link: in the words of a link
// not opened, naming its scheme); `then` hears on the main thread whether it opened, so that a
// hand-over is counted only once a program opened it.
void handOver(const platform::Url& url, ZVHandOver what, std::function<void(bool opened)> then = {});
// The words of a mail kept but not handed to a mail program (the composer's hand-over error,
// platform::MailComposer::kHandOverErrorDomain); nothing for any other outcome.
std::optional<ZVFailureText> wordsForMailHandOver(const std::optional<platform::Error>& error);

// A failure the publication words itself (its settings' own message for it, e.g. a refresh that
// failed): the message is the publication's, the title, the detail and the page's reason the
// cause's.
ZVFailureText wordsWithPublicationMessage(const ZVFailureText& cause, const std::string& message);

// A refusal a service explains in its report ({"success": 0, "reason": …}): the reason the
// page hears is the service's own when it gives one ("reason", "message", "msg", "error" or
// "error_message" as text, cut to 512 bytes), else the failure's words.
std::string reasonForPage(const platform::Json& report, const ZVFailure& failure);

// The alert's message: the message's words and, below them, the detail.
std::string alertMessage(const ZVFailureText& text);

// A failure told over the home page of a launch that went on: its words with what is shown in
// its place as their message (never "kept from before" when nothing was kept).
ZVFailureText wordsOverHome(const ZVFailureText& cause, ZVShownInstead instead);
// The notice of such words: "<title>: <detail> <message>".
std::string noticeText(const ZVFailureText& text);

// A page's answer of a failure, where the page would otherwise have its data or a success:
// {"status": "false", "reason": <the page's reason>, "title": <the alert's title>, "message": <the
// alert's message>}. A page tells it as a failure; never as an empty result.
platform::Json answerForPage(const ZVFailureText& text);

// The alert of words the table made, as showAlert above (its title, its message with the detail
// below, the buttons), whatever the network's state: the words already say it. On the main thread
// the alert shows at once; from another thread, on a later turn of the main loop.
void showAlert(const ZVFailureText& text, platform::AlertDelegateRef delegate, int tag,
               const std::optional<std::string>& cancelKey, const std::vector<std::string>& otherKeys = {});

}  // namespace ZVFailureWords
