// The template store (template text by page kind and name) and the template settings that each
// template registers, with the default-template rules.

#include "core/ZVDataSourceManager.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"

#include <algorithm>
#include <cctype>

using platform::Json;

namespace {

// Used twice over: as the key of the kind's list and as the name of the entry inside it. Reads go
// through `kindKey`, so this text has to equal the one `ZVUtilities::getTemplateStringForType`
// gives for the kind.
const std::string kFavoritesKey = "ZVFavorites";
const std::string kSearchKey = "ZVSearch";

// A type without a template string gives an empty key instead of failing, so such types would
// share one slot in the dictionaries.
std::string kindKey(int type) { return ZVUtilities::getTemplateStringForType(type).value_or(std::string()); }

// These kinds are stored as an array of {name: text} entries and need a template name; kinds 5 and
// 14 are read as one plain text under the kind key.
bool isListKind(int type) { return type == 1 || type == 2 || type == 3; }

// The single name of a one-entry dictionary {name: value}.
std::optional<std::string> entryName(const Json& entry) {
    // `begin()` of an empty object has no key to read, so the emptiness check must come first.
    if (!entry.is_object() || entry.empty()) return std::nullopt;
    return entry.begin().key();
}

// The value under `name` of the first entry of `list` that holds one.
const Json* valueNamed(const Json* list, const std::string& name) {
    // The result points into `list`: it is valid only while that list is alive and unchanged, so
    // callers copy the value out before they release the lock or drop their copy.
    if (!list || !list->is_array()) return nullptr;
    for (const auto& entry : *list)
        if (const Json* value = platform::objectForKey(entry, name)) return value;
    return nullptr;
}

// Accepts null so that it can wrap `valueNamed` directly, and returns a copy that outlives the
// lock.
std::optional<std::string> textOfEntryValue(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}


}  // namespace

// ---- Template store ------------------------------------------------------------------------------

void ZVDataSourceManager::setTemplateDictionaryValue(const Json& value, const std::string& key) {
    // `setTemplateToDataSource` calls this with the lock already held, which works because the
    // mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mTemplateDictionary[key] = value;
}

// Storing [{"a": x}, {"b": y}] again under "a" with text z gives [{"b": y}, {"a": z}]. The order
// matters: the front entry is the default article template, so storing a name again can change
// which one that is.
void ZVDataSourceManager::setTemplateToDataSource(const std::string& text, int type, const OptText& templateName) {
    if (!isListKind(type) || !templateName) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const std::string key = kindKey(type);
    auto it = mTemplateDictionary.find(key);
    // A missing or non-array value is replaced by an empty array first, so the append below has a
    // list to work on.
    if (it == mTemplateDictionary.end() || !it->is_array()) setTemplateDictionaryValue(Json::array(), key);
    Json& list = mTemplateDictionary[key];
    // Replacing an entry: the first one holding the name goes, the new one comes at the end.
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (entry->is_object() && entry->contains(*templateName)) {
            // Erasing invalidates the loop's iterator, so the loop has to end here.
            list.erase(entry);
            break;
        }
    }
    list.push_back(Json{{*templateName, text}});
}

// The loader receives a template kind and is run by `reloadTemplateDataSourceFromDisk`; it has to
// be set before that call for the single templates to be reloaded.
void ZVDataSourceManager::setSingleTemplateLoader(std::function<void(int)> loader) { lockedSet(mSingleTemplateLoader, std::move(loader)); }

// Merges the cached files into the store without clearing it. As each stored name moves to the
// end, the listed names finish in list order behind the unlisted ones: a store of a, b, c reloaded
// with the names b, a ends as c, b, a.
void ZVDataSourceManager::reloadTemplateDataSourceFromDisk() {
    auto& cache = ZVCache::sharedCache();
    const std::pair<int, std::string> lists[] = {{1, JSCategoryNameURL}, {2, JSArticlesNameURL}, {3, JSArticleNameURL}};
    for (const auto& [type, listName] : lists) {
        auto names = cache.getArrayFromFileName(listName);
        // Without a name list the kind keeps the templates it already has.
        if (!names) continue;
        for (const auto& name : *names) {
            if (!name.is_string()) continue;
            auto data = cache.getTemplateDataOfName(name.get<std::string>(), type);
            // A missing, empty or non-UTF-8 file is skipped before the store is touched, so an
            // older text under that name stays in use.
            if (!data || data->empty() || !platform::isValidUtf8(*data)) continue;
            setTemplateToDataSource(*data, type, name.get<std::string>());
        }
    }
    // The loader is copied under the lock and called after this scope has released it, so its work
    // does not run under the lock taken here, and a replacement set meanwhile does not disturb the
    // running copy.
    std::function<void(int)> loader;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        loader = mSingleTemplateLoader;
    }
    // Calling an empty `std::function` throws, so this returns early; the list kinds above have
    // been reloaded by then.
    if (!loader) {
        platform::ZVLogLine("[TEMPLATES] no loader for the single templates; favourites and sections templates not reloaded");
        return;
    }
    loader(5);
    loader(6);
}

