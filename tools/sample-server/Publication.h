#pragma once
// A publication as the platform's server keeps it: app settings per device kind, the message
// table, the cache status, the category tree with the article lists, ads, favourites, templates
// (per kind, with a phone variant) and the template resources and images.
//
// It is read whole from a folder (samples/publication is one) or synthesised by `generate` for
// benchmarks, and can be written back to a folder in the same layout:
//
//   publication.json            {"netId", "name", "templateOrder": {kind: [names]}}
//   settings/tablet.json        app settings of tablets
//   settings/smartphone.json    app settings of phones
//   messages.json               {"iOSLabels": {...}}, the message table
//   cacheStatus.json            {"cache": [...], "home", "appInfo"}
//   categories.json             root categories with their "subcats" (no article lists)
//   articles/<cid>.json         the article list of one category, newest first
//   ads.json, favorites.json    the ads JSON and the favourites answer
//   url_mappings.json           optional, handed out with all active templates
//   templates/header.html, templates/footer.html
//   templates/<kind>/<name>     template bodies; kind is "categories", "articles", "article",
//                               "search", "favorites", "sections", "toolbars" or an entity key
//   templates-smartphone/<kind>/<name>   phone bodies; a kind present here replaces the tablet one
//   resources/...               style sheets, scripts, fonts and icons of the templates
//   images/...                  content images (articles, categories, ads, sponsor)
//   documents/...               documents pages download (a PDF, a JPEG, a file without extension)
//   media/...                   video files, served at "/media/<name>" (with byte ranges)
//
// Texts may hold "@@SERVER@@", which the server replaces by its own root URL when it answers.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Values.h"

namespace sampleserver {

using platform::Json;

// The placeholder for "http://host:port" in the publication's texts.
inline constexpr const char* kServerPlaceholder = "@@SERVER@@";
inline constexpr const char* kOutsidePlaceholder = "@@OUTSIDE@@";

struct TemplateEntry {
    std::string name;
    std::string body;
};

class Publication {
public:
    std::string netId = "40374";
    std::string name;

    // Texts served as they are (after the server placeholder is filled).
    std::string tabletSettings;
    std::string phoneSettings;
    std::string messages;
    std::string cacheStatus;
    std::string ads;
    // The style of the slideshow page: fonts, colours and the large logo ("getjson/settings//N").
    std::string style = "{}";
    std::string favorites = "[]";
    std::string urlMappings = "[]";
    // The push server's notification list ("pns/getNotifications/N").
    std::string notifications = "[]";

    Json categories = Json::array();            // root categories, with "subcats"
    std::map<std::string, Json> articles;       // category id text -> article array

    std::string header;
    std::string footer;
    // kind -> templates in their order (the first is the kind's default).
    std::map<std::string, std::vector<TemplateEntry>> templates;
    std::map<std::string, std::vector<TemplateEntry>> phoneTemplates;

    std::map<std::string, std::string> resources;  // path below the resource folder -> bytes
    std::map<std::string, std::string> images;     // file name -> bytes
    std::map<std::string, std::string> documents;  // file name -> bytes (documents pages download)
    std::map<std::string, std::string> media;      // file name -> bytes (video files)

    // Reads a folder in the layout above. Every JSON file must parse; nullopt with the reason
    // (naming the file) in *error otherwise.
    static std::optional<Publication> load(const std::string& folder, std::string* error = nullptr);

    // A publication with `categoryCount` root categories of `articlesPerCategory` articles
    // each, taking settings, templates, resources and images from `design` (the content and the
    // cache status are made here; stamps are consistent with the articles).
    static Publication generate(int categoryCount, int articlesPerCategory, const Publication& design);

    // Sets the page animation of the home and article-list screens ("Category_AnimationType",
    // "Articles_AnimationType") in the app settings of both device kinds; false when a settings
    // text is no JSON object.
    bool setPageAnimationType(int type);

    // Writes the publication to `folder` in the layout above (created when missing).
    bool save(const std::string& folder, std::string* error = nullptr) const;

    // ---- second editions --------------------------------------------------------------------
    // Moves the stamp of one cache-status tab to `stamp` ("yyyy-MM-dd HH:mm:ss") and makes the
    // publication that part's second edition: tab 0 announces a new design (with "upgradeInfo", a
    // mandatory prompt, and "resources" naming `bundleURL` when not empty), 2 changes the ads, 3
    // adds a root category, 4 changes the first category template, 5 adds an article on top of
    // category `categoryId`. The new article's title is "Second edition: <category id>". False
    // for another tab, a missing category or a cache status that is no JSON object.
    bool bumpEdition(int tab, const std::string& stamp, const std::string& categoryId = "",
                     const std::string& bundleURL = "");
    // The new design as a bundle: a zip whose "<net>/json/Tablet/getAllActiveTemplate" and
    // ".../Smartphone/getAllActiveTemplate" hold the all-templates answers with the first category
    // template marked "Second edition of the design", beside the design's style sheets, scripts,
    // fonts and pictures ("<net>/css/…"). Each entry's bytes pass through `fill` (entry name,
    // bytes) before they are packed: the server writes its address where the texts say
    // "@@SERVER@@", as it does in its answers. Empty when it cannot be made.
    using BundleEntryFill = std::function<std::string(const std::string& name, const std::string& bytes)>;
    std::string designBundleZip(const BundleEntryFill& fill) const;
    static constexpr const char* kDesignMark = "<p class=\"edition\">Second edition of the design</p>";

    // ---- answers derived from the content --------------------------------------------------
    // Every category of the tree, depth first (a node before its subcategories).
    std::vector<const Json*> allCategories() const;
    const Json* findCategory(const std::string& cid) const;
    // The article list of a category: items [offset, offset + count) (count < 0: all), with the
    // category's full count as "total_records" on the first item. Empty for an unknown id.
    Json articlesOf(const std::string& cid, long offset = 0, long count = -1) const;
    // The category tree without article lists.
    Json skeleton() const;
    // One category with its article list under its id and its subcategories with theirs.
    Json categoryWithArticles(const Json& category, long offset = 0, long count = -1) const;
    // The whole tree with every article list.
    Json contentObject(long offset = 0, long count = -1) const;
    // An article by id, looked for in the given category first, then everywhere.
    const Json* findArticle(const std::string& cid, const std::string& itemId) const;

    // Templates of a kind for a device kind (the phone set when it has the kind).
    const std::vector<TemplateEntry>* templatesOf(const std::string& kind, bool phone) const;
    // The full page of one template: header + body + footer. nullopt when there is none; an
    // empty name means the kind's first template.
    std::optional<std::string> templatePage(const std::string& kind, const std::string& name,
                                            bool phone) const;
    Json templateNames(const std::string& kind, bool phone) const;
    // The all-active-templates answer: "header", "footer", "templates", "url_mappings".
    Json allActiveTemplates(bool phone) const;

    // The cache status that matches the content: tabs 0, 2, 3 and 4 with the given stamps,
    // one tab-5 entry per category stamped with its newest article ("tree" stamp when empty).
    Json computeCacheStatus(const std::string& treeStamp) const;
    // The stamp of one tab in the served cache status ("updated_datetime"), or "".
    std::string statusStampOfTab(const std::string& tab) const;
};

}  // namespace sampleserver
