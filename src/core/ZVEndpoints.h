#pragma once
// The endpoint table: every URL the reader calls on the platform's servers, each built by one
// function from the server bases, the network id and the device kind (and the ids the call
// names). Callers never glue server URLs together themselves.
//
// The texts are the server's routes exactly as it expects them, odd spellings included: some
// formats put a "/" after the content base, which already ends in "/" ("…/6.0//login/N"), two
// article-template routes differ, and the phone markers come in several shapes. The content base
// is always taken with its trailing "/", so a base given without one reaches the same routes.
//
// Every call whose request carries the sign-in token (the platform POSTs with the request context,
// the signed-in profile, the generic backend's API base) is built by `tokenCall`: with the build's
// switch "enableHttpsJson" on it is https whatever scheme the base has, so the token never goes in
// the clear. The sign-in page, the device information, the design's status stamp and the
// publication's resources carry no token and keep the scheme of their base.

#include <optional>
#include <string>
#include <utility>

// What the URLs are built from.
struct ZVEndpointInputs {
    std::string domain;        // content server base ("…/6.0/"; a missing trailing "/" is added)
    std::string resourceBase;  // template resources base ("…/resources_6.0.x", no trailing "/")
    std::string apiBase;       // the platform's v1.0 API base ("…/v1.0/")
    std::string netId;         // the publication's network id
    bool phone = false;        // device kind: phone, else tablet
    bool preview = false;      // a preview launch: content requests ask for unpublished content
    bool httpsForTokenCalls = false;  // the build's "enableHttpsJson": calls that carry the sign-in token go over https
    // The analytics records' base: the content base the run started with ("…/6.0/"). It stays when
    // the viewer mode points the content base at another app's server. Empty: the content base.
    std::string analyticsBase = {};
    // Viewer mode: the account service's base and the content-management site's root (both "…/").
    std::string signInBase = {};
    std::string cmsSite = {};
    // Viewer mode: the workspace's server and status-object id, the terms and support sites ("…/").
    std::string workspaceServer = {};
    std::string workspaceNetId = {};
    std::string termsSite = {};
    std::string supportSite = {};
    // The push-notification service's base in force ("…/pns/"; the viewer mode replaces it) and the
    // one the run started with, which the notification list always uses.
    std::string pnsBase = {};
    std::string defaultPnsBase = {};
    // The short-link services: the platform's own host, and the URL-shortening service's API base
    // with the build's access token.
    std::string shortLinkHost = {};
    std::string urlShorteningBase = {};
    std::string urlShorteningToken = {};
};

class ZVEndpoints {
public:
    explicit ZVEndpoints(ZVEndpointInputs inputs);

    // The table as the process stands now: the server bases in force, the build's network id, the
    // application's device kind and the launch's preview mode.
    static ZVEndpoints current();

    // `base` ending in "/" (an empty base stays empty).
    static std::string withTrailingSlash(std::string base);

    const ZVEndpointInputs& inputs() const { return in_; }

    // ---- Markers -------------------------------------------------------------------------------
    // "?dev=smartphone" on phones, "" on tablets.
    std::string deviceMarkerQuery() const;
    // Content requests: "?preview=true" / "?dev=smartphone&preview=true" in a preview launch,
    // else the device marker.
    std::string previewMarkerQuery() const;

    // ---- Launch and status ---------------------------------------------------------------------
    // "<D>settings/getSettings/<N>/tablet" or ".../smartphone".
    std::string appSettings() const;
    // "<D>cache/cacheStatus/<N>" + device marker.
    std::string cacheStatus() const;
    // "<D>cache/status/<N>/4": the design's time stamp, for the cached-template check.
    std::string templateStatusStamp() const;
    // "<D>getjson/ads/<N>" + device marker.
    std::string ads() const;
    // The sponsor picture: "<D>/apps/<N>/images/sponsor_large.png" (a resource: no token call).
    std::string sponsorImage() const;
    // "<D>device/<N>/<version>/<iPad|iPhone>/<device id>[/<lat>/<lon>]" + device marker.
    std::string deviceInformation(const std::string& appVersion, const std::string& deviceId,
                                  const std::optional<std::pair<double, double>>& location) const;
    // The platform's sign-in page: "<D>/login/<N>" + device marker.
    std::string login() const;
    // The signed-in user's profile on the sign-in plugins' host (its base from the app settings,
    // ending in "/"): "<host><N>/oauth/profile".
    std::string signedInProfile(const std::string& pluginsHost) const;

