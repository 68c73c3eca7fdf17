#include "documents/ZLDocumentManager.h"

#include "core/NSString+MD5Addition.h"
#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"

#include <algorithm>

namespace {

std::string lastPathComponentOf(const std::string& text) {
    std::string path = text;
    if (auto query = path.find_first_of("?#"); query != std::string::npos) path.erase(query);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ZLDocumentManager::ZLDocumentManager() : mDocumentFolder(documentFolderPath()) {
    std::string error;
    if (!platform::isDirectory(mDocumentFolder) && !platform::createDirectories(mDocumentFolder, &error))
        ZVLog("[DOCUMENTS] document folder not created: %s", error.c_str());
}

std::string ZLDocumentManager::documentFolderPath() {
    return ZVCache::sharedCache().getRootPath() + "/" + ZVUtilities::getNetId().value_or(std::string()) + "/document";
}

bool ZLDocumentManager::archiveEverything(bool keepDocuments) {
    if (keepDocuments) return true;
    std::string error;
    if (platform::fileExists(mDocumentFolder) && !platform::removePath(mDocumentFolder, &error)) {
        ZVLog("[DOCUMENTS] downloaded documents not deleted: %s", error.c_str());
        return false;
    }
    return true;
}

std::string ZLDocumentManager::getFilePathFor(const std::string& urlText, const std::optional<std::string>& fileName) const {
    const std::string last = lastPathComponentOf(urlText);
    std::string name = fileName.value_or(last);
    const auto dot = last.rfind('.');
    if (name.find('.') == std::string::npos && dot != std::string::npos) name += "." + last.substr(dot + 1);
    // A name from outside never leads out of the document folder.
    std::replace(name.begin(), name.end(), '/', '_');
    return mDocumentFolder + "/" + stringFromMD5(urlText).value_or(std::string()) + "_@$#_" + name;
}
