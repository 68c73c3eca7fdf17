#include "networking/ZVDownloadGate.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>

#include "documents/ZLDocumentBody.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVLaunchAttempt.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"

const std::string ZVJudgedAnswer::kNothing;
const platform::Json ZVJudgedAnswer::kNull;

ZVFailure ZVJudgedAnswer::failure() const {
    if (error_) return ZVFailure{kind_, error_};
    return ZVFailure{kind_, std::nullopt, statusCode(), verdict_.refusal};
}

class ZVJudgedAnswerMaker {
public:
    static ZVJudgedAnswer make(ZVDownloadKind kind, platform::HttpResult&& result, const std::string& name) {
        ZVJudgedAnswer answer;
        answer.kind_ = kind;
        answer.error_ = std::move(result.error);
        answer.response_ = std::move(result.response);
        answer.body_ = std::move(result.data);
        const std::string what = ZVDownloadGate::ruleFor(kind).name;
        if (answer.error_) {
            answer.reason_ = what + ": " + answer.error_->localizedDescription() + " (" + std::to_string(answer.error_->code) + ")";
            return answer;
        }
        if (!answer.response_) {
            answer.error_ = platform::Error{platform::kURLErrorDomain, platform::URLErrorBadServerResponse, {}};
            answer.reason_ = what + ": no answer";
            return answer;
        }
        const auto& response = *answer.response_;
        // A body the transfer wrote to a file is judged by the one who reads that file.
        const std::string_view body = result.savedToFile ? std::string_view() : std::string_view(answer.body_);
        answer.verdict_ = ZVDownloadGate::judge(
            kind, {response.statusCode, response.mimeType, body, response.expectedContentLength, name});
        if (!answer.verdict_.accepted()) {
            answer.reason_ = answer.verdict_.reason;
            // What was refused is no content: a report is read from it at most.
        }
        return answer;
    }

    // A transfer whose 2xx body went to the file at `bodyPath`: that file is judged in its place.
    static ZVJudgedAnswer makeFromFile(ZVDownloadKind kind, platform::HttpResult&& result, const std::string& bodyPath,
                                       const std::string& finalPath) {
        const bool inFile = result.savedToFile && !result.error && result.response;
        ZVJudgedAnswer answer = make(kind, std::move(result), finalPath);
        if (!inFile) return answer;
        const auto& response = *answer.response_;
        answer.verdict_ = ZVDownloadGate::judgeFile(
            kind, {response.statusCode, response.mimeType, {}, response.expectedContentLength, finalPath}, bodyPath);
        answer.reason_ = answer.verdict_.accepted() ? std::string() : answer.verdict_.reason;
        return answer;
    }
};

namespace ZVDownloadGate {

namespace {

using platform::Json;

constexpr long long kMebibyte = 1024LL * 1024;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Types that say nothing of what a resource is.
bool isUnspecificType(const std::string& type) {
    return type.empty() || type == "text/plain" || type == "application/octet-stream" || type == "binary/octet-stream";
}

bool isJsonType(const std::string& type) { return type == "application/json" || type == "text/json" || endsWith(type, "+json"); }

// A text that parses as a JSON object or array (a server's report, never a style sheet or font).
bool isJsonDocument(std::string_view body) {
    size_t start = 0;
    while (start < body.size() && std::isspace(static_cast<unsigned char>(body[start]))) ++start;
    if (start == body.size() || (body[start] != '{' && body[start] != '[')) return false;
    return platform::parseJson(body).has_value();
}

// ---- the kinds' own checks ---------------------------------------------------------------------------

// What a check says, by the refusal's class.
ZVCheckFinding passes() { return {}; }
ZVCheckFinding shape(std::string why) { return {ZVRefusal::WrongShape, std::move(why)}; }
ZVCheckFinding notItsKind(std::string why) { return {ZVRefusal::NotItsKind, std::move(why)}; }
ZVCheckFinding nothingInside(std::string why) { return {ZVRefusal::NothingInside, std::move(why)}; }
ZVCheckFinding cutShort(std::string why) { return {ZVRefusal::Cut, std::move(why)}; }
ZVCheckFinding ofAnotherType(const std::string& type) { return {ZVRefusal::WrongType, "of type " + type}; }
ZVCheckFinding report(std::string why) { return {ZVRefusal::ErrorObject, std::move(why)}; }

ZVCheckFinding noCheck(const ZVDownloadAnswer&, const Json*) { return passes(); }

// The settings every publication's answer is made of; an object holding none of them is no
// settings answer, whatever it holds.
ZVCheckFinding appSettingsCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value || value->empty()) return nothingInside("an empty object");
    static const char* const kSettings[] = {
        "netId", "appName", "includeTemplateTypes", "enableGetAllActiveTemplates", "localizationUrl",
        "contentOnLaunch", "badNetwork", "reqTimeout", "fetchAllReqTimeout", "CacheStatusTimeout",
        "B2FRefreshInterval", "backgroundToForegroundRefresh", "quitToLaunchRefresh", "fetch", "maxArticles",
        "orientation", "polling", "appCustomisation", "appsurlFinishTimeout", "isPushNotificationEnabled",
        "transitions", "analytics", "keysToDownload", "catKeysToDownload", "imageDownload", "documentDownload",
    };
    for (const char* key : kSettings)
        if (platform::objectForKey(*value, key)) return passes();
    return notItsKind("none of the app settings");
}

// An ad's record holds an ad's fields: its type, its id, its description, its pictures, where it
// leads.
bool isAdRecord(const Json& ad) {
    if (!ad.is_object()) return false;
    for (const char* field : {"ad_type", "ad_id", "ad_description", "images", "action_url", "adURL"})
        if (platform::objectForKey(ad, field)) return true;
    return false;
}

// The ads: an object of ad records under their names, at least one. A list is the server's "no
// interstitial ad": it holds ad records or nothing.
ZVCheckFinding adsCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value) return shape("no ads");
    if (value->is_object() && value->empty()) return nothingInside("no ads");
    for (const auto& [name, ad] : value->items())
        if (!isAdRecord(ad)) return shape(value->is_array() ? "a list entry that is no ad" : "an entry \"" + name + "\" that is no ad");
    return passes();
}

