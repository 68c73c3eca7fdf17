#pragma once
// The one gate every download passes before anything of it is stored, handed to a page or
// reported as done.
//
// A server (or whatever stands between it and the reader) answers a missing, refused or broken
// request with anything: an error object under status 200, a login or error page under a JSON
// type, an empty body, a body cut short, a body far larger than the kind can be. Each download
// kind has one row in the table below: what its answer must be (status, type, shape, and its own
// check: a list is a list of the right things, a PDF is whole, a picture decodes), how large it
// may be, and what a refusal does. A refused answer keeps nothing: the last good copy stays, and
// since nothing new was kept, the next launch or request asks again.
//
// The table is data; `judge` reads it. Callers ask with the kind they download and act on the
// verdict: keep `value` (the parsed JSON, when the kind is JSON) or the body, or take the failure
// path with `refusal` (and `reason` for the log; never the body itself).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/HttpClient.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"

struct ZVFailure;

enum class ZVDownloadKind {
    AppSettings,
    MessageTable,
    CacheStatus,
    TemplatesList,  // the all-templates answer
    TemplateNames,  // the names of one page kind's templates
    Template,       // one template page
    StyleSheet,
    Script,
    Font,
    Picture,
    Bundle,         // a zip of resources or of a design
    Content,        // the skeleton, category and article JSON
    Ads,
    Favourites,
    Document,       // judged by the stored file's type
    Books,
    CustomContent,
    Reviews,
    PushRegistration,
    DeepLinkArticle,
    Category,         // one category's answer ({"json": the category}); the name is its id
    ArticleList,      // a category's list of articles
    BookList,         // the user's books: a list of book records
    LinkedBook,       // one book a link names
    FavouriteChange,  // the server's report on adding or removing a favourite
    AppList,          // the accounts a sign-in or a refresh answers: a list of account records
    PasswordReset,    // the password-reset page, read for what it says
    PageData,         // more articles a page asked for: a list of article records, never empty
    SearchResults,    // a search's answer: the articles found (none found is an answer of its own)
    RemoteCall,       // a page's own call to a server: the page gets the answer as it came
    GenericBackend,   // the generic backend's answer (its own reports are the page's to read)
    ShortLink,        // the short-link service's report: {"success": true, "data": {"shortlink": …}}
    ShortUrl,         // the URL-shortening service: the short link as text
    SlideshowStyle,   // the slideshow page's style object
    NotificationList, // the user's or the device's notifications
    TemplateStamp,    // the templates' time stamp, as text
    SignInCheck,      // whether the signed-in profile is still valid: {"success": …}
    WorkspaceStatus,  // the workspace's status object, naming its home page
    DeviceInformation,  // the device's information posted to the platform: its answer is not read
    AnalyticsRecord,    // a session-length, view or share record: its answer is not read
    ReachabilityProbe,  // whether a server answers at all: any status is an answer, its body is not read
};

// Why an answer was refused.
enum class ZVRefusal {
    None,
    Status,       // not 2xx
    Empty,        // no body where the kind needs one
    TooLarge,     // past the kind's bound
    Cut,          // shorter than its announced length, or a whole that is not whole (a PDF)
    WebPage,      // an HTML page where the kind is no page
    WrongType,    // the answer's type says it is something else
    NotJson,      // the kind is JSON and the body is no JSON text
    PastLimits,   // JSON past the reader's own limits (nesting deeper than it reads, a number past the double range)
    ErrorObject,  // a JSON object that reports a failure ({"error": …}, {"success": "0"}, …)
    WrongShape,   // JSON of the wrong shape (an array for an object, a list without its items)
    NothingInside,  // an empty list or object where the kind holds something (no templates, no ads)
    NotItsKind,   // the kind's own check failed (not a picture, not a PDF, not a zip)
    Locked,       // a document that arrived whole but is locked with a password
    Damaged,      // a document that arrived whole but does not open (broken inside)
};

// What a kind's own check found: nothing (the answer passes), or the refusal's class and, for the
// log, what was wrong. The class is the check's to say (a list without its records is a shape, a
// picture too large to draw a size, an article answered 201 a status), so that the words told
// of a refusal are true of its cause.
struct ZVCheckFinding {
    ZVRefusal refusal = ZVRefusal::None;
    std::string reason{};
    bool passed() const { return refusal == ZVRefusal::None; }
};

