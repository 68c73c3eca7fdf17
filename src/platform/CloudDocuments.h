#pragma once
// Cloud documents: files in a container that follows the user from one installation to another.
//
// An interface, so that a real service can be plugged in (setShared). The local form keeps each
// container as a folder of the home folder, <home>/cloud/<container>/, whose documents lie in its
// "Documents" folder. A container is named by an identifier; without one it is the app's own,
// named by the bundle identifier. It is there when its folder can be made; an identifier that is
// not a plain name (letters, digits, ".", "-", "_"; not "." or "..") has no container.
//
// Document names are single plain names too: a name with "/" or ".." is refused, so every file
// stays inside its container's folder. Documents are written whole (temporary file + rename) and
// read only up to kMaxDocumentBytes.
//
// Thread-safe.

#include "platform/Error.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline const std::string kCloudDocumentsErrorDomain = "ZVCloudDocumentsErrorDomain";

class CloudDocuments {
public:
    static constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;

    virtual ~CloudDocuments() = default;

    // The container's folder for `identifier` (the app's own without one); nothing when the
    // service is off, the identifier is not a plain name or the folder cannot be made.
    virtual std::optional<std::string> containerURLForIdentifier(const std::optional<std::string>& identifier) = 0;
    // The names of the documents in the container, sorted.
    virtual std::vector<std::string> list(const std::string& container) = 0;
    // A document's bytes; nothing, with the reason in *error, when it cannot be read.
    virtual std::optional<std::string> read(const std::string& container, const std::string& name,
                                            Error* error = nullptr) = 0;
    // Creates or replaces a document whole.
    virtual bool save(const std::string& container, const std::string& name, std::string_view bytes,
                      Error* error = nullptr) = 0;

    // The process's documents: the local ones in the home folder unless others were set.
    static CloudDocuments& shared();
    // Replaces them (a real service, or tests); nullptr goes back to the local ones.
    static void setShared(std::unique_ptr<CloudDocuments> documents);
    static void resetShared();

    // Whether `text` may name a container or a document.
    static bool isPlainName(std::string_view text);
};

class LocalCloudDocuments : public CloudDocuments {
public:
    // Containers are folders of `root`; `defaultContainer` names the app's own.
    LocalCloudDocuments(std::string root, std::string defaultContainer);

    std::optional<std::string> containerURLForIdentifier(const std::optional<std::string>& identifier) override;
    std::vector<std::string> list(const std::string& container) override;
    std::optional<std::string> read(const std::string& container, const std::string& name, Error* error = nullptr) override;
    bool save(const std::string& container, const std::string& name, std::string_view bytes, Error* error = nullptr) override;

    // Tests: with false no container is there (as without an account).
    void setAvailable(bool available);

private:
    std::optional<std::string> documentPath(const std::string& container, const std::string& name, Error* error) const;

    mutable std::mutex mutex_;
    const std::string root_;
    const std::string defaultContainer_;
    bool available_ = true;
};

}  // namespace platform
