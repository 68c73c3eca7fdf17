#pragma once
// The local platform server: serves one `Publication` over HTTP on 127.0.0.1 the way the
// publishing platform's server answers the reader, with knobs that tests turn from the same
// process (or through command-line flags, see ServerOptions.h).
//
// Paths (the content base is "/6.0/", repeated "/" are folded; N is the network id):
//   POST settings/getSettings/N/tablet | /smartphone        app settings
//   GET  localization/N[/lang]                              message table
//   POST cache/cacheStatus/N[?dev=smartphone]               cache status          (sign-in guarded)
//   GET  cache/status/N/TAB                                 one tab's stamp, as text
//   POST getjson/jsonObject/N[/CID][/OFF/CNT...]            content JSON          (sign-in guarded)
//   POST getjson/skeleton/N                                 category tree         (sign-in guarded)
//   GET|POST getjson/articles/N/CID[/OFF/CNT]               article list          (sign-in guarded)
//   POST getjson/article/N/CID/ITEM                         one article
//   POST getjson/favorites/N/DEVICE                         favourites of the device (the
//                                                           publication's until it changes them)
//   POST ajax/addFavorite/N/ITEM/DEVICE[/smartphone]        adds an article to the device's favourites
//   POST ajax/removeFavorite/N/ITEM/DEVICE[/smartphone]     removes it
//   GET  getjson/ads/N                                      ads JSON
//   GET|POST getjson/getTmplNames/N/KIND                    template names
//   POST getjson/getAllActiveTmpl/N[/smartphone]            all active templates
//   POST categories/N/?tmpl=NAME, articles/N/X/NAME, article/N/X/NAME, toolbar/N/NAME,
//        search/N, favorites/N, sections/N                  one template page
//   POST device/N/...                                       device information
//   POST ajax/recordAppSessionLength/N/SECONDS/DEVICE/KIND  analytics: session length
//   POST ajax/recordArticleView/N/ITEM/DEVICE/CID/TYPE/ORIENTATION  analytics: article view
//   POST ajax/recordShare/N/ITEM/CHANNEL/DEVICE/TYPE         analytics: share
//        (records are taken for any network id; a record with the wrong number of values is 404)
//   GET  records/recordViewerApplaunch/USER/USERACCOUNT/ACCOUNT/N?device=KIND  viewer-mode launch record
//   GET  apps/N/images/FILE                                 content images
//   GET  /resources_6.0.x/N/PATH                            template resources
//   POST 5.0/secure/index, 6.0/secure/index, forgotpasswordnew.aspx   viewer-mode accounts (ViewerAccounts.h)
//   POST reviews/N[/TYPE/ITEM[/REVIEW]], DELETE reviews/N/TYPE/ITEM/REVIEW,
//   POST reviews/reply/N/REVIEW[/REPLY]                     reviews and replies (SampleServer+Reviews.cpp)
//   ANY  ajax/echo[?status=N|html=1|stall=S]                the request's method, query and body as
//                                                           JSON (SampleServer+Echo.cpp)
//   POST v1.0/N/board/AREA                                  the generic backend's notice board
//                                                           (SampleServer+Generic.cpp)
//   GET|POST|DELETE books/N/OWNER[/NAME[/rename]],
//   POST customContent/getContent/..., POST|DELETE customContent/TYPE/N/ID
//                                                           books and custom content per owner (SampleServer+Books.cpp)
// Phones are marked by "dev=smartphone" (or the path word "smartphone"), previews by
// "preview=true"; both are recorded in the request log.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Publication.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sampleserver {

inline constexpr int kDefaultPort = 8089;

// A change to the answers of the routes whose path matches `path` (the path as received,
// without query; a trailing "*" matches any path beginning with the text before it) and whose
// method is `method` (empty: any).
struct RouteKnob {
    std::string method{};
    std::string path{};
    std::optional<int> status{};        // answer this status (the normal body stays unless `body` is set)
    std::optional<std::string> body{};  // answer this body (status 200 unless `status` is set)
    std::string contentType = "application/json";  // of `body`
    int delayMs = 0;                  // wait this long before answering
    bool drop = false;                // close the connection without an answer
    int times = -1;                   // how many requests it serves; -1 for all
    int skip = 0;                     // how many matching requests it lets pass first
    // Transfers that go wrong half-way (SampleServer+Transfers.cpp): the answer announces its whole
    // length but sends only the first `bodyBytes` bytes, then closes the connection (a short body)
    // or, with `stallBody`, holds it open without sending more until the server stops.
    std::optional<long long> bodyBytes{};
    bool stallBody = false;
};

// One request as the server received it.
struct RequestRecord {
    std::string method;
    std::string path;                 // as received, without query
    std::string query;                // raw text after "?", "" when none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<Json> requestContext;  // the body when it is a JSON object
    std::string deviceId;             // request context "device_id", else header ZL_DEVICE_ID
    std::string bearerToken;          // from "Authorization: Bearer ...", "" when none
    bool phone = false;
    bool preview = false;
    int status = 0;                   // answered status; 0 while pending or when dropped
    bool dropped = false;

