#pragma once
// The template page format: how a server template is filled before it is loaded. Pure functions
// of the template text and values; the page view (ZVNewsArticleView) gathers the values from the
// content model, the cache and the defaults and calls these.
//
// What a template may hold and what fills it:
//   "{jsonStr}"                 the page JSON, or "[]" when the settings say fetchData other than "true"
//   "{adStr}"                   the cached ad JSON ("" literal when none), or "{}" when fetchAd is not "true"
//   oIP.params = {};            the screen's parameters in place of the braces
//   oIP.registerSettings('…');  the page settings (read, never changed)
//   <!-- CONTROL_SETTINGS … --> the page layout (objCnt, pObjCnt, lObjCnt, paging, …)
//   </head>                     the inserted script of oIP properties goes before every one
//
// Every fill of a place is a platform::PageScript: code of ours with values put in through its
// escaping (JavaScript literals, quoted texts), so page content never becomes code and never ends
// the script element it stands in; raw text does not go into a page. The places are filled in one pass
// over the template text: a value put into the page is never searched for places again, so content
// holding "{adStr}", "{jsonStr}" or "</head>" stays the text it was.

#include "platform/Values.h"
#include "platform/ui/PageScript.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zvpage {

using platform::Json;
using platform::PageScript;

// The values the inserted oIP script may carry. Optional entries that are missing are written as
// the script's "no value".
struct SkeletonValues {
    std::optional<Json> skeleton;                     // oIP.oSkeleton (fetchSkeleton "true")
    std::vector<std::string> offlineCatIds;           // oIP.oOfflineCatIds (fetchOfflineCatIds "true")
    std::optional<Json> cacheStatus;                  // oIP.oCacheStatus (fetchCacheStatus present)
    std::string deviceId;                             // oIP.oDeviceId
    std::optional<Json> deviceInfo;                   // oIP.oDeviceInfo
    std::optional<Json> hashValues;                   // oIP.oHash (hashValues present)
    std::optional<Json> cacheStatusDelta;             // oIP.oCacheStatusDelta (fetchCacheStatus "true")
    bool isOffline = false;                           // oIP.isOffline
    std::optional<std::string> currentCategoryStamp;  // oIP.currCatTS
    std::optional<Json> localizationMessages;         // oIP.oLocalizationMessages
    std::optional<Json> urlMappings;                  // oIP.urlMappings
};

// What fills a template's places; a place whose fill is nil stays as it is.
struct PageFills {
    std::vector<PageScript> beforeHeadEnd;     // each a script element put before every "</head>"
    std::optional<PageScript> adStr;           // the text for "{adStr}"
    std::optional<Json> parameters;            // each empty oIP.params initialiser (an object with entries)
    std::optional<PageScript> jsonStr;         // the text for "{jsonStr}"
    // Without `jsonStr`: writes the text for "{jsonStr}" at the end of the page being built, in
    // place (the whole content is megabytes: no text of it is made apart from the page). Room for
    // about `jsonSizeHint` bytes is set aside in the page before.
    std::function<void(platform::PageScriptWriter& page)> writeJson;
    size_t jsonSizeHint = 0;
    std::optional<PageScript> appSettings;     // the text for "\"{appSettings}\"" (the quotes go too)
};
// The template with its places filled, in one pass over the template text only.
std::string fillPlaces(const std::string& html, const PageFills& fills);

// The text "{adStr}" takes: "{}" when `settings` say fetchAd other than "true", else the cached ad
// JSON as a literal ("" when there is none or it does not parse).
PageScript adText(const std::optional<Json>& settings, const std::optional<std::string>& cachedAdJson);
// The text "{jsonStr}" takes: "[]" when `settings` say fetchData other than "true", else the page
// JSON as a literal (null without one).
PageScript jsonText(const std::optional<Json>& settings, const std::optional<Json>& pageJson);
PageScript jsonText(const std::optional<Json>& settings, const Json* pageJson);
// The same for a page JSON given as the text dump() made of it.
PageScript jsonTextOfDump(const std::optional<Json>& settings, std::string dumped);
// jsonText and jsonTextOfDump written at the end of `page` instead (PageFills::writeJson).
void appendJsonText(platform::PageScriptWriter& page, const std::optional<Json>& settings, const Json* pageJson);
void appendJsonTextOfDump(platform::PageScriptWriter& page, const std::optional<Json>& settings, const std::string& dumped);
// `<script …>statements</script>`, as it goes before "</head>".
std::string scriptElement(const PageScript& statements);

