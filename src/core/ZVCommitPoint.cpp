// The commit point of the stamps: what a step stages becomes live in one journalled step.

#include "core/ZVCommitPoint.h"

#include "core/ZVCache.h"
#include "core/ZVCacheSupport.h"
#include "core/ZVConstants.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/Values.h"

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>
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
// The note of a copy held as the committed state: the journal that puts it back.
const std::string kHoldName = "held-folders";

std::recursive_mutex& lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::atomic<unsigned long long> writes{0};

// What runs with the commit of the stage open now; dropped with the stage.
std::vector<std::function<void()>>& withTheStage() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

[[maybe_unused]] const bool kWithTheStageResetRegistered = platform::SharedInstances::registerReset(
    "ZVCommitPoint", platform::ResetStage::Model, [] {
        std::lock_guard<std::recursive_mutex> guard(lock());
        withTheStage().clear();
    });

const Stamp kStamps[] = {Stamp::PreviousStatus, Stamp::LatestStatus, Stamp::TemplatesList};

std::string rootFolder() { return ZVCache::sharedCache().getRootPath(); }
std::string stampFolder() { return ZVCache::sharedCache().getTimeStampFolder(); }
std::string stageFolder() { return zvcache::joinPath(stampFolder(), kStageFolderName); }
std::string journalPath() { return zvcache::joinPath(stampFolder(), kJournalName); }
std::string holdPath() { return zvcache::joinPath(stampFolder(), kHoldName); }

// The live place of a stamp. The place itself is never followed: whatever stands there (a link
// too) is what the commit replaces, and a read takes a plain file only. Links on the way to it are
// judged by the journal's own rules.
std::optional<std::string> livePath(Stamp stamp) {
    if (stamp == Stamp::TemplatesList) {
        const auto folder = ZVCache::sharedCache().getTemplatePathOfType(kTemplatesListKind);
        return folder ? std::optional<std::string>(zvcache::joinPath(*folder, kTemplatesListName)) : std::nullopt;
    }
    return zvcache::joinPath(stampFolder(), nameOf(stamp));
}

std::string stagedPath(Stamp stamp) { return zvcache::joinPath(stageFolder(), nameOf(stamp)); }

// What is at a path, links not followed.
enum class Kind { Missing, File, Folder, Other };

Kind kindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    return Kind::Other;
}

// A name as this module writes it in a journal: relative, made of plain components.
bool isPlainName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// The place of a journal's name below `root`, when every folder on the way that exists is a
// folder (not a link) and the place itself is no link: nothing a journal names leads out of it.
std::optional<std::string> placeBelow(const std::string& root, const std::string& name) {
    if (!isPlainName(name) || kindOf(root) != Kind::Folder) return std::nullopt;
    std::string path = root;
    size_t start = 0;
    bool missing = false;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        path += "/" + name.substr(start, end - start);
        const bool last = end == name.size();
        if (!missing) {
            const Kind kind = kindOf(path);
            if (kind == Kind::Missing) missing = true;
            else if (!last && kind != Kind::Folder) return std::nullopt;
            else if (last && kind == Kind::Other) return std::nullopt;
        }
        start = end + 1;
    }
    return path;
}

// The name of `path` below the root, as a journal holds it; nothing for a path elsewhere.
std::optional<std::string> nameBelowRoot(const std::string& path) {
    const std::string root = rootFolder() + "/";
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return std::nullopt;
    std::string name = path.substr(root.size());
    return isPlainName(name) ? std::optional<std::string>(std::move(name)) : std::nullopt;
}

// Clears whatever is at `path` (a file, a folder, a link: the link itself), logging why.
void clear(const std::string& path, const char* why) {
    if (kindOf(path) == Kind::Missing) return;
    ZVLog("[COMMIT] %s is cleared: %s", path.c_str(), why);
    std::string error;
    if (!platform::removePath(path, &error)) ZVLog("[COMMIT] %s", error.c_str());
}

// The stage of the stamps, made a folder when it is anything else.
bool makeStageFolder() {
    // No stamp can be kept where the stamps' folder is a file or a link: it goes, and is logged.
    if (const Kind kind = kindOf(stampFolder()); kind != Kind::Folder && kind != Kind::Missing)
        clear(stampFolder(), "it stands where the stamps' folder belongs");
    const std::string folder = stageFolder();
    const Kind kind = kindOf(folder);
    if (kind == Kind::Folder) return true;
    if (kind != Kind::Missing) clear(folder, "the stage of the stamps is no folder");
    return platform::createDirectories(folder);
}

