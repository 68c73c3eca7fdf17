/*
 * Reads an allow-list of folder edges and turns each breach in the source tree into one line of
 * text. parseAllowList yields the edges and its own problems; checkTree repeats those problems,
 * holds the listed edges against ruleAgainst, scans the includes, and last reports the listed
 * edges that the scan never met. folderOf reduces paths to the folder names that the list and the
 * rules use, so an edge is a pair of strings compared exactly. Breaches are collected, not thrown:
 * an empty result means the tree keeps its list.
 */
#include "layers/include_graph.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {

namespace {

// checkTree walks these folders only, and folderOf gives "" for a path under any other, so a new
// name here brings its files and their edges under the check.
const char* const kCheckedTops[] = {"src", "gui", "app", "tools"};

// Libraries that one file alone speaks to: the PDF library (everything else sees the reader's
// document interface) and the unzip library (every bundle is unpacked within the bounds of the
// one unzip), so that what that file holds to has no way around it.
struct OnlyFile {
    // Group 1 must capture the header's name, since checkTree prints it in the problem.
    std::regex include;
    // Compared whole with the path relative to the root, so it is written from the root with
    // forward slashes.
    const char* file;
    const char* does;
};
// The rows are static so that the regexes are built once and the separate begin() and end() calls
// in checkTree refer to the same vector.
const std::vector<OnlyFile>& onlyFiles() {
    static const std::vector<OnlyFile> rows = {
        {std::regex(R"re(^\s*#\s*include\s*[<"]([^>"]*poppler[^>"]*)[>"])re"), "src/pdfreader/PopplerBackend.cpp",
         "speaks to the PDF library"},
        {std::regex(R"re(^\s*#\s*include\s*[<"]((?:minizip/)?unzip\.h)[>"])re"), "src/platform/ZipArchive.cpp",
         "unpacks archives (within its bounds)"},
    };
    return rows;
}

// Both folders count as one layer: neither rule on the platform stops an edge between them, though
// it still needs its line in the list.
bool isPlatform(const std::string& folder) { return folder == "src/platform" || folder == "src/platform/ui"; }

std::string trim(const std::string& text) {
    // The carriage return is in the set because getline leaves it on lines that end in CRLF.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isSource(const fs::path& path) {
    static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".c"};
    return extensions.count(path.extension().string()) > 0;
}

// Works on the text of the paths, without following links. Normalizing first folds "..", so
// src/core/../platform/Url.h becomes src/platform/Url.h and folderOf sees the folder the header
// lies in.
std::string relativeTo(const fs::path& path, const fs::path& root) {
    return path.lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
}

// Where the compiler finds a quoted include: next to the file, then the include folders.
std::optional<std::string> resolve(const fs::path& root, const fs::path& file, const std::string& include) {
    const fs::path candidates[] = {file.parent_path() / include, root / "src" / include, root / "gui" / include};
    for (const auto& candidate : candidates) {
        std::error_code error;
        // The error_code overload makes a candidate that cannot be examined count as not found
        // instead of throwing.
        if (fs::is_regular_file(candidate, error)) return relativeTo(candidate, root);
    }
    return std::nullopt;
}

std::string edgeText(const std::string& from, const std::string& to) { return from + " -> " + to; }

}  // namespace

AllowList parseAllowList(const std::string& text) {
    AllowList list;
    // A folder name may hold "-" but no ">", so "a->b: x" still splits: the first group gives back
    // the "-" it took. Names hold no colon either, so the first colon ends the target and later
    // ones belong to the reason.
    static const std::regex lineForm(R"(^([A-Za-z0-9_./-]+)\s*->\s*([A-Za-z0-9_./-]+)\s*:\s*(.*)$)");
    std::istringstream lines(text);
    std::string line;
    std::set<std::pair<std::string, std::string>> seen;
    // Blank and comment lines are counted too, so the number is the one an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::smatch match;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!std::regex_match(line, match, lineForm)) {
            list.problems.push_back(where + "not of the form \"<from> -> <to>: <reason>\": " + line);
            continue;
        }
        AllowedEdge edge{match[1], match[2], trim(match[3]), false, number};
        // rfind with position 0 is a test for the prefix only; the word further on in the reason
        // does not count.
        edge.temporary = edge.reason.rfind("TEMPORARY", 0) == 0;
        // 9 is the length of "TEMPORARY". "TEMPORARY until merged" leaves "until merged", 12
        // characters, which passes; the bare word leaves nothing and is reported below.
        const std::string reasonText = edge.temporary ? trim(edge.reason.substr(9)) : edge.reason;
        // The edge is kept despite this problem or the next, so the includes that use it are not
        // reported as well.
        if (reasonText.size() < 10) list.problems.push_back(where + edgeText(edge.from, edge.to) + " gives no reason");
        if (edge.from == edge.to) list.problems.push_back(where + "an edge from a folder to itself: " + edge.from);
        // A repeat is dropped and the first line stands, with its reason and its temporary mark.
        // This keeps the pairs in list.edges distinct.
        if (!seen.insert({edge.from, edge.to}).second) {
            list.problems.push_back(where + edgeText(edge.from, edge.to) + " is listed twice");
            continue;
        }
        list.edges.push_back(std::move(edge));
    }
    return list;
}

