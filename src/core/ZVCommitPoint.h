#pragma once
// The one place where what says "this is current" is written: the stored cache status (the
// previous and the latest list, which hold the design's and the categories' stamps) and the
// design's templates list. A launch, a refresh, a design install and the apply of a background
// fetch stage these files while their data arrives; they become the live ones only in `commit`,
// once that data is whole. The commit writes a journal naming every staged file and its place,
// then renames each over the live one: a start that finds the journal completes those renames,
// a start that finds a stage without one drops it. So whatever ends a run (a signal, kill -9,
// the time limit, a failed answer), the next launch sees either all of what a finished step
// announced or none of it, and asks again for what is not committed.
//
// The design's resources are staged in a folder of their own beside the live ones (ZVCache); they
// replace the live ones only through `commitResources`, once the stage is whole, in a journalled
// step of the same kind. A start that finds that folder with no journal drops it, and the design
// it was for is no longer claimed by the stored status, so the launch asks for it again.
//
// The journal names its moves relative to the cache's root folder: a copy of the folder recovers
// only itself, and a name that would lead out of it (absolute, "..", through a link) is refused.
// A journal or a stage of any other shape is cleared, logged, and the start goes on.
//
// A step that replaces whole folders of the cache (a restart, a design install, a refresh) first
// sets a whole copy of them aside (ZVCache's backups) and `hold`s it: from then on that copy is
// the committed state. The commit that makes the step's data live ends the hold in the same
// journal as its stamps; until then a failure (`restoreHeld`) or the next start puts the copy
// back in one journalled step, so a run ended part way leaves the last whole cache and never an
// emptied one.
//
// Reads of these files go through `read` too: the run that staged a file sees its own stage.
// Main thread or the launch queue; the files are small and every step holds one lock.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZVCommitPoint {

// The files that announce data. Only this module writes them.
enum class Stamp {
    PreviousStatus,  // the status the cached data was fetched for
    LatestStatus,    // the latest status (with its design and category stamps)
    TemplatesList,   // the design's templates, as the server listed them
};

// The stamps' stored file names, the one table of them: every reader names the files from here.
// The status files lie in the cache's time-stamp folder, the templates list beside the templates
// under a kind of its own.
inline constexpr char kPreviousStatusName[] = "old_timeStamp";
inline constexpr char kLatestStatusName[] = "new_timeStamp";
inline constexpr char kTemplatesListName[] = "All_Template";
inline constexpr int kTemplatesListKind = 13;
// The stored file name of `stamp`.
const char* nameOf(Stamp stamp);

// The stamp's bytes as this run sees them: staged when staged, else the live file.
std::optional<std::string> read(Stamp stamp);
// The file `read` reads (staged or live), for readers that keep a parsed copy by the file's
// identity; nullopt when the place cannot be made.
std::optional<std::string> currentPath(Stamp stamp);
// Changes with every stage, commit and discard: a parsed copy kept by a file's identity is kept
// only while no write came between (an identity alone can repeat when an inode is reused).
unsigned long long generation();
// The live file alone, ignoring any stage: what the last finished step committed.
std::optional<std::string> readCommitted(Stamp stamp);

// Starts a new stage for `what` (a launch's or a refresh's new status): a stage still open
// from an earlier step that never finished is dropped first, so the new one starts from what
// is committed.
void begin(const std::string& what);
// Stages `bytes` as the stamp's next content (a stage is opened when none is). False when the
// file could not be written; the stage then holds the stamp as it was.
bool stage(Stamp stamp, const std::string& bytes);
// Whether something is staged and not committed.
bool isOpen();
// Makes everything staged live in one step that a killed process completes at its next start,
// and ends a hold (the copy set aside is no longer the committed state) in the same step unless
// `Hold::Stays` (a step that puts back what was committed, a single stamp's step of its own).
// True when nothing was staged or all of it is live. What stands in a staged file's way (a folder
// or a link where it belongs, a file where its folder belongs) is cleared and logged; a move that
// cannot be made (a link on the way) fails the commit, which says so and leaves staged what did not
// move. Never logged as committed unless all of it is.
enum class Hold { Ends, Stays };
bool commit(const std::string& what, Hold hold = Hold::Ends);
// Drops what is staged; the live files stay as the last commit left them.
void discard(const std::string& why);
// `action` runs once the stage open now is committed whole, and never when it is dropped: a note
// kept outside the stamps (a design no longer on offer) that must change only with them. With a
// copy held and no stage open, a stage is opened for it (the step has not committed yet); with
// neither, the step has committed and it runs at once. A run ended between the commit and the
// action leaves the note as it was: the step is then asked for again, nothing is lost.
void withCommit(std::function<void()> action);
// A step of its own (a design install, putting the previous status back): stages `bytes` and
// commits at once when no other step has a stage open; with one open the stamp joins it and is
// committed with it.
bool stageAndCommitUnlessOpen(Stamp stamp, const std::string& bytes, const std::string& what);

// The stamp a stored file name ("old_timeStamp", "new_timeStamp", "All_Template") stands for.
std::optional<Stamp> stampNamed(const std::string& fileName);
// stageAndCommitUnlessOpen for the stamp of that name; false for any other name.
bool commitNamed(const std::string& fileName, const std::string& bytes);

// The new design's resources, staged apart: the files below `stagingFolder` (relative to it) take
// their places below `liveFolder`, and the live files in `dropped` (relative to `liveFolder`), which
// the new design no longer has, go. Both folders lie in the cache's root folder.
struct ResourceStage {
    std::string stagingFolder;
    std::string liveFolder;
    std::vector<std::string> files;
    std::vector<std::string> dropped;
};
// Makes the staged resources live in one journalled step (the stamps' stage is left as it is) and
// removes the staging folder, clearing what stands in a file's way as `commit` does. False when a
// file could not take its place or the journal could not be written: the staging folder then stays
// with what did not move (nothing moved when a link stood on a way or the journal failed).
bool commitResources(const ResourceStage& resources, const std::string& what);

// A folder set aside whole (`kept`) and its live place, both in the cache's root folder.
struct HeldFolder {
    std::string live;
    std::string kept;
};
// Notes that `folders`, set aside whole, are the committed state until a commit ends the hold.
// False (nothing held) when a folder lies outside the cache's root folder or the note could not be
// written.
bool hold(const std::vector<HeldFolder>& folders, const std::string& what);
// Whether a copy is held.
bool isHeld();
// Puts every held folder back in its live place (what stands there goes) in one journalled step
// and ends the hold. True when nothing was held or every folder is back.
bool restoreHeld(const std::string& why);

// A commit's journal as read back: names relative to the cache's root folder. A restore moves a
// whole folder over its live place (that place is cleared first).
struct Journal {
    struct Move {
        std::string from;
        std::string to;
    };
    std::string what;
    std::vector<Move> moves;
    std::vector<std::string> removals;
    std::vector<Move> restores;
};
// The largest journal read; a larger file is damaged.
inline constexpr size_t kMaximumJournalBytes = 8u << 20;
// Reads a journal's text; nothing (the reason in *why) for text of any other shape: not JSON, too
// large, a move that is not two names, a name that is absolute or holds "..", "\" or a NUL.
std::optional<Journal> readJournal(std::string_view text, std::string* why = nullptr);

// At start, before anything reads a stamp: completes a commit a killed run left half done, or
// drops a stage no commit followed, and puts back a copy still held. Answers what it did, for the
// log ("" for nothing).
std::string recover();

}  // namespace ZVCommitPoint
