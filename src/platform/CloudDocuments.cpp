/*
 * Stores documents as files under a root folder and hands out one process-wide store, built when
 * first asked for. A caller first gets a container path from containerURLForIdentifier, which
 * makes the folders, and passes that path to list, read and save. read and save send both
 * container and name through documentPath before they touch the disk. The global mutex guards the
 * shared slot, while a store's own mutex_ guards its availability flag.
 */
#include "platform/CloudDocuments.h"

#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace platform {

namespace {

// Counted in bytes: a name of 255 passes, one of 256 is refused.
constexpr size_t kMaxNameLength = 255;

std::mutex& cloudDocumentsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Empty means that no store is built yet. Touch it with cloudDocumentsMutex() held.
std::unique_ptr<CloudDocuments>& cloudDocumentsSlot() {
    static std::unique_ptr<CloudDocuments> slot;
    return slot;
}

// The initializer does the work: it registers the reset during static initialization, and the
// constant itself is not read.
[[maybe_unused]] const bool kCloudDocumentsResetRegistered =
    SharedInstances::registerReset("CloudDocuments", ResetStage::Platform, &CloudDocuments::resetShared);

// Codes used below: 1 for a refused container or name, 2 for too many bytes, 3 for a failed read,
// 4 for a failed write.
Error documentError(long code, const std::string& why) {
    return Error(kCloudDocumentsErrorDomain, code, Json{{"NSLocalizedDescription", why}});
}

}  // namespace

// Explicit ranges keep the answer independent of the locale. "a/b" fails at the slash, while "..a"
// passes because just the exact names "." and ".." are special.
bool CloudDocuments::isPlainName(std::string_view text) {
    if (text.empty() || text.size() > kMaxNameLength || text == "." || text == "..") return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

CloudDocuments& CloudDocuments::shared() {
    std::lock_guard<std::mutex> lock(cloudDocumentsMutex());
    auto& slot = cloudDocumentsSlot();
    if (!slot) {
        std::string own = Bundle::main().bundleIdentifier();
        // The store checks its default name like any other, so without this fallback an unusable
        // bundle identifier would leave the app with no container.
        if (!isPlainName(own)) own = "default";
        slot = std::make_unique<LocalCloudDocuments>(Paths::homeRoot() + "/cloud", own);
    }
    // The reference outlives the lock but not the store: setShared and resetShared destroy the
    // object behind it.
    return *slot;
}

void CloudDocuments::setShared(std::unique_ptr<CloudDocuments> documents) {
    std::lock_guard<std::mutex> lock(cloudDocumentsMutex());
    // The previous store is destroyed here with the mutex held, so its destructor must not call
    // shared() or setShared().
    cloudDocumentsSlot() = std::move(documents);
}

void CloudDocuments::resetShared() { setShared(nullptr); }

// ---- the local form ------------------------------------------------------------------------------

LocalCloudDocuments::LocalCloudDocuments(std::string root, std::string defaultContainer)
    : root_(std::move(root)), defaultContainer_(std::move(defaultContainer)) {}

void LocalCloudDocuments::setAvailable(bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    available_ = available;
}

std::optional<std::string> LocalCloudDocuments::containerURLForIdentifier(const std::optional<std::string>& identifier) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!available_) return std::nullopt;
    const std::string name = identifier ? *identifier : defaultContainer_;
    if (!isPlainName(name)) {
        ZVLog("[CLOUD] no container for an identifier that is not a plain name");
        return std::nullopt;
    }
    const auto container = safeJoin(root_, name);
    if (!container) return std::nullopt;
    std::string why;
    // Makes the container and its "Documents" folder in one step.
    if (!createDirectories(*container + "/Documents", &why)) {
        ZVLog("[CLOUD] the container %s cannot be made (%s)", name.c_str(), why.c_str());
        return std::nullopt;
    }
    ::chmod(root_.c_str(), 0700);
    // The path comes without "/Documents", which list, read and save add themselves.
    return container;
}

std::optional<std::string> LocalCloudDocuments::documentPath(const std::string& container, const std::string& name,
                                                             Error* error) const {
    // A comparison of path text, not of the disk. With root "/h/cloud", "/h/cloud/app" passes;
    // "/h/cloud/a/b" has another parent, and "/h/cloud/app/" has an empty last part, so both are
    // refused.
    const std::filesystem::path folder(container);
    // Only a container this store answered: a plain name right under the root.
    const bool ours = folder.parent_path() == std::filesystem::path(root_) && isPlainName(folder.filename().string());
    if (!ours || !isPlainName(name)) {
        if (error) *error = documentError(1, "not a document name of this container");
        return std::nullopt;
    }
    auto path = safeJoin(container + "/Documents", name);
    if (!path && error) *error = documentError(1, "not a document name of this container");
    return path;
}

std::vector<std::string> LocalCloudDocuments::list(const std::string& container) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder does not throw: the loop has no entries and the list is
    // empty.
    for (const auto& entry : std::filesystem::directory_iterator(container + "/Documents", ec)) {
        const std::string name = entry.path().filename().string();
        // Temporary files of a write under way are not documents.
        if (isPlainName(name) && name.find(".tmp.") == std::string::npos && entry.is_regular_file(ec)) names.push_back(name);
    }
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> LocalCloudDocuments::read(const std::string& container, const std::string& name, Error* error) {
    const auto path = documentPath(container, name, error);
    if (!path) return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    // Checked before reading, so an oversized file is never loaded. If the size cannot be had, as
    // for a missing file, readFile goes on to give the reason.
    if (!ec && size > kMaxDocumentBytes) {
        if (error) *error = documentError(2, name + " is larger than a document may be");
        return std::nullopt;
    }
    std::string why;
    auto bytes = readFile(*path, &why);
    if (!bytes && error) *error = documentError(3, why);
    return bytes;
}

bool LocalCloudDocuments::save(const std::string& container, const std::string& name, std::string_view bytes,
                               Error* error) {
    const auto path = documentPath(container, name, error);
    if (!path) return false;
    if (bytes.size() > kMaxDocumentBytes) {
        if (error) *error = documentError(2, name + " is larger than a document may be");
        return false;
    }
    std::string why;
    // Making the folder again lets a save work after it was removed. If that fails the write is
    // not tried, so `why` tells of the step that failed.
    if (!createDirectories(container + "/Documents", &why) || !writeFileAtomically(*path, bytes, &why, 0600)) {
        if (error) *error = documentError(4, why);
        return false;
    }
    return true;
}

}  // namespace platform
