// Templates by type and name, template-name lists, the bundle's seed design, the resource tree
// of template resources, and the clearing of the resource folder when a new design arrives.

#include "core/ZVCache.h"

#include "core/ZVCacheSupport.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/Url.h"

#include <plist/plist.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace zvcache;

namespace {

// The design's templates list: kept under a kind of its own, written by the commit point alone.
bool isTemplatesList(const std::optional<std::string>& name, int type) {
    // Both the kind and the name must match. A missing name compares unequal, so it is not taken
    // for the list.
    return type == ZVCommitPoint::kTemplatesListKind && name == ZVCommitPoint::kTemplatesListName;
}

// Template types without a folder name of their own share this folder.
const std::string kOtherTemplatesFolder = "other";

// A missing folder name and an empty one are treated alike, because joining an empty name would
// put the files straight into the templates folder.
std::string typeFolderName(int type) {
    auto folder = ZVUtilities::getFolderNameForType(type);
    return folder && !folder->empty() ? *folder : kOtherTemplatesFolder;
}

// The file name of a template: its name, or for a template stored without one the MD5 of the
// type's stored-file name.
std::optional<std::string> templateFileName(const std::optional<std::string>& name, int type) {
    // Only an absent name leads to the derived one. An empty string counts as a name and is passed
    // on as it is.
    if (name) return name;
    auto stored = ZVUtilities::getTemplateStoredFilePathForType(type);
    if (!stored) return std::nullopt;
    return ZVCache::keyForURL(*stored);
}

std::string seedTemplatesFolder() { return joinPath(seedAccountFolder(), "user/ipad/" + netId() + "/templates"); }

// Builds the tree recursively and returns a node the caller owns. Appending or setting a child
// hands it to its parent, so one plist_free on the root releases everything.
plist_t plistFromJson(const platform::Json& value) {
    switch (value.type()) {
    case platform::Json::value_t::array: {
        plist_t array = plist_new_array();
        for (const auto& item : value) plist_array_append_item(array, plistFromJson(item));
        return array;
    }
    case platform::Json::value_t::object: {
        plist_t dict = plist_new_dict();
        for (auto it = value.begin(); it != value.end(); ++it) plist_dict_set_item(dict, it.key().c_str(), plistFromJson(it.value()));
        return dict;
    }
    case platform::Json::value_t::boolean: return plist_new_bool(value.get<bool>() ? 1 : 0);
    case platform::Json::value_t::number_integer: {
        // This libplist writes unsigned integers only; a negative number is kept as a real.
        const int64_t number = value.get<int64_t>();
        // For example, 7 is written as the integer 7 and -3 as the real -3.0, so a negative number
        // comes back from the file as a floating-point value.
        return number < 0 ? plist_new_real(static_cast<double>(number)) : plist_new_uint(static_cast<uint64_t>(number));
    }
    case platform::Json::value_t::number_unsigned: return plist_new_uint(value.get<uint64_t>());
    case platform::Json::value_t::number_float: return plist_new_real(value.get<double>());
    case platform::Json::value_t::string: return plist_new_string(value.get<std::string>().c_str());
    // Property lists have no null, so null and the remaining JSON kinds are stored as text rather
    // than dropped, which keeps the positions of the array items after them.
    default: return plist_new_string(platform::textOf(value).c_str());
    }
}

// A missing file, an unreadable one and a list whose root is not an array give the same empty
// result. An array without items is a valid value, so callers can tell "no list" from "empty
// list".
std::optional<platform::Json> readArrayPlist(const std::string& path) {
    if (!platform::isRegularFile(path)) return std::nullopt;
    auto list = platform::Bundle::propertyListWithContentsOfFile(path);
    if (!list || !list->is_array()) return std::nullopt;
    return list;
}

}  // namespace

// ---- Templates -----------------------------------------------------------------------------------

std::optional<std::string> ZVCache::getTemplatePathOfType(int type) const {
    return joinPath(*cachePathForType(ZVCacheDirectoryTemplates), typeFolderName(type));
}

// Returns false for the reserved kind, for a name that cannot be resolved or joined, and for a
// failed write. The last two share one log line, which shows the path if there is one and the
// given name otherwise.
bool ZVCache::storeTemplateOfType(int type, const OptText& templateName, const std::string& data) {
    if (type == ZVCommitPoint::kTemplatesListKind) {
        // The templates list announces the design: only the commit point writes it.
        ZVLog("[CACHE] the templates list is not stored as a template");
        return false;
    }
    auto name = templateFileName(templateName, type);
    auto path = name ? platform::safeJoin(*getTemplatePathOfType(type), *name) : std::nullopt;
    if (!path || !writeFile(*path, data)) {
        ZVLog("== ERROR== Disk Error while writing the path %d--->%s", 0,
              path ? path->c_str() : templateName.value_or("(null)").c_str());
        return false;
    }
    return true;
}

