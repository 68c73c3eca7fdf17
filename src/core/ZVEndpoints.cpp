/*
 * Turns one set of server bases, ids and device flags into the URL text of each server call;
 * nothing here sends a request. current() gathers the inputs from the settings in force, the
 * constructor completes the bases, and the route methods, all const, only read in_ afterwards.
 * Most routes go through onDomain, which sets the network id between a fixed path and the rest, or
 * through tokenCallOnDomain, which also passes the result to tokenCall for the scheme. Values that
 * must stay inside one path segment pass through segment, recordSegment or escapedSegment before
 * they are joined, because the joining itself escapes nothing.
 */
#include "core/ZVEndpoints.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/LogSecrets.h"
#include "platform/Bundle.h"
#include "platform/Url.h"

// Build settings of the short-link services. The access token is a secret: it is read from the
// build, sent only to the shortening service and never written to the log.
ZVBuildSetting ZVShortLinkHostURL("ZVShortLinkHost");
ZVBuildSetting ZVBitlyAPIBaseURL("ZVBitlyAPIBaseURL");
ZVBuildSetting ZVBitlyAccessToken("ZVBitlyAccessToken");

namespace {

// The marker brings its own "?", so it has to be the last piece of a URL that has no query yet.
// Routes with another parameter write the phone marker out themselves, as categoryTemplateNamed
// does with "&dev=smartphone".
const std::string kPhoneMarker = "?dev=smartphone";

// An id from a page or the server as one path segment: "/", "?", "#", "%" and anything outside
// the path's characters are escaped, so an id can neither add segments nor start a query.
std::string segment(const std::string& id) {
    // "a/b" becomes "a%2Fb". Since "%" is escaped too, an id that already holds escapes is escaped
    // a second time ("%2F" gives "%252F"), so pass raw ids here and use escapedSegment for text
    // that arrives escaped.
    return platform::addingPercentEncoding(id, platform::CharacterSet::urlPathAllowed().removing("/"));
}

// A value of an analytics record as one segment: escaped as an id, and a segment of dots only,
// which a client or server would fold away as "this" or "parent" folder, escaped as well.
std::string recordSegment(const std::string& value) {
    // Dots are legal path characters, so segment would let ".." through unchanged. Only values
    // made of nothing but dots take this branch: ".." has no other character and is caught, while
    // "..a" finds the "a" and goes on to segment.
    if (!value.empty() && value.find_first_not_of('.') == std::string::npos) {
        std::string escaped;
        // One escape for each dot, so ".." gives "%2E%2E". The result is returned directly,
        // because segment would turn each "%" into "%25".
        for (size_t i = 0; i < value.size(); ++i) escaped += "%2E";
        return escaped;
    }
    return segment(value);
}

// `base` + `route` + "/" + each value as one segment.
std::string record(const std::string& base, const std::string& route, std::initializer_list<std::string> values) {
    std::string url = base + route;
    // The slash goes in front of each value, so a route is passed without a trailing one:
    // "ajax/recordShare" with "7" and "12" ends in "ajax/recordShare/7/12". The order of the list
    // is the order in the URL. An empty value still adds its slash, so the later values keep their
    // positions.
    for (const auto& value : values) url += "/" + recordSegment(value);
    return url;
}

}  // namespace

// Order matters here: the content base is completed first, because an empty analytics base is
// filled with a copy of it and must get the trailing slash too. The resource, API, push and
// short-link bases are stored as given; the methods that use them rely on the form the header
// describes or, for the push bases, add the slash themselves.
ZVEndpoints::ZVEndpoints(ZVEndpointInputs inputs) : in_(std::move(inputs)) {
    in_.domain = withTrailingSlash(std::move(in_.domain));
    in_.analyticsBase = in_.analyticsBase.empty() ? in_.domain : withTrailingSlash(std::move(in_.analyticsBase));
    in_.signInBase = withTrailingSlash(std::move(in_.signInBase));
    in_.cmsSite = withTrailingSlash(std::move(in_.cmsSite));
    in_.workspaceServer = withTrailingSlash(std::move(in_.workspaceServer));
    in_.termsSite = withTrailingSlash(std::move(in_.termsSite));
    in_.supportSite = withTrailingSlash(std::move(in_.supportSite));
}