// The first rule that fits gives the answer. Names are compared exactly as folderOf spells them,
// so a renamed folder must be renamed here too or its rule stops applying.
std::optional<std::string> ruleAgainst(const std::string& from, const std::string& to) {
    if (isPlatform(from) && !isPlatform(to)) return "the platform knows the system and nothing above it";
    if (from == "gui" && !isPlatform(to)) return "the GTK front end knows the platform only";
    if (from == "src/core" && (to == "src/templates" || to == "src/screens"))
        return "the core does not know template screens or concrete screens";
    if (from == "src/templates" && to == "src/screens")
        return "the base screen reaches concrete screens through the screen factory only";
    return std::nullopt;
}

std::string folderOf(const std::string& relativePath) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(relativePath)) parts.push_back(part.string());
    if (parts.empty()) return "";
    if (std::find(std::begin(kCheckedTops), std::end(kCheckedTops), parts[0]) == std::end(kCheckedTops)) return "";
    if (parts[0] != "src") return parts[0];
    // A file directly under src/ belongs to no subsystem.
    if (parts.size() < 3) return "src";
    // The last part is the file name, so four parts are needed: in src/platform/ui/View.h "ui" is
    // a folder, while in src/platform/ui it would be a file of src/platform.
    if (parts[1] == "platform" && parts.size() >= 4 && parts[2] == "ui") return "src/platform/ui";
    return "src/" + parts[1];
}

std::vector<std::string> checkTree(const fs::path& root, const AllowList& allowed, const std::string& allowListName) {
    std::vector<std::string> problems;
    for (const auto& problem : allowed.problems) problems.push_back(allowListName + " " + problem);

    std::map<std::pair<std::string, std::string>, const AllowedEdge*> byEdge;
    for (const auto& edge : allowed.edges) {
        // An edge that breaks a rule is entered as well, so the list's line is reported once and
        // not again for each include that uses it.
        byEdge[{edge.from, edge.to}] = &edge;
        if (auto rule = ruleAgainst(edge.from, edge.to); rule && !edge.temporary) {
            problems.push_back(allowListName + " line " + std::to_string(edge.line) + " allows " +
                               edgeText(edge.from, edge.to) + ", which the layer rules forbid (" + *rule + ")");
        }
    }

    std::vector<fs::path> files;
    for (const char* top : kCheckedTops) {
        std::error_code error;
        // A tree need not have all the top folders; a missing one is skipped.
        if (!fs::is_directory(root / top, error)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
        }
    }
    // Directory iteration has no set order; sorting keeps the problems in the same order from run
    // to run.
    std::sort(files.begin(), files.end());

    // Only quoted includes make edges. The "re" delimiter is needed because the pattern itself
    // contains a parenthesis followed by a quote, which would end a plain raw string.
    static const std::regex includeForm(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::set<std::pair<std::string, std::string>> used;
    for (const auto& file : files) {
        const std::string name = relativeTo(file, root);
        const std::string from = folderOf(name);
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            // The search fills match, and find_if stops at the row that fits, so match[1] below
            // belongs to that row. In the file the row permits, the line goes on to the checks for
            // ordinary includes.
            const auto only = std::find_if(onlyFiles().begin(), onlyFiles().end(), [&](const OnlyFile& row) {
                return std::regex_search(line, match, row.include) && name != row.file;
            });
            if (only != onlyFiles().end()) {
                problems.push_back(name + ":" + std::to_string(number) + " includes <" + std::string(match[1]) +
                                   ">: only " + only->file + " " + only->does);
                continue;
            }
            if (!std::regex_search(line, match, includeForm)) continue;
            const std::string include = match[1];
            const std::string where = name + ":" + std::to_string(number) + " includes \"" + include + "\"";
            const auto target = resolve(root, file, include);
            if (!target) {
                problems.push_back(where + ", which is found neither next to it nor under src/ or gui/");
                continue;
            }
            const std::string to = folderOf(*target);
            // An empty name means the target lies outside the checked folders, for example a
            // header reached through "..".
            if (to.empty() || to == from) continue;
            // Recorded before the allow-list is asked, because the skip on the next line would
            // otherwise make every listed edge look unused at the end.
            used.insert({from, to});
            if (byEdge.count({from, to})) continue;
            std::string problem = where + " (" + *target + "): the edge " + edgeText(from, to) + " is not in " +
                                  allowListName;
            if (auto rule = ruleAgainst(from, to)) problem += "; the layer rules forbid it: " + *rule;
            problems.push_back(problem);
        }
    }

    // Must follow the scan of all files, since only then is the set of used edges complete.
    for (const auto& edge : allowed.edges) {
        if (used.count({edge.from, edge.to})) continue;
        problems.push_back(allowListName + " line " + std::to_string(edge.line) + " allows " +
                           edgeText(edge.from, edge.to) + ", which no include uses any more: remove the line");
    }
    return problems;
}

}  // namespace layers