    std::string header(const std::string& name) const;  // first value, case-insensitive
};

class SampleServer {
public:
    explicit SampleServer(Publication publication);
    ~SampleServer();
    SampleServer(const SampleServer&) = delete;
    SampleServer& operator=(const SampleServer&) = delete;

    // Binds 127.0.0.1:`port` (0: any free port) and serves on a thread of its own.
    // False when the port cannot be bound (reason in *error).
    bool start(int port = 0, std::string* error = nullptr);
    void stop();
    bool running() const;

    int port() const { return port_; }
    std::string rootURL() const;       // "http://127.0.0.1:PORT"
    std::string domainURL() const;     // ZVDomainURL:       root + "/6.0/"
    std::string resourceURL() const;   // ZVBaseResourceURL: root + "/resources_6.0.x"
    std::string pnsURL() const;        // ZVBasePNSURL:      root + "/pns/"
    std::string apiURL() const;        // ZVAPIBaseURL:      root + "/v1.0/"

    // The publication as served now (a second edition replaces it; earlier ones stay valid).
    const Publication& publication() const { return *current(); }
    // Serves the second edition of one cache-status tab (Publication::bumpEdition) stamped with
    // the present time; `bundleURL` is handed to a tab-0 announcement. False when the tab or the
    // category does not exist. The demo reaches it through "POST /control/bump?tab=N&category=ID".
    bool bumpEdition(int tab, const std::string& categoryId = "", const std::string& bundleURL = "");
    // The design bundle of `publication` (Publication::designBundleZip) as this server hands it
    // out: its texts name the server by rootURL(). Empty when it cannot be made.
    std::string designBundle(const Publication& publication) const;

    // ---- knobs ----------------------------------------------------------------------------
    void addRouteKnob(RouteKnob knob);
    void clearRouteKnobs();
    // While on, the guarded content calls answer 401 unless the request carries
    // "Authorization: Bearer <acceptedToken>" (any token when `acceptedToken` is empty is
    // refused too). The answer carries `signInURL` under conf.oAuth.url when it is not empty.
    void requireSignIn(std::string signInURL, std::string acceptedToken = "");
    void stopRequiringSignIn();
    // Lines of the console log ("[SAMPLE_SERVER] ..."); on by default.
    void setLogRequests(bool on);
    // Also append every request as one JSON line to this file ("" stops).
    void setRequestLogFile(std::string path);
    // The root URL of the outside site, which replaces "@@OUTSIDE@@" in text answers (until it is
    // set, the placeholder stays).
    void setOutsideRoot(std::string root);

    // ---- request log ------------------------------------------------------------------------
    std::vector<RequestRecord> requests() const;
    // The push registrations received, in order (the token and device id are not kept).
    struct PushRegistration {
        std::string netId;
        bool withLocation = false;
        std::string location;  // "<lat>/<lon>" as sent, "" without
    };
    std::vector<PushRegistration> pushRegistrations() const;
    // The long links of the short links handed out so far, in order ("/l/1" is the first).
    std::vector<std::string> shortenedLinks() const;
    void clearRequests();
    // Waits until at least `count` requests have been answered (or dropped).
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

private:
    std::string outsideRoot() const;

    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::string location{};  // a redirect's target ("Location"), "" for none
        std::vector<std::pair<std::string, std::string>> headers{};  // further header fields
    };

    void handle(const httplib::Request& req, httplib::Response& res);
    Answer route(const RequestRecord& record) const;
    Answer routeContent(const std::vector<std::string>& parts, const std::string& method,
                        const RequestRecord& record, const std::string& templateName) const;
    // The favourites of each device (SampleServer+Favourites.cpp); nullopt for other paths.
    std::optional<Answer> routeFavourites(const std::vector<std::string>& parts, const std::string& method) const;
    // The search of the content (SampleServer+Search.cpp); nullopt for other paths.
    std::optional<Answer> routeSearch(const std::vector<std::string>& parts, const std::string& method) const;
    // The reviews and replies (SampleServer+Reviews.cpp); nullopt for other paths.
    std::optional<Answer> routeReviews(const std::vector<std::string>& parts, const RequestRecord& record) const;
    // The generic backend's mapped service (SampleServer+Generic.cpp); `parts` start with "v1.0".
    // nullopt for other paths.
    std::optional<Answer> routeGeneric(const std::vector<std::string>& parts, const RequestRecord& record) const;
    // The books and custom content of each owner (SampleServer+Books.cpp); nullopt for other paths.
    std::optional<Answer> routeBooks(const std::vector<std::string>& parts, const RequestRecord& record) const;
    std::optional<Answer> routeCustomContent(const std::vector<std::string>& parts, const RequestRecord& record) const;
    // The push server: device registrations and the notification list (SampleServer+Push.cpp);
    // `parts` start after "pns". nullopt for other paths.
    std::optional<Answer> routePush(const std::vector<std::string>& parts, const std::string& method) const;
    // The video files ("media/<name>", byte ranges served by the HTTP layer) and the video site's
    // pages on the same host ("embed/<id>", "watch?v=<id>": the clip in an HTML5 player)
    // (SampleServer+Video.cpp); nullopt for other paths.
    std::optional<Answer> routeVideo(const std::vector<std::string>& parts, const RequestRecord& record) const;
    // The OAuth sign-in page and its form's answer (SampleServer+OAuth.cpp); nullopt for other paths.
    std::optional<Answer> routeOAuthSignIn(const std::vector<std::string>& parts, const std::string& method) const;
    // ---- the echo ----
    // "ajax/echo": the request's method, query and body as JSON, with its knobs
    // (SampleServer+Echo.cpp); nullopt for other paths. How long an echo request asks to be held.
    std::optional<Answer> routeEcho(const std::vector<std::string>& parts, const RequestRecord& record) const;
    static int echoStallMilliseconds(const std::vector<std::string>& parts, const std::string& query);
    // ---- page posting (SampleServer+Social.cpp) ----
    // The community page's server calls under the content base: "ajax/shout/N" (a shout: success
    // JSON once the Twitter sign-in is done, else the Twitter OAuth page's address), "ajax/tweet/N",
    // "ajax/facebook/N" and "ajax/isUserLoggedIn/N" for the article page's functions, and the web
    // sign-in "login/N" (its form redirects with "code=", its "address" page carries "zipcode=").
    std::optional<Answer> routeSocial(const std::vector<std::string>& parts, const RequestRecord& record) const;
    // The network's pages at the root: "oauth/authorize" (redirects to "oauth/callback" with
    // "oauth_token" and "oauth_verifier", or without the verifier for "?denied=1"), the callback
    // page, which signs the reader in to Twitter, and "logout.php".
    std::optional<Answer> routeSocialPages(const std::vector<std::string>& parts, const RequestRecord& record) const;
    mutable std::mutex socialMutex_;
    mutable bool twitterSignedIn_ = false;
    mutable bool webSignedIn_ = false;
    mutable std::vector<std::string> shouts_;