ZVCheckFinding messageTableCheck(const ZVDownloadAnswer&, const Json* value) {
    const Json* labels = value ? platform::objectForKey(*value, "iOSLabels") : nullptr;
    return labels && labels->is_object() ? passes() : shape("no \"iOSLabels\" object");
}

// The status: a list of entries, each a record of one tab.
ZVCheckFinding cacheStatusCheck(const ZVDownloadAnswer&, const Json* value) {
    const Json* cache = value ? platform::arrayForKey(*value, "cache") : nullptr;
    if (!cache) return shape("no \"cache\" list");
    for (const Json& entry : *cache)
        if (!entry.is_object()) return shape("a \"cache\" entry that is no record");
    return passes();
}

// The design: its templates by kind, each kind an object of named pages, and at least one page.
ZVCheckFinding templatesListCheck(const ZVDownloadAnswer&, const Json* value) {
    const Json* templates = value ? platform::objectForKey(*value, "templates") : nullptr;
    if (!templates || !templates->is_object()) return shape("no \"templates\" object");
    for (const auto& [kind, names] : templates->items())
        if (!names.is_object()) return shape("templates of kind " + kind + " are not a list of named pages");
    return passes();
}

// An article's record names its article: an "item_id" of text or a number.
bool namesAnArticle(const Json& record) {
    const Json* id = record.is_object() ? platform::objectForKey(record, "item_id") : nullptr;
    return id && (id->is_string() ? !id->get_ref<const std::string&>().empty() : id->is_number());
}

// A list of articles holds articles' records.
bool isArticleList(const Json& list) { return list.is_array() && std::all_of(list.begin(), list.end(), namesAnArticle); }

ZVCheckFinding articleListCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value || !value->is_array()) return shape("no list");
    return isArticleList(*value) ? passes() : shape("a list entry that is no article's record");
}

bool isCategoryList(const Json& list) {
    return list.is_array() && std::all_of(list.begin(), list.end(), [](const Json& c) {
               return c.is_object() && platform::objectForKey(c, "cid");
           });
}

bool holdsArticles(const Json& category) {
    const Json* cid = platform::objectForKey(category, "cid");
    const Json* list = cid ? platform::arrayForKey(category, platform::textOf(*cid)) : nullptr;
    return list && !list->empty();
}

// A category holds articles in its own list or in one of its subcategories'.
bool holdsArticlesWithin(const Json& category) {
    if (holdsArticles(category)) return true;
    if (const Json* subcats = platform::arrayForKey(category, "subcats"))
        for (const Json& sub : *subcats)
            if (sub.is_object() && holdsArticles(sub)) return true;
    return false;
}

// The categories sent beside the skeleton that lists them: every category at the skeleton's top
// is there (a list short of them is not the publication: no transfer broke off, so it is refused
// as of the wrong shape), and the publication holds an article.
ZVCheckFinding categoriesBesideSkeleton(const Json& categories, const Json& skeleton) {
    if (!isCategoryList(categories)) return shape("no list of categories");
    if (!isCategoryList(skeleton)) return shape("a skeleton entry that names no category");
    std::vector<std::string> sent;
    for (const Json& category : categories) {
        sent.push_back(platform::textOf(*platform::objectForKey(category, "cid")));
        const Json* articles = platform::objectForKey(category, sent.back());
        if (articles && !isArticleList(*articles)) return shape("a category whose articles are not all articles' records");
    }
    size_t listed = 0, missing = 0;
    for (const Json& entry : skeleton) {
        const Json* cid = platform::objectForKey(entry, "cid");
        ++listed;
        if (std::find(sent.begin(), sent.end(), platform::textOf(*cid)) == sent.end()) ++missing;
    }
    if (missing)
        return shape(std::to_string(listed - missing) + " of the " + std::to_string(listed) +
                        " categories the skeleton lists");
    if (std::none_of(categories.begin(), categories.end(), holdsArticlesWithin))
        return nothingInside("categories that hold no article");
    return passes();
}

// The skeleton beside an answer's "json", when the answer has one.
const Json* skeletonOf(const Json& value) { return value.is_object() ? platform::objectForKey(value, "skeleton") : nullptr; }

// A category's answer: {"json": the category asked for, holding its list of articles}, or a
// "json" that is empty or null (the category is gone). The root list ("-1") is a list of
// categories, bare or under "json" (beside its skeleton, the whole of it).
ZVCheckFinding categoryCheck(const ZVDownloadAnswer& answer, const Json* value) {
    if (!value) return shape("no category");
    if (answer.name == "-1") {
        if (isCategoryList(*value)) return passes();
        const Json* json = value->is_object() ? platform::objectForKey(*value, "json") : nullptr;
        const Json* skeleton = skeletonOf(*value);
        if (json && skeleton && skeleton->is_array()) return categoriesBesideSkeleton(*json, *skeleton);
        return json && isCategoryList(*json) ? passes() : shape("no list of categories");
    }
    const Json* json = value->is_object() ? platform::objectForKey(*value, "json") : nullptr;
    if (!json) return shape("no \"json\" category");
    if (json->is_null() || (json->is_structured() && json->empty())) return passes();
    if (!json->is_object()) return shape("a \"json\" that is no category");
    const Json* cid = platform::objectForKey(*json, "cid");
    if (!cid) return shape("a \"json\" without its \"cid\"");
    if (!answer.name.empty() && platform::textOf(*cid) != answer.name)
        return notItsKind("a \"json\" that is not category " + answer.name);
    const Json* articles = platform::objectForKey(*json, platform::textOf(*cid));
    if (articles && !articles->is_array()) return shape("a category whose articles are no list");
    if (articles && !isArticleList(*articles)) return shape("a category whose articles are not all articles' records");
    if (!articles && !platform::arrayForKey(*json, "subcats")) return shape("a category without its articles");
    return passes();
}