// Whether a file may take the place a journal's name gives it below `root`: every folder on the way
// that exists is a folder or a file (which a commit clears), and none is a link. Nothing is changed.
bool wayIsOpen(const std::string& root, const std::string& name) {
    if (!isPlainName(name) || kindOf(root) != Kind::Folder) return false;
    std::string path = root;
    for (size_t start = 0, end = 0; end < name.size(); start = end + 1) {
        end = std::min(name.find('/', start), name.size());
        if (end == name.size()) return true;
        path += "/" + name.substr(start, end - start);
        const Kind kind = kindOf(path);
        if (kind == Kind::Missing || kind == Kind::Folder) continue;
        if (kind == Kind::Other) return false;
    }
    return true;
}

// The place of a journal's name below `root`, cleared for a file: what stands in the way (a folder or
// a link where the file belongs, a file where a folder on its way belongs) is cleared and logged, as
// the new file replaces an old one. A link on the way is never followed nor cleared: nothing then.
std::optional<std::string> placeClearedForFile(const std::string& root, const std::string& name) {
    if (!wayIsOpen(root, name)) return std::nullopt;
    std::string path = root;
    for (size_t start = 0, end = 0; end < name.size(); start = end + 1) {
        end = std::min(name.find('/', start), name.size());
        path += "/" + name.substr(start, end - start);
        const bool last = end == name.size();
        const Kind kind = kindOf(path);
        if (kind == Kind::Missing) break;
        if (last ? kind == Kind::File : kind == Kind::Folder) continue;
        clear(path, last ? "it stands where a committed file belongs" : "it stands where the folder of a committed file belongs");
        if (kindOf(path) != Kind::Missing) return std::nullopt;
        break;
    }
    return root + "/" + name;
}

// Performs what a journal names below `root`: every move whose source is still a file there (a
// move done before a kill is skipped), then every removal. A name that would lead out of the root
// is refused and logged, never followed. Answers how many moves and removals were not made.
size_t applyJournal(const std::string& root, const Journal& journal) {
    size_t refused = 0;
    for (const Journal::Move& move : journal.moves) {
        const auto from = placeBelow(root, move.from);
        if (!from || !isPlainName(move.to)) {
            ZVLog("[COMMIT] a move of the journal leads out of its folder; refused (%s -> %s)", move.from.c_str(), move.to.c_str());
            ++refused;
            continue;
        }
        if (kindOf(*from) != Kind::File) continue;
        const auto to = placeClearedForFile(root, move.to);
        if (!to) {
            ZVLog("[COMMIT] %s cannot take its place: a link or what cannot be cleared stands in its way; refused", move.to.c_str());
            ++refused;
            continue;
        }
        platform::createDirectories(to->substr(0, to->rfind('/')));
        if (!platform::movePath(*from, *to)) {
            ZVLog("[COMMIT] %s could not take its place", move.to.c_str());
            ++refused;
        }
    }
    for (const Journal::Move& restore : journal.restores) {
        const auto from = placeBelow(root, restore.from);
        const auto to = placeBelow(root, restore.to);
        if (!from || !to) {
            ZVLog("[COMMIT] a restore of the journal leads out of its folder; refused (%s -> %s)", restore.from.c_str(), restore.to.c_str());
            ++refused;
            continue;
        }
        // A folder put back before a kill is no longer in its kept place: nothing to do.
        if (kindOf(*from) != Kind::Folder) continue;
        std::string error;
        if (kindOf(*to) != Kind::Missing && !platform::removePath(*to, &error)) {
            ZVLog("[COMMIT] %s could not be cleared for its kept copy: %s", restore.to.c_str(), error.c_str());
            ++refused;
            continue;
        }
        if (!platform::movePath(*from, *to)) {
            ZVLog("[COMMIT] the kept copy of %s could not take its place", restore.to.c_str());
            ++refused;
        }
    }
    for (const std::string& name : journal.removals) {
        if (!wayIsOpen(root, name)) {
            ZVLog("[COMMIT] a removal of the journal leads out of its folder; refused (%s)", name.c_str());
            ++refused;
            continue;
        }
        // A file on the way (a move put it in a folder's place) leaves nothing there to remove.
        const auto place = placeBelow(root, name);
        if (place && kindOf(*place) == Kind::File && ::unlink(place->c_str()) != 0) ++refused;
    }
    return refused;
}

