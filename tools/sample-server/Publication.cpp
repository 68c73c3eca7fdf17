/*
 * Keeps a whole sample publication in memory, partly as JSON text, partly as parsed trees and raw
 * file bytes, and moves it from and to a folder. load() checks and fills it, save() writes the
 * same layout back, and the const methods cut answers out of it: article slices, filled category
 * trees, template pages. Articles are tied to categories by the text of their cid. bumpEdition()
 * changes the content first and the matching cache entry last, while designBundleZip() works on a
 * marked copy. Lookups return pointers into the object, which a later change may invalidate.
 */
#include "Publication.h"

#include "PublicationGenerator.h"
#include "SampleDocuments.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/FileUtil.h"

#include <unistd.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace sampleserver {

using platform::parseJson;
using platform::textOf;
using platform::toJsonText;
using platform::toPrettyJsonText;

namespace {

// Returns false so that a caller can report and leave in one statement; a null `error` just drops
// the message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Reads `folder/name`. Missing optional files give `fallback`; a JSON file must parse.
bool readText(const std::string& folder, const std::string& name, bool json, bool required,
              const std::string& fallback, std::string& out, std::string* error) {
    std::string path = folder + "/" + name;
    // Only a missing file gets the fallback: one that exists but cannot be read or parsed is an
    // error even if optional. The fallback is not parsed, so callers must pass text they can use
    // as it is.
    if (!platform::isRegularFile(path)) {
        if (required) return fail(error, name + ": missing");
        out = fallback;
        return true;
    }
    std::string why;
    auto bytes = platform::readFile(path, &why);
    if (!bytes) return fail(error, name + ": " + why);
    // The parse is only a check. The caller gets the file's own text, with its layout and key
    // order.
    if (json) {
        std::string parseError;
        if (!parseJson(*bytes, &parseError)) return fail(error, name + ": not JSON (" + parseError + ")");
    }
    out = std::move(*bytes);
    return true;
}

// Every regular file below `root`, by its path relative to `root` ("/"-separated).
std::map<std::string, std::string> readTree(const std::string& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // A missing folder is no error and gives an empty map, which makes the template, resource,
    // image, document and media folders optional.
    if (!fs::is_directory(root, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string relative = fs::relative(it->path(), root, ec).generic_string();
        // A file that cannot be read is left out without a message.
        if (auto bytes = platform::readFile(it->path().string())) files[relative] = std::move(*bytes);
    }
    return files;
}

// templates/<kind>/<name>: kinds are the sub-folders; names sorted, then put in the order that
// publication.json gives for the kind.
std::map<std::string, std::vector<TemplateEntry>> readTemplates(const std::string& root, const Json& order) {
    std::map<std::string, std::vector<TemplateEntry>> kinds;
    for (auto& [relative, body] : readTree(root)) {
        auto slash = relative.find('/');
        // Only paths with exactly one slash count: "categories/list.html" is taken,
        // "categories/old/list.html" is not. This also keeps header.html and footer.html, which
        // lie directly in the folder, out of the kinds.
        if (slash == std::string::npos || relative.find('/', slash + 1) != std::string::npos) continue;
        kinds[relative.substr(0, slash)].push_back({relative.substr(slash + 1), body});
    }
    for (auto& [kind, list] : kinds) {
        const Json* wanted = platform::arrayForKey(order, kind);
        // Without a wanted order the list stays sorted by name, as the map delivered it.
        if (!wanted) continue;
        // A name's rank is its place in the wanted order; names not listed there share the rank
        // after the last. As the sort is stable, those keep their alphabetical order: files a, b,
        // c with the order ["b"] come out as b, a, c.
        auto rank = [&](const std::string& name) {
            for (size_t i = 0; i < wanted->size(); ++i)
                if ((*wanted)[i].is_string() && (*wanted)[i].get<std::string>() == name) return i;
            return wanted->size();
        };
        std::stable_sort(list.begin(), list.end(),
                         [&](const TemplateEntry& a, const TemplateEntry& b) { return rank(a.name) < rank(b.name); });
    }
    return kinds;
}

// Visits a parent before its sub-categories, and siblings in file order. Anything but an array
// ends that branch quietly.
void walk(const Json& nodes, const std::function<void(const Json&)>& visit) {
    if (!nodes.is_array()) return;
    for (const Json& node : nodes) {
        visit(node);
        if (const Json* subs = platform::arrayForKey(node, "subcats")) walk(*subs, visit);
    }
}

// Going through text lets a cid be a number or a string in the JSON and still match the string
// keys of the article map. A category without one gives an empty string.
std::string cidOf(const Json& category) {
    const Json* cid = platform::objectForKey(category, "cid");
    return cid ? textOf(*cid) : std::string();
}

// Compares the stamps as text, which matches their order in time only while they are all written
// alike with the largest unit first, as in "2026-01-01 00:00:00". An empty list gives an empty
// string.
std::string newestStamp(const Json& list) {
    std::string newest;
    if (list.is_array())
        for (const Json& item : list) newest = std::max(newest, platform::textForKey(item, "item_addDateTime"));
    return newest;
}

bool writeText(const std::string& folder, const std::string& name, const std::string& text, std::string* error) {
    auto path = platform::safeJoin(folder, name);
    if (!path) return fail(error, name + ": not a usable file name");
    std::string why;
    // The parent folder comes first because names such as "articles/12.json" carry a sub-folder.
    // `why` is filled by whichever of the two steps failed.
    if (!platform::createDirectories(fs::path(*path).parent_path().string(), &why) ||
        !platform::writeFileAtomically(*path, text, &why))
        return fail(error, name + ": " + why);
    return true;
}

}  // namespace

std::optional<Publication> Publication::load(const std::string& folder, std::string* error) {
    Publication p;
    std::string manifestText;
    if (!readText(folder, "publication.json", true, true, "", manifestText, error)) return std::nullopt;
    // Can be dereferenced without a check, since readText() has just parsed the same text.
    Json manifest = *parseJson(manifestText);
    if (!manifest.is_object()) {
        fail(error, "publication.json: not an object");
        return std::nullopt;
    }
    // A missing or null id leaves the member's default in place.
    if (auto id = platform::objectForKey(manifest, "netId"); id && !id->is_null()) p.netId = textOf(*id);
    p.name = platform::textForKey(manifest, "name");

    std::string categoriesText;
    // The order counts: the tablet settings are read first because they are the fallback for the
    // phone's. The chain stops at the first failure, so *error holds that file's message.
    if (!readText(folder, "settings/tablet.json", true, true, "", p.tabletSettings, error) ||
        !readText(folder, "settings/smartphone.json", true, false, p.tabletSettings, p.phoneSettings, error) ||
        !readText(folder, "messages.json", true, false, "{\"iOSLabels\":{}}", p.messages, error) ||
        !readText(folder, "categories.json", true, true, "", categoriesText, error) ||
        !readText(folder, "cacheStatus.json", true, false, "", p.cacheStatus, error) ||
        !readText(folder, "ads.json", true, false, "{}", p.ads, error) ||
        !readText(folder, "style.json", true, false, "{}", p.style, error) ||
        !readText(folder, "favorites.json", true, false, "[]", p.favorites, error) ||
        !readText(folder, "url_mappings.json", true, false, "[]", p.urlMappings, error) ||
        !readText(folder, "notifications.json", true, false, "[]", p.notifications, error) ||
        !readText(folder, "templates/header.html", false, false, "", p.header, error) ||
        !readText(folder, "templates/footer.html", false, false, "", p.footer, error))
        return std::nullopt;

    p.categories = *parseJson(categoriesText);
    if (!p.categories.is_array()) {
        fail(error, "categories.json: not an array of categories");
        return std::nullopt;
    }
    // The pointers lead into p.categories, which must not change during this loop.
    for (const Json* category : p.allCategories()) {
        std::string cid = cidOf(*category);
        // A cid is needed here as the article file's name and the map's key, so an empty one, or
        // one that reads "<null>", stops the load.
        if (cid.empty() || cid == "<null>") {
            fail(error, "categories.json: a category without \"cid\"");
            return std::nullopt;
        }
        std::string listText;
        if (!readText(folder, "articles/" + cid + ".json", true, false, "", listText, error)) return std::nullopt;
        // A category without an article file gets no entry in the map at all, which articlesOf()
        // answers with an empty array.
        if (listText.empty()) continue;
        Json list = *parseJson(listText);
        if (!list.is_array()) {
            fail(error, "articles/" + cid + ".json: not an array of articles");
            return std::nullopt;
        }
        p.articles[cid] = std::move(list);
    }
    // Has to wait until the articles are loaded, because a category's stamp is taken from its
    // newest article. The fixed date is for entries that have no article to go by.
    if (p.cacheStatus.empty()) p.cacheStatus = toJsonText(p.computeCacheStatus("2026-01-01 00:00:00"));

    // One order serves both the tablet and the phone templates.
    Json order = platform::objectForKey(manifest, "templateOrder") ? manifest["templateOrder"] : Json::object();
    p.templates = readTemplates(folder + "/templates", order);
    p.phoneTemplates = readTemplates(folder + "/templates-smartphone", order);
    p.resources = readTree(folder + "/resources");
    p.images = readTree(folder + "/images");
    p.documents = readTree(folder + "/documents");
    addGeneratedDocuments(p.documents);
    p.media = readTree(folder + "/media");
    return p;
}

Publication Publication::generate(int categoryCount, int articlesPerCategory, const Publication& design) {
    return PublicationGenerator(design).generate(categoryCount, articlesPerCategory);
}

// Stops at the first failure and returns false with that file's message; files written before it
// stay in the folder.
bool Publication::save(const std::string& folder, std::string* error) const {
    Json manifest = {{"netId", netId}, {"name", name}, {"templateOrder", Json::object()}};
    // Records the order of the templates, which the folder cannot hold: load() would otherwise
    // list them by name, and the first of a kind is the one templatePage() serves by default.
    for (auto& [kind, list] : templates)
        for (auto& entry : list) manifest["templateOrder"][kind].push_back(entry.name);
    bool ok = writeText(folder, "publication.json", toPrettyJsonText(manifest) + "\n", error) &&
              writeText(folder, "settings/tablet.json", tabletSettings, error) &&
              writeText(folder, "settings/smartphone.json", phoneSettings, error) &&
              writeText(folder, "messages.json", messages, error) &&
              writeText(folder, "cacheStatus.json", cacheStatus, error) &&
              writeText(folder, "categories.json", toPrettyJsonText(categories) + "\n", error) &&
              writeText(folder, "ads.json", ads, error) && writeText(folder, "favorites.json", favorites, error) &&
              writeText(folder, "style.json", style, error) &&
              writeText(folder, "url_mappings.json", urlMappings, error) &&
              writeText(folder, "notifications.json", notifications, error) &&
              writeText(folder, "templates/header.html", header, error) &&
              writeText(folder, "templates/footer.html", footer, error);
    // `ok` is part of the loop condition here and in the loops below, so nothing more is written
    // once a file has failed.
    for (auto it = articles.begin(); ok && it != articles.end(); ++it)
        ok = writeText(folder, "articles/" + it->first + ".json", toJsonText(it->second), error);
    for (auto& [root, set] : {std::pair{"templates/", &templates}, std::pair{"templates-smartphone/", &phoneTemplates}})
        for (auto it = set->begin(); ok && it != set->end(); ++it)
            for (auto& entry : it->second)
                if (ok) ok = writeText(folder, root + it->first + "/" + entry.name, entry.body, error);
    for (auto it = resources.begin(); ok && it != resources.end(); ++it)
        ok = writeText(folder, "resources/" + it->first, it->second, error);
    for (auto it = images.begin(); ok && it != images.end(); ++it)
        ok = writeText(folder, "images/" + it->first, it->second, error);
    for (auto it = documents.begin(); ok && it != documents.end(); ++it)
        ok = writeText(folder, "documents/" + it->first, it->second, error);
    for (auto it = media.begin(); ok && it != media.end(); ++it)
        ok = writeText(folder, "media/" + it->first, it->second, error);
    return ok;
}

// The pointers lead into `categories` and are good only until that tree changes, for instance when
// bumpEdition() appends a category.
std::vector<const Json*> Publication::allCategories() const {
    std::vector<const Json*> all;
    walk(categories, [&](const Json& node) { all.push_back(&node); });
    return all;
}

// If two categories share a cid, the first in tree order wins.
const Json* Publication::findCategory(const std::string& cid) const {
    for (const Json* node : allCategories())
        if (cidOf(*node) == cid) return node;
    return nullptr;
}

Json Publication::articlesOf(const std::string& cid, long offset, long count) const {
    Json slice = Json::array();
    auto found = articles.find(cid);
    if (found == articles.end()) return slice;
    const Json& list = found->second;
    long total = static_cast<long>(list.size());
    // The offset is forced into 0..total, and a negative count means the rest of the list. With 10
    // articles, offset 8 and count 5, begin is 8 and end is min(10, 13) = 10, so two articles come
    // back.
    long begin = std::clamp(offset, 0L, total);
    long end = count < 0 ? total : std::min(total, begin + count);
    for (long i = begin; i < end; ++i) slice.push_back(list[static_cast<size_t>(i)]);
    // The total of the whole list rides on the first article of the slice, which is a copy, so the
    // stored one stays unchanged. An empty slice has nowhere to carry it.
    if (!slice.empty()) slice[0]["total_records"] = total;
    return slice;
}

Json Publication::skeleton() const {
    return categories;
}

Json Publication::categoryWithArticles(const Json& category, long offset, long count) const {
    Json copy = category;
    std::string cid = cidOf(category);
    // The articles go under a key that is the cid itself: category "12" gets a member "12".
    copy[cid] = articlesOf(cid, offset, count);
    if (const Json* subs = platform::arrayForKey(category, "subcats")) {
        Json filled = Json::array();
        // Offset and count apply to each category separately, not to the tree as a whole.
        for (const Json& sub : *subs) filled.push_back(categoryWithArticles(sub, offset, count));
        copy["subcats"] = std::move(filled);
    }
    return copy;
}

Json Publication::contentObject(long offset, long count) const {
    Json roots = Json::array();
    for (const Json& root : categories) roots.push_back(categoryWithArticles(root, offset, count));
    return roots;
}

const Json* Publication::findArticle(const std::string& cid, const std::string& itemId) const {
    auto search = [&](const Json& list) -> const Json* {
        for (const Json& item : list)
            if (platform::textForKey(item, "item_id") == itemId) return &item;
        return nullptr;
    };
    // The named category is tried first, then all the others, so an article is found even with an
    // empty or wrong cid. The cid decides only when several categories hold the same item id.
    if (auto found = articles.find(cid); found != articles.end())
        if (const Json* item = search(found->second)) return item;
    for (auto& [id, list] : articles)
        if (const Json* item = search(list)) return item;
    return nullptr;
}

const std::vector<TemplateEntry>* Publication::templatesOf(const std::string& kind, bool phone) const {
    // The choice is made for a whole kind: if the phone set has the kind, its list alone is used,
    // and otherwise the tablet's list stands in.
    if (phone)
        if (auto found = phoneTemplates.find(kind); found != phoneTemplates.end()) return &found->second;
    auto found = templates.find(kind);
    return found == templates.end() ? nullptr : &found->second;
}

std::optional<std::string> Publication::templatePage(const std::string& kind, const std::string& name,
                                                     bool phone) const {
    const auto* list = templatesOf(kind, phone);
    if (!list || list->empty()) return std::nullopt;
    // An empty name asks for the kind's default, the first in its order; an unknown name gives no
    // page instead of that default.
    if (name.empty()) return header + list->front().body + footer;
    for (const auto& entry : *list)
        if (entry.name == name) return header + entry.body + footer;
    return std::nullopt;
}

Json Publication::templateNames(const std::string& kind, bool phone) const {
    Json names = Json::array();
    if (const auto* list = templatesOf(kind, phone))
        for (const auto& entry : *list) names.push_back(entry.name);
    return names;
}

Json Publication::allActiveTemplates(bool phone) const {
    Json kinds = Json::object();
    // Gathers the kinds of both sets, so that either device gets the same kinds. One that only the
    // phone set has shows up for the tablet as an empty object.
    std::map<std::string, bool> seen;
    for (const auto* set : {&templates, &phoneTemplates})
        for (const auto& [kind, unused] : *set) seen[kind] = true;
    for (const auto& [kind, unused] : seen) {
        Json bodies = Json::object();
        if (const auto* list = templatesOf(kind, phone))
            for (const auto& entry : *list) bodies[entry.name] = entry.body;
        kinds[kind] = std::move(bodies);
    }
    // The mappings are kept as text, so they are parsed here to be nested as JSON; text that does
    // not parse counts as an empty list.
    Json mappings = parseJson(urlMappings).value_or(Json::array());
    return Json{{"header", header}, {"footer", footer}, {"templates", std::move(kinds)}, {"url_mappings", mappings}};
}

Json Publication::computeCacheStatus(const std::string& treeStamp) const {
    Json cache = Json::array();
    // Tab "0" starts with "enabled" as "false"; bumpEdition() turns it on when it announces a new
    // design.
    cache.push_back({{"tab", "0"}, {"category_id", "0"}, {"updated_datetime", treeStamp}, {"enabled", "false"}});
    for (const char* tab : {"2", "3", "4"})
        cache.push_back({{"tab", tab}, {"category_id", "0"}, {"updated_datetime", treeStamp}});
    for (const Json* category : allCategories()) {
        std::string cid = cidOf(*category);
        auto found = articles.find(cid);
        std::string newest = found == articles.end() ? "" : newestStamp(found->second);
        // Tab "5" has one entry for each category, stamped with its newest article, or with the
        // tree's stamp when there is no article or none with a date.
        cache.push_back({{"tab", "5"}, {"category_id", cid}, {"updated_datetime", newest.empty() ? treeStamp : newest}});
    }
    return Json{{"cache", std::move(cache)}, {"home", ""}, {"appInfo", Json::object()}};
}

// The first entry of the tab answers. An unknown tab and a status text that does not parse both
// give an empty string.
std::string Publication::statusStampOfTab(const std::string& tab) const {
    auto status = parseJson(cacheStatus);
    if (!status) return "";
    if (const Json* cache = platform::arrayForKey(*status, "cache"))
        for (const Json& entry : *cache)
            if (platform::textForKey(entry, "tab") == tab) return platform::textForKey(entry, "updated_datetime");
    return "";
}

// Changes the tablet settings, then the phone's. The type is stored as text, so 3 becomes "3".
bool Publication::setPageAnimationType(int type) {
    for (std::string* text : {&tabletSettings, &phoneSettings}) {
        auto settings = platform::parseJson(*text);
        if (!settings || !settings->is_object()) return false;
        (*settings)["Category_AnimationType"] = std::to_string(type);
        (*settings)["Articles_AnimationType"] = std::to_string(type);
        *text = settings->dump(2);
    }
    return true;
}

// ---- second editions ----------------------------------------------------------------------------

namespace {

// Marks the first category template of a set as the design's second edition.
bool markDesign(std::map<std::string, std::vector<TemplateEntry>>& set) {
    // Without a category template there is nothing to mark, and the callers take false as a reason
    // to stop, except for the phone set.
    auto found = set.find("categories");
    if (found == set.end() || found->second.empty()) return false;
    std::string& body = found->second.front().body;
    // The last "</body>" is looked for so that the mark ends up inside the page. A template may
    // well have none, as header and footer are kept apart; then the mark goes at the end.
    const size_t end = body.rfind("</body>");
    if (end == std::string::npos) body += Publication::kDesignMark;
    else body.insert(end, Publication::kDesignMark);
    return true;
}

// The files of the resource folder that belong to the design: its style sheets, scripts, fonts
// and pictures (not the ads, captions or bundles served beside them).
bool isDesignResource(const std::string& relative) {
    // rfind() from position 0 can match only at the start, so "css/a.css" belongs to the design
    // and "ads/css/a.css" does not.
    for (const char* folder : {"css/", "js/", "fonts/", "images/"})
        if (relative.rfind(folder, 0) == 0) return true;
    return false;
}

}  // namespace

// The bundle also carries the design's resources under "<net>/css/…", "<net>/js/…" and
// "<net>/images/…", as the resource folder serves them.
std::string Publication::designBundleZip(const BundleEntryFill& fill) const {
    // The marks go into a copy, so making a bundle leaves the publication being served as it is.
    Publication next(*this);
    if (!markDesign(next.templates)) return {};
    // The result may be ignored: when the phone set has no "categories" kind, templatesOf() falls
    // back to the tablet's, which is marked already.
    markDesign(next.phoneTemplates);
    char pattern[] = "/tmp/zv-design-bundle-XXXXXX";
    // mkstemp() creates the file and writes its real name into `pattern`, so the path can be taken
    // only afterwards. The zip library opens the file by path and has no use for the descriptor.
    const int fd = ::mkstemp(pattern);
    if (fd < 0) return {};
    ::close(fd);
    const std::string path = pattern;
    bool written = false;
    if (zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {
        written = true;
        auto add = [&](const std::string& name, const std::string& bytes) {
            // `fill` may swap an entry's bytes by its name; without one the bytes go in unchanged.
            const std::string body = fill ? fill(name, bytes) : bytes;
            zip_fileinfo info{};
            written = written && zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                                       Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
            written = written && zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size())) == ZIP_OK;
            zipCloseFileInZip(zf);
        };
        // With a netId of "7" the entries are "7/json/Tablet/getAllActiveTemplate" and
        // "7/json/Smartphone/getAllActiveTemplate".
        for (const auto& [device, phone] : {std::pair<const char*, bool>{"Tablet", false}, {"Smartphone", true}})
            add(netId + "/json/" + device + "/getAllActiveTemplate", next.allActiveTemplates(phone).dump());
        // The design's own resources, laid out as on the resource server, so that its pages are
        // styled from the moment it is installed.
        for (const auto& [relative, bytes] : next.resources)
            if (isDesignResource(relative)) add(netId + "/" + relative, bytes);
        // zipClose() stands first in the condition so that it runs even after a failed entry: it
        // writes the archive's directory and frees the handle.
        written = zipClose(zf, nullptr) == ZIP_OK && written;
    }
    // An archive with any failed step is not read, so failures reach the caller as an empty
    // string. The temporary file is removed either way.
    std::string bytes = written ? platform::readFile(path).value_or("") : std::string();
    platform::removePath(path);
    return bytes;
}

