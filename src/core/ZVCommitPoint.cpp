// The commit point of the stamps: what a step stages becomes live in one journalled step.

#include "core/ZVCommitPoint.h"

#include "core/ZVCache.h"
#include "core/ZVCacheSupport.h"
#include "core/ZVConstants.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Values.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace ZVCommitPoint {

using platform::Json;

namespace {

// Beside the stamps: the stage, and the journal of a commit under way.
const std::string kStageFolderName = "staged";
const std::string kJournalName = "commit-journal";

std::recursive_mutex& lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::atomic<unsigned long long> writes{0};

const Stamp kStamps[] = {Stamp::PreviousStatus, Stamp::LatestStatus, Stamp::TemplatesList};

std::string stampFolder() { return ZVCache::sharedCache().getTimeStampFolder(); }
std::string stageFolder() { return zvcache::joinPath(stampFolder(), kStageFolderName); }
std::string journalPath() { return zvcache::joinPath(stampFolder(), kJournalName); }

std::optional<std::string> livePath(Stamp stamp) {
    if (stamp == Stamp::TemplatesList) {
        const auto folder = ZVCache::sharedCache().getTemplatePathOfType(kTemplatesListKind);
        return folder ? platform::safeJoin(*folder, kTemplatesListName) : std::nullopt;
    }
    return platform::safeJoin(stampFolder(), nameOf(stamp));
}

std::string stagedPath(Stamp stamp) { return zvcache::joinPath(stageFolder(), nameOf(stamp)); }

// Renames every move whose staged file is still there; a move done before a kill is skipped.
bool applyMoves(const Json& moves) {
    bool all = true;
    for (const Json& move : moves) {
        const std::string from = move.value("from", "");
        const std::string to = move.value("to", "");
        if (from.empty() || to.empty() || !platform::isRegularFile(from)) continue;
        const auto slash = to.rfind('/');
        if (slash != std::string::npos) platform::createDirectories(to.substr(0, slash));
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            ZVLog("[COMMIT] %s could not take its place", to.c_str());
            all = false;
        }
    }
    return all;
}

// The journal of a commit under way, when there is one in `folder` that can be read.
std::optional<Json> journalIn(const std::string& folder) {
    const auto text = platform::readFile(zvcache::joinPath(folder, kJournalName));
    if (!text) return std::nullopt;
    auto parsed = platform::parseJson(*text);
    if (!parsed || !parsed->is_object() || !parsed->contains("moves") || !(*parsed)["moves"].is_array()) {
        ZVLog("[COMMIT] the commit journal is damaged; it is dropped and nothing more is committed");
        platform::removePath(zvcache::joinPath(folder, kJournalName));
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

const char* nameOf(Stamp stamp) {
    switch (stamp) {
    case Stamp::PreviousStatus: return kPreviousStatusName;
    case Stamp::LatestStatus: return kLatestStatusName;
    case Stamp::TemplatesList: return kTemplatesListName;
    }
    return "";
}

unsigned long long generation() { return writes.load(); }

std::optional<std::string> currentPath(Stamp stamp) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::string staged = stagedPath(stamp);
    if (platform::isRegularFile(staged)) return staged;
    return livePath(stamp);
}

std::optional<std::string> read(Stamp stamp) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const auto path = currentPath(stamp);
    return path ? zvcache::readIfFile(*path) : std::nullopt;
}

std::optional<std::string> readCommitted(Stamp stamp) {
    const auto path = livePath(stamp);
    return path ? zvcache::readIfFile(*path) : std::nullopt;
}

bool isOpen() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return platform::isDirectory(stageFolder());
}

void discard(const std::string& why) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (!platform::isDirectory(stageFolder())) return;
    ZVLog("[COMMIT] what was staged is dropped (%s); the last committed stamps stay", why.c_str());
    ++writes;
    platform::removePath(stageFolder());
}

void begin(const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    discard("a new step begins: " + what);
    platform::createDirectories(stageFolder());
}

bool stage(Stamp stamp, const std::string& bytes) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    platform::createDirectories(stageFolder());
    ++writes;
    if (!zvcache::writeFile(stagedPath(stamp), bytes)) {
        ZVLog("[COMMIT] %s could not be staged", nameOf(stamp));
        return false;
    }
    return true;
}

bool commit(const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::string folder = stageFolder();
    if (!platform::isDirectory(folder)) return true;
    Json moves = Json::array();
    for (Stamp stamp : kStamps) {
        const std::string from = stagedPath(stamp);
        const auto to = livePath(stamp);
        if (platform::isRegularFile(from) && to) moves.push_back(Json{{"from", from}, {"to", *to}});
    }
    if (moves.empty()) {
        platform::removePath(folder);
        return true;
    }
    // The journal is the commit: once it is on disk, a start completes the renames it names.
    if (!platform::writeFileAtomically(journalPath(), Json{{"what", what}, {"moves", moves}}.dump(), nullptr, 0600)) {
        ZVLog("[COMMIT] %s: the commit journal could not be written; nothing is committed", what.c_str());
        return false;
    }
    ++writes;
    const bool all = applyMoves(moves);
    platform::removePath(journalPath());
    platform::removePath(folder);
    ZVLog("[COMMIT] %s: %zu stamp file(s) committed", what.c_str(), moves.size());
    return all;
}

bool stageAndCommitUnlessOpen(Stamp stamp, const std::string& bytes, const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const bool open = isOpen();
    if (!stage(stamp, bytes)) return false;
    if (open) {
        ZVLog("[COMMIT] %s: joins the step under way and is committed with it", what.c_str());
        return true;
    }
    return commit(what);
}

std::optional<Stamp> stampNamed(const std::string& fileName) {
    for (Stamp stamp : kStamps)
        if (fileName == nameOf(stamp)) return stamp;
    return std::nullopt;
}

bool commitNamed(const std::string& fileName, const std::string& bytes) {
    const auto stamp = stampNamed(fileName);
    if (!stamp) {
        ZVLog("[COMMIT] %s is no stamp; not written", fileName.c_str());
        return false;
    }
    return stageAndCommitUnlessOpen(*stamp, bytes, "the stamp " + fileName);
}

std::string recover() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::string folder = stampFolder();
    std::string done;
    ++writes;
    if (auto journal = journalIn(folder)) {
        applyMoves((*journal)["moves"]);
        platform::removePath(zvcache::joinPath(folder, kJournalName));
        done = "a commit the last run left half done was completed (" + journal->value("what", std::string()) + ")";
    } else if (platform::isDirectory(stageFolder())) {
        done = "what the last run staged and never committed was dropped";
    }
    platform::removePath(stageFolder());
    if (!done.empty()) ZVLog("[COMMIT] %s", done.c_str());
    return done;
}

}  // namespace ZVCommitPoint
