/*
 * Works out which folder is the home and hands out private folders inside it. A folder request
 * asks homeRoot(), which prefers the chosen root and otherwise reads the environment again, so a
 * changed root counts from the next request. The folder is then created if missing, closed to
 * other users, and its path returned. The chosen root is shared between threads behind one mutex
 * that must not be locked twice by the same thread.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "platform/FileUtil.h"
#include "platform/Log.h"

namespace platform {

namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}
std::string& chosenRoot() {
    static std::string root;
    return root;
}

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The home holds what its user read, kept and signed in with: its folders are the user's alone,
// also when an earlier run made them open to others. A folder of someone else is left as it is.
bool makePrivateFolder(const std::string& dir, std::string* error) {
    struct stat st {};
    // The usual case, asked for on every path the cache builds: the folder is there and private.
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_uid != ::geteuid() || (st.st_mode & 077) == 0))
        return true;
    if (!createDirectories(dir, error)) return false;
    // Looks again because the folder may be new, with a mode that leaves it open. For a folder of
    // mode 0755, 0755 & 077 is 055, so the mode is cut to 0755 & 0700 = 0700.
    if (::stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(dir.c_str(), st.st_mode & 0700);
    return true;
}

std::string subfolder(const char* name) {
    std::string dir = Paths::homeRoot() + "/" + name;
    std::string error;
    if (!makePrivateFolder(dir, &error)) {
        ZVLog("[APP_STATE] home folder unusable: %s", error.c_str());
        return "";
    }
    return dir;
}

}  // namespace

std::string Paths::defaultHomeRoot() {
    std::string zvHome = envText("ZV_HOME");
    if (!zvHome.empty()) return zvHome;
    std::string xdg = envText("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as the XDG rules ask, and HOME decides.
    if (!xdg.empty() && xdg.front() == '/') return xdg + "/zelvo-reader";
    std::string home = envText("HOME");
    if (home.empty()) home = "/tmp";
    return home + "/.local/share/zelvo-reader";
}

std::string Paths::homeRoot() {
    std::lock_guard<std::mutex> lock(rootMutex());
    if (!chosenRoot().empty()) return chosenRoot();
    return defaultHomeRoot();
}

void Paths::setHomeRoot(const std::string& dir) {
    std::string root = dir;
    if (!root.empty()) {
        // An absolute root stays put when the working folder changes. From /work, "data/../home/"
        // becomes /work/home/ and then /work/home; a bare "/" keeps its slash.
        std::error_code ec;
        auto abs = std::filesystem::absolute(root, ec);
        if (!ec) root = abs.lexically_normal().string();
        while (root.size() > 1 && root.back() == '/') root.pop_back();
    }
    std::lock_guard<std::mutex> lock(rootMutex());
    chosenRoot() = root;
}

std::string Paths::homeDirectory() {
    std::string root = homeRoot();
    return makePrivateFolder(root, nullptr) ? root : "";
}
std::string Paths::cachesDirectory() { return subfolder("caches"); }
std::string Paths::documentsDirectory() { return subfolder("documents"); }
std::string Paths::supportDirectory() { return subfolder("support"); }
std::string Paths::tmpDirectory() { return subfolder("tmp"); }

TemporaryHome::TemporaryHome() {
    std::string base = std::filesystem::temp_directory_path().string() + "/zvhome.XXXXXX";
    if (!::mkdtemp(base.data())) throw std::runtime_error("cannot create a temporary home");
    path_ = base;
    {
        // Keeps the raw choice, so that "" later brings the default back. The scope must end
        // before setHomeRoot(), which locks the same mutex.
        std::lock_guard<std::mutex> lock(rootMutex());
        previous_ = chosenRoot();
    }
    Paths::setHomeRoot(path_);
}

TemporaryHome::~TemporaryHome() {
    // The root moves back first, so that later requests do not land in the folder being removed.
    Paths::setHomeRoot(previous_);
    removePath(path_);
}

}  // namespace platform