    // ---- Content -------------------------------------------------------------------------------
    // "<D>getjson/skeleton/<N>" + content markers.
    std::string skeleton() const;
    // "<D>getjson/jsonObject/<N>[/<category>]<paging>" + content markers. `paging` is the page
    // segments that follow ("/0/100", "/-1/0/<fetch>"), or "".
    std::string contentJson(const std::optional<std::string>& categoryId, const std::string& paging = "") const;
    // "<D>getjson/articles/<N>/<category><paging>" + device marker; the category id is escaped as
    // one path segment.
    std::string articles(const std::string& categoryId, const std::string& paging = "") const;
    // "<D>getjson/article/<N>/<category>/<article>" (no marker).
    std::string article(const std::string& categoryId, const std::string& articleId) const;
    // "<D>getjson/favorites/<N>/<device id>" + device marker; the device id is escaped as one path
    // segment.
    std::string favourites(const std::string& deviceId) const;
    // The server's favourites of a device: "<D>ajax/addFavorite/<N>/<item>/<device id>" and
    // "<D>ajax/removeFavorite/<N>/<item>/<device id>", phones "…/smartphone"; the item id and the
    // device id are each escaped as one path segment.
    std::string addFavourite(const std::string& itemId, const std::string& deviceId) const;
    std::string removeFavourite(const std::string& itemId, const std::string& deviceId) const;
    // The search page, and the search template: "<D>/search/<N>" + device marker.
    std::string searchPage() const;
    // The results of a search page URL ("…/search/<N>/<term>…"): the same URL with its first
    // "/search/" made "/ajax/search/". Nil for a URL that is not on the content server: a page
    // names the search, and the sign-in token goes to our own server only.
    std::optional<std::string> searchResults(const std::string& searchPageURL) const;
    // The shared sections page's own request: "<D>sections/<N>" (no device marker).
    std::string sectionsPage() const;

    // ---- Design --------------------------------------------------------------------------------
    // "<D>getjson/getAllActiveTmpl/<N>" (phones: ".../smartphone") [+ "?preview=true"].
    std::string allActiveTemplates(bool preview) const;
    // The names list of a listed kind ("categories", "articles", "article", "toolbars"):
    // "<D>getjson/getTmplNames/<N>/<kind>" + device marker.
    std::string templateNames(const std::string& kind) const;
    // The names list of a single-template kind ("search", "favorites", …) asked just before its
    // template: "<D>/getjson/getTmplNames/<N>/<kind>" (no marker).
    std::string singleKindTemplateNames(const std::string& kind) const;
    // Templates by name.
    std::string categoryTemplateNamed(const std::string& name) const;  // "<D>categories/<N>/?tmpl=<name>[&dev=smartphone]"
    std::string articlesTemplateNamed(const std::string& name) const;  // "<D>articles/<N>/16781/<name>"
    std::string articleTemplateNamed(const std::string& name) const;   // "<D>article/<N>/16781/<name>"
    // The article template of a names answer: "<D>/article/<N>/-1/<name>".
    std::string articleTemplateOfNamesAnswer(const std::string& name) const;
    std::string toolbarTemplateNamed(const std::string& name) const;  // "<D>toolbar/<N>/<name>"
    // Templates of the single kinds and the unnamed page templates ("<D>/<kind>/<N>[…]").
    std::string favouritesTemplate() const;
    std::string sectionsTemplate() const;
    std::string categoryTemplate() const;  // "<D>/categories/<N>/0" (also the articles template)
    std::string articleTemplate() const;   // "<D>/article/<N>/62960333"

    // ---- Analytics records (POSTs without a body to the analytics base) -------------------------
    // Each value goes in as one path segment (escaped like the ids above), so no value can add
    // segments, climb out of the route or start a query.
    // "<A>ajax/recordAppSessionLength/<N>/<seconds>/<device id>/<ipad|iphone>".
    std::string sessionLengthRecord(const std::string& netId, const std::string& timeSpent,
                                    const std::string& deviceId, const std::string& deviceKind) const;
    // "<A>ajax/recordArticleView/<N>/<article>/<device id>/<category>/<device type>/<orientation>".
    std::string articleViewRecord(const std::string& netId, const std::string& articleId, const std::string& deviceId,
                                  const std::string& categoryId, const std::string& deviceType,
                                  const std::string& orientation) const;
    // "<A>ajax/recordShare/<N>/<article>/<channel number>/<device id>/<device type>".
    std::string shareRecord(const std::string& netId, const std::string& articleId, const std::string& channel,
                            const std::string& deviceId, const std::string& deviceType) const;

