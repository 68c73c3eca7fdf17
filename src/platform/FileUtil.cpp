/*
 * Reads, writes, moves and removes files, answering failure by a return value and, when the caller
 * passes a string for it, a reason in words. Both whole-file writers run through replaceFile,
 * which asks the test hook, then the home-folder check, and only then fills a temporary file and
 * renames it over the target. Appends, moves and new folders pass the same home-folder check
 * before they touch the disk. The one state kept between calls is the test hook, guarded by its
 * own lock.
 */
#include "platform/FileUtil.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The lock and the hook are function-local statics, made on first use, so a write during another
// source's static initialisation still finds them built.
std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
std::function<bool(const std::string&)>& writeFailureHook() {
    static std::function<bool(const std::string&)> hook;
    return hook;
}

// A null `error` means the caller wants no reason; the text is then dropped.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The process's file-creation mask, read without changing it (umask() would, for a moment, for
// every thread). A file is never given a mode wider than the process allows, as open() does: the
// reader's own files are its user's alone.
mode_t creationMask() {
    // The "e" opens the file close-on-exec, so a program started meanwhile does not inherit it.
    std::FILE* status = std::fopen("/proc/self/status", "re");
    // 022 stands in when the mask cannot be read, or when no "Umask:" line is found below.
    if (!status) return 022;
    mode_t mask = 022;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "Umask:", 6) == 0) {
            // The value is octal text: "0077" gives 077, and a wanted mode of 0644 then becomes
            // 0644 & ~077 = 0600.
            mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
            break;
        }
    std::fclose(status);
    return mask;
}

// The error code is an argument, not read from errno here, so that callers can save it before
// close() or unlink() changes it.
std::string errnoText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

// write() may take fewer bytes than asked: of 10 bytes it may take 4, and the loop goes on with
// the other 6. A signal before any byte was taken is tried again. On false, errno still holds the
// reason, which callers must read before another call; empty input writes nothing and succeeds.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// True when `inner` equals `outer` or lies below it (both already normalised).
bool isWithin(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin(), i = inner.begin();
    // Compared component by component, not as text: "/a/b" holds "/a/b/c" but not "/a/bc", which a
    // plain prefix test would accept.
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // trailing separator of the folder
        if (i == inner.end() || *o != *i) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> readFile(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errnoText("cannot open", path, errno));
        return std::nullopt;
    }
    struct stat st {};
    // Opening a folder for reading succeeds and only the read would fail, so folders are caught
    // here with a plainer reason.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        setError(error, "cannot read " + path + ": it is a folder");
        return std::nullopt;
    }
    std::string out;
    // The size is only a hint for the reservation. The loop below reads to the end, so a file that
    // reports size 0 or grows meanwhile is still read whole.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, since close() may overwrite errno.
            int err = errno;
            ::close(fd);
            setError(error, errnoText("cannot read", path, err));
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {
// "<name><marker>XXXXXX": the names mkstemp gives the temporary files of writeFileAtomically
// (".tmp."), of a download to a file (".part-") and of an unpacked zip entry (".unzip.").
bool isLeftoverTemporaryName(const std::string& name) {
    for (std::string_view marker : {".tmp.", ".part-", ".unzip."}) {
        // At least one character must stand before the marker; this also keeps the subtraction
        // below from wrapping around on short names.
        if (name.size() <= marker.size() + 6) continue;
        // For "a.tmp.Xy12Zz" (12 characters, marker of 5) this is 12 - 6 - 5 = 1, just where
        // ".tmp." starts.
        const size_t at = name.size() - 6 - marker.size();
        if (name.compare(at, marker.size(), marker) != 0) continue;
        // mkstemp fills its six places with letters and digits, so "a.tmp.v1.old" is kept: its
        // last six characters hold a dot.
        bool random = true;
        for (size_t i = name.size() - 6; i < name.size(); ++i)
            random = random && std::isalnum(static_cast<unsigned char>(name[i]));
        if (random) return true;
    }
    return false;
}
}  // namespace

