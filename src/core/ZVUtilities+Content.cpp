// Content, template and sharing utilities: answers from the content model, the template store,
// the cache status and the cache.

#include "core/ZVUtilities.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "networking/ZVDownloadGate.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "networking/ZVFailureWords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using platform::Json;

// Host of the store whose review page appReview opens.
ZVBuildSetting ZVAppStoreHost("ZVAppStoreHost");

namespace {

using OptText = std::optional<std::string>;

ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }

// Absent, null, empty containers and empty text all count as empty. Numbers and booleans count as
// content, so a stored 0 or false still answers true.
bool isNonEmpty(const std::optional<Json>& value) {
    if (!value || value->is_null()) return false;
    if (value->is_object() || value->is_array() || value->is_string()) return !value->empty() && !(value->is_string() && value->get<std::string>().empty());
    return true;
}

// Works byte by byte. The unsigned char parameter matters, because std::tolower is undefined for
// the negative values a plain char can hold.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "%f" gives six decimals, so 512 becomes "512.000000". A text too long for the buffer is cut, but
// snprintf still terminates it.
std::string formatFloat(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The id of a category or cache-status value as text ("%@").
std::string idTextOf(const Json& dictionary, const char* key) {
    const Json* value = platform::objectForKey(dictionary, key);
    // A missing key gives the literal text "(null)", not an empty one, so callers that compare ids
    // treat an entry without an id as having the id "(null)".
    return value ? platform::textOf(*value) : std::string("(null)");
}

// Appends the array stored under `key` in `category`, when it is an array.
void appendArrayUnder(const Json& category, const std::string& key, Json& into) {
    // A missing key or a value that is not an array leaves the target untouched, so callers can
    // try several places in a row without testing first.
    const Json* list = platform::objectForKey(category, key);
    if (!list || !list->is_array()) return;
    for (const auto& item : *list) into.push_back(item);
}

// Collects copies in a fixed order: the category's own list, then for each subcategory the list in
// its own entry and the one in the parent. With cid "10", "10":[a], a subcategory "11" holding
// "11":[b] and a parent "11":[c], the result is a, b, c. Duplicates are kept.
Json catAndSubCatArticles(const Json& category) {
    Json articles = Json::array();
    if (!category.is_object()) return articles;
    appendArrayUnder(category, idTextOf(category, "cid"), articles);
    // A subcategory's list lives in the subcategory's own entry, under its id (the server sends it
    // so and the model stores it so); a list kept in the parent under that id is taken too.
    if (const Json* subcats = platform::arrayForKey(category, "subcats"))
        for (const auto& sub : *subcats) {
            if (!sub.is_object()) continue;
            const std::string subId = idTextOf(sub, "cid");
            appendArrayUnder(sub, subId, articles);
            appendArrayUnder(category, subId, articles);
        }
    return articles;
}

// The blocking calls of the short-link services must never hold up the main thread.
bool refusedOnMainThread(const char* what) {
    // True means the caller must give up at once. The Async variants below avoid this by running
    // the same calls on a global queue.
    if (!platform::MainLoop::main().isMainThread()) return false;
    ZVLog("[SHARE] %s refused on the main thread: it waits for the server", what);
    return true;
}

}  // namespace

// ---- Time stamps of the cache status ---------------------------------------------------------------

std::optional<std::string> ZVUtilities::getCurrentTimeStampForCategory(const std::string& categoryId) {
    const Json status = model().cacheStatus();
    for (const auto& entry : status) {
        // Ids are compared as text, so the stored id need not be a JSON string.
        if (!entry.is_object() || idTextOf(entry, "category_id") != categoryId) continue;
        const Json* stamp = platform::objectForKey(entry, "updated_datetime");
        // The first entry with the id decides. If it has no time stamp the search ends here, and
        // later entries with the same id are not consulted.
        if (!stamp || stamp->is_null()) return std::nullopt;
        return platform::textOf(*stamp);
    }
    return std::nullopt;
}