std::string journalText(const Journal& journal) {
    const auto movesOf = [](const std::vector<Journal::Move>& list) {
        Json moves = Json::array();
        for (const auto& move : list) moves.push_back(Json{{"from", move.from}, {"to", move.to}});
        return moves;
    };
    Json removals = Json::array();
    for (const auto& name : journal.removals) removals.push_back(name);
    Json text{{"what", journal.what}, {"moves", movesOf(journal.moves)}, {"removals", removals}};
    if (!journal.restores.empty()) text["restores"] = movesOf(journal.restores);
    return text.dump();
}

// Whether every place `journal` names can take what it is given, before anything is moved; the
// first that cannot is logged.
bool journalCanRun(const Journal& journal) {
    const std::string root = rootFolder();
    for (const auto& move : journal.moves)
        if (!isPlainName(move.from) || !wayIsOpen(root, move.to)) {
            ZVLog("[COMMIT] %s: %s cannot take its place (a link stands on its way, or its name leads out of the cache's folder)",
                  journal.what.c_str(), move.to.c_str());
            return false;
        }
    for (const auto& name : journal.removals)
        if (!wayIsOpen(root, name)) {
            ZVLog("[COMMIT] %s: %s cannot be removed (a link stands on its way, or its name leads out of the cache's folder)",
                  journal.what.c_str(), name.c_str());
            return false;
        }
    return true;
}

// Writes `journal` (over whatever is in its place), performs it and removes it. Nothing when a
// place it names cannot take its file or the journal could not be written (then nothing was done),
// else how many of its moves and removals were not made.
std::optional<size_t> runJournal(const Journal& journal) {
    if (!journalCanRun(journal)) return std::nullopt;
    const std::string path = journalPath();
    if (kindOf(path) != Kind::Missing && kindOf(path) != Kind::File) clear(path, "the commit journal's place holds no file");
    platform::createDirectories(stampFolder());
    // The journal is the commit: once it is on disk, a start completes what it names.
    if (!platform::writeFileAtomically(path, journalText(journal), nullptr, 0600)) {
        ZVLog("[COMMIT] %s: the commit journal could not be written; nothing is committed", journal.what.c_str());
        return std::nullopt;
    }
    ++writes;
    const size_t refused = applyJournal(rootFolder(), journal);
    platform::removePath(path);
    return refused;
}

// Commits what `journal` moves of the `things` staged in `stage`: the stage goes once all of it is
// live. When a move or removal is not made the commit fails and says so; what did not move stays
// staged (the start after drops it, and asks again for what it announced). Never "committed" for
// a move not made.
bool commitThrough(const Journal& journal, const std::string& stage, const char* things) {
    const auto refused = runJournal(journal);
    const size_t steps = journal.moves.size() + journal.removals.size();
    if (!refused || *refused > 0) {
        ZVLog("[COMMIT] %s: not committed: %zu of %zu move(s) and removal(s) of its %s could not be made; they stay staged",
              journal.what.c_str(), refused ? *refused : steps, steps, things);
        return false;
    }
    platform::removePath(stage);
    const std::string dropped = journal.removals.empty() ? "" : ", " + std::to_string(journal.removals.size()) + " dropped";
    ZVLog("[COMMIT] %s: %zu %s committed%s", journal.what.c_str(), journal.moves.size(), things, dropped.c_str());
    return true;
}

// A journal (or a held copy's note) read from the file at `path`, which is no larger than a
// journal can be; why not, when it is not.
std::optional<Journal> readJournalFile(const std::string& path, std::string* why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || static_cast<unsigned long long>(st.st_size) > kMaximumJournalBytes) {
        *why = "it is larger than a journal can be";
        return std::nullopt;
    }
    const auto text = platform::readFile(path, why);
    return text ? readJournal(*text, why) : std::nullopt;
}