public:
    // The shouts, tweets and feed posts taken so far, in order ("shout: <text>", "tweet: …", "feed: …").
    std::vector<std::string> socialPosts() const;

private:
    // ---- end of page posting ----
    std::optional<RouteKnob> takeKnob(const std::string& method, const std::string& path);
    bool guarded(const std::vector<std::string>& parts) const;
    std::string serverRoot(const httplib::Request& req) const;
    // A text answer (by its content type) with "@@SERVER@@" written as `root` and "@@OUTSIDE@@"
    // as the outside site's root; other answers as they are.
    std::string filledIn(std::string body, const std::string& contentType, const std::string& root) const;
    bool waitUnlessStopping(int ms);
    // Answers with a short or stalled body as the knob says (SampleServer+Transfers.cpp).
    void sendCutBody(const RouteKnob& knob, const Answer& answer, httplib::Response& res);
    void finish(size_t index, const RequestRecord& record);

    std::shared_ptr<const Publication> current() const;
    // The editions are the server's state that requests may move on (the control path).
    bool serveNextEdition(int tab, const std::string& categoryId, const std::string& bundleURL) const;
    mutable std::mutex publicationMutex_;
    mutable std::vector<std::shared_ptr<const Publication>> editions_;  // the last one is served
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::string outsideRoot_;  // under mutex_
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<RouteKnob> knobs_;
    bool signInRequired_ = false;
    std::string signInURL_;
    std::string acceptedToken_;
    bool logRequests_ = true;
    std::string requestLogFile_;
    std::vector<RequestRecord> records_;
    std::mutex logFileMutex_;
    size_t answered_ = 0;
    // Device id -> its favourites (article dictionaries), once the device changed them.
    mutable std::mutex pushMutex_;
    mutable std::vector<PushRegistration> pushRegistrations_;
    // The short links handed out, by their path ("/l/N"), and the long links they stand for
    // (SampleServer+ShortLinks.cpp).
    std::optional<Answer> routeShortLinks(const std::string& method, const std::vector<std::string>& parts,
                                          const RequestRecord& record) const;
    mutable std::mutex shortLinksMutex_;
    mutable std::vector<std::string> shortLinks_;
    mutable std::mutex favouritesMutex_;
    mutable std::map<std::string, Json> deviceFavourites_;
    // Every review of the publication with its replies (seeded on first use).
    mutable std::mutex reviewsMutex_;
    mutable std::optional<Json> reviews_;
    // The notice board of the generic backend, by area, once a page changed it.
    mutable std::mutex boardMutex_;
    mutable std::map<std::string, Json> board_;
    // Owner -> {book name: book record}, and owner -> [entity records]; ids count up from 1.
    mutable std::mutex booksMutex_;
    mutable std::map<std::string, Json> ownerBooks_;
    mutable std::map<std::string, Json> ownerEntities_;
    mutable long long nextBookId_ = 0;
    mutable long long nextEntityId_ = 0;
};

// A small page in the look of the server's sign-in pages (SampleServer+OAuth.cpp).
std::string signInStylePage(const std::string& title, const std::string& body);
// Text put into the server's HTML pages: "&", "<", ">" and '"' as character references
// (SampleServer+ShortLinks.cpp).
std::string escapedHtml(const std::string& text);

}  // namespace sampleserver