bool ZVCache::storeTemplateContent(const std::string& text, const OptText& templateName, int type) {
    // The refusal goes by the kind alone, whatever the name, so it is wider than the test the
    // readers make with isTemplatesList.
    if (type == ZVCommitPoint::kTemplatesListKind) return false;
    auto name = templateFileName(templateName, type);
    auto path = name ? platform::safeJoin(*getTemplatePathOfType(type), *name) : std::nullopt;
    return path && writeFile(*path, text);
}

std::optional<std::string> ZVCache::getTemplateDataOfName(const OptText& templateName, int type) const {
    // The list must be read where the commit point keeps it, not in the type's folder. Another
    // name under the same kind falls through to the ordinary lookup below.
    if (isTemplatesList(templateName, type)) return ZVCommitPoint::read(ZVCommitPoint::Stamp::TemplatesList);
    auto name = templateFileName(templateName, type);
    auto path = name ? platform::safeJoin(*getTemplatePathOfType(type), *name) : std::nullopt;
    return path ? readKeptIfFile(*path) : std::nullopt;
}

// Takes the same two routes as getTemplateDataOfName but does not read the content. A change to
// how one of them finds its file has to be made in the other too.
bool ZVCache::isTemplateFileExistForName(const OptText& templateName, int type) const {
    if (isTemplatesList(templateName, type)) {
        const auto path = ZVCommitPoint::currentPath(ZVCommitPoint::Stamp::TemplatesList);
        return path && platform::isRegularFile(*path);
    }
    auto name = templateFileName(templateName, type);
    auto path = name ? platform::safeJoin(*getTemplatePathOfType(type), *name) : std::nullopt;
    return path && platform::isRegularFile(*path);
}

bool ZVCache::hasDataForPathOfTemplateType(const OptText& path, int type) const {
    if (!path) return false;
    // The file name here is the key of the path, not the path itself. A template stored without a
    // name is therefore found when the path given equals the stored-file name of its type.
    return platform::isRegularFile(joinPath(*getTemplatePathOfType(type), keyForURL(*path)));
}

std::optional<std::string> ZVCache::templateDataForPath(const OptText& path, int type) const {
    if (!path) return std::nullopt;
    return readKeptIfFile(joinPath(*getTemplatePathOfType(type), keyForURL(*path)));
}

// ---- Name lists ----------------------------------------------------------------------------------

bool ZVCache::storeArray(const platform::Json& array, const std::string& fileName) {
    // readArrayPlist accepts nothing but an array at the root, so another kind of value would be
    // written and then not be readable.
    if (!array.is_array()) return false;
    auto path = platform::safeJoin(*cachePathForType(ZVCacheDirectoryTemplates), fileName);
    if (!path) return false;
    plist_t list = plistFromJson(array);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(list, &xml, &length);
    // The bytes are copied before the library's buffer is released. A failed conversion leaves the
    // string empty, and the return below reports that as failure without touching the file; an
    // empty array still yields an XML document and is stored.
    std::string bytes = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    plist_free(list);
    return !bytes.empty() && writeFile(*path, bytes);
}

std::optional<platform::Json> ZVCache::getArrayFromFileName(const std::string& fileName) const {
    // On the first launch the bundle's seed answers alone: a list missing there is reported as
    // missing, without a second look in the cache.
    if (ZVUtilities::isFirstLaunchOfApp()) return getArrayFromFileNameInBundle(fileName);
    auto path = platform::safeJoin(*cachePathForType(ZVCacheDirectoryTemplates), fileName);
    return path ? readArrayPlist(*path) : std::nullopt;
}

std::optional<platform::Json> ZVCache::getTemplateNamesOftype(int type) const {
    switch (type) {
    case 1: return getArrayFromFileName(JSCategoryNameURL);
    case 2: return getArrayFromFileName(JSArticlesNameURL);
    case 3: return getArrayFromFileName(JSArticleNameURL);
    default: return std::nullopt;
    }
}

// ---- Bundle seed ---------------------------------------------------------------------------------