// Reduces the entries of tab 5 to their latest date and formats that date anew, so the answer need
// not be spelled like the stored text. Without a readable date there is no answer.
std::optional<std::string> ZVUtilities::getCurrentTimeStampTab5() {
    std::optional<double> latest;
    for (const auto& entry : model().cacheStatus()) {
        if (!entry.is_object() || idTextOf(entry, "tab") != "5") continue;
        latest = latesDate(platform::stringForKey(entry, "updated_datetime"), latest);
    }
    if (!latest) return std::nullopt;
    return ZVDataSourceManager::timeStampFromDate(*latest);
}

// One step of a running maximum in which a missing value on either side is neutral. Unreadable
// text with date 100 gives 100, a parsed 250 with date 100 gives 250, and nothing on both sides
// gives nothing.
std::optional<double> ZVUtilities::latesDate(const std::optional<std::string>& text, std::optional<double> date) {
    std::optional<double> parsed = text ? ZVDataSourceManager::dateFromTimeStamp(*text) : std::nullopt;
    if (!parsed) return date;
    if (!date) return parsed;
    return std::max(*parsed, *date);
}

// ---- Cached default images and files ----------------------------------------------------------------

std::optional<platform::Image> ZVUtilities::getImageViewerDefaultImage() {
    // The cached splash image takes precedence; the picture in the app bundle is read only when
    // the cache has none.
    if (auto image = ZVCache::sharedCache().getDefaultSplashImage()) return image;
    auto path = platform::Bundle::main().pathForResource("Default-Landscape", "png");
    if (!path) return std::nullopt;
    return platform::Image::withContentsOfFile(*path);
}

void ZVUtilities::deletePhotoCaptionHTML() {
    auto path = ZVCache::sharedCache().cachePathForKey(kPhotoCaptionTemplateNames, ZVCacheDirectoryTemplates);
    // A file that is already gone is the wanted end state, so it is not logged as a failure.
    if (!path || !platform::fileExists(*path)) return;
    std::string error;
    if (!platform::removePath(*path, &error)) ZVLog("[CACHE] photo caption template not removed: %s", error.c_str());
}

// ---- Templates and page controls ----------------------------------------------------------------------