// What the answer must be, as a JSON value (Any: any JSON text; None: the kind is no JSON).
enum class ZVJsonShape { None, Object, ObjectOrArray, Any };

// What a refusal does beyond keeping nothing.
enum class ZVRefusalEffect {
    KeepLastGood,  // a stored copy stays and is used; the next launch or refresh asks again
    NothingKept,   // nothing was stored before; the next request asks again
    FailRequest,   // a one-off request (push registration): the caller reports the failure
};

// A download's answer as it arrived.
struct ZVDownloadAnswer {
    int status = 0;                  // HTTP status
    std::string mimeType;            // lower case, "" when none
    std::string_view body;           // the decoded bytes
    long long announcedLength = -1;  // "Content-Length", -1 when unknown (or compressed)
    // For documents: the path the file will be stored at (its type says what it must be).
    // For resources: the URL asked for (its extension says a style sheet from a script).
    // For a category: the category id asked for.
    std::string name{};
};

struct ZVGateVerdict {
    ZVRefusal refusal = ZVRefusal::None;
    std::string reason;                // for the log; never holds the body
    std::optional<platform::Json> value;  // the parsed answer, for JSON kinds
    bool accepted() const { return refusal == ZVRefusal::None; }
};

// Whether an answer that holds none of the kind's items is a state of the kind (no favourites, no
// notifications, no toolbars: the server says there are none) or no answer of it (the settings, the
// templates, the articles of a category the server lists): refused, so the last good copy stays
// and the refusal is told. Every row says which; where it is refused, `holdsNothing` says where the
// items are (null: the answer is an empty list or object, or an empty body).
struct ZVEmptyAnswer {
    bool refused;
    bool (*holdsNothing)(const ZVDownloadAnswer& answer, const platform::Json& value) = nullptr;
};

struct ZVDownloadRule {
    ZVDownloadKind kind;
    const char* name;        // for the log and the failure's words
    ZVJsonShape json;        // None: not a JSON kind
    long long maximumBytes;  // after decoding
    bool isPage;             // an HTML page is what it is (a template)
    ZVRefusalEffect effect;
    ZVEmptyAnswer empty;
    // The caller hands the answer on as it came (a page's own call): only the status, the size
    // and the announced length are judged, and an empty answer is one.
    bool asItCame;
    // The kind's own check, after status, size, type and JSON shape.
    ZVCheckFinding (*ownCheck)(const ZVDownloadAnswer& answer, const platform::Json* value);
    // Any HTTP status is a good answer: the kind asks only whether the server answers (a probe).
    bool anyStatus = false;
};

// An answer as the gate hands it on. Only the gate makes one (ZVDownloadGate::fetch), from the row of
// the kind it was asked for: a caller never sees a body the gate has not judged. An accepted
// answer gives its body and, for a JSON kind, the parsed value; a refused one gives why (its
// transport error, its status, the gate's refusal), never its body as content.
class ZVJudgedAnswer {
public:
    ZVDownloadKind kind() const { return kind_; }
    // The transfer completed and the gate accepted what came.
    bool accepted() const { return !error_ && verdict_.accepted(); }
    // The transfer's own failure (no answer came at all).
    const std::optional<platform::Error>& transportError() const { return error_; }
    const std::optional<platform::UrlResponse>& response() const { return response_; }
    int statusCode() const { return response_ ? response_->statusCode : 0; }
    ZVRefusal refusal() const { return verdict_.refusal; }
    // What the log says of a refusal or a failed transfer ("" for an accepted answer).
    const std::string& reason() const { return reason_; }
    // The accepted body ("" for any other answer).
    const std::string& body() const { return accepted() ? body_ : kNothing; }
    std::string takeBody() { return accepted() ? std::move(body_) : std::string(); }
    // The accepted answer's parsed JSON, for JSON kinds (null otherwise).
    const platform::Json& value() const { return accepted() && verdict_.value ? *verdict_.value : kNull; }
    platform::Json takeValue() { return accepted() && verdict_.value ? std::move(*verdict_.value) : platform::Json(); }
    // The body of an answer that came with a status the caller reads a report from (a sign-in
    // page's address on a 401, the server's reason): never kept or shown as content.
    const std::string& reportBody() const { return body_; }
    // The failure, for its words (meaningless for an accepted answer).
    ZVFailure failure() const;

private:
    friend class ZVJudgedAnswerMaker;  // the gate's own (ZVDownloadGate.cpp)
    ZVJudgedAnswer() = default;