std::string zvcache::seedAccountFolder() {
    // Gives <bundle>/seed/ZVCache/<device type>/cache_<net id>, the folder on which the other seed
    // paths are built.
    return joinPath(joinPath(joinPath(ZVCache::seedRoot(), "ZVCache"), ZVUtilities::getDeviceType()), "cache_" + netId());
}

std::string ZVCache::seedRoot() { return joinPath(platform::Bundle::main().bundlePath(), "seed"); }

std::optional<platform::Json> ZVCache::getArrayFromFileNameInBundle(const std::string& fileName) const {
    auto path = platform::safeJoin(seedTemplatesFolder(), fileName);
    return path ? readArrayPlist(*path) : std::nullopt;
}

// A name is required here: the derived file name used for unnamed cached templates is not tried in
// the bundle.
std::optional<std::string> ZVCache::getTemplateDataOfNameFromBundle(const OptText& templateName, int type) const {
    if (!templateName) return std::nullopt;
    // The marker counts anywhere in the name, so both "sys_header" and "my_sys_header" are looked
    // for in the system templates.
    std::string folder = templateName->find("sys_") != std::string::npos
                             ? joinPath(seedAccountFolder(), "system/templates")
                             : seedTemplatesFolder();
    auto path = platform::safeJoin(joinPath(folder, typeFolderName(type)), *templateName);
    return path ? readKeptIfFile(*path) : std::nullopt;
}

// Reads the content to answer, so a template counts as available exactly when
// getTemplateDataOfNameFromBundle would return it, even if that content is empty.
bool ZVCache::isTemplateAvailableInBundleForName(const OptText& templateName, int type) const {
    return getTemplateDataOfNameFromBundle(templateName, type).has_value();
}

std::string ZVCache::getBaseURLOfBundle() const {
    return platform::Url::fileUrlWithPath(joinPath(seedAccountFolder(), "user/ipad/" + netId())).absoluteString();
}

// ---- Resource tree -------------------------------------------------------------------------------

std::string ZVCache::getBaseURL() const {
    return platform::Url::fileUrlWithPath(joinPath(joinPath(getRootPath(), kResourceFolderName), netId())).absoluteString();
}

std::optional<std::string> ZVCache::getFullPathOfFileForRelativePath(const std::string& url) const {
    auto path = platform::safeJoin(getRootPath(), ZVUtilities::getDynamicPathFromURLString(url));
    if (!path) ZVLog("[CACHE] refused resource path %s", url.c_str());
    return path;
}

std::optional<std::string> ZVCache::getFullPathOfFileForRelativePathInAlphaServer(const std::string& url) const {
    return getFullPathOfFileForRelativePath(url);
}

bool ZVCache::isFilePresentForAlphaServerForURL(const std::string& url) const {
    auto path = getFullPathOfFileForRelativePath(url);
    return path && platform::isRegularFile(*path);
}

// Creates the folder as a side effect although the method is const. The result of the creation is
// not passed on; a caller learns of a failure when it uses the path.
std::string ZVCache::getTemplateAttributePathOfType(int attributeType) const {
    auto name = ZVUtilities::getTemplateAttributeFolderNameForType(attributeType);
    std::string folder = joinPath(getServerPath(), name.value_or("misc"));
    platform::createDirectories(folder);
    return folder;
}

int ZVCache::getTemplateAttributeForPath(const std::string& path) {
    // The first match wins and the text may stand anywhere: "/images/a.css" gives 1, not 3, and
    // "data.json" gives 0 because it contains ".js".
    if (path.find(".css") != std::string::npos) return 1;
    if (path.find(".js") != std::string::npos) return 0;
    if (path.find("/images/") != std::string::npos) return 3;
    return 2;
}

// Returns the rest of the text from the first match on, with the match included: "x/system/a.png"
// and "system" give "system/a.png". Without a match the result is empty.
std::string ZVCache::getSubstringFromString(const std::string& text, const std::string& part) {
    auto at = text.find(part);
    return at == std::string::npos ? std::string() : text.substr(at);
}

std::optional<std::string> ZVCache::attributeRulePath(const std::string& path) const {
    // This test comes first, so a path that holds both "system" and "branches" is placed below the
    // root.
    if (path.find("system") != std::string::npos)
        return platform::safeJoin(getRootPath(), getSubstringFromString(path, "system"));
    // Paths with neither word are filed by kind and last component alone: "x/images/logo.png" and
    // "y/images/logo.png" share one file.
    if (path.find("branches") == std::string::npos)
        return platform::safeJoin(getTemplateAttributePathOfType(getTemplateAttributeForPath(path)), lastComponent(path));
    return platform::safeJoin(cachePath, getSubstringFromString(path, "branches"));
}