size_t removeLeftoverTemporaryFiles(const std::string& folder) {
    size_t removed = 0;
    std::error_code ec;
    // Links to folders are not entered by default. A folder that cannot be opened sets `ec`, so
    // the loop does not run and the answer is 0.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // is_regular_file follows links, so a link to a plain file passes the first test and needs
        // the second to be left alone.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        if (!isLeftoverTemporaryName(it->path().filename().string())) continue;
        std::error_code removeError;
        // A file that cannot be removed is not counted, and the walk goes on.
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

namespace {

// Whether `folder`, below the home folder as named, lies outside it in truth: a link on the way (a
// folder of the home replaced by a link) leads whatever is made there elsewhere.
bool folderLeadsOutOfTheHome(const fs::path& folder) {
    const std::string root = Paths::homeRoot();
    // With no home folder known there is nothing to judge against.
    if (root.empty()) return false;
    std::error_code ec;
    // First the names alone are compared, with "." and ".." folded but no link followed, to learn
    // whether the folder claims to be below the home.
    const fs::path named = fs::absolute(folder, ec).lexically_normal();
    const fs::path home = fs::absolute(root, ec).lexically_normal();
    if (ec) return false;
    const auto [end, at] = std::mismatch(home.begin(), home.end(), named.begin(), named.end());
    // A home path written with a trailing "/" ends in an empty component, which counts as matched.
    if (end != home.end() && !end->empty()) return false;  // not below the home folder
    // Now links are resolved. weakly_canonical resolves the part that exists and keeps the rest as
    // named, so a folder not yet made can be judged. The home is resolved too, so a home that is
    // itself reached through a link does not make everything below it look outside.
    const fs::path realHome = fs::weakly_canonical(home, ec);
    if (ec) return false;
    const fs::path realFolder = fs::weakly_canonical(named, ec);
    // The folder is named below the home but cannot be resolved, for instance because of a loop of
    // links: it counts as leading out.
    if (ec) return true;
    // If <home>/cache is a link to /tmp/x, then <home>/cache/a resolves to /tmp/x/a. That path
    // leaves the real home's components before they are used up, so the answer is true.
    const auto [homeEnd, folderAt] = std::mismatch(realHome.begin(), realHome.end(), realFolder.begin(), realFolder.end());
    return homeEnd != realHome.end() && !homeEnd->empty();
}

bool refusedOutOfTheHome(const std::string& path, std::string* error) {
    if (!leadsOutOfTheHome(path)) return false;
    setError(error, "cannot write " + path + ": a link on its way leads out of the home folder");
    return true;
}

}  // namespace

bool leadsOutOfTheHome(const std::string& path) {
    std::error_code ec;
    return folderLeadsOutOfTheHome(fs::absolute(path, ec).lexically_normal().parent_path());
}

bool movePath(const std::string& from, const std::string& to, std::string* error) {
    if (leadsOutOfTheHome(from) || leadsOutOfTheHome(to)) {
        setError(error, "cannot move " + from + " to " + to + ": a link on the way leads out of the home folder");
        // Set after the message is built, because building it may change errno. EXDEV is what
        // rename itself gives for a move across file systems.
        errno = EXDEV;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        setError(error, errnoText("cannot move " + from + " to", to, err));
        errno = err;
        return false;
    }
    return true;
}

namespace {

// Flushed waits for the disk twice, for the bytes before the rename and for the folder after it;
// Replaced does neither.
enum class Durability { Flushed, Replaced };

bool replaceFile(const std::string& path, std::string_view bytes, std::string* error, mode_t mode,
                 Durability durability) {
    // Asked before anything is created, so a simulated full disk leaves no trace in the folder.
    if (writeFailsForTesting(path)) {
        setError(error, errnoText("cannot write", path, ENOSPC));
        return false;
    }
    if (refusedOutOfTheHome(path, error)) return false;
    // The temporary file lies beside the target because rename cannot cross file systems.
    std::string tmpl = path + ".tmp.XXXXXX";
    // Writes the chosen name back into `tmpl` and creates the file for its owner alone, so the
    // bytes are private until the mode is set.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, errnoText("cannot create a temporary file for", path, errno));
        return false;
    }
    // For failures while `fd` is still open: errno is saved before close and unlink can change it.
    // After the close below, this must not be used, as it would close the descriptor a second
    // time.
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        setError(error, errnoText(what, path, err));
        return false;
    };
    if (!writeAll(fd, bytes)) return fail("cannot write");
    // The mode is set before the rename, so a private file is never visible with wider access.
    if (::fchmod(fd, mode & ~creationMask()) != 0) return fail("cannot set the mode of");
    // Flushed before the rename; otherwise a power cut could leave the new name pointing at bytes
    // that never reached the disk.
    if (durability == Durability::Flushed && ::fsync(fd) != 0) return fail("cannot flush");
    // A write error may show only at close, on network file systems for example. The descriptor
    // counts as gone even then, so only the temporary file is removed.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        setError(error, errnoText("cannot close", path, err));
        return false;
    }
    // The step that makes the new content visible; until it succeeds, `path` still names the old
    // file.
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        setError(error, errnoText("cannot replace", path, err));
        return false;
    }
    if (durability == Durability::Replaced) return true;
    // Make the rename itself durable.
    std::string dir = fs::path(path).parent_path().string();
    // A bare file name has no parent part, so the current folder is flushed. A failure from here
    // on is not reported: the new file is already in place.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, mode_t mode) {
    return replaceFile(path, bytes, error, mode, Durability::Flushed);
}