bool Publication::bumpEdition(int tab, const std::string& stamp, const std::string& categoryId,
                              const std::string& bundleURL) {
    // Works on a parsed copy of the status, so a return of false further down leaves the stored
    // status text as it was.
    auto status = platform::parseJson(cacheStatus);
    if (!status || !status->is_object() || !status->contains("cache") || !(*status)["cache"].is_array()) return false;
    const std::string tabText = std::to_string(tab);
    Json* entry = nullptr;
    for (Json& item : (*status)["cache"]) {
        if (platform::textForKey(item, "tab") != tabText) continue;
        // Only tab 5 has an entry for each category, so only there must the category match too;
        // for other tabs the first entry is taken.
        if (tab == 5 && platform::textForKey(item, "category_id") != categoryId) continue;
        entry = &item;
        break;
    }
    // A tab without an entry is refused before any content changes.
    if (!entry) return false;
    switch (tab) {
    case 0: {
        (*entry)["enabled"] = "true";
        (*entry)["upgradeInfo"] = Json{{"title", "A new look"},
                                       {"msg", "The reader has a new design. Install it now?"},
                                       {"yesActionTitle", "Install"},
                                       {"noActionTitle", "Later"},
                                       {"optional", "false"}};
        Json blocking = Json::array();
        // With no bundle URL the blocking list stays empty and the announcement goes out without a
        // download.
        if (!bundleURL.empty()) blocking.push_back(Json{{"url", bundleURL}});
        (*entry)["resources"] = Json{{"blocking", blocking}};
        break;
    }
    case 2:
        ads = "[]";
        break;
    case 3: {
        // The cid is a number here and the article key is the text "199"; cidOf() turns the number
        // into text, so the two still meet.
        Json root{{"cid", 199}, {"category_title", "Second edition"}, {"category_order", 99}, {"articles_tmpl", "list.html"}, {"subcats", Json::array()}};
        categories.push_back(root);
        articles["199"] = Json::array();
        break;
    }
    case 4:
        // Leaves before the stamp is set, so the status does not announce a design that was not
        // marked.
        if (!markDesign(templates)) return false;
        break;
    case 5: {
        auto list = articles.find(categoryId);
        if (list == articles.end() || !list->second.is_array()) return false;
        // Starts from a copy of the newest list's first article, so the new one has the same
        // fields; an empty list starts from a bare object.
        Json article = list->second.empty() ? Json::object() : list->second.front();
        // Puts a 9 before the category id: category "12" gets the article "912".
        article["item_id"] = "9" + categoryId;
        article["category_id"] = categoryId;
        article["item_title"] = "Second edition: " + categoryId;
        article["item_addDateTime"] = stamp;
        // Goes to the front, so a slice from offset 0 begins with it.
        list->second.insert(list->second.begin(), article);
        break;
    }
    default:
        return false;
    }
    (*entry)["updated_datetime"] = stamp;
    // Written back only now, when the content has changed and the entry carries the new stamp.
    cacheStatus = status->dump(2);
    return true;
}

}  // namespace sampleserver