// List kinds need a name and give nil without one; kinds 5 and 14 ignore the name; other kinds
// give nil.
std::optional<std::string> ZVDataSourceManager::getTemplateContentOfType(int type, const OptText& templateName) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const Json* stored = platform::objectForKey(mTemplateDictionary, kindKey(type));
    if (isListKind(type)) return templateName ? textOfEntryValue(valueNamed(stored, *templateName)) : std::nullopt;
    if (type == 5 || type == 14) return textOfEntryValue(stored);
    return std::nullopt;
}

// Without a name the first entry's text is returned. A name that is not stored gives nil and does
// not fall back to the first entry.
std::optional<std::string> ZVDataSourceManager::getArticleTemplateContentForName(const OptText& templateName) const {
    std::optional<std::string> text;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        const Json* list = platform::arrayForKey(mTemplateDictionary, kindKey(3));
        if (templateName) {
            text = textOfEntryValue(valueNamed(list, *templateName));
        } else if (list && !list->empty() && list->front().is_object() && !list->front().empty()) {
            text = textOfEntryValue(&list->front().begin().value());
        }
    }
    // Logged after the lock scope has closed, for an unknown name as well as for an empty store.
    if (!text) ZVLog("=====ERROR=======No template content for template %s", templateName.value_or("(null)").c_str());
    return text;
}

// Without a name the first entry by position is used; the "default.html" search belongs to
// `getDefaultCategoryTemplateName` alone.
std::optional<std::string> ZVDataSourceManager::getCategoryTemplateContentForName(const OptText& templateName) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const Json* list = platform::arrayForKey(mTemplateDictionary, kindKey(1));
    if (!templateName) {
        if (!list || list->empty() || !list->front().is_object() || list->front().empty()) return std::nullopt;
        return textOfEntryValue(&list->front().begin().value());
    }
    return textOfEntryValue(valueNamed(list, *templateName));
}

std::optional<std::vector<std::string>> ZVDataSourceManager::getTemplateNamesForType(int type) const {
    if (!isListKind(type)) return std::nullopt;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const Json* list = platform::arrayForKey(mTemplateDictionary, kindKey(type));
    if (!list || list->empty()) return std::nullopt;
    // Kind 1 answers with its kind key as the single element, however many category templates are
    // stored.
    if (type == 1) return std::vector<std::string>{kindKey(1)};
    std::vector<std::string> names;
    // Entries that are not objects or are empty are left out, so a list holding nothing else gives
    // an empty vector, not nil.
    for (const auto& entry : *list)
        if (auto name = entryName(entry)) names.push_back(*name);
    return names;
}

// The default is purely positional: the front entry, which `setTemplateToDataSource` can change by
// moving a stored name to the end.
std::optional<std::string> ZVDataSourceManager::getDefaultArticleTemplateName() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const Json* list = platform::arrayForKey(mTemplateDictionary, kindKey(3));
    if (!list || list->empty()) return std::nullopt;
    return entryName(list->front());
}

std::optional<std::string> ZVDataSourceManager::getDefaultCategoryTemplateName() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const Json* list = platform::arrayForKey(mTemplateDictionary, kindKey(1));
    if (!list || list->empty()) return std::nullopt;
    // A substring match, so "my_default.html" qualifies too; the first match in list order wins,
    // and without one the front entry serves.
    for (const auto& entry : *list)
        if (auto name = entryName(entry); name && name->find("default.html") != std::string::npos) return name;
    return entryName(list->front());
}

// ---- Template settings ---------------------------------------------------------------------------
// One entry per name: storing a name again replaces its settings in place, so a design update's
// settings win over the old ones.