// The journal of a commit under way, when one is in its place and reads; anything else found
// there (damaged text, a wrong shape, a folder, a link) is cleared and logged.
std::optional<Journal> takeJournal() {
    const std::string path = journalPath();
    switch (kindOf(path)) {
    case Kind::Missing: return std::nullopt;
    case Kind::File: break;
    default: clear(path, "the commit journal's place holds no file"); return std::nullopt;
    }
    std::string why;
    std::optional<Journal> journal = readJournalFile(path, &why);
    if (!journal) {
        ZVLog("[COMMIT] the commit journal is damaged (%s); nothing more is committed", why.c_str());
        clear(path, "a damaged commit journal");
    }
    return journal;
}

// The design whose resources were staged and never made live is no longer claimed: its stamp
// (tab "4") in the stored statuses is set to a text no server sends, so the next status names the
// design as changed and the launch asks for it again. An offline start compares two equal stamps.
void forgetDesignStamp() {
    for (const Stamp stamp : {Stamp::PreviousStatus, Stamp::LatestStatus}) {
        const auto text = readCommitted(stamp);
        auto status = text ? platform::parseJson(*text) : std::nullopt;
        Json* list = status && status->is_object() ? platform::objectForKey(*status, "cache") : nullptr;
        if (!list || !list->is_array()) continue;
        bool changed = false;
        for (Json& entry : *list) {
            const Json* tab = entry.is_object() ? platform::objectForKey(entry, "tab") : nullptr;
            if (!tab || tab->is_null() || platform::textOf(*tab) != "4") continue;
            entry["updated_datetime"] = "";
            changed = true;
        }
        if (changed && stage(stamp, platform::toJsonText(*status))) ZVLog("[COMMIT] %s no longer claims the design", nameOf(stamp));
    }
    if (isOpen()) commit("the design whose resources never became whole is asked for again", Hold::Stays);
}

}  // namespace

std::optional<Journal> readJournal(std::string_view text, std::string* why) {
    auto fail = [why](const char* reason) -> std::optional<Journal> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (text.size() > kMaximumJournalBytes) return fail("it is larger than a journal can be");
    const auto parsed = platform::parseJson(text);
    if (!parsed) return fail("it is not JSON");
    if (!parsed->is_object()) return fail("it is no object");
    Journal journal;
    // What the step was, for the log only: a line's worth.
    if (const Json* what = platform::objectForKey(*parsed, "what"); what && what->is_string())
        journal.what = what->get_ref<const std::string&>().substr(0, 200);
    // A list of moves (or restores) as this module writes it; the reason of a refusal else.
    const auto readMoves = [](const Json& list, std::vector<Journal::Move>& into) -> const char* {
        for (const Json& move : list) {
            const Json* from = move.is_object() ? platform::objectForKey(move, "from") : nullptr;
            const Json* to = move.is_object() ? platform::objectForKey(move, "to") : nullptr;
            if (!from || !to || !from->is_string() || !to->is_string()) return "a move is not two names";
            Journal::Move entry{from->get<std::string>(), to->get<std::string>()};
            if (!isPlainName(entry.from) || !isPlainName(entry.to)) return "a move names a place outside its folder";
            into.push_back(std::move(entry));
        }
        return nullptr;
    };
    const Json* moves = platform::objectForKey(*parsed, "moves");
    if (!moves || !moves->is_array()) return fail("it lists no moves");
    if (const char* wrong = readMoves(*moves, journal.moves)) return fail(wrong);
    if (const Json* restores = platform::objectForKey(*parsed, "restores")) {
        if (!restores->is_array()) return fail("its restores are no list");
        if (const char* wrong = readMoves(*restores, journal.restores)) return fail(wrong);
    }
    if (const Json* removals = platform::objectForKey(*parsed, "removals")) {
        if (!removals->is_array()) return fail("its removals are no list");
        for (const Json& name : *removals) {
            if (!name.is_string() || !isPlainName(name.get_ref<const std::string&>()))
                return fail("a removal names a place outside its folder");
            journal.removals.push_back(name.get<std::string>());
        }
    }
    return journal;
}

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
    // A stage is read only as this module makes it: a folder holding files, no link on the way
    // (a link there would lead a read, and the setting aside of a damaged file, out of the cache).
    const std::string staged = stagedPath(stamp);
    if (kindOf(stageFolder()) == Kind::Folder && kindOf(staged) == Kind::File) return staged;
    // A link at the live place is no stamp (it is read as none, and the next commit replaces it).
    const auto live = livePath(stamp);
    return live && kindOf(*live) != Kind::Other ? live : std::nullopt;
}

