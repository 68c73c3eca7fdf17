#pragma once
// The outline (bookmarks tree) of a PDF file as a tree of entries, each with a title, a level and
// a target: a page number from 1, a URL, or nothing.
//
// The document interface hands the outline over depth first with each entry's level, its
// destinations already looked up (named ones through the document's name tree); this reader
// rebuilds the tree from that list. Broken parts are skipped: an item without a title adds
// nothing and its children are not visited, a destination that leads nowhere leaves the target
// empty, and a document without an outline gives nothing at all (not an empty list).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdfreader/PDFDocument.h"
#include "pdfreader/ReaderContentPage.h"
#include "platform/Url.h"

class DocumentOutlineEntry {
public:
    using Target = ReaderLinkTarget;  // nothing, a URL or a page number from 1
    using Children = std::vector<std::shared_ptr<DocumentOutlineEntry>>;

    static std::shared_ptr<DocumentOutlineEntry> newWithTitle(std::string title, Target target, int level);
    DocumentOutlineEntry(std::string title, Target target, int level);  // initWithTitle

    std::string title;
    Target target;
    int level = 0;  // 0 for the top level
    // Nothing when the item has no children in the file.
    std::optional<Children> children;

    // "<DocumentOutlineEntry: 0x…> Title = '…', Target = '…', Level = (n)".
    std::string description() const;
};

using DocumentOutline = DocumentOutlineEntry::Children;

class ReaderDocumentOutline {
public:
    // The top-level entries of the file's outline; nothing for a URL that is not a local file, a
    // file that does not open, or a document without an outline.
    static std::optional<DocumentOutline> outlineFromFileURL(const platform::Url& fileURL,
                                                             const std::optional<std::string>& password);
    // Appends the item at `index` of the depth-first list and its following siblings (items of
    // `level`) to `array`, each with its children; `index` ends past the last of them.
    static void outlineItems(const std::vector<PDFOutlineEntry>& items, size_t& index, const PDFDocument& document,
                             DocumentOutline& array, int level);
    // Where an item leads: a page from 1 that the document has, a URL, or nothing.
    static ReaderLinkTarget outlineEntryTarget(const PDFOutlineEntry& item, const PDFDocument& document);
    // One console line per entry, indented two spaces per level.
    static void logDocumentOutlineArray(const DocumentOutline& array);
};
