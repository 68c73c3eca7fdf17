/*
 * Builds finished pages from template text by string work alone. The statement builders turn
 * settings and values into script text, and fillPlaces finds the marked places in the template and
 * splices the texts in. insertScriptBeforeHeadEnd and the replace functions for ad, parameters and
 * JSON are thin wrappers that set one fill each. Several fills belong in a single PageFills,
 * because chained wrappers would search text that an earlier one put in. The remaining functions
 * read the layout a template declares, turn it into page sizes and cut the item list into pages.
 */
#include "screens/ZVTemplatePageFormat.h"

#include "platform/Log.h"
#include "platform/Regex.h"
#include "platform/TextReplace.h"
#include "platform/ui/JavaScript.h"
#include "templates/ZVScreenServices.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>

namespace zvpage {

namespace {

const std::string kScriptOpen = "<script language=\"javascript\" type=\"text/javascript\">";
// Matched exactly and with case, so "</HEAD>" is not a place.
const std::string kHeadEnd = "</head>";
// What the script says for "no value", as the page has always received it.
const PageScript kNoValue = "(null)";
constexpr int kDefaultCategoryPageSize = 4;

// Only the exact text "true" switches a setting on; "True" or "1" does not.
bool isTrueText(const Json& settings, const char* key) { return platform::textForKey(settings, key) == "true"; }

// Works on the half-open range [start, end). In a text of blanks alone start meets end and the
// result is empty. Dropping '\r' matters for layout lines that end in "\r\n", since they are split
// at '\n' only.
std::string trimmed(const std::string& text) {
    const auto isBlank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t start = 0, end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

}  // namespace

std::optional<Json> registerSettings(const std::string& html) { return zvscreens::getRegisterSettingInfoFromContent(html); }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    return platform::replaceAll(text, from, to);
}

PageScript literal(const Json& value) { return PageScript::literal(value); }

PageScript literalOfDump(std::string dumped) { return PageScript::literalOfDump(std::move(dumped)); }

PageScript quotedText(const std::string& text) { return PageScript::quoted(text); }

// Missing, empty and unparsable text all give nullopt, and the caller picks the substitute. The
// literal is made from the parsed value, not from the incoming text.
std::optional<PageScript> literalOfJsonText(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    auto parsed = platform::parseJson(*text);
    if (!parsed) return std::nullopt;
    return literal(*parsed);
}

// Statements are joined without line breaks, so each has to bring its own semicolon. Some values
// are written as null when missing, while others drop their whole statement, which leaves that
// property of oIP unassigned.
PageScript oIPStatements(const Json& settings, const SkeletonValues& values) {
    PageScript s = "";
    if (isTrueText(settings, "fetchSkeleton")) {
        // No skeleton held: the statement still needs a right-hand side, or the whole inserted
        // script fails to parse.
        s += "oIP.oSkeleton =" + (values.skeleton ? literal(*values.skeleton) : PageScript("null")) + ";";
    }
    // The ids go in as one quoted text, not as an array: "12" and "34" become '12,34'. With no ids
    // the property is not set at all.
    if (isTrueText(settings, "fetchOfflineCatIds") && !values.offlineCatIds.empty()) {
        std::string joined;
        for (const auto& id : values.offlineCatIds) joined += (joined.empty() ? "" : ",") + id;
        s += "oIP.oOfflineCatIds =" + quotedText(joined) + ";";
    }
    // Presence of the key and its value are separate switches. With fetchCacheStatus "false" the
    // page gets oCacheStatus but no oCacheStatusDelta; with "true" it gets both.
    const bool fetchCacheStatus = platform::hasKey(settings, "fetchCacheStatus");
    if (fetchCacheStatus)
        s += "oIP.oCacheStatus = " + (values.cacheStatus ? literal(*values.cacheStatus) : kNoValue) + ";";
    s += "oIP.oDeviceId =" + quotedText(values.deviceId) + ";";
    s += "oIP.oDeviceInfo =" + (values.deviceInfo ? literal(*values.deviceInfo) : kNoValue) + ";";
    // Missing hash values become an empty object rather than null, so the page can look up a key
    // without checking first.
    if (platform::hasKey(settings, "hashValues"))
        s += "oIP.oHash =" + literal(values.hashValues.value_or(Json::object())) + ";";
    if (fetchCacheStatus && isTrueText(settings, "fetchCacheStatus"))
        s += "oIP.oCacheStatusDelta =" + (values.cacheStatusDelta ? literal(*values.cacheStatusDelta) : kNoValue) + ";";
    s += values.isOffline ? PageScript("oIP.isOffline =true;") : PageScript("oIP.isOffline =false;");
    // From here on a missing value writes no statement. For the URL mappings a JSON null counts as
    // missing too.
    if (values.currentCategoryStamp) s += "oIP.currCatTS =" + quotedText(*values.currentCategoryStamp) + ";";
    if (values.localizationMessages) s += "oIP.oLocalizationMessages =" + literal(*values.localizationMessages) + ";";
    if (values.urlMappings && !values.urlMappings->is_null()) s += "oIP.urlMappings =" + literal(*values.urlMappings) + ";";
    return s;
}

PageScript sectionsOIPStatements(const Json& settings, const SkeletonValues& values) {
    PageScript s = "";
    s += "oIP.oDeviceId =" + quotedText(values.deviceId) + ";";
    s += "oIP.oDeviceInfo =" + (values.deviceInfo ? literal(*values.deviceInfo) : kNoValue) + ";";
    if (isTrueText(settings, "fetchSkeleton"))
        s += "oIP.oSkeleton =" + (values.skeleton ? literal(*values.skeleton) : PageScript("null")) + ";";
    // Here the value must be "true"; the mere presence of the key, which is enough for
    // oCacheStatus in oIPStatements, writes nothing.
    if (isTrueText(settings, "fetchCacheStatus"))
        s += "oIP.oCacheStatusDelta =" + (values.cacheStatusDelta ? literal(*values.cacheStatusDelta) : kNoValue) + ";";
    if (values.localizationMessages) s += "oIP.oLocalizationMessages =" + literal(*values.localizationMessages) + ";";
    if (values.urlMappings && !values.urlMappings->is_null()) s += "oIP.urlMappings =" + literal(*values.urlMappings) + ";";
    return s;
}

std::string scriptElement(const PageScript& statements) { return kScriptOpen + statements.text() + "</script>"; }

// One list entry makes one script element. A template without "</head>" comes back unchanged.
std::string insertScriptBeforeHeadEnd(const std::string& html, const PageScript& statements) {
    PageFills fills;
    fills.beforeHeadEnd = {statements};
    return fillPlaces(html, fills);
}

PageScript adText(const std::optional<Json>& settings, const std::optional<std::string>& cachedAdJson) {
    // fetchAd stays null without settings, and a null counts as permission: only a value that is
    // present and not "true" suppresses the ad.
    const platform::Json* fetchAd = settings ? platform::objectForKey(*settings, "fetchAd") : nullptr;
    if (fetchAd && platform::textOf(*fetchAd) != "true") return "{}";
    // Cached ad JSON that does not parse is no ad: it goes in as the empty string.
    return literalOfJsonText(cachedAdJson).value_or(PageScript("\"\""));
}

// Hands on the address of the held value, so both overloads share one set of rules.
PageScript jsonText(const std::optional<Json>& settings, const std::optional<Json>& pageJson) {
    return jsonText(settings, pageJson ? &*pageJson : nullptr);
}

namespace {
// Data is wanted unless the settings hold a fetchData other than "true". The functions that
// produce or write the page JSON all ask here, so they agree on when "[]" goes in.
bool fetchesData(const std::optional<Json>& settings) {
    const platform::Json* fetchData = settings ? platform::objectForKey(*settings, "fetchData") : nullptr;
    return !fetchData || platform::textOf(*fetchData) == "true";
}
}  // namespace

// The setting is tested first, so "[]" goes in even when page JSON was supplied.
PageScript jsonText(const std::optional<Json>& settings, const Json* pageJson) {
    if (!fetchesData(settings)) return "[]";
    return pageJson ? literal(*pageJson) : PageScript("null");
}

PageScript jsonTextOfDump(const std::optional<Json>& settings, std::string dumped) {
    if (!fetchesData(settings)) return "[]";
    return literalOfDump(std::move(dumped));
}

// Has the same three cases in the same order as jsonText. A page built through writeJson matches
// one built through jsonStr only while the two stay alike, so change them together.
void appendJsonText(platform::PageScriptWriter& page, const std::optional<Json>& settings, const Json* pageJson) {
    if (!fetchesData(settings)) page.script("[]");
    else if (!pageJson) page.script("null");
    else page.literal(*pageJson);
}

void appendJsonTextOfDump(platform::PageScriptWriter& page, const std::optional<Json>& settings, const std::string& dumped) {
    if (!fetchesData(settings)) page.script("[]");
    else page.literalOfDump(dumped);
}

// The settings come from the same template, read before anything is filled in. A template that
// registers none still gets the cached ad.
std::string replaceAdString(const std::string& html, const std::optional<std::string>& cachedAdJson) {
    PageFills fills;
    fills.adStr = adText(registerSettings(html), cachedAdJson);
    return fillPlaces(html, fills);
}

std::string replaceParameterString(const std::string& html, const std::optional<Json>& parameters) {
    PageFills fills;
    fills.parameters = parameters;
    return fillPlaces(html, fills);
}

std::string replaceJsonString(const std::string& html, const std::optional<Json>& settings,
                              const std::optional<Json>& pageJson) {
    PageFills fills;
    fills.jsonStr = jsonText(settings, pageJson);
    return fillPlaces(html, fills);
}

// Works in two phases: collect the places as offsets into the untouched template, then copy the
// template from left to right with each place swapped for its text. For "a{adStr}b" and the fill
// "{}" the place is at 1 with length 7, and the result is "a{}b".
std::string fillPlaces(const std::string& html, const PageFills& fills) {
    // The places refer to their texts (the page's JSON may be megabytes): texts made here are
    // kept in `made` until the page is built.
    struct Place {
        size_t at = 0, length = 0;
        // Not owned: it points into `fills` or `made`, and stays empty when writesJson is set.
        std::string_view text;
        bool writesJson = false;  // the text is written by fills.writeJson
    };
    std::vector<Place> places;
    // A deque, because adding at its end leaves earlier elements where they are. In a growing
    // vector the strings would move, and views of short ones would dangle.
    std::deque<std::string> made;
    // A null text means no fill, so the token stays in the page. The search resumes behind each
    // hit.
    auto addEvery = [&](const std::string& token, const std::string* text) {
        if (!text) return;
        for (size_t at = html.find(token); at != std::string::npos; at = html.find(token, at + token.size()))
            places.push_back({at, token.size(), *text});
    };
    // Gives a pointer to the string inside the fill, not to a copy, so it stays valid as long as
    // `fills` does.
    const auto textOf = [](const std::optional<PageScript>& text) { return text ? &text->text() : nullptr; };
    // The place covers "</head>" itself, so the tag is put back after the elements. Two entries A
    // and B give two script elements in that order and then the tag, and every "</head>" shares
    // this one text.
    if (!fills.beforeHeadEnd.empty()) {
        std::string elements;
        for (const PageScript& statements : fills.beforeHeadEnd) elements += scriptElement(statements);
        addEvery(kHeadEnd, &made.emplace_back(elements + kHeadEnd));
    }
    addEvery("{adStr}", textOf(fills.adStr));
    // jsonStr wins when both are set. writeJson runs once for each "{jsonStr}" found, so it must
    // be able to write the same text again. With neither set, addEvery receives null and the token
    // stays.
    if (!fills.jsonStr && fills.writeJson) {
        const std::string token = "{jsonStr}";
        for (size_t at = html.find(token); at != std::string::npos; at = html.find(token, at + token.size()))
            places.push_back({at, token.size(), std::string_view(), true});
    } else {
        addEvery("{jsonStr}", textOf(fills.jsonStr));
    }
    addEvery("\"{appSettings}\"", textOf(fills.appSettings));
    if (fills.parameters && fills.parameters->is_object() && !fills.parameters->empty()) {
        // Compiled once and kept. It accepts spaces around "=", optional quotes and any letter
        // case, but the braces must be empty and the closing semicolon present, or the initialiser
        // is left alone.
        static const auto pattern =
            platform::Regex::create("oIP.params[ ]*=[ ]*['\"]*[{][}][',\"]*[;]", platform::Regex::CaseInsensitive);
        const std::string json = platform::toJsonText(*fills.parameters);
        for (const auto& match : pattern ? pattern->matches(html) : std::vector<platform::RegexMatch>()) {
            const std::string& found = match.text();
            // The character before the braces tells the form. In "oIP.params = '{}';" the braces
            // are at 14 and found[13] is the single quote; in "oIP.params = {};" it is a space,
            // and the plain object literal is used.
            const size_t braces = found.rfind("{}");
            const char quote = braces > 0 ? found[braces - 1] : ' ';
            // Between the template's own quotes the JSON is a string of that quote kind (the
            // quotes of the string are the template's own).
            std::string value = literal(*fills.parameters).text();
            if (quote == '\'') value = quotedText(json).text();
            else if (quote == '"') value = PageScript::doubleQuoted(json).text();
            // The quoting functions add outer quotes of their own. These are cut off, since the
            // template's pair is copied back with the text around the braces and would otherwise
            // be doubled.
            if (quote == '\'' || quote == '"') value = value.substr(1, value.size() - 2);
            places.push_back({match.range().location, match.range().length,
                              made.emplace_back(found.substr(0, braces) + value + found.substr(braces + 2))});
        }
    }
    // Places were gathered token by token, but the loops below move forward only and need them by
    // position.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
    // Works out the final length so that the page is allocated once. With a shorter text the
    // unsigned difference wraps, yet the sum is right: 100 bytes with "{jsonStr}" (9) replaced by
    // "[]" (2) give 93. For a written place a hint of 1600 reserves 1600 + 100 + 64 = 1764.
    size_t size = html.size();
    size_t done = 0;
    for (const auto& place : places) {
        if (place.at < done) continue;  // inside a place already filled
        // A written place may come out a little longer than its hint (escapes): room is left for
        // that. Room never written to costs no memory.
        size += (place.writesJson ? fills.jsonSizeHint + fills.jsonSizeHint / 16 + 64 : place.text.size()) - place.length;
        done = place.at + place.length;
    }
    std::string out;
    out.reserve(size);
    done = 0;
    for (const auto& place : places) {
        // Has to skip exactly the places the sizing loop skipped, or the reserved size no longer
        // fits what is written.
        if (place.at < done) continue;
        out.append(html, done, place.at - done);
        if (place.writesJson) {
            // The writer appends to `out` itself, so the template text before this place must
            // already be there.
            platform::PageScriptWriter writer(out);
            fills.writeJson(writer);
        }
        else out += place.text;
        done = place.at + place.length;
    }
    // Copies the tail behind the last place, which is the whole template when nothing was filled.
    out.append(html, done, std::string::npos);
    return out;
}

std::string appendSearchTerm(const std::string& html, const std::string& term) {
    // The replacement ends with "</head>" again, so the head stays closed. The lone statement
    // needs no semicolon, because the script element ends right after it.
    return replaceAll(html, kHeadEnd,
                      scriptElement("oIP.params ={'searchterm':" + quotedText(term) + "}") + kHeadEnd);
}

std::string replaceJsonStringWithEmpty(const std::string& html) {
    PageFills fills;
    fills.jsonStr = "''";
    return fillPlaces(html, fills);
}

// Reads lines of the form name/value after the first "CONTROL_SETTINGS". A line "objCnt / 6" gives
// objCnt the text "6"; values stay texts and are turned into numbers by categoryPageSizes. When a
// name occurs twice the later line wins.
Json getPageControllerInfoFromContent(const std::string& html) {
    static const std::array<const char*, 10> kNames = {"objCnt",  "pObjCnt",   "lObjCnt",     "paging",
                                                       "swipeCnt", "preLoad",  "hideToolbar", "displayAd",
                                                       "allowRightPanning", "fetchAll"};
    Json info = Json::object();
    const size_t start = html.find("CONTROL_SETTINGS");
    if (start != std::string::npos) {
        const size_t bodyStart = start + std::string("CONTROL_SETTINGS").size();
        // Without a closing "-->" the rest of the template is read as layout, and the list of
        // names is then what keeps ordinary markup lines out.
        const size_t end = html.find("-->", bodyStart);
        std::string body = html.substr(bodyStart, end == std::string::npos ? std::string::npos : end - bodyStart);
        while (!body.empty() && (body.front() == '\n' || body.front() == '\r')) body.erase(body.begin());
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
        size_t lineStart = 0;
        // lineStart moves past each line end, so the loop stops even when the last line has no
        // '\n'. An empty line has no slash and adds nothing.
        while (lineStart <= body.size()) {
            size_t lineEnd = body.find('\n', lineStart);
            if (lineEnd == std::string::npos) lineEnd = body.size();
            const std::string line = body.substr(lineStart, lineEnd - lineStart);
            // Splits at the first slash, so further slashes belong to the value.
            const size_t slash = line.find('/');
            if (slash != std::string::npos) {
                const std::string name = trimmed(line.substr(0, slash));
                if (std::find_if(kNames.begin(), kNames.end(), [&](const char* n) { return name == n; }) != kNames.end())
                    info[name] = trimmed(line.substr(slash + 1));
            }
            lineStart = lineEnd + 1;
        }
    }
    // The defaults replace an empty result only; they do not complete a partial one. A template
    // that declares just paging gets no objCnt here.
    if (info.empty()) info = Json{{"objCnt", "1"}, {"pObjCnt", "1"}, {"lObjCnt", "1"}, {"paging", "true"}};
    return info;
}

std::string blankWhitePageHTML() {
    return "<html><head><meta name=\"viewport\" content=\"initial-scale=1.0, maximum-scale=1.0, user-scalable=0\"/>"
           "</head><body style=\"background:white\"></body></html>";
}

std::string noInternetAdPageHTML() {
    // The script stands after the message, so the text is already in the document when the
    // navigation starts.
    return "<html><head><meta name=\"viewport\" content=\"initial-scale=1.0, maximum-scale=1.0, user-scalable=0\"/>"
           "</head><body style=\"background:black\"><div style=\"position: absolute; width:90%;  left:50%; top: 48%; "
           "margin-left: -45%; font-size:larger; color:white; text-align:center;\">No Internet Connection. Content "
           "can't be downloaded.</div><script>window.location = 'http://appsurl/finished';</script></body></html>";
}

std::string adNotLoadedPageHTML() {
    return "<html><head><meta name=\"viewport\" content=\"initial-scale=1.0, maximum-scale=1.0, user-scalable=0\"/>"
           "</head><body style=\"background:white\"><div style=\"position: absolute; width:90%;  left:50%; top: 48%; "
           "margin-left: -45%; font-size:larger; color:#555; text-align:center;\">The advertisement did not load. "
           "Swipe on to keep reading.</div><script>window.location = 'http://appsurl/finished';</script></body></html>";
}

// Tries paging first, then the pair of counts, then objCnt. With objCnt "6" alone the result is
// {6, 6}; with pObjCnt "4" and lObjCnt "6" it is {4, 6}. Without an attributes object portrait is
// 4 and landscape keeps previousLandscape if that is at least 1.
std::pair<int, int> categoryPageSizes(const std::optional<Json>& attributes, int sourceCount, int previousLandscape) {
    int portrait = kDefaultCategoryPageSize;
    int landscape = previousLandscape;
    if (attributes && attributes->is_object()) {
        const platform::Json* paging = platform::objectForKey(*attributes, "paging");
        std::string pagingText = paging ? platform::textOf(*paging) : std::string();
        // Lower-cased so that "True" and "TRUE" count as paging too, unlike the exact comparison
        // used for the page settings.
        std::transform(pagingText.begin(), pagingText.end(), pagingText.begin(), ::tolower);
        const int objCnt = platform::intValue(platform::textForKey(*attributes, "objCnt"));
        // With paging switched off everything goes on one page: 17 items give {17, 17}. A missing
        // paging entry does not count as off.
        if (paging && pagingText != "true") {
            portrait = landscape = sourceCount;
        } else if (platform::hasKey(*attributes, "pObjCnt") && platform::hasKey(*attributes, "lObjCnt")) {
            portrait = platform::intValue(platform::textForKey(*attributes, "pObjCnt"));
            landscape = platform::intValue(platform::textForKey(*attributes, "lObjCnt"));
            // One zero discards the whole pair: 0 and 6 with objCnt 5 give {5, 5}, not {5, 6}.
            if (portrait == 0 || landscape == 0) portrait = landscape = objCnt;
        } else {
            portrait = landscape = objCnt;
        }
    }
    // A page of no items (a zero or missing count) would make every page empty and the page
    // count a division by zero.
    if (portrait < 1) portrait = kDefaultCategoryPageSize;
    if (landscape < 1) landscape = kDefaultCategoryPageSize;
    return {portrait, landscape};
}

Json slice(const Json& source, long long pageIndex, int itemsPerPage) {
    Json out = Json::array();
    // These checks must come before the casts and the division: a negative index would turn into a
    // huge unsigned number, and a page size of 0 would be a divisor.
    if (!source.is_array() || itemsPerPage < 1 || pageIndex < 0) return out;
    // The walk covers the items that exist, not the page size a template names (which may be
    // any number), and the first index is found without multiplying past the array.
    const unsigned long long size = source.size();
    const unsigned long long perPage = static_cast<unsigned long long>(itemsPerPage);
    const unsigned long long page = static_cast<unsigned long long>(pageIndex);
    // With 10 items and 4 per page, page 2 passes (2 is not above 10 / 4 = 2) and yields items 8
    // and 9, while page 3 returns empty. With 8 items page 2 passes as well, but first and end are
    // both 8 and nothing is copied.
    if (page > size / perPage) return out;
    const unsigned long long first = page * perPage;
    const unsigned long long end = std::min(size, first + perPage);
    for (unsigned long long at = first; at < end; ++at) out.push_back(source[static_cast<size_t>(at)]);
    return out;
}

}  // namespace zvpage