namespace {

// The viewer mode's pages of the platform's site (build settings, each "…/"): the server holding
// the workspace status object ("4.0/cache/statusObject/<id>" follows it) and that object's id, the
// site of the terms of service and that of the support-request form.
const ZVBuildSetting ZVWorkspaceServerURL("ZVWorkspaceServerURL");
const ZVBuildSetting ZVWorkspaceNetId("ZVWorkspaceNetId");
const ZVBuildSetting ZVTermsSiteURL("ZVTermsSiteURL");
const ZVBuildSetting ZVSupportSiteURL("ZVSupportSiteURL");

}  // namespace

// The result is a snapshot: the settings are copied into strings, so a table that is kept does not
// follow a later change of a base. Call this again after such a change.
ZVEndpoints ZVEndpoints::current() {
    ZVEndpointInputs inputs;
    inputs.domain = ZVDomainURL.value();
    // Reads the same setting as the line above, but through buildValue() instead of value(), which
    // keeps the records on the start-up base when the content base is replaced. defaultPnsBase
    // below is split from pnsBase in the same way.
    inputs.analyticsBase = ZVDomainURL.buildValue();
    inputs.resourceBase = ZVBaseResourceURL.value();
    inputs.apiBase = ZVAPIBaseURL.value();
    // With no network id the table is still built, and its routes then have nothing where the id
    // belongs, as in "getjson/ads/".
    inputs.netId = ZVUtilities::getNetId().value_or("");
    // Whatever is not the iPad app counts as a phone, so there is no third device kind to handle
    // in the routes.
    inputs.phone = !ZVUtilities::isIpadApp();
    inputs.preview = ZVUtilities::isPreviewLaunch();
    inputs.httpsForTokenCalls = platform::Bundle::main().boolForInfoDictionaryKey("enableHttpsJson");
    inputs.signInBase = ZVSignInBaseURL.value();
    inputs.cmsSite = ZVCMSSiteURL.value();
    inputs.workspaceServer = ZVWorkspaceServerURL.value();
    inputs.workspaceNetId = ZVWorkspaceNetId.value();
    inputs.termsSite = ZVTermsSiteURL.value();
    inputs.supportSite = ZVSupportSiteURL.value();
    inputs.pnsBase = ZVBasePNSURL.value();
    inputs.defaultPnsBase = ZVBasePNSURL.buildValue();
    inputs.shortLinkHost = ZVShortLinkHostURL.value();
    inputs.urlShorteningBase = ZVBitlyAPIBaseURL.value();
    inputs.urlShorteningToken = ZVBitlyAccessToken.value();
    return ZVEndpoints(std::move(inputs));
}

std::string ZVEndpoints::withTrailingSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

std::string ZVEndpoints::tokenCall(std::string url) const {
    static constexpr std::string_view kPlain = "http:";
    if (!in_.httpsForTokenCalls || url.size() < kPlain.size()) return url;
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    for (size_t i = 0; i < kPlain.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kPlain[i]) return url;
    // Replaces the four letters only; the colon that was matched stays in place.
    return url.replace(0, 4, "https");
}

std::string ZVEndpoints::onDomain(const std::string& path, const std::string& rest) const {
    return in_.domain + path + in_.netId + rest;
}

// The scheme is settled last, on the finished text. tokenCall looks only at its start, so neither
// the path nor the rest can affect the choice.
std::string ZVEndpoints::tokenCallOnDomain(const std::string& path, const std::string& rest) const {
    return tokenCall(onDomain(path, rest));
}

// ---- Markers -------------------------------------------------------------------------------------

std::string ZVEndpoints::deviceMarkerQuery() const { return in_.phone ? kPhoneMarker : std::string(); }

std::string ZVEndpoints::previewMarkerQuery() const {
    // Outside a preview launch this is exactly the device marker. In one, both parameters are
    // written as a single query, because appending to the device marker would need "&" on phones
    // and "?" on tablets.
    if (!in_.preview) return deviceMarkerQuery();
    return in_.phone ? "?dev=smartphone&preview=true" : "?preview=true";
}

// ---- Launch and status ---------------------------------------------------------------------------

std::string ZVEndpoints::appSettings() const {
    // Here the device kind is a path segment and a tablet is named as well, where
    // deviceMarkerQuery leaves it out.
    return tokenCallOnDomain("settings/getSettings/", in_.phone ? "/smartphone" : "/tablet");
}