// The page settings a template registers, or nil (see zvscreens::getRegisterSettingInfoFromContent).
std::optional<Json> registerSettings(const std::string& html);

// `text` with every occurrence of `from` replaced by `to`.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// A value as a JavaScript literal (JSON with "</" written "<\/").
PageScript literal(const Json& value);
// The same for a value's JSON text as dump() made it (text stored as JSON).
PageScript literalOfDump(std::string dumped);
// Text between single quotes in a script ('…'): the page reads exactly `text`.
PageScript quotedText(const std::string& text);
// JSON text from outside as a literal; nil when it does not parse.
std::optional<PageScript> literalOfJsonText(const std::optional<std::string>& text);

// The statements of the sections page's script, in their order: device id and information, the
// skeleton (fetchSkeleton "true"), the cache-status delta (fetchCacheStatus "true"), the messages
// and the URL mappings; nothing of the offline ids, cache status, hash values or offline state.
PageScript sectionsOIPStatements(const Json& settings, const SkeletonValues& values);
// The statements of the inserted script, in their order, for the settings.
PageScript oIPStatements(const Json& settings, const SkeletonValues& values);
// The template with `<script …>statements</script>` before every "</head>".
std::string insertScriptBeforeHeadEnd(const std::string& html, const PageScript& statements);

// "{adStr}" filled by the settings of `html` (fetchAd) and the cached ad JSON text.
std::string replaceAdString(const std::string& html, const std::optional<std::string>& cachedAdJson);
// Each empty "oIP.params = {}" initialiser gets `parameters` (a dictionary); anything else, or
// no parameters, leaves the HTML unchanged. The quoted forms ('{}' and "{}") get the JSON text as
// a string of that quote kind.
std::string replaceParameterString(const std::string& html, const std::optional<Json>& parameters);
// "{jsonStr}" filled with the page JSON, or "[]" when `settings` say fetchData other than "true".
// A page without JSON gets null.
std::string replaceJsonString(const std::string& html, const std::optional<Json>& settings,
                              const std::optional<Json>& pageJson);
// The search page's script: oIP.params ={'searchterm':'<term>'} before every "</head>".
std::string appendSearchTerm(const std::string& html, const std::string& term);
// The backup page form: "{jsonStr}" becomes '' (an empty script string).
std::string replaceJsonStringWithEmpty(const std::string& html);

// The page layout a template declares in its "CONTROL_SETTINGS" comment: the recognised names
// ("objCnt", "pObjCnt", "lObjCnt", "paging", "swipeCnt", "preLoad", "hideToolbar", "displayAd",
// "allowRightPanning", "fetchAll") with their values; without the comment or any recognised
// name: objCnt "1", pObjCnt "1", lObjCnt "1", paging "true".
Json getPageControllerInfoFromContent(const std::string& html);

// The blank pages of interstitial ad pages.
std::string blankWhitePageHTML();
std::string noInternetAdPageHTML();
// The page of an ad slot whose ad did not load in time.
std::string adNotLoadedPageHTML();

// Page sizes of a category page from its template attributes (nil: none) and the source count:
// {portrait, landscape}; `previousLandscape` stays when the attributes say nothing of it.
// Counts below 1 are not page sizes: they fall back to the default of 4 (portrait) and the
// previous landscape size.
std::pair<int, int> categoryPageSizes(const std::optional<Json>& attributes, int sourceCount, int previousLandscape);
// Items i*n … i*n+n-1 of `source` that exist (an empty array when none or n < 1).
Json slice(const Json& source, long long pageIndex, int itemsPerPage);

}  // namespace zvpage
