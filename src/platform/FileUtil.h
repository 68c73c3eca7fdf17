#pragma once
// Small file-system helpers shared by the stores: whole-file reads, atomic writes, folders, and
// the one place where a name that came from outside is joined under a folder.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// The whole file as bytes; nullopt when it cannot be read (missing, a folder, no access), with the
// reason in *error.
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr);

// Writes `bytes` to `path` so that readers see either the old file or the new one, never a part:
// a temporary file beside it is written, flushed to disk, given `mode` and renamed over `path`,
// and the rename is flushed too. On failure the old file is left as it was, the temporary file is
// removed and false is returned with the reason in *error. The parent folder must exist (see
// createDirectories). For what cannot be fetched again: secrets, cookies, the app's state.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         mode_t mode = 0644);

// The same replacement without waiting for the disk: readers still see the old file or the new
// one, but a power cut may leave the old one (or, on some file systems, an empty one, which the
// readers refuse as damaged). For caches, whose files the server can send again.
bool writeCacheFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                              mode_t mode = 0644);

// Appends `bytes` to the end of `path` (created with `mode` when missing; an existing file gets
// `mode` too) in one write made under the file's own lock, so that lines appended by several
// writers, other processes on the same home folder included, never interleave. False with the
// reason in *error when the file cannot be opened or written. For records kept line by line.
bool appendToFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                  mode_t mode = 0600);

// Creates `path` and any missing parents (like mkdir -p). True when the folder exists afterwards.
// A folder below the home that a link on its way leads out of the home is refused.
bool createDirectories(const std::string& path, std::string* error = nullptr);

// Whether a file at `path`, named below the home folder, would land outside it: a link on the way
// (a folder of the home replaced by a link) leads it elsewhere. The last name is not followed (a
// write or a move replaces what stands there). Paths elsewhere are not judged. Every writer of a
// file below the home asks this, directly or through the writers and movePath here.
bool leadsOutOfTheHome(const std::string& path);

// Renames `from` to `to` (replacing what is there, as rename(2)); refused when either lies outside
// the home through a link on its way. False with the reason in *error (errno kept for callers that
// log it).
bool movePath(const std::string& from, const std::string& to, std::string* error = nullptr);

bool fileExists(const std::string& path);      // anything at the path (a link counts as itself)
bool isDirectory(const std::string& path);     // a folder (links followed)
bool isRegularFile(const std::string& path);   // a plain file (links followed)
// Removes a file or a whole folder tree; true when nothing is left at the path.
bool removePath(const std::string& path, std::string* error = nullptr);

// Moves a damaged file out of the way so that it is kept but no longer read: renamed to
// "<path>.corrupt" (or ".corrupt.1", ".corrupt.2" ... when taken). Answers the new name, nullopt
// when the rename failed (reason in *error).
std::optional<std::string> keepAside(const std::string& path, std::string* error = nullptr);

// Joins a relative name under `folder`. Refuses (nullopt) an empty name, an absolute name, a name
// holding "\\", a NUL byte or a ".." component, and any result that would land outside `folder`
// (also through links that already exist inside it). "." components and repeated "/" are folded.
std::optional<std::string> safeJoin(const std::string& folder, std::string_view relativeName);

// Removes the temporary files that writes cut short by a killed process left under `folder` (any
// depth, links not followed): plain files named "<name>.tmp.XXXXXX" as writeFileAtomically makes
// them. Answers how many were removed. Call only while no write of this program is under way.
size_t removeLeftoverTemporaryFiles(const std::string& folder);

// Test hook: while set, writeFileAtomically asks it before writing; answering true makes that write
// fail as a full disk would. Pass nullptr to clear.
void setWriteFailureForTesting(std::function<bool(const std::string& path)> shouldFail);
// Whether the test hook makes a write to `path` fail (false when no hook is set). Writers that
// do not go through writeFileAtomically (hard-linked trees) ask it too.
bool writeFailsForTesting(const std::string& path);

}  // namespace platform