// The launch's content: beside the skeleton, "json" holds the categories it lists (or the one
// category asked for), whole. Other content answers (a report, a list of comments) are their
// caller's to read.
ZVCheckFinding contentCheck(const ZVDownloadAnswer& answer, const Json* value) {
    const Json* skeleton = value ? skeletonOf(*value) : nullptr;
    if (!skeleton) return passes();
    if (!skeleton->is_array()) return shape("a \"skeleton\" that is no list");
    const Json* json = platform::objectForKey(*value, "json");
    if (!json) return shape("no \"json\" beside the skeleton");
    if (json->is_array()) return categoriesBesideSkeleton(*json, *skeleton);
    // A launch whose category is gone has nothing to show.
    if (json->is_null() || (json->is_object() && json->empty())) return shape("no category beside the skeleton");
    ZVDownloadAnswer category = answer;
    category.name.clear();
    if (ZVCheckFinding one = categoryCheck(category, value); !one.passed()) return one;
    return holdsArticlesWithin(*json) ? passes() : nothingInside("a category that holds no article");
}

// The names of one page kind's templates: a list (what is no name in it the caller drops).
ZVCheckFinding templateNamesCheck(const ZVDownloadAnswer&, const Json* value) {
    return value && value->is_array() ? passes() : shape("no list of names");
}

ZVCheckFinding listOfObjectsCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value || !value->is_array()) return shape("no list");
    for (const Json& item : *value)
        if (!item.is_object()) return shape("a list item that is no record");
    return passes();
}

// The favourites: a list of the articles kept (an empty list: none are).
ZVCheckFinding favouritesCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value || !value->is_array()) return shape("no list of articles");
    for (const Json& item : *value)
        if (!namesAnArticle(item)) return shape("a favourite that names no article");
    return passes();
}

// One book's record: its name, and its items as a list.
ZVCheckFinding linkedBookCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value || value->empty()) return nothingInside("no book");
    if (!value->is_object()) return shape("a list, not one book's record");
    const Json* name = platform::objectForKey(*value, "book_name");
    if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) return shape("no \"book_name\"");
    const Json* content = platform::objectForKey(*value, "book_content");
    if (content && !content->is_array() && !content->is_null()) return shape("a \"book_content\" that is no list");
    return passes();
}

// The server's word on adding or removing a favourite: a text that says "success" (a JSON
// report, when it is one, by its own "success" or its failure). The text may come under any type
// (a script's default is HTML); an HTML page is still no word of the server's.
ZVCheckFinding favouriteChangeCheck(const ZVDownloadAnswer& answer, const Json*) {
    if (looksLikeWebPage(answer.body)) return {ZVRefusal::WebPage, "an HTML page"};
    if (isJsonDocument(answer.body)) {
        const auto value = platform::parseJson(answer.body);
        if (reportsFailure(*value)) return report("a report that the change failed");
    }
    return contains(answer.body, "success") ? passes() : notItsKind("no \"success\"");
}

// A report of a check is done only when it says so.
ZVCheckFinding successReportCheck(const ZVDownloadAnswer&, const Json* value) {
    const Json* success = value && value->is_object() ? platform::objectForKey(*value, "success") : nullptr;
    return success && platform::boolValue(*success) ? passes() : shape("no \"success\"");
}

// The accounts of a sign-in or a refresh: a list (or an object) of account records.
ZVCheckFinding appListCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value) return shape("no list of accounts");
    for (const Json& account : *value)
        if (!account.is_object()) return shape("an account that is no record");
    return passes();
}

// A page the reader reads for what it says: a page or text, never a JSON report.
ZVCheckFinding pageCheck(const ZVDownloadAnswer& answer, const Json*) {
    if (isJsonType(answer.mimeType) || isJsonDocument(answer.body)) return notItsKind("JSON, not a page");
    return passes();
}

// More articles for a page: a list of article records, not empty.
ZVCheckFinding pageDataCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value || !value->is_array()) return shape("no list of articles");
    if (value->empty()) return nothingInside("no articles");
    for (const Json& item : *value)
        if (!item.is_object()) return shape("an article that is no record");
    return passes();
}

// What a search found: a list of article records, or an object of them by key (a member that is
// null or an empty list or object is no result). A list of none is a search that found nothing.
ZVCheckFinding searchResultsCheck(const ZVDownloadAnswer&, const Json* value) {
    if (!value || !value->is_structured()) return shape("no results");
    for (const auto& [key, result] : value->items()) {
        if (value->is_object() && (result.is_null() || (result.is_structured() && result.empty()))) continue;
        if (!namesAnArticle(result)) return shape("a result that is no article's record");
    }
    return passes();
}

ZVCheckFinding shortLinkCheck(const ZVDownloadAnswer& answer, const Json* value) {
    if (const ZVCheckFinding success = successReportCheck(answer, value); !success.passed()) return success;
    const Json* data = platform::dictionaryForKey(*value, "data");
    const Json* link = data ? platform::objectForKey(*data, "shortlink") : nullptr;
    return link && link->is_string() && !link->get_ref<const std::string&>().empty() ? passes() : shape("no \"shortlink\"");
}

// The short link as text: one line that is no JSON report.
ZVCheckFinding shortUrlCheck(const ZVDownloadAnswer& answer, const Json*) {
    if (isJsonType(answer.mimeType) || isJsonDocument(answer.body)) return notItsKind("JSON, not a link");
    if (answer.body.find('\0') != std::string_view::npos) return notItsKind("a NUL byte in a link");
    return passes();
}

// A time stamp is a short text, never a JSON report.
ZVCheckFinding stampCheck(const ZVDownloadAnswer& answer, const Json*) {
    if (isJsonDocument(answer.body)) return notItsKind("JSON, not a time stamp");
    if (answer.body.find('\0') != std::string_view::npos) return notItsKind("a NUL byte in a time stamp");
    return passes();
}

