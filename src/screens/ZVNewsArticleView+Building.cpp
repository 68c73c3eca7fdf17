// Building one page: the items the page holds, the template it takes per template type, the
// merge in its fixed order (oIP script, settings, "{adStr}", oIP.params, "{jsonStr}") and the
// load. The text work itself is zvpage (ZVTemplatePageFormat); this file gathers the values.

#include "screens/ZVNewsArticleView.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "core/ZVPageKeyValueStore.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/ZVBridgeAnswer.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/ZVViewController.h"

namespace {

using Json = platform::Json;

// Items are stored in newsItems under these two keys and looked up through modeKey, so both must
// spell them alike. An orientation whose items are missing has no key, rather than an empty list.
const char* kPortrait = "Portrait";
const char* kLandscape = "Landscape";

// In this code mode 1 asks for the portrait page and mode 0 for the landscape one.
std::string modeKey(int mode) { return ZVUtilities::getKeyForMode(mode); }

// The template stored under a type's key: a text, a {name: text} dictionary, or a list of
// one-entry dictionaries {name: text}. Without a name the first one.
std::optional<std::string> storedTemplate(int type, const std::optional<std::string>& name) {
    const auto key = ZVUtilities::getTemplateStringForType(type);
    if (!key) return std::nullopt;
    const Json dictionary = ZVDataSourceManager::sharedInstance().templateDictionary();
    const Json* stored = platform::objectForKey(dictionary, *key);
    if (!stored) return std::nullopt;
    if (stored->is_string()) return stored->get<std::string>();
    // With a name, only an entry holding that exact name counts. There is no fall back to another
    // template, so a misspelt name gives nullopt rather than a wrong page.
    auto fromEntry = [&](const Json& entry) -> std::optional<std::string> {
        if (!entry.is_object() || entry.empty()) return std::nullopt;
        if (name) {
            const Json* value = platform::objectForKey(entry, *name);
            return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
        }
        return entry.begin().value().is_string() ? std::optional<std::string>(entry.begin().value().get<std::string>())
                                                 : std::nullopt;
    };
    if (stored->is_object()) return fromEntry(*stored);
    // In a list, entries that lack the name or hold no text are passed over. For the name "b", the
    // list [{"a": ..}, {"b": ..}] answers the second entry's text.
    if (stored->is_array())
        for (const Json& entry : *stored)
            if (auto text = fromEntry(entry)) return text;
    return std::nullopt;
}

// A subcategory page's category id (nullopt on other pages).
std::optional<std::string> subcategoryPageId(ZVNewsArticleViewDataSource* source) {
    if (!source || !source->iSSubCategoryPage().value_or(false)) return std::nullopt;
    // A subcategory page without an id answers an empty text, not nullopt. It thus still counts as
    // a subcategory page, and since "" differs from "-1" it pages through its own list.
    return source->getCategoryID().value_or(std::string());
}

// Whether a page pages through its own category's subcategories rather than the model's list: a
// subcategory page of a category other than "-1" (every category).
bool listsOwnSubcategories(const std::optional<std::string>& pageId) { return pageId && *pageId != "-1"; }

// Hands `reader` the categories a category page pages through: the model's list (read in place,
// as it may be large), or a subcategory page's own list. Answers the subcategory page's category
// id (empty on other pages).
std::string readPageCategories(ZVNewsArticleViewDataSource* source, const std::function<void(const Json&)>& reader) {
    auto& model = ZVDataSourceManager::sharedInstance();
    const auto pageId = subcategoryPageId(source);
    const std::string categoryId = pageId.value_or(std::string());
    // The subcategory list is a temporary that lives until `reader` returns, and the model's list
    // is lent in place. A reader must therefore copy or slice what it needs and keep no reference
    // to its argument.
    if (listsOwnSubcategories(pageId)) {
        reader(model.getSubCategoriesForCatagoryId(categoryId).value_or(Json::array()));
        return categoryId;
    }
    model.readDataSource(reader);
    return categoryId;
}

std::optional<Json> arrayOrNil(const Json& items, const char* key) {
    const Json* found = platform::arrayForKey(items, key);
    return found ? std::optional<Json>(*found) : std::nullopt;
}

}  // namespace

// ---- A. items of a page ------------------------------------------------------------------------

long long ZVNewsArticleView::articlesPageIndex() {
    // On the home page the image viewer takes page 0, so later pages count one less: with the
    // viewer on, index 3 reads article page 2 and index 1 reads page 0. Index 0 stays 0. Items and
    // template name for type 2 both go through here, which keeps them on the same page.
    long long i = static_cast<long long>(index);
    auto* source = dataSource();
    if (i > 0 && ZVUtilities::isImageViewerEnableForArticlesPage() && source && source->isHomeViewController().value_or(false))
        --i;
    return i;
}

// Refills newsItems as a side effect, then answers a self-contained copy. The two flags stand for
// items that newsItems leaves out, so they are written out here for callers that know nothing of
// them.
platform::Json ZVNewsArticleView::getItemsArrayForType(int type) {
    fillItemsForType(type);
    Json items = newsItems;
    // The portrait entry has to be in place first, because the landscape entry below is copied
    // from it.
    if (mItemsAreAllCategories) ZVDataSourceManager::sharedInstance().readDataSource([&](const Json& all) { items[kPortrait] = all; });
    if (mLandscapeIsPortrait)
        if (const Json* portrait = platform::objectForKey(items, kPortrait)) items[kLandscape] = *portrait;
    return items;
}