void ZVDataSourceManager::appendSettingsLocked(const std::string& key, const std::string& name, const Json& settings) {
    // The caller holds the lock. Unlike the template store, an entry replaced here keeps its
    // position, so the first-entry defaults read by `firstEntrySettings` stay with the same
    // template.
    if (!mTemplateSettings || !mTemplateSettings->is_object()) mTemplateSettings = Json::object();
    Json& list = (*mTemplateSettings)[key];
    if (!list.is_array()) list = Json::array();
    for (auto& entry : list) {
        if (entry.is_object() && entry.size() == 1 && entry.contains(name)) {
            entry[name] = settings;
            return;
        }
    }
    list.push_back(Json{{name, settings}});
}

void ZVDataSourceManager::setCategoryTemplateAttribute(const std::optional<Json>& settings, const OptText& templateName) {
    // Nil settings or a nil name leave what is registered untouched; they do not clear it.
    if (!settings || !templateName) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    appendSettingsLocked(kindKey(1), *templateName, *settings);
}

// Stored under kind 2, the list that `getArticlesTemplateArrtibutes` and
// `getRandomArticlesAttributes` read.
void ZVDataSourceManager::setArticleTemplateAttribute(const std::optional<Json>& settings, const OptText& templateName) {
    if (!settings || !templateName) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    appendSettingsLocked(kindKey(2), *templateName, *settings);
}

// Stored under kind 3, which `getTemplateSettingForType` refuses to return; the other type-based
// getters do reach it.
void ZVDataSourceManager::setArticlePageTemplateAttribute(const std::optional<Json>& settings,
                                                          const OptText& templateName) {
    if (!settings || !templateName) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    appendSettingsLocked(kindKey(3), *templateName, *settings);
}

void ZVDataSourceManager::setFavoritesTemplateAttribute(const std::optional<Json>& settings) {
    if (!settings) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    appendSettingsLocked(kFavoritesKey, kFavoritesKey, *settings);
}

void ZVDataSourceManager::setSearchTemplateAttribute(const std::optional<Json>& settings) {
    if (!settings) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    appendSettingsLocked(kSearchKey, kSearchKey, *settings);
}

// Replaces the kind's whole list, unlike the setters above, which change one entry. The shape is
// not checked here; `appendSettingsLocked` later swaps a non-array for an empty list.
void ZVDataSourceManager::setSettings(const std::optional<Json>& list, int type) {
    if (!list) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mTemplateSettings || !mTemplateSettings->is_object()) mTemplateSettings = Json::object();
    (*mTemplateSettings)[kindKey(type)] = *list;
}

// Toolbar settings form one object keyed by template name, not a list of one-entry objects, so a
// plain assignment replaces an earlier registration.
void ZVDataSourceManager::setToolbarTemplateAttribute(const std::optional<Json>& settings, const std::string& templateName) {
    if (!settings) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mToolBarTemplateSettings || !mToolBarTemplateSettings->is_object()) mToolBarTemplateSettings = Json::object();
    (*mToolBarTemplateSettings)[templateName] = *settings;
}

// Sections settings are a single value without a name; each call replaces the previous one.
void ZVDataSourceManager::setSectionsTemplateAttribute(const std::optional<Json>& settings) {
    if (!settings) return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mSectionsTemplateSettings = *settings;
}

// The caller holds the lock. The list is returned as a copy, and a stored JSON null counts as no
// settings.
std::optional<Json> ZVDataSourceManager::settingsListLocked(int type) const {
    if (!mTemplateSettings) return std::nullopt;
    const Json* list = platform::objectForKey(*mTemplateSettings, kindKey(type));
    if (!list || list->is_null()) return std::nullopt;
    return *list;
}

std::optional<Json> ZVDataSourceManager::getTemplateArrtibutesOfType(int type) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return settingsListLocked(type);
}

std::optional<Json> ZVDataSourceManager::getArticlesTemplateArrtibutes() const { return getTemplateArrtibutesOfType(2); }

std::optional<Json> ZVDataSourceManager::getFavoritesTemplateArrtibutes() const { return getTemplateArrtibutesOfType(5); }

std::optional<Json> ZVDataSourceManager::getTemplateSettingForType(int type) const {
    if (type == 3) return std::nullopt;
    return getTemplateArrtibutesOfType(type);
}

// Returns the settings alone, while `getTemplateSettingsForType` returns the whole {name:
// settings} entry. A name is required even for favourites and search, where its text is then
// ignored.
std::optional<Json> ZVDataSourceManager::getTemplateArrtibutesForType(int type, const OptText& templateName) const {
    if (!templateName) return std::nullopt;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto list = settingsListLocked(type);
    if (!list) return std::nullopt;
    // Favourites and search keep their settings under their kind key, whatever the name.
    const std::string key = kindKey(type);
    // Both choices are existing const strings, so the reference binds without a copy and stays
    // valid to the end of the method.
    const std::string& lookup = (key == kFavoritesKey || key == kSearchKey) ? key : *templateName;
    // Points into the local copy `list`, which is why the value is copied into the result on
    // return.
    const Json* value = valueNamed(&*list, lookup);
    if (!value) return std::nullopt;
    return *value;
}