std::string ZVEndpoints::cacheStatus() const { return tokenCallOnDomain("cache/cacheStatus/", deviceMarkerQuery()); }

std::string ZVEndpoints::templateStatusStamp() const { return onDomain("cache/status/", "/4"); }

std::string ZVEndpoints::ads() const { return tokenCallOnDomain("getjson/ads/", deviceMarkerQuery()); }

std::string ZVEndpoints::sponsorImage() const { return onDomain("/apps/", "/images/" + ZVSponserImageName); }

std::string ZVEndpoints::deviceInformation(const std::string& appVersion, const std::string& deviceId,
                                           const std::optional<std::pair<double, double>>& location) const {
    // The path is built up first and the device marker is added only at the return, because the
    // optional position is made of path segments and has to stand before the query.
    std::string url = onDomain("device/", "/" + appVersion + "/" + (in_.phone ? "iPhone" : "iPad") + "/" + deviceId);
    if (location) {
        char position[128];
        // "%f" writes six decimals, so 52.5 and 13.4 give "/52.500000/13.400000". Coordinates in
        // degrees need far less than the buffer, and snprintf cuts off anything longer and still
        // ends the text.
        std::snprintf(position, sizeof position, "/%f/%f", location->first, location->second);
        url += position;
    }
    return url + deviceMarkerQuery();
}

std::string ZVEndpoints::pushRegistration(const std::string& token, const std::string& deviceId,
                                          const std::optional<std::pair<double, double>>& location) const {
    // The constructor leaves the push bases as given, so the slash is added here and in
    // notificationList.
    std::string url = withTrailingSlash(in_.pnsBase) + "register/" + in_.netId + "/" + token + "/" + deviceId + "/APNS/0/0";
    if (location) {
        char position[128];
        // Unlike the format in deviceInformation, this one has no leading slash: the latitude
        // follows the last "0" of the path directly, as the header's route shows.
        std::snprintf(position, sizeof position, "%f/%f", location->first, location->second);
        url += position;
    }
    return url;
}

std::string ZVEndpoints::notificationList() const {
    return withTrailingSlash(in_.defaultPnsBase) + "getNotifications/" + in_.netId;
}

std::string ZVEndpoints::login() const { return onDomain("/login/", deviceMarkerQuery()); }

std::string ZVEndpoints::signedInProfile(const std::string& pluginsHost) const {
    // The host comes from the caller and not from in_.domain, so the URL is joined by hand and
    // passed to tokenCall explicitly. No slash is added, so the host must bring its own.
    return tokenCall(pluginsHost + in_.netId + "/oauth/profile");
}

// ---- Content -------------------------------------------------------------------------------------

std::string ZVEndpoints::skeleton() const { return tokenCallOnDomain("getjson/skeleton/", previewMarkerQuery()); }

std::string ZVEndpoints::contentJson(const std::optional<std::string>& categoryId, const std::string& paging) const {
    // No category leaves the segment out altogether, while an empty string still adds its "/".
    // `paging` brings its own leading slash: category "5" with "/0/100" gives "/5/0/100" after the
    // network id, then the markers.
    const std::string category = categoryId ? "/" + *categoryId : std::string();
    return tokenCallOnDomain("getjson/jsonObject/", category + paging + previewMarkerQuery());
}

std::string ZVEndpoints::articles(const std::string& categoryId, const std::string& paging) const {
    // Only the category is escaped. `paging` is several segments already joined, and its slashes
    // have to survive.
    return tokenCallOnDomain("getjson/articles/", "/" + segment(categoryId) + paging + deviceMarkerQuery());
}

std::string ZVEndpoints::article(const std::string& categoryId, const std::string& articleId) const {
    return tokenCallOnDomain("getjson/article/", "/" + categoryId + "/" + articleId);
}

std::string ZVEndpoints::favourites(const std::string& deviceId) const {
    return tokenCallOnDomain("getjson/favorites/", "/" + segment(deviceId) + deviceMarkerQuery());
}

std::string ZVEndpoints::addFavourite(const std::string& itemId, const std::string& deviceId) const {
    // The device kind goes at the end as a path segment, not as a query, and a tablet adds
    // nothing. removeFavourite has the same shape, so change the two together.
    return tokenCallOnDomain("ajax/addFavorite/",
                             "/" + segment(itemId) + "/" + segment(deviceId) + (in_.phone ? "/smartphone" : ""));
}

