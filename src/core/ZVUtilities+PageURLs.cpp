// Page kinds and page URLs: the kind tables, the URL classifier, the parsing of server page URLs
// and their queries, the tests for special URLs, placeholder substitution and resource tests.
// All pure functions of their arguments and of the server bases; nothing here touches the
// network or the disk.

#include "core/NSString+TemplateAdditions.h"
#include "core/NSURL+Addtions.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/Regex.h"
#include "platform/Url.h"

#include <array>

using platform::Json;

namespace {

// ---- small text helpers (the platform's rules for texts) ------------------------------------

// A text never contains the empty text.
bool containsNonEmpty(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

bool hasSuffix(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Pieces of the text between occurrences of the separator; always at least one piece.
std::vector<std::string> componentsSeparatedBy(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

void replaceOccurrences(std::string& text, const std::string& target, const std::string& replacement) {
    if (target.empty()) return;
    for (size_t at = 0; (at = text.find(target, at)) != std::string::npos; at += replacement.size())
        text.replace(at, target.size(), replacement);
}

// Last component of a URL or path text, trailing "/" ignored ("http://h/api/6.0/" gives "6.0").
std::string lastPathComponent(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const size_t slash = text.rfind('/');
    return slash == std::string::npos || text.size() == 1 ? text : text.substr(slash + 1);
}

// The text before the first "?".
std::string pageUrlWithoutQuery(const std::string& text) { return text.substr(0, text.find('?')); }

bool endsWithAny(const std::string& text, std::initializer_list<const char*> suffixes) {
    for (const char* suffix : suffixes)
        if (hasSuffix(text, suffix)) return true;
    return false;
}

// Query pairs "k=v" separated by "&"; a pair kept only when it splits into exactly two pieces.
Json pairsOfQuery(const std::optional<std::string>& query) {
    Json params = Json::object();
    if (!query) return params;
    for (const std::string& pair : componentsSeparatedBy(*query, "&")) {
        const auto pieces = componentsSeparatedBy(pair, "=");
        if (pieces.size() == 2) params[pieces[0]] = pieces[1];
    }
    return params;
}

// Path and query of the text: path up to the first "?", query up to a second "?" (if any).
std::pair<std::string, std::optional<std::string>> splitAtQuestionMark(const std::string& text) {
    const auto pieces = componentsSeparatedBy(text, "?");
    return {pieces[0], pieces.size() > 1 ? std::optional<std::string>(pieces[1]) : std::nullopt};
}

// Dictionary equality without regard to key order.
bool sameDictionary(const Json& a, const Json& b) {
    if (!a.is_object() || !b.is_object() || a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
        const auto it = b.find(key);
        if (it == b.end() || *it != value) return false;
    }
    return true;
}

// ---- the page-kind table -----------------------------------------------------------------------

struct PageKind {
    const char* templateString;   // template kind name
    const char* settingsKey;      // word of the server's template settings
    const char* folderName;       // sub-folder in the template cache
    const char* storedFileName;   // stored name of a template without a name
    const char* namesFile;        // cache file listing the kind's template names
    const char* screenClass;      // screen that shows the kind
};

// Index = page kind; 0 is unused. nullptr answers nil.
const std::array<PageKind, 16>& pageKinds() {
    static const std::array<PageKind, 16> kinds = {{
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"ZVCategories", "categories", "categories", kCategoryStoredPath.c_str(), JSCategoryNameURL.c_str(), "ZVHomeViewController"},
        {"ZVArticles", "articles", "articles", kArticlesStoredPath.c_str(), JSArticlesNameURL.c_str(), "ZVArticlesViewController"},
        {"ZVArticle", "article", "article", kArticleStoredPath.c_str(), JSArticleNameURL.c_str(), "ZVArticleViewController"},
        {"ZVSearch", "search", "search", kSearchStoredPath.c_str(), KSearchTemplateNames.c_str(), "ZVSearchViewController"},
        {"ZVFavorites", "favorites", "favorites", kFavoritesPath.c_str(), KFavoriteTemplateNames.c_str(), "ZVFavoriteViewController"},
        {"ZVSections", "sections", "sections", kSectionsPath.c_str(), KSectionTemplateNames.c_str(), "ZVSectionsViewController"},
        {nullptr, nullptr, nullptr, nullptr, KCommunityTemplateNames.c_str(), "ZVSocialViewController"},
        {nullptr, nullptr, "social", nullptr, KSocialTemplateNames.c_str(), nullptr},
        {"Toolbar", nullptr, "Toolbar", nullptr, nullptr, nullptr},
        {"Bottom_Toolbar", nullptr, "Bottom_Toolbar", nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"DynamicToolbars", "toolbars", "DynamicToolbars", "DynamicToolbars", "ToolbarName", nullptr},
        {nullptr, nullptr, "All_Template", nullptr, nullptr, nullptr},
        {"ZVBook", nullptr, nullptr, nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr, "GenericVC"},
    }};
    return kinds;
}

std::optional<std::string> kindColumn(ZVTemplateType type, const char* PageKind::*column) {
    if (type < 1 || type > 15) return std::nullopt;
    const char* value = pageKinds()[static_cast<size_t>(type)].*column;
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// "Word" + "/" + "kind" patterns of content-server page URLs ("/6.0/articles").
std::string pagePattern(const std::string& version, const char* word) { return "/" + version + "/" + word; }

// A request's URL text, "" when it has none.
const std::string& urlTextOf(const platform::UrlRequest& request) { return request.url.absoluteString(); }

bool requestContains(const platform::UrlRequest& request, const std::string& part) {
    const std::string& text = urlTextOf(request);
    return !text.empty() && containsNonEmpty(text, part);
}

// A pattern compiled once (case-insensitive); nullopt, logged once, when it does not compile.
// A Regex may be used from several threads at once.
class CompiledPattern {
public:
    explicit CompiledPattern(const std::string& pattern) {
        platform::Error error;
        regex_ = platform::Regex::create(pattern, platform::Regex::CaseInsensitive, &error);
        if (!regex_) ZVLog("[URL] cannot use the pattern %s: %s", pattern.c_str(), error.localizedDescription().c_str());
    }
    // Matches in the text.
    std::vector<std::string> matchesOf(const std::string& text) const {
        std::vector<std::string> found;
        if (regex_)
            for (const auto& match : regex_->matches(text)) found.push_back(match.text());
        return found;
    }

private:
    std::optional<platform::Regex> regex_;
};

}  // namespace

// ---- NSString(TemplateAdditions) ---------------------------------------------------------------

ZVTemplateType getTemplateTypeFromString(const std::string& urlText) {
    // Only the version word of the build's content base matters here.
    const std::string domain = ZVDomainURL.buildValue();
    const std::string version = lastPathComponent(domain);
    ZVLog("-->> is articles url: %s", pagePattern(version, "articles").c_str());

    // The order decides overlaps: "articles" before "article", categories anywhere wins.
    static const std::pair<const char*, ZVTemplateType> before[] = {
        {"categories", 1}, {"sections", 6}, {"articles", 2}, {"article", 3}, {"favorites", 5}, {"search", 4}};
    for (const auto& [word, kind] : before)
        if (containsNonEmpty(urlText, pagePattern(version, word))) return kind;
    if (containsNonEmpty(urlText, ZVAPIBaseURL.value()) && !containsNonEmpty(urlText, domain)) return 15;
    if (containsNonEmpty(urlText, pagePattern(version, "community"))) return 7;
    if (containsNonEmpty(urlText, pagePattern(version, "http"))) return 11;
    return 1;
}

// ---- NSURL(Addtions) ---------------------------------------------------------------------------

bool containsString(const platform::Url& url, const std::string& text) {
    return containsNonEmpty(url.absoluteString(), text);
}

// ---- Kind lookups ------------------------------------------------------------------------------

std::optional<std::string> ZVUtilities::getTemplateStringForType(ZVTemplateType type) {
    return kindColumn(type, &PageKind::templateString);
}

std::optional<std::string> ZVUtilities::getFolderNameForType(ZVTemplateType type) {
    return kindColumn(type, &PageKind::folderName);
}

std::optional<std::string> ZVUtilities::getTemplateStoredFilePathForType(ZVTemplateType type) {
    return kindColumn(type, &PageKind::storedFileName);
}

std::optional<std::string> ZVUtilities::getTemplateNamesFileForType(ZVTemplateType type) {
    return kindColumn(type, &PageKind::namesFile);
}

std::optional<std::string> ZVUtilities::getViewControllerNameFromTemplateType(ZVTemplateType type) {
    return kindColumn(type, &PageKind::screenClass);
}

std::optional<std::string> ZVUtilities::getTemplateAttributeFolderNameForType(int type) {
    static const char* const folders[] = {"js", "css", "misc", "images"};
    if (type < 0 || type > 3) return std::nullopt;
    return std::string(folders[type]);
}

ZVTemplateType ZVUtilities::getTemplateTypeForString(const std::string& text) {
    // Exact comparison in this order; "DynamicToolbars" and "ZVBook" are not recognised here.
    static const std::pair<const char*, ZVTemplateType> names[] = {
        {"ZVCategories", 1}, {"ZVArticles", 2}, {"ZVArticle", 3}, {"ZVSearch", 4},
        {"ZVSections", 6}, {"ZVFavorites", 5}, {"Toolbar", 9}, {"Bottom_Toolbar", 10}};
    for (const auto& [name, kind] : names)
        if (text == name) return kind;
    return 11;
}

ZVTemplateType ZVUtilities::getTemplateTypeForKeyString(const std::string& text) {
    static const std::pair<const char*, ZVTemplateType> keys[] = {
        {"categories", 1}, {"articles", 2}, {"article", 3}, {"search", 4},
        {"sections", 6}, {"favorites", 5}, {"toolbars", 12}};
    for (const auto& [key, kind] : keys)
        if (text == key) return kind;
    return 11;
}

// ---- Page URL parsing --------------------------------------------------------------------------

namespace {

// An article's public page on the platform's site, "<site>/4.0/<type>/<net>/<category>/<item>",
// names the same page as the content server's address does.
std::string publicPagesBase() {
    std::string site = ZVPublicPageSiteURL.value();
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site.empty() ? std::string() : site + "/4.0/";
}

}  // namespace

std::optional<Json> ZVUtilities::getURLAttributes(const std::optional<std::string>& urlString) {
    if (!urlString) return std::nullopt;
    const std::string& text = *urlString;
    const std::string apiBase = ZVAPIBaseURL.value();
    const std::string domain = ZVDomainURL.value();
    std::string base;
    // A base the build leaves empty names no page (every text would contain it).
    if (!apiBase.empty() && containsNonEmpty(text, apiBase))
        base = apiBase;
    else if (!domain.empty() && containsNonEmpty(text, domain))
        base = domain;
    else if (const std::string pages = publicPagesBase(); !pages.empty() && containsNonEmpty(text, pages))
        base = pages;
    else
        return std::nullopt;

    // The piece after the first occurrence of the base, up to a second one.
    const std::string afterBase = componentsSeparatedBy(text, base)[1];
    const auto [path, query] = splitAtQuestionMark(afterBase);

    Json attributes = Json::object();
    static const char* const names[] = {"type", "netID", "categoryID", "itemID"};
    const auto parts = componentsSeparatedBy(path, "/");
    for (size_t i = 0; i < parts.size() && i < 4; ++i) attributes[names[i]] = parts[i];
    attributes["params"] = pairsOfQuery(query);
    return attributes;
}

std::optional<Json> ZVUtilities::getAnyURLAttributes(const std::optional<std::string>& urlString) {
    if (!urlString) return std::nullopt;
    return Json{{"params", pairsOfQuery(splitAtQuestionMark(*urlString).second)}};
}

Json ZVUtilities::getQueryStringParametersForURL(const platform::Url& url) {
    Json params = Json::object();
    const std::string& text = url.absoluteString();
    const size_t question = text.find('?');
    if (question == std::string::npos) return params;
    for (std::string pair : componentsSeparatedBy(text.substr(question + 1), "&")) {
        const size_t keyStart = pair.find_first_not_of("&?=");
        if (keyStart == std::string::npos) continue;
        pair.erase(0, keyStart);
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        std::string value;
        if (equals != std::string::npos) {
            const size_t valueStart = pair.find_first_not_of('=', equals);
            if (valueStart != std::string::npos) value = pair.substr(valueStart);
        }
        params[key] = value;
    }
    return params;
}

std::optional<std::string> ZVUtilities::getValueForKey(const std::string& key,
                                                       const std::optional<platform::UrlRequest>& request) {
    if (!request) return std::nullopt;
    const platform::Url url(urlTextOf(*request));
    const auto query = url.query();
    if (!query) return std::nullopt;
    for (const std::string& pair : componentsSeparatedBy(*query, "&")) {
        // Split at the first "=" only, so values that hold "=" (base64) stay whole.
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && pair.compare(0, equals, key) == 0 && equals == key.size())
            return pair.substr(equals + 1);
    }
    return std::nullopt;
}

// ---- URL equality ------------------------------------------------------------------------------

bool ZVUtilities::isURL(const std::string& url, const std::string& otherURL) {
    const auto first = getURLAttributes(url);
    const auto second = getURLAttributes(otherURL);
    if (!first || !second) return false;
    if (!sameDictionary((*first)["params"], (*second)["params"])) return false;
    if (first->value("type", "") != second->value("type", "")) return false;
    // The network id must be there on both sides; the category and item may be absent on both.
    if (!first->contains("netID") || !second->contains("netID") || (*first)["netID"] != (*second)["netID"])
        return false;
    for (const char* optionalPart : {"categoryID", "itemID"}) {
        const bool inFirst = first->contains(optionalPart);
        if (inFirst != second->contains(optionalPart)) return false;
        if (inFirst && (*first)[optionalPart] != (*second)[optionalPart]) return false;
    }
    return true;
}

bool ZVUtilities::isURLRequestEqual(const std::optional<platform::UrlRequest>& request,
                                    const std::optional<platform::UrlRequest>& otherRequest) {
    return request && otherRequest && urlTextOf(*request) == urlTextOf(*otherRequest);
}

bool ZVUtilities::isRequest(const platform::UrlRequest& request,
                            const platform::UrlRequest& isEqualToRequestWithoutQueryParameter) {
    const auto decoded = [](const platform::UrlRequest& r) {
        return pageUrlWithoutQuery(decodedURLString(urlTextOf(r)).value_or(urlTextOf(r)));
    };
    return decoded(request) == decoded(isEqualToRequestWithoutQueryParameter);
}

// ---- URL tests ---------------------------------------------------------------------------------

bool ZVUtilities::isBackButtonURL(const platform::UrlRequest& request) {
    return requestContains(request, kBackButtonString);
}

bool ZVUtilities::isArticlesBackButtonURL(const platform::UrlRequest& request) {
    return requestContains(request, kArticlesBackButtonString);
}

bool ZVUtilities::isSectionsURL(const platform::UrlRequest& request) {
    return requestContains(request, kSectionButtonString);
}

bool ZVUtilities::isCategoryPoPOverURL(const platform::UrlRequest& request) {
    return requestContains(request, lastPathComponent(ZVDomainURL.buildValue()) + "/categories");
}

bool ZVUtilities::isFavoriteLoginURL(const platform::UrlRequest& request) {
    return requestContains(request, kFavoritesLoginString);
}

bool ZVUtilities::isSearchURL(const platform::UrlRequest& request) {
    return requestContains(request, kSearchString);
}

bool ZVUtilities::hasBaseURL(const platform::UrlRequest& request) {
    // Below the content server's base: its origin and its path, never its address appearing
    // elsewhere in the URL.
    const platform::Url base(ZVDomainURL.value());
    const std::string origin = platform::originOf(request.url);
    return !origin.empty() && origin == platform::originOf(base) && request.url.path().starts_with(base.path());
}

bool ZVUtilities::isCommunityPageURL(const platform::UrlRequest& request) {
    return requestContains(request, kCommunityString);
}

// ---- Placeholders and paths --------------------------------------------------------------------

std::string ZVUtilities::substitueURLParams(const std::string& text) {
    std::string result = text;
    static const std::string baseApiPlaceholder = "{{base_api_url}}";
    static const std::string netIdPlaceholder = "{{netid}}";
    if (containsNonEmpty(result, baseApiPlaceholder)) {
        // Host followed by "/v1.0": the base without its scheme and its trailing "/".
        std::string hostAndPath = ZVAPIBaseURL.value();
        const size_t scheme = hostAndPath.find("://");
        if (scheme != std::string::npos) hostAndPath.erase(0, scheme + 3);
        if (!hostAndPath.empty()) hostAndPath.pop_back();
        replaceOccurrences(result, baseApiPlaceholder, hostAndPath);
    }
    if (containsNonEmpty(result, netIdPlaceholder)) {
        if (const auto netId = getNetId())
            replaceOccurrences(result, netIdPlaceholder, *netId);
        else
            ZVLog("[URL] the build has no network id for %s", netIdPlaceholder.c_str());
    }
    return result;
}

platform::UrlRequest ZVUtilities::substitueURLParamsInRequest(const platform::UrlRequest& request) {
    return platform::UrlRequest::withString(substitueURLParams(urlTextOf(request)));
}

std::vector<std::string> ZVUtilities::getPhotoViewerURL(const std::string& text) {
    std::string items = decodedURLString(text).value_or(std::string());
    if (items.compare(0, JSImageViewerUrl.size(), JSImageViewerUrl) == 0) items.erase(0, JSImageViewerUrl.size());
    std::vector<std::string> pieces;
    for (std::string& piece : componentsSeparatedBy(items, "##"))
        if (!piece.empty()) pieces.push_back(std::move(piece));
    // Pieces alternate image URL and caption; an image counts only with its caption.
    std::vector<std::string> urls;
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) urls.push_back(pieces[i]);
    return urls;
}

std::string ZVUtilities::getTemplateResourceDirectory() { return lastPathComponent(ZVBaseResourceURL.buildValue()); }

std::string ZVUtilities::getDynamicPathFromURLString(const std::string& text) {
    // The resource base without its last component: scheme and host followed by "/".
    std::string prefix = ZVBaseResourceURL.buildValue();
    const std::string last = lastPathComponent(prefix);
    if (hasSuffix(prefix, last)) prefix.erase(prefix.size() - last.size());
    std::string result = text;
    replaceOccurrences(result, prefix, "");
    return result;
}

std::string ZVUtilities::deleteLastPathComponentFromURLString(const std::string& text) {
    // Only the final "/" + last piece goes; earlier pieces with the same name stay.
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(0, slash);
}

std::optional<std::string> ZVUtilities::getPathNameForLink(const std::optional<std::string>& link) {
    if (!link) return std::nullopt;
    return componentsSeparatedBy(*link, "/").back();
}

std::string ZVUtilities::encodedURLString(const std::string& text) {
    static const platform::CharacterSet allowed =
        platform::CharacterSet::urlAllowed().removing(":/=,!$&'()*+;[]@#?");
    return platform::addingPercentEncoding(text, allowed);
}

std::optional<std::string> ZVUtilities::decodedURLString(const std::string& text) {
    return platform::removingPercentEncoding(text);
}

// ---- Resource tests ----------------------------------------------------------------------------

bool ZVUtilities::isValidImageURL(const std::string& text) {
    return endsWithAny(pageUrlWithoutQuery(text), {".png", ".jpg", ".PNG", ".JPG", ".jpeg", ".JPEG", ".gif", ".GIF"});
}

bool ZVUtilities::isValidJavaScriptFileUrl(const std::string& text) { return hasSuffix(pageUrlWithoutQuery(text), ".js"); }

bool ZVUtilities::isValidCssFileUrl(const std::string& text) { return hasSuffix(pageUrlWithoutQuery(text), ".css"); }

bool ZVUtilities::isValidFontURL(const std::string& text) {
    return endsWithAny(text, {".ttf", ".woff", ".eot", ".OTF", ".otf", ".svg", ".svgz"});
}

bool ZVUtilities::validateUrl(const std::string& text) {
    static const auto regex =
        platform::Regex::create("(http|https)://((\\w)*|([0-9]*)|([-|_])*)+([\\.|/]((\\w)*|([0-9]*)|([-|_])*))+");
    return regex && regex->matchesWhole(text);
}

// ---- URLs in a text ----------------------------------------------------------------------------

std::optional<std::vector<std::string>> ZVUtilities::getHttpURLsForString(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::vector<std::string> urls;
    static const CompiledPattern pattern(urlRegEx);
    for (const std::string& match : pattern.matchesOf(*text))
        if (isValidImageURL(match)) urls.push_back(match.substr(0, match.find('"')));
    return urls;
}

std::optional<std::vector<std::string>> ZVUtilities::getFileURLsForString(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    // Pages rendered from the photo browser's image cache name files of any kind.
    const bool fromImageCache = containsNonEmpty(*text, "/Kelmora/");
    std::vector<std::string> urls;
    static const CompiledPattern pattern(urlFilePathRegEx);
    for (const std::string& match : pattern.matchesOf(*text))
        if (match.compare(0, 7, "file://") == 0 && (fromImageCache || isValidImageURL(match))) urls.push_back(match);
    return urls;
}