std::optional<Json> ZVDataSourceManager::getTemplateSettingsForType(int type, const OptText& templateName) const {
    if (!templateName) return std::nullopt;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto list = settingsListLocked(type);
    if (!list || !list->is_array()) return std::nullopt;
    // Only objects with exactly one name qualify, and the entry is returned with its name still on
    // it.
    for (const auto& entry : *list)
        if (entry.is_object() && entry.size() == 1 && entryName(entry) == templateName) return entry;
    return std::nullopt;
}

// A nil name means the first registered category settings; a name that is not registered gives
// nil, not the default.
std::optional<Json> ZVDataSourceManager::getCategoryTemplateAttributeForName(const OptText& templateName) const {
    if (!templateName) return getDefaultCategoryTemplateAttribute();
    return getTemplateArrtibutesForType(1, templateName);
}

namespace {
// Returns a copy, so callers may pass a temporary list.
std::optional<Json> firstEntrySettings(const std::optional<Json>& list) {
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    const Json& entry = list->front();
    if (!entry.is_object() || entry.empty()) return std::nullopt;
    return entry.begin().value();
}
}  // namespace

std::optional<Json> ZVDataSourceManager::getDefaultCategoryTemplateAttribute() const {
    return firstEntrySettings(getTemplateArrtibutesOfType(1));
}

// Nothing is drawn at random: the result is the first entry of the kind 2 list.
std::optional<Json> ZVDataSourceManager::getRandomArticlesAttributes() const {
    return firstEntrySettings(getTemplateArrtibutesOfType(2));
}

// Missing settings or a missing "paging" value mean no paging. Case is ignored, so "True" and
// "TRUE" enable it as well.
bool ZVDataSourceManager::isPagingEnabledForFavorites() const {
    auto settings = firstEntrySettings(getTemplateArrtibutesOfType(5));
    if (!settings) return false;
    auto paging = platform::stringForKey(*settings, "paging");
    if (!paging) return false;
    std::string lower = *paging;
    // The `unsigned char` parameter matters: `std::tolower` is undefined for negative values,
    // which a plain `char` can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "true";
}

// ---- Accessors -----------------------------------------------------------------------------------

Json ZVDataSourceManager::templateDictionary() const { return lockedGet(mTemplateDictionary); }

// Anything but an object becomes an empty one, because the store is written by string key and that
// needs an object.
void ZVDataSourceManager::setTemplateDictionary(Json dictionary) {
    if (!dictionary.is_object()) dictionary = Json::object();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mTemplateDictionary = std::move(dictionary);
}

std::optional<Json> ZVDataSourceManager::templateSettings() const { return lockedGet(mTemplateSettings); }

void ZVDataSourceManager::setTemplateSettings(std::optional<Json> settings) { lockedSet(mTemplateSettings, std::move(settings)); }

std::optional<Json> ZVDataSourceManager::toolBarTemplateSettings() const { return lockedGet(mToolBarTemplateSettings); }

void ZVDataSourceManager::setToolBarTemplateSettings(std::optional<Json> settings) { lockedSet(mToolBarTemplateSettings, std::move(settings)); }

std::optional<Json> ZVDataSourceManager::sectionsTemplateSettings() const { return lockedGet(mSectionsTemplateSettings); }

void ZVDataSourceManager::setSectionsTemplateSettings(std::optional<Json> settings) { lockedSet(mSectionsTemplateSettings, std::move(settings)); }

Json ZVDataSourceManager::urlMapping() const { return lockedGet(mUrlMapping); }

void ZVDataSourceManager::setUrlMapping(Json mapping) { lockedSet(mUrlMapping, std::move(mapping)); }

// The value's text is compared with "true" as it stands, without the lower-casing done in
// `isPagingEnabledForFavorites`. A nil name or unregistered settings mean no paging.
bool ZVDataSourceManager::isPagingEnabledForTemplate(const OptText& templateName, int type) const {
    const auto settings = getTemplateArrtibutesForType(type, templateName);
    if (!settings) return false;
    const Json* value = platform::objectForKey(*settings, "paging");
    return value && platform::textOf(*value) == "true";
}
