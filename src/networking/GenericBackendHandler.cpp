/*
 * Keeps JSON answers as files in one folder and feeds two tables of the shared content model, the
 * URL mapping and the template lists. Writes go through writeObject and reads through readObject,
 * so the path check and the handling of empty or damaged files sit in one place each. An answer's
 * file name is derived from its URL, so saving, reading and deleting meet only when their URLs
 * yield the same name. No answer is held in memory here: a read goes to the disk, and a deleted
 * file is simply missing at the next getData.
 */
#include "networking/GenericBackendHandler.h"

#include <filesystem>

#include "core/NSString+MD5Addition.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/GenericUtilities.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"

using platform::Json;

namespace {

const std::string kStoreFolderName = "non_zelvo_json";
const std::string kURLMappingKey = "urlMapping";
constexpr int kGenericKind = 11;

// storeURLMapping and setURLMappings both take the archive's name from here, so writer and reader
// cannot drift apart.
std::string urlMappingFileName() { return stringFromMD5(kURLMappingKey).value_or(""); }

// Appends {name: text} to the template-store list of a generic entity.
void setTemplateToDataSourceOfEntity(const std::string& text, const std::string& entity, const std::string& name) {
    auto& model = ZVDataSourceManager::sharedInstance();
    // This is a copy, so the longer list reaches the model only through setTemplateDictionaryValue
    // below. An entity without an array starts a new one, and a name given again is appended, not
    // replaced.
    Json store = model.templateDictionary();
    Json list = store.contains(entity) && store[entity].is_array() ? store[entity] : Json::array();
    list.push_back(Json{{name, text}});
    model.setTemplateDictionaryValue(list, entity);
}

}  // namespace

std::string GenericBackendHandler::folderPath() {
    const std::string folder = ZVCache::sharedCache().getJSONDataStoredPathBase() + "/" + kStoreFolderName;
    std::string error;
    // A failure is only logged and the path is returned all the same; the read or write that
    // follows then reports its own outcome.
    if (!platform::createDirectories(folder, &error))
        ZVLog("[GENERIC_BACKEND] cannot create the store folder: %s", error.c_str());
    return folder;
}

bool GenericBackendHandler::writeObject(const Json& object, const std::string& fileName) {
    const auto path = platform::safeJoin(folderPath(), fileName);
    ZVLog("path=%s", path ? path->c_str() : "(null)");
    std::string error;
    // A name refused by safeJoin skips the write and leaves `error` empty, which is why the reason
    // below is logged only when there is one.
    if (path && platform::writeFileAtomically(*path, platform::toJsonText(object), &error)) {
        ZVLog("%s saved Sucessfully.", fileName.c_str());
        return true;
    }
    ZVLog("%s saving failed.", fileName.c_str());
    if (!error.empty()) ZVLog("reason=%s", error.c_str());
    return false;
}

std::optional<Json> GenericBackendHandler::readObject(const std::string& fileName) {
    const auto path = platform::safeJoin(folderPath(), fileName);
    const auto bytes = path ? platform::readFile(*path) : std::nullopt;
    // A missing file and an empty one both count as "nothing stored" and stay silent; only text
    // that does not parse is logged.
    if (!bytes || bytes->empty()) return std::nullopt;
    auto object = platform::parseJson(*bytes);
    if (!object) ZVLog("[GENERIC_BACKEND] the stored answer %s is unreadable", fileName.c_str());
    return object;
}

bool GenericBackendHandler::saveData(const Json& object, const std::string& url) {
    return writeObject(object, GenericUtilities::createFileNameFromUrl(url));
}

std::optional<Json> GenericBackendHandler::getData(const std::string& url) {
    return readObject(GenericUtilities::createFileNameFromUrl(url));
}

std::optional<Json> GenericBackendHandler::fetchDataFromDataURL(const std::string& dataURL) {
    return getData(GenericUtilities::getExtBaseURL() + dataURL);
}

bool GenericBackendHandler::storeURLMapping(const std::optional<Json>& table) {
    if (!table) return false;
    // An empty table is written too and replaces the earlier archive; setURLMappings then treats
    // it like a missing one.
    return writeObject(*table, urlMappingFileName());
}

void GenericBackendHandler::setURLMappings() {
    auto table = readObject(urlMappingFileName());
    if (!table || table->empty()) {
        // A missing or damaged archive: the stored all-templates answer carries the same table,
        // which would otherwise be lost until the design changes.
        const auto text = ZVCache::sharedCache().getTemplateDataOfName(ZVCommitPoint::kTemplatesListName, ZVCommitPoint::kTemplatesListKind);
        const auto all = text ? platform::parseJson(*text) : std::nullopt;
        const Json* stored = all ? platform::objectForKey(*all, "url_mappings") : nullptr;
        if (stored && stored->is_array() && !stored->empty()) {
            // Copies the table out of `all`, which ends with this block, and archives it so that
            // the next call finds it without this detour.
            table = *stored;
            storeURLMapping(table);
        }
    }
    // When neither source has a table, the model keeps the mapping it already holds.
    if (table && !table->empty()) ZVDataSourceManager::sharedInstance().setUrlMapping(*table);
}

void GenericBackendHandler::deleleFile(const std::string& fileName) {
    const auto path = platform::safeJoin(folderPath(), fileName);
    if (!path) {
        ZVLog("Delete operation Failed=%s", "the name leaves the store folder");
        return;
    }
    // With an error_code these calls report through `error` instead of throwing. A file that is
    // already gone is no failure and is not logged.
    std::error_code error;
    if (!std::filesystem::exists(*path, error)) return;
    if (!std::filesystem::remove(*path, error)) ZVLog("Delete operation Failed=%s", error.message().c_str());
}

void GenericBackendHandler::populateGenericTemplates() {
    const auto text = ZVCache::sharedCache().getTemplateDataOfName(ZVCommitPoint::kTemplatesListName, ZVCommitPoint::kTemplatesListKind);
    const auto all = text ? platform::parseJson(*text) : std::nullopt;
    if (!all || !all->is_object()) return;
    const std::string header = platform::stringForKey(*all, "header").value_or("");
    const std::string footer = platform::stringForKey(*all, "footer").value_or("");
    const Json* templates = platform::dictionaryForKey(*all, "templates");
    if (!templates) return;
    for (const auto& [entity, group] : templates->items()) {
        if (ZVUtilities::getTemplateTypeForKeyString(entity) != kGenericKind || !group.is_object()) continue;
        for (const auto& [name, body] : group.items()) {
            if (name.empty() || !body.is_string() || body.get<std::string>().empty()) continue;
            // The reference points into `all`, which outlives both loops, so the page text is not
            // copied here.
            const std::string& page = body.get_ref<const std::string&>();
            // Only "default" is stored bare. With header "H", footer "F" and page "P", "default"
            // gives "P" and a template named "list" gives "HPF".
            setTemplateToDataSourceOfEntity(name == "default" ? page : header + page + footer, entity, name);
        }
    }
}