// The slideshow's style: its colour settings, or the theme's colours.
ZVCheckFinding slideshowStyleCheck(const ZVDownloadAnswer&, const Json* value) {
    const Json* settings = value ? platform::objectForKey(*value, "color_settings") : nullptr;
    const Json* theme = value ? platform::objectForKey(*value, "theme") : nullptr;
    return (settings && settings->is_object()) || (theme && theme->is_object()) ? passes() : shape("no colour settings");
}

// The notifications are a list (an empty one: there are none); an object is a message at most.
ZVCheckFinding notificationListCheck(const ZVDownloadAnswer&, const Json* value) {
    return value && value->is_array() ? passes() : shape("no list of notifications");
}

ZVCheckFinding workspaceStatusCheck(const ZVDownloadAnswer&, const Json* value) {
    const Json* home = value ? platform::objectForKey(*value, "home") : nullptr;
    return home && home->is_string() ? passes() : shape("no \"home\" page");
}

// The article asked for (its id is the name): an object, or a list whose first entry is one,
// naming that article by its "item_id". Only a 200 carries it.
ZVCheckFinding linkedArticleCheck(const ZVDownloadAnswer& answer, const Json* value) {
    if (answer.status != 200) return {ZVRefusal::Status, "HTTP status " + std::to_string(answer.status) + ", not 200"};
    if (!value || value->empty()) return nothingInside("no article");
    const Json& article = value->is_array() ? value->front() : *value;
    if (isErrorObject(article) || reportsFailure(article)) return report("an error object in place of the article");
    if (!namesAnArticle(article)) return shape("no article (no \"item_id\")");
    if (!answer.name.empty() && platform::textOf(*platform::objectForKey(article, "item_id")) != answer.name)
        return notItsKind("not the article " + answer.name);
    return passes();
}

// A template is a page (or a piece of one): never a JSON report.
ZVCheckFinding templateCheck(const ZVDownloadAnswer& answer, const Json*) {
    if (isJsonType(answer.mimeType)) return ofAnotherType(answer.mimeType);
    if (answer.body.find('\0') != std::string_view::npos) return notItsKind("a NUL byte in a page");
    if (!platform::isValidUtf8(answer.body)) return notItsKind("a page that is not UTF-8 text");
    if (isJsonDocument(answer.body)) return notItsKind("JSON, not a page");
    return passes();
}

ZVCheckFinding styleSheetCheck(const ZVDownloadAnswer& answer, const Json*) {
    const std::string type = answer.mimeType;
    if (!isUnspecificType(type) && type != "text/css") return ofAnotherType(type);
    if (answer.body.find('\0') != std::string_view::npos) return notItsKind("a NUL byte in a text");
    if (isJsonDocument(answer.body)) return notItsKind("JSON, not a style sheet");
    return passes();
}

ZVCheckFinding scriptCheck(const ZVDownloadAnswer& answer, const Json*) {
    const std::string type = answer.mimeType;
    if (!isUnspecificType(type) && !contains(type, "javascript") && !contains(type, "ecmascript")) return ofAnotherType(type);
    if (answer.body.find('\0') != std::string_view::npos) return notItsKind("a NUL byte in a text");
    // A JSON array is a script; a JSON object is not (a block of labels is a syntax error).
    if (!answer.body.empty() && isJsonDocument(answer.body) && platform::parseJson(answer.body)->is_object())
        return notItsKind("a JSON object, not a script");
    return passes();
}

uint32_t bigEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A font says how long it is: WOFF in its header, TrueType and OpenType through their tables'
// places. One that is shorter than that was cut short.
ZVCheckFinding fontCheck(const ZVDownloadAnswer& answer, const Json*) {
    if (isJsonType(answer.mimeType) || isJsonDocument(answer.body)) return notItsKind("JSON, not a font");
    const std::string_view body = answer.body;
    if (startsWith(body, "wOFF") || startsWith(body, "wOF2")) {
        if (body.size() < 12 || bigEndian32(body, 8) != body.size()) return cutShort("a font cut short");
        return passes();
    }
    const bool sfnt = startsWith(body, std::string_view("\0\1\0\0", 4)) || startsWith(body, "OTTO") || startsWith(body, "true");
    if (!sfnt) return passes();  // another kind of font (EOT, SVG) is taken as it comes
    if (body.size() < 12) return cutShort("a font cut short");
    const size_t tables = (static_cast<unsigned char>(body[4]) << 8) | static_cast<unsigned char>(body[5]);
    if (body.size() < 12 + 16 * tables) return cutShort("a font cut short");
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * i;
        const uint64_t end = uint64_t(bigEndian32(body, record + 8)) + bigEndian32(body, record + 12);
        if (end > body.size()) return cutShort("a font cut short");
    }
    return passes();
}

// A picture is one the reader can draw: its header is read before anything is decoded, and one
// that announces more than the reader draws is refused, as a picture that is not whole is.
ZVCheckFinding pictureCheck(const ZVDownloadAnswer& answer, const Json*) {
    // A picture the server sends as text (SVG) is taken as it comes once it is no page.
    if (endsWith(lowerCase(answer.name.substr(0, answer.name.find_first_of("?#"))), ".svg")) {
        return isJsonDocument(answer.body) ? notItsKind("JSON, not a picture") : passes();
    }
    const auto header = platform::Image::readHeader(std::string(answer.body.substr(0, 256 * 1024)));
    if (!header) return notItsKind("no picture the decoder knows");
    const platform::Size size = header->pixelSize;
    const std::string dimensions = std::to_string(static_cast<long long>(size.width)) + "x" +
                                   std::to_string(static_cast<long long>(size.height));
    if (!(size.width >= 1 && size.height >= 1)) return notItsKind("a picture of " + dimensions + " pixels");
    if (!platform::Image::isDrawable(size))
        return {ZVRefusal::TooLarge, "a picture of " + dimensions + " pixels, more than the reader draws"};
    // A picture cut short lacks its end: PNG's last chunk, JPEG's end-of-image mark, GIF's trailer.
    const std::string_view body = answer.body;
    const auto tail = [body](size_t bytes) { return body.substr(body.size() - std::min(body.size(), bytes)); };
    if (header->mimeType == "image/png" && !contains(tail(64), "IEND")) return cutShort("a picture cut short");
    if (header->mimeType == "image/jpeg" && !contains(tail(64), "\xFF\xD9")) return cutShort("a picture cut short");
    if (header->mimeType == "image/gif" && !contains(tail(16), "\x3B")) return cutShort("a picture cut short");
    return passes();
}