bool ZVCache::isFilePresentAtPath(const std::string& path) const {
    auto file = attributeRulePath(path);
    return file && platform::isRegularFile(*file);
}

// The attribute type passed in is ignored and worked out from the path instead, so that
// isFilePresentAtPath, which has just the path, looks in the very place written here.
bool ZVCache::storeDataOfTemplateAttributeTypeForKey(const std::string& data, int, const std::string& path) {
    auto file = attributeRulePath(path);
    if (!file) {
        ZVLog("[CACHE] refused resource path %s", path.c_str());
        return false;
    }
    return writeFile(*file, data);
}

// ---- Clearing the resource folder ----------------------------------------------------------------

namespace {

// What a clearing of the resource folder leaves: the system folder, and the templates when asked.
bool keptByClearing(const std::string& relative, bool keepTemplates) {
    // The words are searched for in the whole relative path, so everything below a kept folder is
    // kept too, and so is an entry that merely has the word in its name.
    return relative.find("system") != std::string::npos ||
           (keepTemplates && relative.find(kTemplateDirectory) != std::string::npos);
}

// The regular files below `folder`, relative to it. A link is none, and is never followed: its name
// is its own, not its target's.
std::vector<std::string> filesBelow(const fs::path& folder, bool* complete) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->symlink_status(ec).type() == fs::file_type::regular) files.push_back(it->path().lexically_relative(folder).string());
    // A folder that is missing or cannot be opened gives an empty list and false here. A caller
    // that passes no flag has to be able to live with a partial list.
    if (complete) *complete = !ec;
    return files;
}

}  // namespace

bool ZVCache::clearResourceFolder(bool keepTemplates) {
    const fs::path folder = joinPath(liveRoot(), kResourceFolderName);
    std::error_code ec;
    // Nothing to clear counts as success.
    if (!fs::is_directory(folder, ec)) return true;
    auto kept = [&](const std::string& relative) { return keptByClearing(relative, keepTemplates); };
    // Files first, then the folders that are left empty: a removed folder never takes a kept
    // entry below it along.
    std::vector<fs::path> files, folders;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string relative = fs::relative(it->path(), folder).string();
        if (kept(relative)) continue;
        // A link to a directory goes with the files, so the link is removed and its target's
        // content is left alone.
        if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
        else files.push_back(it->path());
    }
    // A walk that broke off makes the result false, but the entries collected up to then are still
    // removed.
    bool ok = !ec;
    // The removal stands before "&& ok" so that one failure does not stop the files after it from
    // being removed.
    for (const auto& file : files) ok = removeIfPresent(file.string()) && ok;
    // A folder's path is longer than its parent's, so sorting by falling length visits children
    // first: "res/a/b" goes before "res/a", which may be empty only once "b" is gone.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return a.string().size() > b.string().size();
    });
    for (const auto& dir : folders) {
        std::error_code dirError;
        // A folder that still holds a kept entry is not empty and stays. Failures here do not
        // change the result.
        if (fs::is_empty(dir, dirError)) fs::remove(dir, dirError);
    }
    return ok;
}

// The flags are cleared before the notification is posted, so an observer that reads them finds
// them already false. The same constant serves as a defaults key and as the notification's name.
void ZVCache::afterTemplatesDeleted() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(false, "TemplateDownloadDIdFinish");
    defaults.synchronize();
    defaults.setBool(false, ZVAllTemplatesDownloaded);
    defaults.synchronize();
    zvcache::postNotification(ZVAllTemplatesDownloaded);
    if (!platform::Bundle::main().boolForInfoDictionaryKey("handleCookies"))
        ZVDataSourceManager::sharedInstance().clearCookies();
}

bool ZVCache::deleteAllTheTemplateFiles() {
    // False can mean that the shell declined, in which case nothing was touched and nothing was
    // posted, or that the clearing was incomplete.
    if (!zvcache::shouldDeleteTemplateResources()) return false;
    bool ok = clearResourceFolder(true);
    afterTemplatesDeleted();
    return ok;
}

// Does not ask the shell and removes the templates too; the system entries stay. The need to fetch
// them again is set before the notification goes out, and all this happens even if some files
// could not be removed.
bool ZVCache::forceDeleteAllTheTemplateFiles() {
    bool ok = clearResourceFolder(false);
    zvcache::setNeedToGetAllTemplate(true);
    afterTemplatesDeleted();
    return ok;
}