bool writeCacheFileAtomically(const std::string& path, std::string_view bytes, std::string* error, mode_t mode) {
    return replaceFile(path, bytes, error, mode, Durability::Replaced);
}

bool appendToFile(const std::string& path, std::string_view bytes, std::string* error, mode_t mode) {
    if (writeFailsForTesting(path)) {
        setError(error, errnoText("cannot write", path, ENOSPC));
        return false;
    }
    if (refusedOutOfTheHome(path, error)) return false;
    // O_APPEND puts each write at the end the file has at that moment. `mode` counts here only
    // when the file is created, hence the fchmod below for one that exists.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        setError(error, errnoText("cannot open", path, errno));
        return false;
    }
    ::fchmod(fd, mode & ~creationMask());
    ::flock(fd, LOCK_EX);
    // The lock spans the whole loop, because writeAll may need several writes and another appender
    // could otherwise get between them. It is advisory: it holds back those who also take it.
    const bool written = writeAll(fd, bytes);
    // Saved before unlocking and closing, which may change errno; it is used only when the write
    // failed.
    const int err = errno;
    ::flock(fd, LOCK_UN);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        setError(error, errnoText("cannot write", path, written ? errno : err));
        return false;
    }
    return true;
}

bool createDirectories(const std::string& path, std::string* error) {
    std::error_code ec;
    // The folder itself is judged, not just its parent: if the last name is a link leading out,
    // files made in it would land outside.
    if (folderLeadsOutOfTheHome(fs::absolute(path, ec).lexically_normal())) {
        setError(error, "cannot create folder " + path + ": a link on its way leads out of the home folder");
        return false;
    }
    fs::create_directories(path, ec);
    // Success is judged by what stands there afterwards, so a folder that already existed, or that
    // another process made meanwhile, counts.
    if (fs::is_directory(path)) return true;
    setError(error, "cannot create folder " + path + (ec ? ": " + ec.message() : ": a file is in the way"));
    return false;
}

bool fileExists(const std::string& path) {
    // lstat does not follow links, so a link whose target is gone still counts as something at the
    // path. keepAside relies on this to avoid a taken name, and removePath to tell whether
    // anything is left.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool removePath(const std::string& path, std::string* error) {
    std::error_code ec;
    // A link is removed itself, not what it points to. A path that was never there ends as
    // success, since nothing is left at it.
    fs::remove_all(path, ec);
    if (!fileExists(path)) return true;
    setError(error, "cannot remove " + path + (ec ? ": " + ec.message() : ""));
    return false;
}

std::optional<std::string> keepAside(const std::string& path, std::string* error) {
    std::string candidate = path + ".corrupt";
    // A free name is looked for first because the rename would replace an earlier kept file.
    for (int i = 1; fileExists(candidate); ++i) candidate = path + ".corrupt." + std::to_string(i);
    if (!movePath(path, candidate, error)) return std::nullopt;
    return candidate;
}

std::optional<std::string> safeJoin(const std::string& folder, std::string_view name) {
    if (folder.empty() || name.empty()) return std::nullopt;
    if (name.front() == '/') return std::nullopt;
    if (name.find('\\') != std::string_view::npos) return std::nullopt;
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    fs::path rel;
    size_t start = 0;
    // Walks the components: "a//./b" gives "a", "", "." and "b", of which "a" and "b" are kept.
    // `start` steps past the "/", so it ends one beyond the size and the loop stops.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Refused even where it would stay inside, as in "a/../b", so no later folding of names
        // has to be relied on.
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") rel /= std::string(part);
        start = end + 1;
    }
    if (rel.empty()) return std::nullopt;  // "." or "/"-only names name the folder itself
    // A folder written as "dir/" keeps an empty last component here, which isWithin skips.
    fs::path base = fs::path(folder).lexically_normal();
    fs::path joined = (base / rel).lexically_normal();
    if (!isWithin(base, joined) || joined == base) return std::nullopt;
    // Links that already exist below the folder must not lead out of it.
    std::error_code ec1, ec2;
    // The file to be made may not exist yet; weakly_canonical resolves the links of the part that
    // does.
    fs::path realBase = fs::weakly_canonical(base, ec1);
    fs::path realJoined = fs::weakly_canonical(joined, ec2);
    if (!ec1 && !ec2 && !isWithin(realBase, realJoined)) return std::nullopt;
    return joined.string();
}

bool writeFailsForTesting(const std::string& path) {
    // The lock is held while the hook runs, so a hook must not call the writers here or
    // setWriteFailureForTesting: it would wait for itself.
    std::lock_guard<std::mutex> lock(hookMutex());
    return writeFailureHook() && writeFailureHook()(path);
}

void setWriteFailureForTesting(std::function<bool(const std::string& path)> shouldFail) {
    std::lock_guard<std::mutex> lock(hookMutex());
    writeFailureHook() = std::move(shouldFail);
}

}  // namespace platform