ZVCheckFinding bundleCheck(const ZVDownloadAnswer& answer, const Json*) {
    if (!startsWith(answer.body, "PK\x03\x04")) return notItsKind("no zip archive");
    // An archive ends with its central directory's end record (and a comment of at most 64 KiB).
    const std::string_view body = answer.body;
    if (!contains(body.substr(body.size() - std::min<size_t>(body.size(), 65535 + 22)), "PK\x05\x06"))
        return cutShort("an archive cut short");
    return passes();
}

// What the document's own check said (ZLDocumentBody), by its class.
ZVCheckFinding documentFinding(std::string own) {
    if (own.empty()) return passes();
    ZVRefusal refusal = ZVRefusal::NotItsKind;
    if (contains(own, "web page")) refusal = ZVRefusal::WebPage;
    else if (contains(own, "only part") || contains(own, "cut short")) refusal = ZVRefusal::Cut;
    else if (contains(own, "without a document")) refusal = ZVRefusal::Empty;
    else if (contains(own, "too large")) refusal = ZVRefusal::TooLarge;
    return {refusal, std::move(own)};
}

ZVCheckFinding documentCheck(const ZVDownloadAnswer& answer, const Json*) {
    return documentFinding(ZLDocumentBody::refusalOfBody(answer.body, answer.name, answer.mimeType));
}

// ---- what an answer holding nothing is ---------------------------------------------------------------

// A state of the kind: the server says there is none (no favourites, no notifications, no toolbar).
constexpr ZVEmptyAnswer kEmptyIsAState{false};
// No answer of the kind: an empty body, list or object is refused and the last good copy stays.
constexpr ZVEmptyAnswer kEmptyRefused{true};

// A status lists the design's and the content's tabs, always.
bool cacheStatusHoldsNothing(const ZVDownloadAnswer&, const Json& value) {
    const Json* cache = platform::arrayForKey(value, "cache");
    return value.empty() || (cache && cache->empty());
}

// A design names at least one page.
bool templatesListHoldsNothing(const ZVDownloadAnswer&, const Json& value) {
    const Json* templates = platform::dictionaryForKey(value, "templates");
    if (!templates) return value.empty();
    return std::all_of(templates->begin(), templates->end(), [](const Json& names) { return names.is_object() && names.empty(); });
}

// The ads are an object of ads; a list is the server's "no interstitial ad", a state.
bool adsHoldNothing(const ZVDownloadAnswer&, const Json& value) { return value.is_object() && value.empty(); }

// A category the server still lists (its "json" is a category, not null or empty: gone) holds
// articles, in its own list or its subcategories'; the root list ("-1") lists categories.
bool categoryHoldsNothing(const ZVDownloadAnswer& answer, const Json& value) {
    if (value.empty()) return true;
    const Json* json = value.is_object() ? platform::objectForKey(value, "json") : nullptr;
    if (answer.name == "-1") return (json ? *json : value).is_structured() && (json ? *json : value).empty();
    if (!json || !json->is_object() || json->empty() || !platform::objectForKey(*json, "cid")) return false;
    return !holdsArticlesWithin(*json);
}

// Whether `value`, an answer of a kind whose empty answer is refused, holds nothing of the kind.
bool holdsNothing(const ZVEmptyAnswer& empty, const ZVDownloadAnswer& answer, const Json& value) {
    if (!empty.refused) return false;
    return empty.holdsNothing ? empty.holdsNothing(answer, value) : value.is_structured() && value.empty();
}

// ---- the table -------------------------------------------------------------------------------------

