/*
 * Builds a publication of a requested size by multiplying the content of a design publication. The
 * constructor copies the design and turns its categories, articles and pictures into pattern
 * lists, filling each list with a plain fallback when the design has no content. A call to
 * generate then walks the requested counts, and each made category or article picks its pattern
 * and picture by index modulo the list size, so equal inputs give equal output. The cache status
 * is merged last, because its per-category stamps are computed from the made articles. A server
 * root has to be set before generate to have any effect.
 */
#include "PublicationGenerator.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

namespace sampleserver {

using platform::textForKey;
using platform::textOf;

namespace {

// The file name at the end of an image URL ("…/images/a5002.jpg" -> "a5002.jpg"), "" when the
// URL does not point into the image folder.
std::string pictureName(const std::string& url) {
    const std::string folder = "/images/";
    auto at = url.rfind(folder);
    return at == std::string::npos ? std::string() : url.substr(at + folder.size());
}

// Every text inside `value` with `from` replaced by `to`.
void replaceInTexts(Json& value, const std::string& from, const std::string& to) {
    // An empty search text is found at every position, so without this return the loop below would
    // not end.
    if (from.empty()) return;
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        // The search resumes behind the inserted text, so a replacement that contains the searched
        // text is not replaced again.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        value = text;
    } else if (value.is_structured()) {
        // Iterating an object yields its values, so keys stay as they are.
        for (auto& child : value) replaceInTexts(child, from, to);
    }
}

// "yyyy-MM-dd HH:mm:ss" (GMT) `minutesBack` minutes before the newest moment of the content.
std::string stampBefore(long minutesBack) {
    // The newest moment is fixed rather than read from the clock, which keeps the output the same
    // on every run. Zero minutes back gives "2026-11-28 12:00:00", and 15 give "2026-11-28
    // 11:45:00".
    std::tm newest{};
    newest.tm_year = 2026 - 1900;
    newest.tm_mon = 10;  // November
    newest.tm_mday = 28;
    newest.tm_hour = 12;
    std::time_t when = timegm(&newest) - minutesBack * 60;
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Appends a picture name when the design holds that image and the name is new. The set only
// detects repeats; the vector keeps the order of first appearance, which decides which picture an
// index gets.
void addOnce(std::vector<std::string>& names, std::set<std::string>& seen, const std::string& name,
             const Publication& design) {
    if (!name.empty() && design.images.count(name) && seen.insert(name).second) names.push_back(name);
}

}  // namespace

PublicationGenerator::PublicationGenerator(const Publication& design) : design_(design) {
    std::set<std::string> seen;
    // Nested categories become patterns in their own right, each with its subcategories emptied,
    // because the made tree is flat.
    for (const Json* category : design_.allCategories()) {
        Json pattern = *category;
        pattern["subcats"] = Json::array();
        categoryPatterns_.push_back(std::move(pattern));
        addOnce(categoryPictures_, seen, pictureName(textForKey(*category, "category_image_url")), design_);
    }
    for (auto& [cid, list] : design_.articles)
        for (const Json& item : list) {
            if (!item.is_object()) continue;
            Json pattern = item;
            // This count belongs to the list the article came from and would be wrong in a made
            // list of another length.
            pattern.erase("total_records");
            articlePatterns_.push_back(std::move(pattern));
            addOnce(articlePictures_, seen, pictureName(textForKey(item, "image_url")), design_);
        }
    // A design without content of its own still gives pictures: any image it has.
    if (categoryPictures_.empty() || articlePictures_.empty())
        for (auto& [file, bytes] : design_.images) {
            if (!file.ends_with(".jpg") && !file.ends_with(".png")) continue;
            if (categoryPictures_.empty() || categoryPictures_.back() != file) categoryPictures_.push_back(file);
            if (articlePictures_.empty() || articlePictures_.back() != file) articlePictures_.push_back(file);
        }

    const auto* lists = design_.templatesOf("articles", false);
    const auto* pages = design_.templatesOf("article", false);
    listTemplate_ = lists && !lists->empty() ? lists->front().name : "";
    pageTemplate_ = pages && !pages->empty() ? pages->front().name : "";
    // With at least one pattern in both lists, the modulo in makeCategory and makeArticle never
    // divides by zero.
    if (categoryPatterns_.empty())
        categoryPatterns_.push_back({{"cid", 0}, {"category_title", "Category"}, {"category_order", 0},
                                     {"category_image_url", ""}, {"articles_tmpl", listTemplate_},
                                     {"subcats", Json::array()}});
    if (articlePatterns_.empty())
        articlePatterns_.push_back({{"item_id", ""}, {"category_id", ""}, {"item_title", "Article"},
                                    {"item_description", "<p>Generated article.</p>"}, {"image_url", ""},
                                    {"img_det", Json::array()}, {"photoviewer", ""}, {"link", ""},
                                    {"media_url", ""}, {"article_tmpl", pageTemplate_},
                                    {"item_addDateTime", ""}});
}

// Picks a picture in rotation: with 3 pictures, n = 7 gives the one at index 1. Without pictures
// the URL is empty.
std::string PublicationGenerator::pictureURL(const std::vector<std::string>& pictures, long n) const {
    if (pictures.empty()) return "";
    const std::string root = serverRoot_.empty() ? std::string(kServerPlaceholder) : serverRoot_;
    return root + "/6.0/apps/" + design_.netId + "/images/" + pictures[static_cast<size_t>(n) % pictures.size()];
}

// Index 4 with 3 patterns copies pattern 1 and gets cid 1005, order 5 and a title ending in " 5".
Json PublicationGenerator::makeCategory(int index) const {
    Json category = categoryPatterns_[static_cast<size_t>(index) % categoryPatterns_.size()];
    category["cid"] = 1001 + index;
    category["category_title"] = textForKey(category, "category_title") + " " + std::to_string(index + 1);
    category["category_order"] = index + 1;
    category["category_image_url"] = pictureURL(categoryPictures_, index);
    if (textForKey(category, "articles_tmpl").empty()) category["articles_tmpl"] = listTemplate_;
    // The picture URL already holds the root; this covers the placeholder in the other texts
    // copied from the pattern.
    if (!serverRoot_.empty()) replaceInTexts(category, kServerPlaceholder, serverRoot_);
    return category;
}

Json PublicationGenerator::makeArticle(int categoryIndex, int articleIndex, int articlesPerCategory,
                                       const std::string& cid) const {
    // A running number over the whole publication keeps ids unique across categories: category
    // index 2, article index 3 and 10 articles per category give n = 23 and id 100024.
    const long n = static_cast<long>(categoryIndex) * articlesPerCategory + articleIndex;
    Json item = articlePatterns_[static_cast<size_t>(n) % articlePatterns_.size()];
    const std::string patternId = textForKey(item, "item_id");
    const std::string id = std::to_string(100001 + n);
    // The pattern's picture and id appear in its image details, photo viewer call and link.
    std::string picture = pictureURL(articlePictures_, n);
    // This has to run before image_url is overwritten below, since the old file name is read from
    // the pattern's URL. A pattern without a picture gives an empty name, and nothing is replaced.
    replaceInTexts(item, pictureName(textForKey(item, "image_url")), pictureName(picture));
    // The leading slash limits the replacement to path parts of the link, so the same digits after
    // another character stay.
    if (!patternId.empty()) replaceInTexts(item["link"], "/" + patternId, "/" + id);
    if (!serverRoot_.empty()) replaceInTexts(item, kServerPlaceholder, serverRoot_);
    item["image_url"] = picture;
    item["item_id"] = id;
    item["category_id"] = cid;
    item["item_title"] = textForKey(item, "item_title") + " (" + std::to_string(categoryIndex + 1) + "." +
                         std::to_string(articleIndex + 1) + ")";
    if (textForKey(item, "article_tmpl").empty()) item["article_tmpl"] = pageTemplate_;
    // Newest first; categories interleave so that each has its own newest stamp.
    item["item_addDateTime"] = stampBefore(static_cast<long>(articleIndex) * 7 + categoryIndex);
    return item;
}

Publication PublicationGenerator::generate(int categoryCount, int articlesPerCategory) const {
    categoryCount = std::max(categoryCount, 0);
    articlesPerCategory = std::max(articlesPerCategory, 0);
    // The copy brings along settings, templates, resources and images; only the name, the content
    // and the cache status are replaced below.
    Publication p = design_;
    p.name = design_.name.empty() ? "Generated publication" : design_.name + " (generated)";
    p.categories = Json::array();
    p.articles.clear();
    for (int c = 0; c < categoryCount; ++c) {
        Json category = makeCategory(c);
        // The id is taken as text before the category is moved away, and serves both as the key of
        // the article list and as category_id in its articles.
        const std::string cid = textOf(category["cid"]);
        Json list = Json::array();
        for (int a = 0; a < articlesPerCategory; ++a) list.push_back(makeArticle(c, a, articlesPerCategory, cid));
        p.categories.push_back(std::move(category));
        p.articles[cid] = std::move(list);
    }

    // The design's status keeps its own stamps of tabs 0-4, its home page and its app info; the
    // tab-5 entries are those of the made categories.
    Json made = p.computeCacheStatus(design_.statusStampOfTab("0").empty() ? stampBefore(0)
                                                                           : design_.statusStampOfTab("0"));
    // A design status that does not parse, or is no object, counts as an empty one, and the steps
    // below fill it from the computed status.
    Json status = platform::parseJson(design_.cacheStatus).value_or(Json::object());
    if (!status.is_object()) status = Json::object();
    Json cache = Json::array();
    // The design's tab-5 entries are dropped because they describe its own categories, which the
    // made publication does not have.
    if (const Json* old = platform::arrayForKey(status, "cache"))
        for (const Json& entry : *old)
            if (textForKey(entry, "tab") != "5") cache.push_back(entry);
    if (cache.empty()) {
        for (const Json& entry : made["cache"])
            if (textForKey(entry, "tab") != "5") cache.push_back(entry);
    }
    for (const Json& entry : made["cache"])
        if (textForKey(entry, "tab") == "5") cache.push_back(entry);
    status["cache"] = std::move(cache);
    // The made home page names the first category template when there is one. It keeps the
    // placeholder even when a server root is set.
    if (textForKey(status, "home").empty()) {
        const auto* homes = design_.templatesOf("categories", false);
        status["home"] = std::string(kServerPlaceholder) + "/6.0/categories/" + design_.netId +
                         (homes && !homes->empty() ? "?tmpl=" + homes->front().name : "");
    }
    if (!status.contains("appInfo")) status["appInfo"] = made["appInfo"];
    p.cacheStatus = platform::toJsonText(status);
    return p;
}

}  // namespace sampleserver