// Reads one orientation's items without copying them, resolving both flags on the way. The pointer
// holds during the call alone, and it is null when that orientation has no items.
void ZVNewsArticleView::readItems(int mode, const std::function<void(const Json*)>& reader) const {
    if (mItemsAreAllCategories) {
        ZVDataSourceManager::sharedInstance().readDataSource([&](const Json& all) { reader(&all); });
        return;
    }
    const std::string key = modeKey(mode);
    const Json* found = platform::objectForKey(newsItems, key);
    // Landscape falls back to the portrait items only when the last fill marked them as shared.
    // Otherwise a missing landscape entry is reported as missing.
    if (!found && mLandscapeIsPortrait && key == kLandscape) found = platform::objectForKey(newsItems, kPortrait);
    reader(found);
}

// Puts the items of the page at `index` into newsItems, by template type. It writes just the keys
// it has items for and does not clear the others, which is why the methods that build a page empty
// newsItems before calling it.
void ZVNewsArticleView::fillItemsForType(int type) {
    auto* source = dataSource();
    auto& model = ZVDataSourceManager::sharedInstance();
    // Both flags describe the latest fill. Left over from an earlier category page, they would
    // make another type's page read the model's whole list or miss its own landscape items.
    mLandscapeIsPortrait = false;
    mItemsAreAllCategories = false;
    switch (type) {
        case 1: {
            const auto name = source ? source->getCategoryTemplateName() : std::nullopt;
            const auto attributes = model.getCategoryTemplateAttributeForName(name);
            long long i = static_cast<long long>(index);
            // The image viewer's page comes before the category pages, so with it on, index 1
            // reads from position 0 and index 2 from position 1.
            if (i != 0 && ZVUtilities::isImageViewerEnableForCategoryPage()) --i;
            // These are filled inside the reader below and used after it returns, since the
            // category list itself may not be kept beyond the reader.
            int count = 0;
            Json portrait, landscape;
            const bool ownCategories = listsOwnSubcategories(subcategoryPageId(source));
            const std::string categoryId = readPageCategories(source, [&](const Json& categories) {
                count = categories.is_array() ? int(categories.size()) : 0;
                // The current landscape size goes in as an input, and both sizes are then replaced
                // by the result. With 12 categories and sizes 12 and 12, the first page of a web
                // view holds everything. With 12 and 6 it does not, and two slices are cut.
                const auto sizes = zvpage::categoryPageSizes(attributes, count, noOfItemsInLandScape);
                noOfItemsInPortrait = sizes.first;
                noOfItemsInLandScape = sizes.second;
                // A page of every category in both orientations (a home page) holds the whole
                // content: it reads the model's list in place instead of a copy of it.
                mItemsAreAllCategories = !ownCategories && !isNativeUI && i == 0 && count > 0 &&
                                         noOfItemsInPortrait >= count && noOfItemsInLandScape >= count;
                // Nothing is sliced in this case, so both slices stay empty and newsItems gets no
                // entry. Later readers have to look at mItemsAreAllCategories to find the items.
                if (mItemsAreAllCategories) return;
                portrait = zvpage::slice(categories, i, noOfItemsInPortrait);
                // The home page usually pages through all categories in both orientations: then
                // the items (the whole content) are kept once, for both.
                if (noOfItemsInLandScape != noOfItemsInPortrait)
                    landscape = zvpage::slice(categories, i, noOfItemsInLandScape);
            });
            // An empty list is logged but does not stop the fill: the template name is still set,
            // and newsItems gets no entry for either orientation.
            if (count == 0)
                ZVLog("The Data Source For the ID %s is not present \n", categoryId.empty() ? "(null)" : categoryId.c_str());
            setTemplateName(name.value_or(std::string()));
            // Equal sizes, say 4 and 4, cut the same slice, so it is stored once under the
            // portrait key and shared. Sizes 4 and 2 store two slices. The test has to run before
            // the moves below, which empty `portrait`.
            mLandscapeIsPortrait = mItemsAreAllCategories || (noOfItemsInLandScape == noOfItemsInPortrait && !portrait.empty());
            if (!portrait.empty()) newsItems[kPortrait] = std::move(portrait);
            if (!landscape.empty()) newsItems[kLandscape] = std::move(landscape);
            break;
        }
        case 2:
        case 14: {
            if (!source) break;
            const long long i = articlesPageIndex();
            // The same page index is asked for twice, once with each key, and the two answers may
            // differ. An orientation the source has nothing for is left without an entry.
            if (auto items = source->getItemForIndexForKey(i, "pObjCnt")) newsItems[kPortrait] = *items;
            if (auto items = source->getItemForIndexForKey(i, "lObjCnt")) newsItems[kLandscape] = *items;
            break;
        }
        case 3: {
            // The single article is wrapped in a list, so later code can read the first element as
            // for the other types. An index past the end stores nothing, and the article page then
            // cannot be built.
            const Json articles = source ? source->articlesDataSource().value_or(Json::array()) : Json::array();
            if (articles.is_array() && index < articles.size())
                newsItems[kPortrait] = Json::array({articles[static_cast<size_t>(index)]});
            else
                ZVLog("==ERROR== The Article Data is empty for Index %llu", static_cast<unsigned long long>(index));
            break;
        }
        case 4: {
            const Json results = source ? source->searchDataSource().value_or(Json::array()) : Json::array();
            if (results.is_object()) {
                // A failed search: the page is handed the failure, not an empty list.
                noOfItemsInPortrait = 0;
                newsItems[kPortrait] = results;
                break;
            }
            // The page size is the number of results, so the page at index 0 takes them all. With
            // no results no entry is stored, and getSearchJsonWithTemplateForArray puts an empty
            // list in its place.
            noOfItemsInPortrait = results.is_array() ? int(results.size()) : 0;
            Json portrait = zvpage::slice(results, static_cast<long long>(index), noOfItemsInPortrait);
            if (!portrait.empty()) newsItems[kPortrait] = portrait;
            break;
        }
        case 5: {
            const Json favourites = source ? source->favoritesDataSource().value_or(Json::array()) : Json::array();
            // With paging on, a page holds the item at its index, or the whole list when the page
            // controller is hidden. With paging off it holds the whole list, and an empty list is
            // stored as it is, so the page still has items to merge.
            if (model.isPagingEnabledForFavorites()) {
                if (ZVUtilities::isNeedToHideArticlesPageController()) newsItems[kPortrait] = favourites;
                else if (source)
                    if (auto item = source->getItemForIndex(static_cast<long long>(index))) newsItems[kPortrait] = *item;
            } else {
                newsItems[kPortrait] = favourites;
                if (!favourites.is_array() || favourites.empty())
                    ZVLog("==ERROR== The Favorites Data source is empty for Index %llu", static_cast<unsigned long long>(index));
            }
            break;
        }
        default:
            break;
    }
}