const std::vector<ZVDownloadRule> kTable = {
    // kind, name, JSON, bound, page, refusal, empty answer, as it came, own check
    {ZVDownloadKind::AppSettings, "app settings", ZVJsonShape::Object, 4 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, appSettingsCheck},
    {ZVDownloadKind::MessageTable, "message table", ZVJsonShape::Object, 4 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, messageTableCheck},
    {ZVDownloadKind::CacheStatus, "cache status", ZVJsonShape::Object, 4 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, ZVEmptyAnswer{true, cacheStatusHoldsNothing}, false, cacheStatusCheck},
    {ZVDownloadKind::TemplatesList, "templates list", ZVJsonShape::Object, 64 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, ZVEmptyAnswer{true, templatesListHoldsNothing}, false, templatesListCheck},
    {ZVDownloadKind::TemplateNames, "template names", ZVJsonShape::Any, 1 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, templateNamesCheck},
    {ZVDownloadKind::Template, "template", ZVJsonShape::None, 16 * kMebibyte, true, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, templateCheck},
    {ZVDownloadKind::StyleSheet, "style sheet", ZVJsonShape::None, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, styleSheetCheck},
    {ZVDownloadKind::Script, "script", ZVJsonShape::None, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, scriptCheck},
    {ZVDownloadKind::Font, "font", ZVJsonShape::None, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, fontCheck},
    {ZVDownloadKind::Picture, "picture", ZVJsonShape::None, 64 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, pictureCheck},
    {ZVDownloadKind::Bundle, "bundle", ZVJsonShape::None, 256 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, bundleCheck},
    {ZVDownloadKind::Content, "content", ZVJsonShape::ObjectOrArray, 64 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, contentCheck},
    {ZVDownloadKind::Ads, "ads list", ZVJsonShape::ObjectOrArray, 4 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, ZVEmptyAnswer{true, adsHoldNothing}, false, adsCheck},
    {ZVDownloadKind::Favourites, "favourites", ZVJsonShape::ObjectOrArray, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, favouritesCheck},
    {ZVDownloadKind::Document, "document", ZVJsonShape::None, 2048 * kMebibyte, false, ZVRefusalEffect::NothingKept, kEmptyRefused, false, documentCheck},
    {ZVDownloadKind::Books, "books", ZVJsonShape::Object, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, noCheck},
    {ZVDownloadKind::CustomContent, "custom content", ZVJsonShape::Object, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, noCheck},
    {ZVDownloadKind::Reviews, "reviews", ZVJsonShape::Object, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, noCheck},
    {ZVDownloadKind::PushRegistration, "push registration", ZVJsonShape::Any, 1 * kMebibyte, false, ZVRefusalEffect::FailRequest, kEmptyIsAState, false, noCheck},
    {ZVDownloadKind::DeepLinkArticle, "linked article", ZVJsonShape::ObjectOrArray, 16 * kMebibyte, false, ZVRefusalEffect::NothingKept, kEmptyRefused, false, linkedArticleCheck},
    {ZVDownloadKind::Category, "category", ZVJsonShape::ObjectOrArray, 64 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, ZVEmptyAnswer{true, categoryHoldsNothing}, false, categoryCheck},
    {ZVDownloadKind::ArticleList, "article list", ZVJsonShape::ObjectOrArray, 64 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, articleListCheck},
    {ZVDownloadKind::BookList, "book list", ZVJsonShape::ObjectOrArray, 16 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, listOfObjectsCheck},
    {ZVDownloadKind::LinkedBook, "linked book", ZVJsonShape::ObjectOrArray, 16 * kMebibyte, false, ZVRefusalEffect::NothingKept, kEmptyRefused, false, linkedBookCheck},
    {ZVDownloadKind::FavouriteChange, "favourite change", ZVJsonShape::None, 1 * kMebibyte, true, ZVRefusalEffect::FailRequest, kEmptyRefused, false, favouriteChangeCheck},
    {ZVDownloadKind::AppList, "app list", ZVJsonShape::ObjectOrArray, 8 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, appListCheck},
    {ZVDownloadKind::PasswordReset, "password reset", ZVJsonShape::None, 1 * kMebibyte, true, ZVRefusalEffect::FailRequest, kEmptyRefused, false, pageCheck},
    {ZVDownloadKind::PageData, "more articles", ZVJsonShape::ObjectOrArray, 64 * kMebibyte, false, ZVRefusalEffect::NothingKept, kEmptyRefused, false, pageDataCheck},
    {ZVDownloadKind::SearchResults, "search results", ZVJsonShape::ObjectOrArray, 16 * kMebibyte, false, ZVRefusalEffect::FailRequest, kEmptyIsAState, false, searchResultsCheck},
    {ZVDownloadKind::RemoteCall, "remote call", ZVJsonShape::None, 16 * kMebibyte, true, ZVRefusalEffect::FailRequest, kEmptyIsAState, true, noCheck},
    {ZVDownloadKind::GenericBackend, "backend answer", ZVJsonShape::ObjectOrArray, 64 * kMebibyte, false, ZVRefusalEffect::FailRequest, kEmptyIsAState, false, noCheck},
    {ZVDownloadKind::ShortLink, "short link", ZVJsonShape::Object, 64 * 1024, false, ZVRefusalEffect::FailRequest, kEmptyRefused, false, shortLinkCheck},
    {ZVDownloadKind::ShortUrl, "short URL", ZVJsonShape::None, 64 * 1024, false, ZVRefusalEffect::FailRequest, kEmptyRefused, false, shortUrlCheck},
    {ZVDownloadKind::SlideshowStyle, "slideshow style", ZVJsonShape::Object, 1 * kMebibyte, false, ZVRefusalEffect::NothingKept, kEmptyRefused, false, slideshowStyleCheck},
    {ZVDownloadKind::NotificationList, "notifications", ZVJsonShape::ObjectOrArray, 2 * kMebibyte, false, ZVRefusalEffect::KeepLastGood, kEmptyIsAState, false, notificationListCheck},
    {ZVDownloadKind::TemplateStamp, "templates' time stamp", ZVJsonShape::None, 64 * 1024, false, ZVRefusalEffect::KeepLastGood, kEmptyRefused, false, stampCheck},
    {ZVDownloadKind::SignInCheck, "sign-in check", ZVJsonShape::Object, 1 * kMebibyte, false, ZVRefusalEffect::FailRequest, kEmptyRefused, false, successReportCheck},
    {ZVDownloadKind::WorkspaceStatus, "workspace status", ZVJsonShape::Object, 256 * 1024, false, ZVRefusalEffect::NothingKept, kEmptyRefused, false, workspaceStatusCheck},
    {ZVDownloadKind::DeviceInformation, "device information", ZVJsonShape::None, 64 * 1024, false, ZVRefusalEffect::FailRequest, kEmptyIsAState, true, noCheck},
    {ZVDownloadKind::AnalyticsRecord, "analytics record", ZVJsonShape::None, 64 * 1024, false, ZVRefusalEffect::FailRequest, kEmptyIsAState, true, noCheck},
    // A server that answers, whatever it answers (a 404, a 500, an error page), is reachable; only
    // a transfer that fails is not. The bound is the transport's own for the probe's request.
    {ZVDownloadKind::ReachabilityProbe, "reachability probe", ZVJsonShape::None, 4 * kMebibyte, true, ZVRefusalEffect::FailRequest, kEmptyIsAState, true, noCheck, true},
};

ZVGateVerdict refused(ZVRefusal refusal, std::string reason) {
    ZVGateVerdict verdict;
    verdict.refusal = refusal;
    verdict.reason = std::move(reason);
    return verdict;
}