std::optional<std::string> ZVUtilities::getTemplateStringForTemplateName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const Json dictionary = model().templateDictionary();
    if (!dictionary.is_object()) return std::nullopt;
    // A template can sit in two places: directly under its name, or as a key of an object inside
    // an array. For {"list":[{"A":"text"}]} the name "A" yields "text". The entries are walked in
    // the dictionary's own order and the first hit wins.
    for (const auto& [key, value] : dictionary.items()) {
        // A direct hit that is not a string ends the search without a result; the arrays after it
        // are not tried.
        if (key == *name) return value.is_string() ? OptText(value.get<std::string>()) : std::nullopt;
        if (!value.is_array()) continue;
        for (const auto& element : value) {
            const Json* found = platform::objectForKey(element, *name);
            // A null here means "not in this element" and the search goes on, whereas any other
            // value that is not a string ends it with no result.
            if (!found || found->is_null()) continue;
            return found->is_string() ? OptText(found->get<std::string>()) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool ZVUtilities::isTemplatePresent(const std::optional<std::string>& name, int kind) {
    if (!name || name->empty()) return false;
    // Looks only at the cached list of names for the kind. The template's content is not read, so
    // true says that the name is listed, not that its text can be loaded.
    auto names = ZVCache::sharedCache().getTemplateNamesOftype(kind);
    if (!names || !names->is_array()) return false;
    return std::any_of(names->begin(), names->end(),
                       [&](const Json& entry) { return entry.is_string() && entry.get<std::string>() == *name; });
}

bool ZVUtilities::isTemplateAvailabaleForType(int kind, const std::optional<std::string>& name) {
    // Settings that exist but are empty count as not available, because isNonEmpty rejects empty
    // objects and arrays.
    return isNonEmpty(model().getTemplateArrtibutesForType(kind, name));
}

bool ZVUtilities::isTemplateAvailabaleForType(int /*kind*/) {
    // Any article-list template settings will do, whatever kind is asked for.
    auto list = model().getArticlesTemplateArrtibutes();
    return list && list->is_array() && !list->empty();
}

bool ZVUtilities::isPageTemplateAvailabaleForType(int kind) { return isNonEmpty(model().getTemplateArrtibutesOfType(kind)); }

std::optional<std::string> ZVUtilities::getTemplateNameForType(int kind) {
    // The order must follow kinds 4 to 8, since the kind minus 4 is the index: kind 6 reads entry
    // 2, the section names. A kind added here needs the range test below widened as well.
    static const std::string* const files[] = {&KSearchTemplateNames, &KFavoriteTemplateNames, &KSectionTemplateNames,
                                               &KCommunityTemplateNames, &KSocialTemplateNames};
    // Keeps the index below within the table.
    if (kind < 4 || kind > 8) return std::nullopt;
    auto names = ZVCache::sharedCache().getArrayFromFileName(*files[kind - 4]);
    if (!names || !names->is_array() || names->empty()) return std::nullopt;
    // The first listed name stands for the whole kind; the rest are ignored.
    const Json& first = names->front();
    if (first.is_null()) return std::nullopt;
    return platform::textOf(first);
}

// Hiding needs an explicit setting. Missing settings, a missing key or a null value all answer
// false, which leaves the page control visible.
bool ZVUtilities::isNeedToHidePageControlForDict(const std::optional<Json>& settings) {
    if (!settings || !settings->is_object()) return false;
    const Json* paging = platform::objectForKey(*settings, KIsPageControlEnabled);
    if (!paging || paging->is_null()) return false;
    // A JSON boolean counts as its word; any other value is compared as text.
    const std::string text = paging->is_boolean() ? (paging->get<bool>() ? "true" : "false") : platform::textOf(*paging);
    // Only the word "true", in any letter case, keeps the control: "TRUE" answers false here,
    // while a JSON false or the text "1" answers true.
    return lowercased(text) != "true";
}

bool ZVUtilities::isNeedToHidePageControlForType(int kind) {
    auto settings = model().getTemplateSettingForType(kind);
    // The model keeps a kind's settings as a list of named entries; the kind's own settings are
    // those of its first entry.
    if (settings && settings->is_array()) {
        // An empty list or an empty first entry counts as no setting, so the control stays. The
        // test must precede the next line, because begin() of an empty object has no value to
        // read.
        if (settings->empty() || !settings->front().is_object() || settings->front().empty()) return false;
        return isNeedToHidePageControlForDict(settings->front().begin().value());
    }
    return isNeedToHidePageControlForDict(settings);
}

bool ZVUtilities::isNeedToHidePageControlForTemplateName(const std::optional<std::string>& name) {
    return isNeedToHidePageControlForDict(model().getCategoryTemplateAttributeForName(name));
}

bool ZVUtilities::isNeedToHidePageControlForArticlesTemplateName(const std::optional<std::string>& name) {
    // Without a template name the setting of the article list decides.
    if (!name) return isNeedToHideArticlesPageController();
    // 2 is the page kind of article lists; the single-article variant below passes 3. Both match
    // the kind table used by the URL lookups.
    return isNeedToHidePageControlForDict(model().getTemplateArrtibutesForType(2, name));
}

bool ZVUtilities::isNeedToHidePageControlForArticleTemplateName(const std::optional<std::string>& name) {
    if (!name) return isNeedToHideArticlesPageController();
    return isNeedToHidePageControlForDict(model().getTemplateArrtibutesForType(3, name));
}

bool ZVUtilities::isNeedToHideArticlesPageController() {
    auto list = model().getArticlesTemplateArrtibutes();
    // The default is reversed here: with no article-list settings at all the control is hidden,
    // whereas a list whose first element is unusable falls through to the usual "keep it visible".
    if (!list || !list->is_array() || list->empty()) return true;
    const Json& first = list->front();
    if (!first.is_object() || first.empty()) return isNeedToHidePageControlForDict(std::nullopt);
    // Reads the last entry of the first object, unlike isNeedToHidePageControlForType, which reads
    // the first. Stepping back from end() is valid only because the empty object was handled
    // above.
    return isNeedToHidePageControlForDict(std::prev(first.end()).value());
}

bool ZVUtilities::isPageControllerAtrributeAvailableForType(int kind) {
    auto settings = model().getTemplateSettingForType(kind);
    // Tests presence only, so an empty object or list still counts as available here, unlike in
    // isPageTemplateAvailabaleForType.
    return settings && !settings->is_null();
}

Json ZVUtilities::sectionAttributeDictionary() {
    // Stands in for each missing level of the settings, so the lookups below need no null tests
    // and simply end in their defaults. It and settingsValue must stay alive for the whole method,
    // because the references that follow point into them.
    const Json none = Json::object();
    const auto settingsValue = model().sectionsTemplateSettings();
    const Json& settings = settingsValue && settingsValue->is_object() ? *settingsValue : none;
    const Json* device = platform::dictionaryForKey(settings, isIpadApp() ? "tablet" : "smartphone");
    const Json& deviceSettings = device ? *device : none;
    const Json* portraitValue = platform::dictionaryForKey(deviceSettings, "portrait");
    const Json* landscapeValue = platform::dictionaryForKey(deviceSettings, "landscape");
    const Json& portrait = portraitValue ? *portraitValue : none;
    const Json& landscape = landscapeValue ? *landscapeValue : none;
    const int orientation = static_cast<int>(platform::Application::shared().statusBarOrientation());
    // Orientations 1 and 2 select portrait. Every other value, 0 included, selects landscape.
    const Json& current = (orientation == 1 || orientation == 2) ? portrait : landscape;

    // A null value is treated like a missing key and takes the default. Everything else is turned
    // into text, so each value of the answer is a string.
    auto text = [](const Json& dictionary, const char* key, const std::string& fallback) {
        const Json* value = platform::objectForKey(dictionary, key);
        return (value && !value->is_null()) ? platform::textOf(*value) : fallback;
    };
    // Stays 0 without a navigation controller, which makes the default width "0.000000".
    double navigationWidth = 0;
    if (auto navigation = getAppDelegate().navController()) navigationWidth = navigation->view().bounds().size.width;

    // Each text of the layout: where it is read, under which key, and its default.
    struct Field {
        const char* key;
        // A reference, not a copy: the table may not outlive the settings objects above.
        const Json& from;
        const char* source;
        std::string fallback;
    };
    // Only the width and height of the current orientation have measured defaults. With a
    // navigation view 1024 wide, a missing width becomes "512.000000", while the portrait and
    // landscape variants fall back to plain "0".
    const Field fields[] = {
        {"x", current, "x", "0"},
        {"y", current, "y", "0"},
        {"width", current, "width", formatFloat(navigationWidth / 2)},
        {"height", current, "height", formatFloat(screenSize().height)},
        {"xPortrait", portrait, "x", "0"},
        {"yPortrait", portrait, "y", "0"},
        {"widthPortrait", portrait, "width", "0"},
        {"heightPortrait", portrait, "height", "0"},
        {"xLandscape", landscape, "x", "0"},
        {"yLandscape", landscape, "y", "0"},
        {"widthLandscape", landscape, "width", "0"},
        {"heightLandscape", landscape, "height", "0"},
        {"transparent", deviceSettings, "transparent", "false"},
        {"style", settings, "style", "1"},
        {"animationType", settings, "animationType", "0"},
        {"fetchData", settings, "fetchData", "false"},
        {"ignoreCategory", settings, "ignoreCategory", "false"},
    };
    Json answer = Json::object();
    for (const auto& field : fields) answer[field.key] = text(field.from, field.source, field.fallback);
    return answer;
}

// ---- Content ----------------------------------------------------------------------------------------

Json ZVUtilities::getCatAndSubCatArticlesArrayForCatId(const std::string& categoryId) {
    auto category = model().getCategoryJsonWithID(categoryId);
    // An unknown category looks the same to the caller as one without articles: an empty array.
    if (!category) return Json::array();
    return catAndSubCatArticles(*category);
}

bool ZVUtilities::deleteJSONDataForCategory(const std::string& categoryId) {
    auto& manager = model();
    // Fetched before the edit begins, so the callback below only has to swap the entry and need
    // not call back into the model.
    auto skeleton = manager.getCategoryOrSubcategorySkeletonWithID(categoryId);
    bool replaced = false;
    // Receives a copy of the whole list after the swap, so the store update can run outside the
    // callback.
    Json stored;
    manager.modifyDataSource([&](Json& categories) {
        if (!categories.is_array() || categories.empty()) return;
        for (auto& category : categories) {
            // Only top-level entries are searched. The skeleton lookup also accepts subcategory
            // ids, so such an id can have a skeleton and still end in the "nothing reset" branch.
            if (!category.is_object() || idTextOf(category, "cid") != categoryId) continue;
            // Without its skeleton the category cannot be put back: leave it as it is.
            if (!skeleton) return;
            category = *skeleton;
            replaced = true;
            stored = categories;
            return;
        }
    });
    if (!replaced) {
        ZVLog("[CACHE] category %s is not a top-level category with a skeleton: nothing reset", categoryId.c_str());
        return false;
    }
    manager.catStoreUpdate(stored);
    // A failed write does not stop the method: the category's own file is still removed, and the
    // failure is carried to the final result.
    bool ok = manager.saveJsonData();
    if (!ok) ZVLog("[CACHE] content JSON not written after resetting category %s", categoryId.c_str());

    auto file = platform::safeJoin(ZVCache::sharedCache().getJSONDataStoredPathBase(), categoryId);
    if (!file) {
        ZVLog("[CACHE] refused category id %s as a file name", categoryId.c_str());
        // By now the model has already been reset and a save attempted, so false from here on does
        // not mean that nothing changed.
        return false;
    }
    // A category without a file of its own is no failure.
    if (platform::fileExists(*file)) {
        std::string error;
        if (!platform::removePath(*file, &error)) {
            ZVLog("[CACHE] category file %s not removed: %s", categoryId.c_str(), error.c_str());
            ok = false;
        }
    }
    return ok;
}

// Changes the caller's array in place and also returns a copy of it. Input that is not an array is
// left alone and answered with an empty array.
Json ZVUtilities::addIndexAndCount(Json& items) {
    if (!items.is_array()) return Json::array();
    const auto count = static_cast<long long>(items.size());
    long long index = 0;
    for (auto& item : items) {
        if (item.is_object()) {
            item["currentIndex"] = index;
            item["articlesCount"] = count;
        }
        // Advances past entries that are not objects too, so currentIndex stays the real position.
        // In a list of three whose second entry is a plain text, the others get 0 and 2, both with
        // a count of 3.
        ++index;
    }
    return items;
}

// Takes the items of every array in a top-level category, whatever its key.
// getCatAndSubCatArticlesArray is the one that follows the category ids.
Json ZVUtilities::getArticlesArray() {
    Json articles = Json::array();
    model().readDataSource([&](const Json& categories) {
        if (!categories.is_array()) return;
        for (const auto& category : categories) {
            if (!category.is_object()) continue;
            for (const auto& [key, value] : category.items())
                if (value.is_array())
                    for (const auto& item : value) articles.push_back(item);
        }
    });
    return articles;
}

Json ZVUtilities::getCatAndSubCatArticlesArray() {
    Json articles = Json::array();
    model().readDataSource([&](const Json& categories) {
        if (!categories.is_array()) return;
        // The helper returns a fresh array of copies, so moving its items out leaves the model's
        // data intact.
        for (const auto& category : categories)
            for (auto& item : catAndSubCatArticles(category)) articles.push_back(std::move(item));
    });
    return articles;
}

std::vector<std::string> ZVUtilities::extractArticleImageURLs(const Json& article) {
    std::vector<std::string> urls;
    // The images of the viewer command come first. Its text alternates image and caption, so
    // "u1##c1##u2" yields only u1, since u2 has no caption.
    if (auto command = platform::stringForKey(article, "photoviewer"))
        for (auto& url : getPhotoViewerURL(*command)) urls.push_back(std::move(url));
    if (const Json* details = platform::arrayForKey(article, "img_det"))
        for (const auto& detail : *details)
            if (auto link = platform::stringForKey(detail, "link"); link && !link->empty()) urls.push_back(*link);
    // Both sources are joined as they are; an image named in each appears twice.
    return urls;
}

Json ZVUtilities::getHomeCategoryArticles() {
    auto home = platform::UserDefaults::standardUserDefaults().stringForKey("HomePageURL");
    // The category comes from the third path piece after the server base: "articles/12/34" gives
    // categoryID "34", and the list is then read under the key "34". A URL with fewer pieces, or
    // outside the known bases, gives an empty array.
    auto attributes = getURLAttributes(home);
    if (!attributes) return Json::array();
    auto categoryId = platform::stringForKey(*attributes, "categoryID");
    if (!categoryId) return Json::array();
    auto category = model().getCategoryOrSubcategoryJsonWithID(*categoryId);
    Json articles = Json::array();
    // Only the category's own list is taken; articles of its subcategories are not added.
    if (category) appendArrayUnder(*category, *categoryId, articles);
    return articles;
}

// ---- Sharing and store ------------------------------------------------------------------------------

std::optional<std::string> ZVUtilities::genarateZLShortURL(const std::string& longURL) {
    if (refusedOnMainThread("short link")) return std::nullopt;
    // A build without a network id still sends the field, as empty text.
    auto body = getStringFromObject(Json{{"url", longURL}, {"network_id", getNetId().value_or(std::string())}});
    if (!body) return std::nullopt;
    platform::UrlRequest request = platform::UrlRequest::withString(ZVEndpoints::current().shortLink());
    request.httpMethod = "POST";
    request.setValueForHTTPHeaderField("application/json", "Content-Type");
    request.httpBody = *body;
    request.setKind(platform::RequestKind::Settings);
    // Only the service's report that it went well carries the link (the row checks it holds one).
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::ShortLink, request);
    if (!answer.accepted()) return std::nullopt;
    // Dereferences the "data" object without a test, so the acceptance rule for ShortLink must
    // keep guaranteeing that it is there.
    return platform::stringForKey(*platform::dictionaryForKey(answer.value(), "data"), "shortlink");
}

std::optional<platform::Url> ZVUtilities::bitlyShortUrlFromLongUrl(const std::optional<std::string>& longURL) {
    if (!longURL) return std::nullopt;
    if (refusedOnMainThread("URL shortening")) return std::nullopt;
    const std::string url = ZVEndpoints::current().urlShortening(*longURL);
    // The answer of a refused request is an error text, not a link: the gate takes only a 2xx.
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(
        ZVDownloadKind::ShortUrl, platform::UrlRequest::withString(url).setKind(platform::RequestKind::Settings));
    if (!answer.accepted()) return std::nullopt;
    std::string text = answer.body();
    // The body is a plain text link that may end in a line break. Without this step the break
    // would become part of the URL: "abc\n" must be read as "abc".
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
    platform::Url shortUrl(text);
    // A body of nothing but line breaks is empty by now and counts as a failure, like text that
    // does not form a valid URL.
    if (text.empty() || !shortUrl.isValid()) return std::nullopt;
    return shortUrl;
}

void ZVUtilities::genarateZLShortURLAsync(const std::string& longURL,
                                          std::function<void(std::optional<std::string>)> completion) {
    // The URL and the completion are captured by value because the caller may have returned before
    // the work starts. Leaving the main thread is what lets the blocking call pass its own check.
    platform::DispatchQueue::global().async([longURL, completion = std::move(completion)] {
        auto link = genarateZLShortURL(longURL);
        // The completion runs on the main thread and is called on failure too, with an empty link,
        // so callers can always end their waiting state there. A missing completion is allowed.
        platform::runOnMain([completion, link] {
            if (completion) completion(link);
        });
    });
}

void ZVUtilities::bitlyShortUrlFromLongUrlAsync(const std::optional<std::string>& longURL,
                                                std::function<void(std::optional<platform::Url>)> completion) {
    // A missing long URL is not filtered here: it passes through the blocking call, which answers
    // nothing, and still reaches the completion.
    platform::DispatchQueue::global().async([longURL, completion = std::move(completion)] {
        auto link = bitlyShortUrlFromLongUrl(longURL);
        platform::runOnMain([completion, link] {
            if (completion) completion(link);
        });
    });
}

void ZVUtilities::appReview(const std::string& appId) {
    // The id is percent-encoded so that it stays one query value: "1&2" becomes "1%262" instead of
    // starting another parameter.
    const std::string url = "itms-apps://" + ZVAppStoreHost.value() +
                            "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" +
                            encodedURLString(appId);
    ZVFailureWords::handOver(platform::Url(url), ZVHandOver::Store);
}