std::string ZVEndpoints::removeFavourite(const std::string& itemId, const std::string& deviceId) const {
    return tokenCallOnDomain("ajax/removeFavorite/",
                             "/" + segment(itemId) + "/" + segment(deviceId) + (in_.phone ? "/smartphone" : ""));
}

std::string ZVEndpoints::searchPage() const { return tokenCallOnDomain("/search/", deviceMarkerQuery()); }

std::optional<std::string> ZVEndpoints::searchResults(const std::string& searchPageURL) const {
    const std::string domain = withTrailingSlash(in_.domain);
    // The page may name the search over http or https, whatever the base says.
    auto schemeless = [](const std::string& url) {
        const size_t colon = url.find("://");
        return colon == std::string::npos ? url : url.substr(colon + 3);
    };
    // An empty base is refused first, because every text starts with an empty one and any URL
    // would pass. The base's final "/" is part of the comparison: without it "h/6.0" would also
    // match "h/6.0x/search/". The comparison is case-sensitive.
    if (domain.empty() || !schemeless(searchPageURL).starts_with(schemeless(domain))) return std::nullopt;
    const size_t at = searchPageURL.find("/search/");
    if (at == std::string::npos) return std::nullopt;
    std::string results = searchPageURL;
    results.replace(at, 8, "/ajax/search/");
    return tokenCall(results);
}
std::string ZVEndpoints::sectionsPage() const { return tokenCallOnDomain("sections/", ""); }

// ---- Design --------------------------------------------------------------------------------------

std::string ZVEndpoints::allActiveTemplates(bool preview) const {
    // Preview is the caller's choice here and does not come from in_.preview. The first part is
    // wrapped in std::string because two plain literals cannot be joined with "+". A phone asking
    // for the preview gets "/smartphone?preview=true".
    return tokenCallOnDomain("getjson/getAllActiveTmpl/",
                             std::string(in_.phone ? "/smartphone" : "") + (preview ? "?preview=true" : ""));
}

std::string ZVEndpoints::templateNames(const std::string& kind) const {
    return tokenCallOnDomain("getjson/getTmplNames/", "/" + kind + deviceMarkerQuery());
}

std::string ZVEndpoints::singleKindTemplateNames(const std::string& kind) const {
    return tokenCallOnDomain("/getjson/getTmplNames/", "/" + kind);
}

std::string ZVEndpoints::categoryTemplateNamed(const std::string& name) const {
    // The template name already opens the query, so the phone marker has to follow with "&". On a
    // phone "Bold" gives "/?tmpl=Bold&dev=smartphone" after the network id.
    return tokenCallOnDomain("categories/", "/?tmpl=" + name + (in_.phone ? "&dev=smartphone" : ""));
}

std::string ZVEndpoints::articlesTemplateNamed(const std::string& name) const {
    return tokenCallOnDomain("articles/", "/16781/" + name + deviceMarkerQuery());
}

std::string ZVEndpoints::articleTemplateNamed(const std::string& name) const {
    return tokenCallOnDomain("article/", "/16781/" + name + deviceMarkerQuery());
}

std::string ZVEndpoints::articleTemplateOfNamesAnswer(const std::string& name) const {
    return tokenCallOnDomain("/article/", "/-1/" + name + deviceMarkerQuery());
}

std::string ZVEndpoints::toolbarTemplateNamed(const std::string& name) const {
    return tokenCallOnDomain("toolbar/", "/" + name + deviceMarkerQuery());
}

std::string ZVEndpoints::favouritesTemplate() const { return tokenCallOnDomain("/favorites/", deviceMarkerQuery()); }

std::string ZVEndpoints::sectionsTemplate() const { return tokenCallOnDomain("/sections/", deviceMarkerQuery()); }

std::string ZVEndpoints::categoryTemplate() const { return tokenCallOnDomain("/categories/", "/0" + deviceMarkerQuery()); }

std::string ZVEndpoints::articleTemplate() const { return tokenCallOnDomain("/article/", "/62960333" + deviceMarkerQuery()); }

// ---- Resources and the v1.0 API ------------------------------------------------------------------