namespace {
std::optional<std::string> readPlainFile(const std::optional<std::string>& path) {
    return path && kindOf(*path) == Kind::File ? zvcache::readIfFile(*path) : std::nullopt;
}
}  // namespace

std::optional<std::string> read(Stamp stamp) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return readPlainFile(currentPath(stamp));
}

std::optional<std::string> readCommitted(Stamp stamp) { return readPlainFile(livePath(stamp)); }

bool isOpen() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return kindOf(stageFolder()) == Kind::Folder;
}

void discard(const std::string& why) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (kindOf(stageFolder()) == Kind::Missing) return;
    ZVLog("[COMMIT] what was staged is dropped (%s); the last committed stamps stay", why.c_str());
    ++writes;
    withTheStage().clear();
    platform::removePath(stageFolder());
}

void withCommit(std::function<void()> action) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock());
        if (kindOf(stageFolder()) == Kind::Folder || kindOf(holdPath()) != Kind::Missing) {
            makeStageFolder();
            withTheStage().push_back(std::move(action));
            return;
        }
    }
    action();
}

void begin(const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    discard("a new step begins: " + what);
    makeStageFolder();
}

bool stage(Stamp stamp, const std::string& bytes) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    makeStageFolder();
    ++writes;
    if (!zvcache::writeFile(stagedPath(stamp), bytes)) {
        ZVLog("[COMMIT] %s could not be staged", nameOf(stamp));
        return false;
    }
    return true;
}

namespace {

bool commitStage(const std::string& what, Hold hold) {
    const std::string folder = stageFolder();
    const bool endsHold = hold == Hold::Ends && kindOf(holdPath()) != Kind::Missing;
    const bool staged = kindOf(folder) == Kind::Folder;
    if (!staged) {
        clear(folder, "the stage of the stamps is no folder");
        if (!endsHold) return true;
    }
    Journal journal{what, {}, {}, {}};
    for (Stamp stamp : kStamps) {
        if (!staged) break;
        const std::string from = stagedPath(stamp);
        const auto to = livePath(stamp);
        if (kindOf(from) != Kind::File) continue;
        const auto fromName = nameBelowRoot(from);
        const auto toName = to ? nameBelowRoot(*to) : std::nullopt;
        if (!fromName || !toName) {
            ZVLog("[COMMIT] %s: %s lies outside the cache's folder; nothing is committed, the stage stays", what.c_str(), nameOf(stamp));
            return false;
        }
        journal.moves.push_back({*fromName, *toName});
    }
    if (endsHold) {
        if (kindOf(holdPath()) != Kind::File) clear(holdPath(), "the note of a held copy is no file");
        else if (const auto name = nameBelowRoot(holdPath())) journal.removals.push_back(*name);
    }
    if (journal.moves.empty() && journal.removals.empty()) {
        platform::removePath(folder);
        return true;
    }
    return commitThrough(journal, folder, "stamp file(s)");
}

}  // namespace

bool commit(const std::string& what, Hold hold) {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard<std::recursive_mutex> guard(lock());
        const bool staged = kindOf(stageFolder()) == Kind::Folder;
        if (!commitStage(what, hold)) return false;
        if (staged) actions.swap(withTheStage());
    }
    for (const auto& action : actions) action();
    return true;
}

bool commitResources(const ResourceStage& resources, const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const auto staging = nameBelowRoot(resources.stagingFolder);
    const auto live = nameBelowRoot(resources.liveFolder);
    if (!staging || !live) {
        ZVLog("[COMMIT] %s: the resources lie outside the cache's folder; nothing is committed", what.c_str());
        return false;
    }
    Journal journal{what, {}, {}, {}};
    for (const auto& file : resources.files) journal.moves.push_back({*staging + "/" + file, *live + "/" + file});
    for (const auto& file : resources.dropped) journal.removals.push_back(*live + "/" + file);
    for (const auto& move : journal.moves)
        if (!isPlainName(move.from)) {
            ZVLog("[COMMIT] %s: a staged resource has a name no journal holds (%s); nothing is committed", what.c_str(), move.from.c_str());
            return false;
        }
    for (const auto& name : journal.removals)
        if (!isPlainName(name)) {
            ZVLog("[COMMIT] %s: a live resource has a name no journal holds (%s); nothing is committed", what.c_str(), name.c_str());
            return false;
        }
    return commitThrough(journal, resources.stagingFolder, "resource file(s)");
}