// Leaves newsItems and its flags alone, but replaces both page sizes and the template name, so a
// call here changes what the view reports about its page.
platform::Json ZVNewsArticleView::getCategoryItems() {
    // As for a category page, without the slideshow page before the first.
    auto* source = dataSource();
    auto& model = ZVDataSourceManager::sharedInstance();
    const auto name = source ? source->getCategoryTemplateName() : std::nullopt;
    const auto attributes = model.getCategoryTemplateAttributeForName(name);
    Json items;
    readPageCategories(source, [&](const Json& categories) {
        const auto sizes =
            zvpage::categoryPageSizes(attributes, categories.is_array() ? int(categories.size()) : 0, noOfItemsInLandScape);
        noOfItemsInPortrait = sizes.first;
        noOfItemsInLandScape = sizes.second;
        // Uses `index` as it stands, where fillItemsForType takes one off for the image viewer.
        // The slice is cut to the portrait size, and there is no landscape result.
        items = zvpage::slice(categories, static_cast<long long>(index), noOfItemsInPortrait);
    });
    setTemplateName(name.value_or(std::string()));
    return items;
}

// ---- B. template choice ----------------------------------------------------------------------

std::optional<platform::Json> ZVNewsArticleView::getArticleJsonStringForData(const Json& items, int mode) const {
    // Looks at the stored entry alone and does not follow the shared-landscape flag: a landscape
    // request answers nullopt when the items are kept once under the portrait key.
    const Json* entry = platform::objectForKey(items, modeKey(mode));
    if (!entry) return std::nullopt;
    return *entry;
}

