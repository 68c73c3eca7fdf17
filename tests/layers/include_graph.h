#pragma once
// The folder-to-folder include graph of the sources, checked against the allow-list of edges.
//
// A folder is src/<name> (src/platform/ui counts as a folder of its own), or a top folder (gui,
// app, tools). An include is resolved as the compiler does: next to the including file, then
// under src/, then under gui/. Every include that crosses folders is an edge; an edge must have a
// line "<from> -> <to>: <reason>" in the allow-list. The layer rules say which edges no line may
// allow (a line marked TEMPORARY may, until the work that removes the edge is merged).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace layers {

struct AllowedEdge {
    std::string from;
    std::string to;
    std::string reason;
    bool temporary = false;
    int line = 0;
};

// The edges of an allow-list text, with a problem for each malformed or repeated line.
struct AllowList {
    std::vector<AllowedEdge> edges;
    std::vector<std::string> problems;
};
AllowList parseAllowList(const std::string& text);

// Why no line may allow the edge; nothing when the layer rules leave it to the allow-list.
std::optional<std::string> ruleAgainst(const std::string& from, const std::string& to);

// The folder a path relative to the tree belongs to ("" for paths outside the checked folders).
std::string folderOf(const std::string& relativePath);

// One problem per include of the tree whose edge is not allowed or which cannot be found, per
// allowed line that breaks a rule, and per allowed edge no include uses any more. Each names the
// file, the include and the edge. The PDF library's headers may be included by the reader's one
// backend file only.
std::vector<std::string> checkTree(const std::filesystem::path& root, const AllowList& allowed,
                                   const std::string& allowListName);

}  // namespace layers