    // ---- Reviews and replies ---------------------------------------------------------------------
    // Every id goes in as one path segment (escaped like the ids above, a segment of dots only as
    // well); the callers refuse ids that are missing or that would name another route.
    // "<D>reviews/<N>": every review of the app.
    std::string allReviews() const;
    // "<D>reviews/<N>/<item type>/<item>", and with "/<review>" the review itself.
    std::string itemReviews(const std::string& itemType, const std::string& itemId,
                            const std::optional<std::string>& reviewId = std::nullopt) const;
    // "<D>reviews/reply/<N>/<review>", and with "/<reply>" the reply itself.
    std::string reviewReplies(const std::string& reviewId, const std::optional<std::string>& replyId = std::nullopt) const;
    // ---- Books and custom content ---------------------------------------------------------------
    // The owner and every id go in as one path segment (escaped like the ids above). A book name
    // goes in as the page sent it, still escaped: only characters a path cannot hold are escaped
    // and its own escapes are kept. The callers refuse names and ids that would name another route.
    // The device id goes into the query escaped.
    // "<D>books/<N>/<owner>?modDevid=<device>&ownBy=<0|1>": every book of the owner.
    std::string bookList(const std::string& ownerId, const std::string& deviceId, const std::string& ownBy) const;
    // "<D>books/<N>/<owner>/<name>?modDevid=<device>&ownBy=<0|1>": one book (create, change, delete).
    std::string book(const std::string& ownerId, const std::string& escapedName, const std::string& deviceId,
                     const std::string& ownBy) const;
    // "<D>books/<N>/<owner>/<name>/rename?modDevid=<device>".
    std::string bookRename(const std::string& ownerId, const std::string& escapedName, const std::string& deviceId) const;
    // "<D>customContent/getContent/<N>": every entity of the owner (the body names the owner).
    std::string customContentAll() const;
    // "<D>customContent/getContent/<N>/<type>/<entity>": the entities of one entity id.
    std::string customContentOfEntity(const std::string& entityType, const std::string& entityId) const;
    // "<D>customContent/getContent/article/<N>": every entity, as the synchronous read asks for it.
    std::string customContentAllForOpening() const;
    // "<D>customContent/<type>/<N>/<id>": create or update (POST) and delete (DELETE) one entity.
    std::string customContentEntity(const std::string& entityType, const std::string& id) const;

    // ---- Short links ---------------------------------------------------------------------------
    // The platform's short-link service (POST, JSON body): "<host>/s".
    std::string shortLink() const;
    // The URL-shortening service: "<base>/v3/shorten?format=txt&access_token=<token>&longUrl=<escaped link>".
    std::string urlShortening(const std::string& longURL) const;

    // ---- Viewer mode: account sign-in ------------------------------------------------------------
    // The device kind the account service knows: "ios_smartphone" on phones, else "ios_tablet".
    std::string viewerDeviceType() const;
    // The sign-in screen's request: "<sign-in base>5.0/secure/index?device=<device type>".
    std::string accountSignIn() const;
    // The app list's refresh of the same sign-in: "<D>secure/index?device=<device type>".
    std::string accountSignInOnDomain() const;
    // The password-reset page: "<content-management site>forgotpasswordnew.aspx".
    std::string forgotPassword() const;
    // The web sign-in's status object: "<workspace server>4.0/cache/statusObject/<workspace id>".
    std::string workspaceStatusObject() const;
    // The web sign-in's form: "<D>secure".
    std::string webSignIn() const;
    // The viewer menu's pages: "<terms site>terms-of-service/", "<support site>anonymous_requests/new".
    std::string termsOfService() const;
    std::string supportRequest() const;
    // The viewer mode's launch record, on the content base in force (the launched app's):
    // "<D>records/recordViewerApplaunch/<user>/<user account>/<account>/<app N>?device=<device type>".
    std::string viewerAppLaunchRecord(const std::string& userId, const std::string& userAccountId,
                                      const std::string& accountId, const std::string& appNetId) const;

    // ---- Resources and the v1.0 API --------------------------------------------------------------
    // "<resource base>/<N>/<relative>": a file of the publication's resource folder.
    std::string publicationResource(const std::string& relative) const;
    // "<API base><N>": what the generic pages' paths are relative to.
    std::string apiNetworkBase() const;

    // ---- Slideshow page ---------------------------------------------------------------------------
    // The publication's style (fonts, colours, logo): "<D>getjson/settings//<N>", two slashes.
    std::string styleSettings() const;

    // ---- Push notifications ----------------------------------------------------------------------
    // "<P>register/<N>/<token>/<device id>/APNS/0/0", followed directly by "<lat>/<lon>" ("%f/%f")
    // when the location is known. P is the push base in force.
    std::string pushRegistration(const std::string& token, const std::string& deviceId,
                                 const std::optional<std::pair<double, double>>& location) const;
    // "<start-up P>getNotifications/<N>".
    std::string notificationList() const;

    // `url` with "https" in place of an "http" scheme when calls that carry the token must go over
    // https; otherwise (or for any other scheme) `url` unchanged.
    std::string tokenCall(std::string url) const;

private:
    // "<D><path>/<N>" followed by `rest`.
    std::string onDomain(const std::string& path, const std::string& rest = "") const;
    // The same for a call that carries the token.
    std::string tokenCallOnDomain(const std::string& path, const std::string& rest = "") const;

    ZVEndpointInputs in_;
};