// Chooses the template for the view's type, records its name and merges it with the items of the
// given mode. It answers nullopt when the template or the items it needs are missing, and callers
// turn that into an empty page.
std::optional<std::string> ZVNewsArticleView::getCategoriesTemplateForData(const Json& items, int mode) {
    auto* source = dataSource();
    auto& model = ZVDataSourceManager::sharedInstance();
    // The page's items are read in place: on the home page they are the whole content.
    const Json* found = platform::objectForKey(items, modeKey(mode));
    // The other types work on a copy. For type 1 the copy is skipped and the code below reads
    // through `found`, so `items` has to stay unchanged until the page is merged.
    const std::optional<Json> entry = found && mTemplateType != 1 ? std::optional<Json>(*found) : std::nullopt;
    switch (mTemplateType) {
        case 1: {
            auto name = source ? source->getCategoryTemplateName() : std::nullopt;
            if (!name) name = model.getDefaultCategoryTemplateName();
            // The name has to be set before the merge, because categoryTemplateHTML finds the
            // template through mTemplateName.
            setTemplateName(name.value_or(std::string()));
            // The flag speaks for newsItems alone, hence the comparison of addresses: any other
            // set of items is read by its own entries. In this state newsItems has no entry, so
            // `found` is null and the ordinary path would give no page.
            if (&items == &newsItems && mItemsAreAllCategories) {
                // The model is held only while its categories are written as the page's JSON:
                // the rest of the page is built without it.
                const auto html = categoryTemplateHTML();
                if (!html) return std::nullopt;
                // The whole content is written into the page where it goes: no text of it is made
                // apart from the page.
                return mergePageFilling(
                    *html,
                    [&model](const std::optional<Json>& settings, zvpage::PageFills& fills) {
                        // The stored text's length is just a hint for sizing the page. The text
                        // itself is taken later, in writeJson, and may no longer be available by
                        // then.
                        fills.jsonSizeHint = model.dataSourceTextSize();
                        // This installs a writer to be run when the page is put together. The
                        // settings are captured by value, so the writer does not depend on the
                        // reference passed in here.
                        fills.writeJson = [&model, settings](platform::PageScriptWriter& page) {
                            model.readDataSource([&](const Json& all) {
                                // The text the content was just stored as, when nothing changed it
                                // since, is the same JSON: no second dump of the whole content.
                                if (auto stored = model.takeDataSourceText())
                                    zvpage::appendJsonTextOfDump(page, settings, *stored);
                                else
                                    zvpage::appendJsonText(page, settings, &all);
                            });
                        };
                    },
                    true);
            }
            const Json* pageJson = found;
            // A subcategory page's template is given the first item itself instead of a list: [A,
            // B] passes A. An empty list passes null, which makes categoryPageForItems answer
            // nullopt.
            if (found && source && source->iSSubCategoryPage().value_or(false))
                pageJson = found->is_array() && !found->empty() ? &(*found)[0] : nullptr;
            return categoryPageForItems(pageJson);
        }
        case 2: {
            auto name = source ? source->getTemplateNameForIndex(articlesPageIndex()) : std::nullopt;
            if (!name && (!entry || entry->empty())) {
                const auto names = model.getTemplateNamesForType(2);
                if (names && !names->empty()) name = names->front();
            }
            ZVLog("[TEMPLATE_STATE] Json and Template merging begin for %s", name.value_or("(null)").c_str());
            auto page = getMergedJsonAndTemplateString(getArticlesTemplateStringWithTemplateNme(name, 2), entry);
            setTemplateName(name.value_or(std::string()));
            ZVLog("[TEMPLATE_STATE] Json and Template merging ended for %s", name.value_or("(null)").c_str());
            return page;
        }
        case 3: {
            auto name = source ? source->getArticleTemplateNameForIndex(static_cast<long long>(index)) : std::nullopt;
            // Set first, because getArticleJsonWithTemplateForArray looks the template up by
            // mTemplateName.
            setTemplateName(name.value_or(std::string()));
            return getArticleJsonWithTemplateForArray(entry);
        }
        case 4: {
            setTemplateName(ZVUtilities::getTemplateStringForType(4).value_or("ZVSearch"));
            auto page = getSearchJsonWithTemplateForArray(entry);
            if (!page) return page;
            // The search term is added to the finished page, after the places are filled, so a
            // term that looks like a placeholder is not replaced. Without a stored term an empty
            // text is added.
            const auto term = platform::UserDefaults::standardUserDefaults().stringForKey("searchterm");
            return zvpage::appendSearchTerm(*page, term.value_or(std::string()));
        }
        case 5: {
            if (model.isPagingEnabledForFavorites()) {
                std::optional<std::string> name;
                if (source) {
                    name = ZVUtilities::isNeedToHideArticlesPageController()
                               ? source->getRandomArticlesTemplate()
                               : source->getTemplateNameForIndex(static_cast<long long>(index));
                }
                if (!name && !(source && source->favoritesDataSource())) name = getRandomArticleTemplateName();
                // The name does not choose the text here, as
                // getFavoritesTemplateStringWithTemplateNme takes the first template of type 5
                // whatever name it gets. The name only becomes the view's template name.
                auto page = getMergedJsonAndTemplateString(getFavoritesTemplateStringWithTemplateNme(name, 5), entry);
                setTemplateName(name.value_or(std::string()));
                return page;
            }
            // The cached name also serves only as the view's template name. When the cached list
            // is missing or empty, the name set earlier stays.
            const auto names = ZVCache::sharedCache().getArrayFromFileName("favoritesName");
            if (names && names->is_array() && !names->empty()) setTemplateName(platform::textOf((*names)[0]));
            return getFavoritesJsonWithTemplateForArray(entry);
        }
        case 14: {
            auto name = source ? source->getTemplateName() : std::nullopt;
            if (!name) name = "book.html";
            setTemplateName(*name);
            // The type is passed as 14 and mapped to type 2's templates in the lookup, so
            // "book.html" has to be stored among those.
            return getMergedJsonAndTemplateString(getArticlesTemplateStringWithTemplateNme(name, 14), entry);
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> ZVNewsArticleView::getArticlesTemplateStringWithTemplateNme(const std::optional<std::string>& name) {
    return getArticlesTemplateStringWithTemplateNme(name, mTemplateType);
}

std::optional<std::string> ZVNewsArticleView::getArticlesTemplateStringWithTemplateNme(const std::optional<std::string>& name,
                                                                                      int type) {
    // This check is needed because storedTemplate reads a missing name as a request for the first
    // template, which would build an article page on an arbitrary one.
    if (!name) return std::nullopt;
    return storedTemplate(type == 14 ? 2 : type, name);
}

std::optional<std::string> ZVNewsArticleView::getFavoritesTemplateStringWithTemplateNme(const std::optional<std::string>&,
                                                                                       int type) {
    // Passing no name asks for the first text stored under the type.
    return storedTemplate(type, std::nullopt);
}

// Answers the first name in the model's list, so repeated calls agree as long as that list does
// not change.
std::optional<std::string> ZVNewsArticleView::getRandomArticleTemplateName() {
    const auto names = ZVDataSourceManager::sharedInstance().getTemplateNamesForType(2);
    if (!names || names->empty()) return std::nullopt;
    return names->front();
}

// ---- C. merging --------------------------------------------------------------------------------

std::string ZVNewsArticleView::mergePage(const std::string& templateHTML, const Json* pageJson,
                                         bool readsRefresh) {
    // Holding the bare pointer is enough, because the merge is complete before this call returns.
    // The caller's items have to live that long.
    return mergePage(
        templateHTML, [pageJson](const std::optional<Json>& settings) { return zvpage::jsonText(settings, pageJson); },
        readsRefresh);
}

// Lets the caller make the JSON text from the template's settings, which are not known until the
// merge has read them from the template.
std::string ZVNewsArticleView::mergePage(const std::string& templateHTML,
                                         const std::function<platform::PageScript(const std::optional<Json>&)>& jsonText,
                                         bool readsRefresh) {
    return mergePageFilling(
        templateHTML,
        [&jsonText](const std::optional<Json>& settings, zvpage::PageFills& fills) { fills.jsonStr = jsonText(settings); },
        readsRefresh);
}

// The other merge methods end up here. `putJson` receives the settings and puts in either a ready
// text (jsonStr) or a writer (writeJson), so large content need not exist as a separate string.
std::string ZVNewsArticleView::mergePageFilling(
    const std::string& templateHTML,
    const std::function<void(const std::optional<Json>&, zvpage::PageFills&)>& putJson, bool readsRefresh) {
    // Settings and places are read from the template text alone, and filled in one pass: content
    // (a category title, an ad key) holding a placeholder stays text.
    const auto settings = zvpage::registerSettings(templateHTML);
    zvpage::PageFills fills;
    // The oIP statements come first in the list, as the custom content added below assigns a
    // property of oIP.
    fills.beforeHeadEnd = {skeletonStatementsForTemplate(templateHTML)};
    if (mTemplateType == 3) {
        auto* source = dataSource();
        const auto request = mDelegate ? mDelegate->webRequest() : std::nullopt;
        // Custom content goes only into article pages whose web request has customContentId in its
        // address. Without a delegate there is no request to check, and content that gives no
        // literal adds no statement.
        if (source && request && request->url.absoluteString().find("customContentId") != std::string::npos) {
            if (auto custom = zvpage::literalOfJsonText(source->getCustomContent()))
                fills.beforeHeadEnd.push_back("oIP.oCustomContent=" + *custom);
        }
    }
    // The search page and the favourites page without paging pass false, so their templates leave
    // the refresh control as it was.
    if (readsRefresh) configureRefreshControlForRegisterSettings(settings);
    fills.adStr = zvpage::adText(settings, cachedAdJson());
    // The parameters are gathered only while a delegate is set. Without one that fill keeps its
    // default.
    if (mDelegate) fills.parameters = parameterDict();
    putJson(settings, fills);
    return zvpage::fillPlaces(templateHTML, fills);
}

std::optional<std::string> ZVNewsArticleView::getCategoryJsonWithTemplateForArray(const std::optional<Json>& items) {
    return categoryPageForItems(items ? &*items : nullptr);
}

std::optional<std::string> ZVNewsArticleView::categoryTemplateHTML() const {
    // An empty mTemplateName means that no name was found, and it is passed on as nullopt rather
    // than looked up as a name.
    return ZVDataSourceManager::sharedInstance().getCategoryTemplateContentForName(
        mTemplateName.empty() ? std::nullopt : std::optional<std::string>(mTemplateName));
}

std::optional<std::string> ZVNewsArticleView::categoryPageForItems(const Json* items) {
    const auto html = categoryTemplateHTML();
    // Null items give no page, while an empty list is still merged. This is how an empty
    // subcategory page ends without one.
    if (!items || !html) return std::nullopt;
    return mergePage(*html, items, true);
}

std::optional<std::string> ZVNewsArticleView::getMergedJsonAndTemplateString(const std::optional<std::string>& templateHTML,
                                                                            const std::optional<Json>& items) {
    if (!items || !templateHTML) return std::nullopt;
    return mergePage(*templateHTML, &*items, true);
}

// Reads the template by mTemplateName, so the caller has to set the name of this article's
// template beforehand, as the type 3 case does.
std::optional<std::string> ZVNewsArticleView::getArticleJsonWithTemplateForArray(const std::optional<Json>& items) {
    if (!items) return std::nullopt;
    const auto html = ZVDataSourceManager::sharedInstance().getArticleTemplateContentForName(
        mTemplateName.empty() ? std::nullopt : std::optional<std::string>(mTemplateName));
    if (!html) {
        ZVLog("!!!!!!!!!!!! The template named %s not present !!!!!!!!!!!!!", mTemplateName.c_str());
        return std::nullopt;
    }
    auto page = mergePage(*html, &*items, true);
    ZVLog("[TEMPLATE_STATE] Json and Template merging ended for %s", mTemplateName.c_str());
    return page;
}

std::optional<std::string> ZVNewsArticleView::getSearchJsonWithTemplateForArray(const std::optional<Json>& items) {
    const auto html = storedTemplate(4, std::nullopt);
    if (!html) return std::nullopt;
    // No results: the page still builds, with an empty list.
    const Json none = Json::array();
    return mergePage(*html, items ? &*items : &none, false);
}

std::optional<std::string> ZVNewsArticleView::getFavoritesJsonWithTemplateForArray(const std::optional<Json>& items) {
    const auto html = storedTemplate(5, std::nullopt);
    // Without items the template text is answered as it stands, with no merge, and it is nullopt
    // when there is no template either.
    if (!items || !html) return html;
    return mergePage(*html, &*items, false);
}

// ---- D. the oIP script, E. "{adStr}", F. oIP.params ----------------------------------------------

platform::Json ZVNewsArticleView::getHashValuesFromDefaults(const Json& keys) {
    // Only values that pages stored themselves; other defaults (tokens, settings) stay out.
    return ZVPageKeyValueStore::valuesForKeys(keys);
}

// Collects what the page's script is told about the device, cache and content, and leaves the
// writing to zvpage. A value whose source has nothing stays unset instead of stopping the page.
platform::PageScript ZVNewsArticleView::skeletonStatementsForTemplate(const std::string& html) {
    // A template without settings is treated as an empty object, so the lookups below find nothing
    // and the optional parts are left out.
    const Json settings = zvpage::registerSettings(html).value_or(Json::object());
    auto& model = ZVDataSourceManager::sharedInstance();
    auto& cache = ZVCache::sharedCache();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    zvpage::SkeletonValues values;
    // This setting has to read as "true", whereas fetchCacheStatus further down counts as soon as
    // its key is there, whatever its value.
    if (platform::textForKey(settings, "fetchSkeleton") == "true") {
        const Json skeleton = model.jsonSkeleton();
        if (!skeleton.is_null() && !skeleton.empty()) values.skeleton = skeleton;
    }
    if (const auto ids = defaults.arrayForKey("CatDownloaded"))
        for (const Json& id : *ids) values.offlineCatIds.push_back(platform::textOf(id));
    if (platform::hasKey(settings, "fetchCacheStatus")) {
        const Json status = model.cacheStatus();
        if (!status.is_null()) {
            // The model's own status wins. The \"cache\" entry of the latest stored status is used
            // only when the model has none, and the delta is added independently of both.
            values.cacheStatus = status;
        } else if (auto latest = cache.getLatestStatusInfo()) {
            const Json* entry = platform::objectForKey(*latest, "cache");
            if (entry && !entry->is_null()) values.cacheStatus = *entry;
        }
        if (auto delta = model.getCacheStatusDelta()) values.cacheStatusDelta = platform::parseJson(*delta);
    }
    values.deviceId = UIDevice::deviceUniqueIdentifier();
    if (auto info = ZVUtilities::getDeviceInfo()) values.deviceInfo = platform::parseJson(*info);
    if (const Json* keys = platform::objectForKey(settings, "hashValues")) values.hashValues = getHashValuesFromDefaults(*keys);
    values.isOffline = !ZVScreensShellSeam::isReachable();
    if (mTemplateType == 2) {
        // Needs newsItems to be filled already, since the stamp belongs to the category of the
        // page's first portrait item. Merging before fillItemsForType would leave it unset.
        const Json* portrait = platform::arrayForKey(newsItems, kPortrait);
        if (portrait && !portrait->empty())
            values.currentCategoryStamp =
                ZVUtilities::getCurrentTimeStampForCategory(platform::textForKey((*portrait)[0], "category_id"));
    } else if (mTemplateType == 1) {
        values.currentCategoryStamp = ZVUtilities::getCurrentTimeStampTab5();
    }
    const Json localizationURL = ZVAppSettingsManager::sharedInstance().getLocalizationURL();
    if (localizationURL.is_string() && !localizationURL.get<std::string>().empty()) {
        const auto text = cache.dataForPath(localizationURL.get<std::string>(), 5);
        if (text && !text->empty()) {
            // Text that does not parse leaves the messages unset and is logged, and the page is
            // built without them.
            values.localizationMessages = platform::parseJson(*text);
            if (!values.localizationMessages) ZVLog("[TEMPLATE_STATE] cached localization messages are no JSON");
        }
    }
    const Json mapping = model.urlMapping();
    if (!mapping.is_null()) values.urlMappings = mapping;
    return zvpage::oIPStatements(settings, values);
}

std::optional<std::string> ZVNewsArticleView::cachedAdJson() {
    return ZVCache::sharedCache().stringForPath(std::string("Ads"), 2);
}

// ---- H. building and loading -------------------------------------------------------------------

void ZVNewsArticleView::loadPageHTML(platform::SharedText html) {
    // The load runs later on the main loop, and the view may be gone by then. A weak reference
    // lets it go, and the load is then dropped. The page text is moved along, so the closure owns
    // what it loads.
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    platform::runOnMain([weakSelf, html = std::move(html)] {
        if (auto self = std::dynamic_pointer_cast<ZVNewsArticleView>(weakSelf.lock())) self->loadHTMLString(html);
    });
}

void ZVNewsArticleView::displayTiledImageNamed() {
    // Reads only whether the list is empty, without copying it. The check applies to every
    // template type, so no page at all is prepared until the model has categories.
    bool empty = true;
    ZVDataSourceManager::sharedInstance().readDataSource(
        [&](const Json& categories) { empty = !categories.is_array() || categories.empty(); });
    if (empty) {
        ZVLog("!!!!!!!!!! The Data source count is zero/Data source is empty !!!!!!!!!!");
        return;
    }
    prepareWebPageBasedOnStyle();
}

// Runs the whole build for the view's type: fill the items, merge the page, hand its text to the
// page objects, then load or refresh. The order matters, because the merge reads newsItems and the
// name chosen during these steps.
void ZVNewsArticleView::prepareWebPageBasedOnStyle() {
    newsItems = Json::object();
    const int type = mTemplateType;
    if (type == 2 || type == 5 || type == 14) {
        fillItemsForType(type);
        // The flag works once: the items go to the page already showing through its script
        // callback, and the next call builds a page again. Without a portrait list the callback is
        // given null.
        if (isNeedToCallThroughJS) {
            isNeedToCallThroughJS = false;
            const Json portrait = arrayOrNil(newsItems, kPortrait).value_or(Json(nullptr));
            evaluvateJavaScript(ZVBridgeAnswer::plainCallbackScript(portrait));
            return;
        }
        // One page, shared by the page view, the native view and the web view showing it.
        const platform::SharedText page = getCategoriesTemplateForData(newsItems, 1).value_or(std::string());
        if (mWebPage) mWebPage->templateString = page;
        if (mNativeUIView) mNativeUIView->templateString = page;
        if (isNativeUI) refreshNativeUIView();
        else loadPageHTML(page);
        return;
    }
    fillItemsForType(type);
    const auto templateSettings = ZVDataSourceManager::sharedInstance().getTemplateSettingForType(type);

    // Clears the mark for an article page when ads are shown inline. If its first item turns out
    // to be an ad, the mark is set again below.
    if (ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle() && type == 3) isAdPage = false;
    // Drops a request left by an earlier build, so that its ad cannot start over the page built
    // now.
    mPendingAdRequest.reset();
    bool adItem = false;
    std::string adURL;
    // The items are lent only during the call, so the flag and address are copied out. Only the
    // first item decides whether this is an ad page.
    readItems(1, [&](const Json* items) {
        if (!items || !items->is_array() || items->empty()) return;
        const Json* adFlag = platform::objectForKey((*items)[0], "isAdPage");
        adItem = adFlag && platform::boolValue(*adFlag);
        if (adItem) adURL = platform::textForKey((*items)[0], "adURL");
    });
    if (adItem) {
        isAdPage = true;
        if (platform::Reachability::sharedReachability().isReachable()) {
            // The slot shows the blank page, not the page it showed before, while the ad comes:
            // the ad's load starts once the blank page is in. An ad that has not come within the
            // page's time is given up (loadTimeExpiredForPage).
            mPendingAdRequest = platform::UrlRequest::withString(adURL);
            loadPageHTML(zvpage::blankWhitePageHTML());
            // Started only when an ad is really awaited. The page shown without a connection has
            // no pending request and needs no time limit.
            if (mWebPage) mWebPage->createPageLoadTimer();
            ZVLog("--->> loading inter ad...");
        } else {
            loadPageHTML(zvpage::noInternetAdPageHTML());
            ZVLog("--->> no internet, ad not loaded...");
        }
        return;
    }

    // Types with template settings get a page for each orientation. Search pages are left out and
    // take the single page at the end.
    if (templateSettings && type != 4) {
        const platform::SharedText portrait = getCategoriesTemplateForData(newsItems, 1).value_or(std::string());
        if (mWebPage) mWebPage->templateString = portrait;
        if (isNativeUI) {
            if (mNativeUIView) mNativeUIView->templateString = portrait;
            refreshNativeUIView();
            return;
        }
        // Built after the native view has returned, as that view uses the portrait text alone.
        // Here nullopt means the portrait page serves both orientations, which is not the same as
        // an empty landscape page.
        std::optional<platform::SharedText> landscape = landscapePage();
        if (mWebPage) {
            if (landscape) mWebPage->setLandscapeTemplateString(*landscape);
            else mWebPage->setLandscapeIsPortrait();
        }
        // Orientation 1 is portrait. In any other orientation the landscape page is loaded if
        // there is a separate one, otherwise the portrait page.
        loadPageHTML(landscape && ZVUtilities::getDeviceCurrentOrientaion() != 1 ? *landscape : portrait);
        return;
    }
    if (type == 3) {
        auto* source = dataSource();
        // When the source gives an address for the article, that address is loaded directly and no
        // template is merged. This is reached only when the type has no template settings.
        if (auto url = source ? source->searchArticleLoad() : std::nullopt) {
            loadWebRequest(platform::UrlRequest::withString(*url));
            return;
        }
    }
    const platform::SharedText page = getCategoriesTemplateForData(newsItems, 1).value_or(std::string());
    if (isNativeUI && type != 4) {
        // The native page reads its settings (styles, columns) from the template it stands for.
        if (mNativeUIView) mNativeUIView->templateString = page;
        refreshNativeUIView();
        return;
    }
    if (mWebPage) mWebPage->templateString = page;
    // The source is told before the load whether the page was built while the device was in
    // portrait.
    if (auto* source = dataSource()) source->setJsonLoadedOrientation(ZVUtilities::getDeviceCurrentOrientaion() == 1);
    loadPageHTML(page);
}

// Does the build without loading: the texts are left on mWebPage for later use. It follows the
// view's current template type and has no ad or native view handling.
void ZVNewsArticleView::prepareCategoryPage() {
    newsItems = Json::object();
    fillItemsForType(mTemplateType);
    std::string portrait = getCategoriesTemplateForData(newsItems, 1).value_or(std::string());
    if (mWebPage) mWebPage->templateString = std::move(portrait);
    if (ZVDataSourceManager::sharedInstance().getTemplateSettingForType(mTemplateType) && mWebPage) {
        // Same rule as in prepareWebPageBasedOnStyle: a missing landscape page means sharing the
        // portrait text, so the page object has to be told so explicitly.
        if (auto landscape = landscapePage()) mWebPage->setLandscapeTemplateString(std::move(*landscape));
        else mWebPage->setLandscapeIsPortrait();
    }
}

std::optional<std::string> ZVNewsArticleView::landscapePage() {
    // An orientation only chooses the page's items: when both orientations hold the same items
    // (a home page paging through all categories in both), the landscape page is the portrait one,
    // and the whole content is neither serialised nor kept a second time.
    if (mLandscapeIsPortrait) return std::nullopt;
    // The flag is set only for category pages. For items stored under both keys, a comparison by
    // value finds orientations that hold the same content and saves a second merge.
    const Json* portrait = platform::objectForKey(newsItems, kPortrait);
    const Json* landscape = platform::objectForKey(newsItems, kLandscape);
    if (portrait && landscape && *portrait == *landscape) return std::nullopt;
    return getCategoriesTemplateForData(newsItems, 0).value_or(std::string());
}

// ---- I. backup pages ---------------------------------------------------------------------------

bool ZVNewsArticleView::loadTemplateForType(int type, const std::string& name) {
    const auto text = ZVDataSourceManager::sharedInstance().getTemplateContentOfType(type, name);
    if (!text) {
        ZVLog("[TEMPLATE_STATE] no template of kind %d named %s to load", type, name.c_str());
        // Nothing on the view has changed at this point, so after a false answer the current page
        // and its rendered state still stand.
        return false;
    }
    mIsRendered = false;
    // Only the ad and JSON places are given values here: a backup page gets no oIP statements and
    // no parameters. The JSON place takes an empty JavaScript string literal, so a script that
    // reads it still has a valid expression.
    zvpage::PageFills fills;
    fills.adStr = zvpage::adText(zvpage::registerSettings(*text), cachedAdJson());
    fills.jsonStr = "''";
    const platform::SharedText page = zvpage::fillPlaces(*text, fills);
    if (mWebPage) {
        mWebPage->templateString = page;
        mWebPage->loadHTMLString(page, platform::Url());
    }
    // True means that the template was found. It is also the answer when there is no web page to
    // load it into.
    return true;
}

// ---- page questions ------------------------------------------------------------------------------

bool ZVNewsArticleView::isNeedToHideArticlesPageController() {
    auto* source = dataSource();
    const Json articles = source ? source->articlesDataSource().value_or(Json::array()) : Json::array();
    // This return also covers a missing source, because its list counts as empty. The code below
    // can therefore use `source` without another check.
    if (!articles.is_array() || articles.empty()) return ZVUtilities::isNeedToHideArticlesPageController();
    std::optional<std::string> name = source->articlesTemplateName();
    if (!name) {
        // When the source names no template, the first article's own one decides, and it also
        // becomes the view's template name. Asking this question can thus change mTemplateName.
        const std::string first = platform::textForKey(articles[0], "articles_tmpl");
        if (!first.empty()) {
            name = first;
            setTemplateName(first);
        }
    }
    if (!name) return ZVUtilities::isNeedToHideArticlesPageController();
    return ZVUtilities::isNeedToHidePageControlForDict(
        ZVDataSourceManager::sharedInstance().getTemplateArrtibutesForType(2, name));
}

std::optional<std::string> ZVNewsArticleView::getCurrentArticleRequestURL() {
    // Looks at the items of the last fill, so it gives an address only after the page has been
    // prepared. A page that reads all categories in place has no portrait entry and answers
    // nullopt.
    const Json* portrait = platform::arrayForKey(newsItems, kPortrait);
    if (!portrait || portrait->empty() || !(*portrait)[0].is_object()) {
        ZVLog("==ERROR== The Article Data is not present in the JSON of index %llu", static_cast<unsigned long long>(index));
        return std::nullopt;
    }
    const std::string url = platform::textForKey((*portrait)[0], "media_url");
    if (url.empty()) {
        ZVLog("==ERROR== The Media URL STRING IS EMPTY For dict %s---> Of Index %llu",
              platform::toJsonText((*portrait)[0]).c_str(), static_cast<unsigned long long>(index));
        return std::nullopt;
    }
    return url;
}