std::string ZVEndpoints::publicationResource(const std::string& relative) const {
    // The resource base is the one kept without a trailing slash, so it is added here; `relative`
    // is passed without a leading one.
    return in_.resourceBase + "/" + in_.netId + "/" + relative;
}

// The API base must already end in "/", as the constructor does not complete it. The result ends
// in the network id without a slash, so a path put after it has to start with one.
std::string ZVEndpoints::apiNetworkBase() const { return tokenCall(in_.apiBase + in_.netId); }

// ---- Slideshow page ------------------------------------------------------------------------------

std::string ZVEndpoints::styleSettings() const { return onDomain("getjson/settings//"); }

std::string ZVEndpoints::sessionLengthRecord(const std::string& netId, const std::string& timeSpent,
                                             const std::string& deviceId, const std::string& deviceKind) const {
    // The network id is the caller's argument, not in_.netId, and the same holds for the article
    // view and share records.
    return record(in_.analyticsBase, "ajax/recordAppSessionLength", {netId, timeSpent, deviceId, deviceKind});
}

std::string ZVEndpoints::articleViewRecord(const std::string& netId, const std::string& articleId,
                                           const std::string& deviceId, const std::string& categoryId,
                                           const std::string& deviceType, const std::string& orientation) const {
    return record(in_.analyticsBase, "ajax/recordArticleView", {netId, articleId, deviceId, categoryId, deviceType, orientation});
}

std::string ZVEndpoints::viewerAppLaunchRecord(const std::string& userId, const std::string& userAccountId,
                                               const std::string& accountId, const std::string& appNetId) const {
    // This record goes to the content base in force, unlike the others, which use analyticsBase.
    // The query is added after record() returns, because as one of the values its "?" would be
    // escaped.
    return record(in_.domain, "records/recordViewerApplaunch", {userId, userAccountId, accountId, appNetId}) +
           "?device=" + viewerDeviceType();
}

std::string ZVEndpoints::shareRecord(const std::string& netId, const std::string& articleId, const std::string& channel,
                                     const std::string& deviceId, const std::string& deviceType) const {
    return record(in_.analyticsBase, "ajax/recordShare", {netId, articleId, channel, deviceId, deviceType});
}

// ---- Reviews and replies -----------------------------------------------------------------------

std::string ZVEndpoints::allReviews() const { return tokenCallOnDomain("reviews/"); }

std::string ZVEndpoints::itemReviews(const std::string& itemType, const std::string& itemId,
                                     const std::optional<std::string>& reviewId) const {
    std::string url = onDomain("reviews/", "/" + recordSegment(itemType) + "/" + recordSegment(itemId));
    // Without a review id the URL addresses the item's whole list; with one it names a single
    // review, as in "/article/12/3" after the network id. An empty string is not the same as no
    // id: it leaves a trailing "/".
    if (reviewId) url += "/" + recordSegment(*reviewId);
    return tokenCall(std::move(url));
}

std::string ZVEndpoints::reviewReplies(const std::string& reviewId, const std::optional<std::string>& replyId) const {
    std::string url = onDomain("reviews/reply/", "/" + recordSegment(reviewId));
    // Works like the review id in itemReviews: no reply id means all replies to the review, a
    // given one adds a last segment.
    if (replyId) url += "/" + recordSegment(*replyId);
    return tokenCall(std::move(url));
}

// ---- Books and custom content ------------------------------------------------------------------

namespace {

// A name that is already escaped as one segment: its escapes stay, anything else a path cannot
// hold is escaped.
std::string escapedSegment(const std::string& escaped) {
    // Allowing "%" is the one difference from segment: "My%20Book" stays as it is, where segment
    // would give "My%2520Book". A "/" is still escaped, so "A/B" becomes "A%2FB" and remains one
    // segment.
    return platform::addingPercentEncoding(escaped, platform::CharacterSet::urlPathAllowed().removing("/").adding("%"));
}

}  // namespace

std::string ZVEndpoints::bookList(const std::string& ownerId, const std::string& deviceId, const std::string& ownBy) const {
    // The owner is escaped for the path and the device id for the query, by different functions.
    // `ownBy` is inserted as given and is expected to be "0" or "1".
    return tokenCallOnDomain("books/", "/" + recordSegment(ownerId) + "?modDevid=" +
                                           ZVUtilities::encodedURLString(deviceId) + "&ownBy=" + ownBy);
}