// What the transfer alone tells of an answer of `size` bytes: an error status, fewer bytes than
// announced, more than the kind may have.
std::optional<ZVGateVerdict> transferRefusal(ZVDownloadKind kind, const ZVDownloadAnswer& answer, long long size) {
    const ZVDownloadRule& rule = ruleFor(kind);
    const std::string what = rule.name;
    if (!rule.anyStatus && (answer.status < 200 || answer.status > 299))
        return refused(ZVRefusal::Status, what + ": HTTP status " + std::to_string(answer.status));
    if (answer.announcedLength >= 0 && size < answer.announcedLength)
        return refused(ZVRefusal::Cut, what + ": " + std::to_string(size) + " of " +
                                           std::to_string(answer.announcedLength) + " announced bytes");
    if (size > rule.maximumBytes)
        return refused(ZVRefusal::TooLarge, what + ": " + std::to_string(size) + " bytes, more than " +
                                                std::to_string(rule.maximumBytes));
    return std::nullopt;
}

// A refusal by the kind's own check, in the class the check found. An empty list or object that
// is not the kind's answer holds nothing of it, whatever the check missed in it.
ZVGateVerdict refusedByOwnCheck(ZVDownloadKind kind, ZVCheckFinding finding, const Json* value) {
    if (value && value->is_structured() && value->empty() && finding.refusal == ZVRefusal::WrongShape)
        finding.refusal = ZVRefusal::NothingInside;
    return refused(finding.refusal, std::string(ruleFor(kind).name) + ": " + finding.reason);
}

}  // namespace

const std::vector<ZVDownloadRule>& table() { return kTable; }

const ZVDownloadRule& ruleFor(ZVDownloadKind kind) {
    const auto row = std::find_if(kTable.begin(), kTable.end(), [kind](const ZVDownloadRule& r) { return r.kind == kind; });
    return row == kTable.end() ? kTable.front() : *row;
}

bool isErrorObject(const Json& value) {
    if (!value.is_object()) return false;
    const Json* success = platform::objectForKey(value, "success");
    if (success && !platform::boolValue(*success)) return true;
    if (platform::objectForKey(value, "error") || platform::objectForKey(value, "errors")) return true;
    if (value.empty()) return false;
    static const std::vector<std::string> kReportFields = {"success", "status", "message", "msg", "code", "reason"};
    for (const auto& [key, member] : value.items())
        if (std::find(kReportFields.begin(), kReportFields.end(), key) == kReportFields.end()) return false;
    return true;
}

bool answerIsAReport(ZVDownloadKind kind) {
    return kind == ZVDownloadKind::PushRegistration || kind == ZVDownloadKind::FavouriteChange ||
           kind == ZVDownloadKind::ShortLink || kind == ZVDownloadKind::SignInCheck;
}

bool reportsFailure(const Json& value) {
    if (!value.is_object()) return false;
    const Json* success = platform::objectForKey(value, "success");
    if (success && !platform::boolValue(*success)) return true;
    const Json* ok = platform::objectForKey(value, "ok");
    if (ok && ok->is_boolean() && !ok->get<bool>()) return true;
    if (platform::objectForKey(value, "error") || platform::objectForKey(value, "errors")) return true;
    const std::string status = lowerCase(platform::textForKey(value, "status"));
    return status == "error" || status == "failed" || status == "failure" || status == "fail";
}

bool looksLikeWebPage(std::string_view body) {
    if (startsWith(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.front()))) body.remove_prefix(1);
    const std::string start = lowerCase(body.substr(0, 64));
    for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<script", "<title"})
        if (startsWith(start, tag)) return true;
    return false;
}

ZVDownloadKind resourceKindOf(const std::string& url) {
    const std::string path = lowerCase(url.substr(0, url.find_first_of("?#")));
    if (endsWith(path, ".js")) return ZVDownloadKind::Script;
    if (endsWith(path, ".zip")) return ZVDownloadKind::Bundle;
    for (const char* extension : {".woff", ".woff2", ".ttf", ".otf", ".eot"})
        if (endsWith(path, extension)) return ZVDownloadKind::Font;
    for (const char* extension : {".png", ".jpg", ".jpeg", ".gif", ".svg"})
        if (endsWith(path, extension)) return ZVDownloadKind::Picture;
    return ZVDownloadKind::StyleSheet;
}

const char* describe(ZVRefusal refusal) {
    switch (refusal) {
        case ZVRefusal::None: return "accepted";
        case ZVRefusal::Status: return "an error status";
        case ZVRefusal::Empty: return "an empty answer";
        case ZVRefusal::TooLarge: return "an answer too large";
        case ZVRefusal::Cut: return "an answer cut short";
        case ZVRefusal::WebPage: return "an HTML page";
        case ZVRefusal::WrongType: return "an answer of another type";
        case ZVRefusal::NotJson: return "an answer that is not JSON";
        case ZVRefusal::PastLimits: return "JSON past the reader's limits";
        case ZVRefusal::ErrorObject: return "an error object";
        case ZVRefusal::WrongShape: return "JSON of the wrong shape";
        case ZVRefusal::NothingInside: return "an empty list or object";
        case ZVRefusal::NotItsKind: return "an answer that is not what was asked for";
        case ZVRefusal::Locked: return "a document locked with a password";
        case ZVRefusal::Damaged: return "a damaged document";
    }
    return "refused";
}