    static const std::string kNothing;
    static const platform::Json kNull;
    ZVDownloadKind kind_ = ZVDownloadKind::Content;
    std::optional<platform::Error> error_;
    std::optional<platform::UrlResponse> response_;
    std::string body_;
    ZVGateVerdict verdict_;
    std::string reason_;
};

namespace ZVDownloadGate {

// The road every download takes: sends `request` and judges what came back as an answer of
// `kind` (`name` as for ZVDownloadAnswer; the request's URL when empty). A refusal or a failed
// transfer is logged (what, URL without its query, why; never the body).
ZVJudgedAnswer fetch(ZVDownloadKind kind, const platform::UrlRequest& request, const platform::SendOptions& options = {},
                     const std::string& name = {});
// The same judgement of a transfer made elsewhere (an operation's own transfer).
ZVJudgedAnswer judgeResult(ZVDownloadKind kind, platform::HttpResult&& result, const std::string& name = {});
// The road of a body that streams into a file (a document): sends `request` with its 2xx body
// written to `options.destinationPath` and judges what that file holds by `kind`'s row, as the
// file it is to be kept as (`finalPath`: its name says what it must be). The file is the
// caller's to put in place when the answer is accepted and to remove when it is not.
ZVJudgedAnswer fetchToFile(ZVDownloadKind kind, const platform::UrlRequest& request, const platform::SendOptions& options,
                           const std::string& finalPath);

// Writes the one log line that says an answer of `kind` was judged, whatever the verdict:
// "[NETWORK_STATE] <kind's name> judged for URL - <url>", and " (asked for <url>)" when the
// answer came from another address than the one asked (a redirect). Addresses go without their
// query. Every road of the gate writes it once per answer, so the log lists every request whose
// answer was judged, and a request missing from it was not.
void tellJudged(ZVDownloadKind kind, const std::string& answeredURL, const std::string& askedURL = {});

// Every kind's row, in the order of ZVDownloadKind.
const std::vector<ZVDownloadRule>& table();
const ZVDownloadRule& ruleFor(ZVDownloadKind kind);

// The verdict on `answer` for a download of `kind`.
ZVGateVerdict judge(ZVDownloadKind kind, const ZVDownloadAnswer& answer);
// The same verdict on an answer whose body is the file at `bodyPath` (`answer.body` is not read;
// `answer.name` is the path the file is to be kept as).
ZVGateVerdict judgeFile(ZVDownloadKind kind, const ZVDownloadAnswer& answer, const std::string& bodyPath);

// A JSON object that reports a failure rather than being data: {"error": …}, {"errors": …},
// {"success": false or "0"}, or an object made only of report fields ("status", "message", …).
bool isErrorObject(const platform::Json& value);

// Whether a good answer of `kind` is itself a report ({"success": …}, {"status": …}), so that
// only one saying it failed is refused; for every other JSON kind any report of a failure is.
bool answerIsAReport(ZVDownloadKind kind);

// A report that says it failed: {"success": false or "0"}, {"ok": false}, {"error": …},
// {"errors": …}, or a "status" of "error", "failed", "failure" or "fail". (A report that says it went well is none.)
bool reportsFailure(const platform::Json& value);

// Whether `body` starts as an HTML page does (after blanks and a byte-order mark).
bool looksLikeWebPage(std::string_view body);

// The kind of a resource by its URL's extension: style sheet, script, font, picture or bundle
// (a style sheet for what it cannot tell).
ZVDownloadKind resourceKindOf(const std::string& url);

// A short name of a refusal ("an error object", "an HTML page", …), for the log and the words.
const char* describe(ZVRefusal refusal);

}  // namespace ZVDownloadGate