// ---- Replacing the resources of a new design -----------------------------------------------------

std::string ZVCache::templateResourceStagingFolder() const { return joinPath(getRootPath(), kResourceFolderName + ".new"); }

// The mark lies beside the staging folder, not in it, so it is not listed as a staged resource. It
// exists while the bundle is awaited.
std::string ZVCache::templateResourceBundleMark() const { return joinPath(getRootPath(), kResourceFolderName + ".bundle-awaited"); }

// The staging folder's existence is the whole state of an update, with no flag in memory, so a
// pending update is still seen after a restart.
bool ZVCache::isTemplateResourceUpdatePending() const {
    // The stage itself, never a link standing in its place.
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(templateResourceStagingFolder(), ec));
}

bool ZVCache::beginTemplateResourceUpdate() {
    const std::string staging = templateResourceStagingFolder();
    std::string error;
    // The old stage goes first, so that leftovers of an earlier design cannot mix with the new
    // files. The mark's content is empty because only its presence is tested.
    const bool ok = removeIfPresent(staging) && platform::createDirectories(staging, &error) &&
                    platform::writeFileAtomically(templateResourceBundleMark(), "", &error);
    if (!ok) ZVLog("[CACHE] the staging folder of the new design's resources could not be made: %s", error.c_str());
    afterTemplatesDeleted();
    return ok;
}

std::optional<std::string> ZVCache::stagedResourcePath(const std::string& livePath) const {
    if (!isTemplateResourceUpdatePending()) return std::nullopt;
    // The closing slash limits the match to entries inside the live folder. With a live folder
    // "/r/res", "/r/res/a/b.png" maps to "/r/res.new/a/b.png", while "/r/res.new/a" does not match
    // and gives no path.
    const std::string live = joinPath(getRootPath(), kResourceFolderName) + "/";
    if (livePath.rfind(live, 0) != 0) return std::nullopt;
    return platform::safeJoin(templateResourceStagingFolder(), livePath.substr(live.size()));
}

// Removing the mark is what lets finishTemplateResourceUpdate drop live files the new design no
// longer has.
void ZVCache::templateResourceBundleArrived() {
    if (isTemplateResourceUpdatePending()) removeIfPresent(templateResourceBundleMark());
}

bool ZVCache::finishTemplateResourceUpdate(const std::function<bool()>& stageIsWhole) {
    // With no update pending there is nothing to do, which counts as success, so a caller need not
    // check first.
    if (!isTemplateResourceUpdatePending()) return true;
    // A missing check counts as a failed one. The stage is left in place, so a later call can try
    // again.
    if (!stageIsWhole || !stageIsWhole()) {
        ZVLog("[CACHE] the new design's staged resources are not whole; the live ones stay");
        return false;
    }
    const fs::path staging = templateResourceStagingFolder();
    const fs::path live = joinPath(getRootPath(), kResourceFolderName);
    bool ok = true;
    ZVCommitPoint::ResourceStage resources{staging.string(), live.string(), filesBelow(staging, &ok), {}};
    // A partial list must stop here: staged files missing from it would not be moved, and their
    // live counterparts could be dropped as obsolete.
    if (!ok) {
        ZVLog("[CACHE] the new design's staged resources could not be listed; the live ones stay");
        return false;
    }
    // Each rename replaces one live file in one step: no page ever finds a resource missing.
    // Without the new design's bundle, what the live resources hold of the last one is all the
    // pages have of it: nothing is removed.
    const bool bundleAwaited = platform::fileExists(templateResourceBundleMark());
    if (bundleAwaited) ZVLog("[CACHE] the new design's bundle did not arrive; the live resources it does not replace stay");
    // With live files a.css and b.css and staged files a.css and c.js, b.css alone is dropped.
    // System entries and templates are exempt. The live listing may be partial, since a file it
    // misses simply stays.
    for (const auto& relative : bundleAwaited ? std::vector<std::string>() : filesBelow(live, nullptr))
        if (!keptByClearing(relative, true) &&
            std::find(resources.files.begin(), resources.files.end(), relative) == resources.files.end())
            resources.dropped.push_back(relative);
    if (!ZVCommitPoint::commitResources(resources, "the new design's resources replace the previous ones")) {
        ZVLog("[CACHE] the new design's resources could not all take their places");
        return false;
    }
    // The mark is cleared only after a successful commit; a failed one returns above and leaves
    // it, so a later attempt still holds back the removals.
    removeIfPresent(templateResourceBundleMark());
    return true;
}