ZVGateVerdict judge(ZVDownloadKind kind, const ZVDownloadAnswer& answer) {
    const ZVDownloadRule& rule = ruleFor(kind);
    const std::string what = rule.name;
    const auto size = static_cast<long long>(answer.body.size());
    if (auto refusal = transferRefusal(kind, answer, size)) return std::move(*refusal);
    // An empty body is no JSON, and no answer of a kind that holds something.
    if (size == 0 && (rule.json != ZVJsonShape::None || rule.empty.refused))
        return refused(ZVRefusal::Empty, what + ": empty answer");
    if (rule.asItCame) return {};
    const std::string type = lowerCase(answer.mimeType);
    const bool htmlType = type == "text/html" || type == "application/xhtml+xml";
    if (!rule.isPage && (htmlType || looksLikeWebPage(answer.body)))
        return refused(ZVRefusal::WebPage, what + ": an HTML page" + (type.empty() ? "" : " (" + type + ")"));

    ZVGateVerdict verdict;
    if (rule.json != ZVJsonShape::None) {
        std::string why;
        platform::JsonFailure failure = platform::JsonFailure::None;
        auto value = platform::parseJson(answer.body, &why, &failure);
        if (!value) {
            if (failure == platform::JsonFailure::PastLimits) return refused(ZVRefusal::PastLimits, what + ": " + why);
            return refused(ZVRefusal::NotJson, what + ": not JSON");
        } else {
            // A report that says it failed is refused whatever else it holds; where no report is
            // the answer, so is an object made of report fields only.
            if (reportsFailure(*value) || (!answerIsAReport(kind) && isErrorObject(*value)))
                return refused(ZVRefusal::ErrorObject, what + ": an error object");
            const bool shapeFits = rule.json == ZVJsonShape::Any ||
                                   (rule.json == ZVJsonShape::Object && value->is_object()) ||
                                   (rule.json == ZVJsonShape::ObjectOrArray && (value->is_object() || value->is_array()));
            if (!shapeFits)
                return value->is_structured() && value->empty()
                           ? refused(ZVRefusal::NothingInside, what + ": an empty " + (value->is_array() ? "list" : "object"))
                           : refused(ZVRefusal::WrongShape, what + ": JSON of the wrong shape");
            verdict.value = std::move(value);
        }
    }
    ZVDownloadAnswer normalized = answer;
    normalized.mimeType = type;
    const Json* value = verdict.value ? &*verdict.value : nullptr;
    ZVCheckFinding own = rule.ownCheck(normalized, value);
    if (!own.passed()) return refusedByOwnCheck(kind, std::move(own), value);
    // An answer of its kind that holds none of the kind's items, where that is no state of it.
    if (value && holdsNothing(rule.empty, normalized, *value))
        return refused(ZVRefusal::NothingInside, what + ": an answer that holds nothing of its kind");
    return verdict;
}

ZVGateVerdict judgeFile(ZVDownloadKind kind, const ZVDownloadAnswer& answer, const std::string& bodyPath) {
    std::error_code error;
    const auto stored = std::filesystem::file_size(bodyPath, error);
    const long long size = error ? 0 : static_cast<long long>(stored);
    if (auto refusal = transferRefusal(kind, answer, size)) return std::move(*refusal);
    if (kind == ZVDownloadKind::Document) {
        if (size == 0) return refused(ZVRefusal::Empty, std::string(ruleFor(kind).name) + ": empty answer");
        // A document may be far larger than memory should hold: its own check reads the file.
        ZVCheckFinding own = documentFinding(ZLDocumentBody::refusalOf(bodyPath, answer.name, answer.mimeType));
        if (!own.passed()) return refusedByOwnCheck(kind, std::move(own), nullptr);
        return {};
    }
    // Any other kind is small enough to be judged as it is judged in memory.
    const std::string body = error ? std::string() : platform::readFile(bodyPath).value_or("");
    ZVDownloadAnswer inMemory = answer;
    inMemory.body = body;
    return judge(kind, inMemory);
}

namespace {

std::string withoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

// Logs that `answer` (answered from `answered`, asked at `url`) was judged, and why it was refused.
ZVJudgedAnswer tell(ZVJudgedAnswer&& answer, ZVDownloadKind kind, const std::string& answered, std::string url) {
    tellJudged(kind, answered, url);
    if (!answer.accepted()) {
        // Told in the failure's own words; the address without its query (it may carry a token).
        url = withoutQuery(url);
        ZVLog("[NETWORK_STATE] %s refused for URL - %s: %s (%s)", ruleFor(kind).name, url.c_str(),
              ZVFailureWords::wordsFor(answer.failure()).detail().c_str(), answer.reason().c_str());
        ZVLaunchTransfers::noteFailure(ZVLaunchAttempt::ofThisWork(), answer.failure());
    }
    return std::move(answer);
}

ZVJudgedAnswer judgeAndTell(ZVDownloadKind kind, platform::HttpResult&& result, const std::string& name, std::string url) {
    const std::string answered = result.response ? result.response->url.absoluteString() : url;
    return tell(ZVJudgedAnswerMaker::make(kind, std::move(result), name), kind, answered, std::move(url));
}

}  // namespace

void tellJudged(ZVDownloadKind kind, const std::string& answeredURL, const std::string& askedURL) {
    const std::string answered = withoutQuery(answeredURL);
    const std::string asked = withoutQuery(askedURL);
    if (asked.empty() || asked == answered)
        ZVLog("[NETWORK_STATE] %s judged for URL - %s", ruleFor(kind).name, answered.c_str());
    else
        ZVLog("[NETWORK_STATE] %s judged for URL - %s (asked for %s)", ruleFor(kind).name, answered.c_str(), asked.c_str());
}

ZVJudgedAnswer judgeResult(ZVDownloadKind kind, platform::HttpResult&& result, const std::string& name) {
    std::string url = result.response ? result.response->url.absoluteString() : name;
    return judgeAndTell(kind, std::move(result), name, std::move(url));
}

namespace {

// The transfer, counted among the launch's transfers while its bytes come.
platform::HttpResult send(ZVDownloadKind kind, const platform::UrlRequest& request, const platform::SendOptions& options) {
    const ZVLaunchTransfers::Transfer counted(kind);
    return platform::HttpClient::shared().send(request, options);
}

}  // namespace

ZVJudgedAnswer fetch(ZVDownloadKind kind, const platform::UrlRequest& request, const platform::SendOptions& options,
                     const std::string& name) {
    const std::string url = request.url.absoluteString();
    return judgeAndTell(kind, send(kind, request, options), name.empty() ? url : name, url);
}

ZVJudgedAnswer fetchToFile(ZVDownloadKind kind, const platform::UrlRequest& request, const platform::SendOptions& options,
                           const std::string& finalPath) {
    const std::string url = request.url.absoluteString();
    platform::HttpResult result = send(kind, request, options);
    const std::string answered = result.response ? result.response->url.absoluteString() : url;
    return tell(ZVJudgedAnswerMaker::makeFromFile(kind, std::move(result), options.destinationPath, finalPath), kind,
                answered, url);
}

}  // namespace ZVDownloadGate
