#pragma once
// The home folder: everything the reader keeps between runs lives under one root.
//
//   <root>/caches     downloaded design and content (the on-disk cache)
//   <root>/documents  documents the user keeps
//   <root>/support    application support: user defaults, keychain file, records
//   <root>/tmp        transient files
//
// The root is chosen by `--home DIR` (setHomeRoot), else the environment variable ZV_HOME, else
// $XDG_DATA_HOME/zelvo-reader (~/.local/share/zelvo-reader when XDG_DATA_HOME is unset). Folders
// are created when first asked for.

#include <string>

namespace platform {

class Paths {
public:
    // The root in use (not created by this call).
    static std::string homeRoot();
    // Fixes the root for the rest of the run (the `--home` option, tests). "" goes back to the
    // default choice.
    static void setHomeRoot(const std::string& dir);
    // ZV_HOME, else the XDG data folder.
    static std::string defaultHomeRoot();

    // Each creates the folder when missing and answers its path ("" only when it cannot be made).
    static std::string homeDirectory();
    static std::string cachesDirectory();
    static std::string documentsDirectory();
    static std::string supportDirectory();
    static std::string tmpDirectory();
};

// A throwaway home for a test: a fresh folder under the system's temporary folder becomes the
// root while the object lives; the previous root comes back and the folder is removed after.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

}  // namespace platform