bool stageAndCommitUnlessOpen(Stamp stamp, const std::string& bytes, const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const bool open = isOpen();
    if (!stage(stamp, bytes)) return false;
    if (open) {
        ZVLog("[COMMIT] %s: joins the step under way and is committed with it", what.c_str());
        return true;
    }
    return commit(what, Hold::Stays);
}

bool hold(const std::vector<HeldFolder>& folders, const std::string& what) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    Journal journal{"put back what " + what + " had set aside", {}, {}, {}};
    for (const HeldFolder& folder : folders) {
        const auto live = nameBelowRoot(folder.live);
        const auto kept = nameBelowRoot(folder.kept);
        if (!live || !kept) {
            ZVLog("[COMMIT] %s: a folder set aside lies outside the cache's folder; nothing is held", what.c_str());
            return false;
        }
        journal.restores.push_back({*kept, *live});
    }
    const auto name = nameBelowRoot(holdPath());
    if (!name) return false;
    journal.removals.push_back(*name);
    const std::string path = holdPath();
    if (kindOf(path) != Kind::Missing && kindOf(path) != Kind::File) clear(path, "the note of a held copy is no file");
    platform::createDirectories(stampFolder());
    if (!platform::writeFileAtomically(path, journalText(journal), nullptr, 0600)) {
        ZVLog("[COMMIT] %s: the note of the copy set aside could not be written; nothing is held", what.c_str());
        return false;
    }
    ++writes;
    ZVLog("[COMMIT] %s: %zu folder(s) set aside are the committed state until its commit", what.c_str(), folders.size());
    return true;
}

bool isHeld() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return kindOf(holdPath()) != Kind::Missing;
}

bool restoreHeld(const std::string& why) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const std::string path = holdPath();
    const Kind kind = kindOf(path);
    if (kind == Kind::Missing) return true;
    std::string reason = "it is no file";
    std::optional<Journal> journal;
    if (kind == Kind::File) journal = readJournalFile(path, &reason);
    if (!journal) {
        ZVLog("[COMMIT] the note of a held copy is damaged (%s); nothing is put back", reason.c_str());
        clear(path, "a damaged note of a held copy");
        return false;
    }
    journal->what += " (" + why + ")";
    const auto refused = runJournal(*journal);
    if (!refused) return false;
    ZVLog("[COMMIT] %s: %zu folder(s) put back%s", journal->what.c_str(), journal->restores.size(), *refused == 0 ? "" : ", not all of them");
    return *refused == 0;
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
    const std::string root = rootFolder();
    const std::string resourceStage = ZVCache::sharedCache().templateResourceStagingFolder();
    std::string done;
    ++writes;
    bool resourcesCompleted = false;
    if (const auto journal = takeJournal()) {
        const size_t refused = applyJournal(root, *journal);
        platform::removePath(journalPath());
        done = "a commit the last run left half done was completed (" + journal->what + ")";
        if (refused > 0) done += ", all but " + std::to_string(refused) + " of its moves and removals, which were refused";
        if (const auto stageName = nameBelowRoot(resourceStage))
            for (const auto& move : journal->moves)
                if (refused == 0 && move.from.compare(0, stageName->size() + 1, *stageName + "/") == 0) resourcesCompleted = true;
    } else if (kindOf(stageFolder()) != Kind::Missing) {
        done = "what the last run staged and never committed was dropped";
    }
    if (kindOf(stageFolder()) != Kind::Missing) platform::removePath(stageFolder());
    withTheStage().clear();
    // A step that set a whole copy aside and never committed: the copy is the last whole state.
    if (kindOf(holdPath()) != Kind::Missing) {
        restoreHeld("its step never committed");
        done += std::string(done.empty() ? "" : "; ") + "the copy a step that never committed had set aside was put back";
    }
    if (kindOf(resourceStage) != Kind::Missing) {
        platform::removePath(resourceStage);
        if (!resourcesCompleted) {
            done += std::string(done.empty() ? "" : "; ") + "the design's resources the last run staged and never committed were dropped";
            forgetDesignStamp();
        }
    }
    if (!done.empty()) ZVLog("[COMMIT] %s", done.c_str());
    return done;
}

}  // namespace ZVCommitPoint