std::string ZVEndpoints::book(const std::string& ownerId, const std::string& escapedName, const std::string& deviceId,
                              const std::string& ownBy) const {
    return tokenCallOnDomain("books/", "/" + recordSegment(ownerId) + "/" + escapedSegment(escapedName) +
                                           "?modDevid=" + ZVUtilities::encodedURLString(deviceId) + "&ownBy=" + ownBy);
}

std::string ZVEndpoints::bookRename(const std::string& ownerId, const std::string& escapedName,
                                    const std::string& deviceId) const {
    // "rename" is a path segment behind the book's name, so it has to come before the query. No
    // ownBy is sent on this route.
    return tokenCallOnDomain("books/", "/" + recordSegment(ownerId) + "/" + escapedSegment(escapedName) +
                                           "/rename?modDevid=" + ZVUtilities::encodedURLString(deviceId));
}

std::string ZVEndpoints::customContentAll() const { return tokenCallOnDomain("customContent/getContent/"); }

std::string ZVEndpoints::customContentOfEntity(const std::string& entityType, const std::string& entityId) const {
    // The type and id follow the network id here. customContentAllForOpening and
    // customContentEntity have the type in front of it, so the three routes cannot stand in for
    // one another.
    return tokenCallOnDomain("customContent/getContent/", "/" + recordSegment(entityType) + "/" + recordSegment(entityId));
}

std::string ZVEndpoints::customContentAllForOpening() const {
    return tokenCallOnDomain("customContent/getContent/article/");
}

std::string ZVEndpoints::customContentEntity(const std::string& entityType, const std::string& id) const {
    // The type is a variable part ahead of the network id, so the URL is joined from in_.domain
    // directly and then handed to tokenCall.
    return tokenCall(in_.domain + "customContent/" + recordSegment(entityType) + "/" + in_.netId + "/" + recordSegment(id));
}

// ---- Short links ---------------------------------------------------------------------------------

std::string ZVEndpoints::shortLink() const { return in_.shortLinkHost + "/s"; }

std::string ZVEndpoints::urlShortening(const std::string& longURL) const {
    // The build's access token rides in the query: no log line (a failed request's) shows it.
    if (!in_.urlShorteningToken.empty()) platform::keepOutOfLog(in_.urlShorteningToken);
    // The link usually has its own "?" and "&", which would be read as parameters of this request
    // if it went in unescaped. The base is used as given and the route starts with "/", so the
    // base should have no trailing slash.
    return in_.urlShorteningBase + "/v3/shorten?format=txt&access_token=" +
           ZVUtilities::encodedURLString(in_.urlShorteningToken) +
           "&longUrl=" + ZVUtilities::encodedURLString(longURL);
}

// ---- Viewer mode: account sign-in --------------------------------------------------------------

std::string ZVEndpoints::viewerDeviceType() const { return in_.phone ? "ios_smartphone" : "ios_tablet"; }

std::string ZVEndpoints::accountSignIn() const {
    // This route brings its own "5.0/", while accountSignInOnDomain takes whatever version folder
    // the content base already ends in. Neither passes through tokenCall, so both keep the scheme
    // of their base.
    return in_.signInBase + "5.0/secure/index?device=" + viewerDeviceType();
}

std::string ZVEndpoints::accountSignInOnDomain() const {
    return in_.domain + "secure/index?device=" + viewerDeviceType();
}

std::string ZVEndpoints::forgotPassword() const { return in_.cmsSite + "forgotpasswordnew.aspx"; }

// ---- Viewer mode: workspace, terms and support pages -----------------------------------------------

std::string ZVEndpoints::workspaceStatusObject() const {
    // Uses the workspace's own id, not the publication's in_.netId. The slash before "4.0" comes
    // from the constructor, as it does for the terms and support pages; with an empty base the
    // result is only a relative path.
    return in_.workspaceServer + "4.0/cache/statusObject/" + in_.workspaceNetId;
}

std::string ZVEndpoints::webSignIn() const { return in_.domain + "secure"; }

std::string ZVEndpoints::termsOfService() const { return in_.termsSite + "terms-of-service/"; }

std::string ZVEndpoints::supportRequest() const { return in_.supportSite + "anonymous_requests/new"; }
