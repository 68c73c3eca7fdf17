/*
 * Turns a PDF's outline, which the library gives as a flat list in reading order with a level on
 * each item, into a tree of entries with titles and targets. outlineFromFileURL opens the document
 * and starts outlineItems, which calls itself for each deeper level. All those calls advance one
 * shared index, so each continues where the last one stopped.
 */
#include "pdfreader/ReaderDocumentOutline.h"

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"

namespace {

// Titles lose the white space (line breaks too) that files often pad them with.
std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// An entry without a page or an address prints as "(null)".
std::string targetText(const ReaderLinkTarget& target) {
    if (const auto* page = std::get_if<int>(&target)) return std::to_string(*page);
    if (const auto* url = std::get_if<platform::Url>(&target)) return url->absoluteString();
    return "(null)";
}

}  // namespace

// ---- DocumentOutlineEntry ------------------------------------------------------------------------------

DocumentOutlineEntry::DocumentOutlineEntry(std::string title, Target target, int level)
    : title(std::move(title)), target(std::move(target)), level(level) {}

std::shared_ptr<DocumentOutlineEntry> DocumentOutlineEntry::newWithTitle(std::string title, Target target, int level) {
    return std::make_shared<DocumentOutlineEntry>(std::move(title), std::move(target), level);
}

std::string DocumentOutlineEntry::description() const {
    char self[64];
    // The fixed text takes 24 characters, which leaves ample room in the 64 for a pointer in
    // hexadecimal.
    std::snprintf(self, sizeof self, "<DocumentOutlineEntry: %p>", static_cast<const void*>(this));
    return std::string(self) + " Title = '" + title + "', Target = '" + targetText(target) + "', Level = (" +
           std::to_string(level) + ")";
}

// ---- ReaderDocumentOutline -----------------------------------------------------------------------------

std::optional<DocumentOutline> ReaderDocumentOutline::outlineFromFileURL(const platform::Url& fileURL,
                                                                         const std::optional<std::string>& password) {
    const auto path = fileURL.isFileUrl() ? fileURL.fileSystemPath() : std::nullopt;
    if (!path) return std::nullopt;
    PDFDocumentRef document = CGPDFDocumentCreateUsingUrl(*path, password);
    if (!document) return std::nullopt;
    const std::vector<PDFOutlineEntry> items = document->outline();
    // A document with no outline items gives the same empty result as one that does not open.
    if (items.empty()) return std::nullopt;
    DocumentOutline array;
    size_t index = 0;
    // The first item's level is taken as the top, so the list need not start at 0.
    outlineItems(items, index, *document, array, items.front().level);
    return array;
}

// Handles one run of siblings and returns at the first item of another level. With levels 0, 1, 1,
// 0 the first item is added, a nested call takes the two at level 1 and stops at index 3, and the
// loop here goes on with the last.
void ReaderDocumentOutline::outlineItems(const std::vector<PDFOutlineEntry>& items, size_t& index,
                                         const PDFDocument& document, DocumentOutline& array, int level) {
    while (index < items.size() && items[index].level == level) {
        const PDFOutlineEntry& item = items[index++];
        std::shared_ptr<DocumentOutlineEntry> entry;
        // The library gives an item without a title an empty one.
        if (!item.title.empty()) {
            entry = DocumentOutlineEntry::newWithTitle(trimmed(item.title), outlineEntryTarget(item, document), level);
            array.push_back(entry);
        }
        const bool hasChildren = index < items.size() && items[index].level > level;
        if (!hasChildren) continue;
        // Children are taken only from exactly one level down; after a jump from 0 to 2 there is
        // no parent for them, and the loop below passes over them.
        if (entry && items[index].level == level + 1) {
            entry->children.emplace();
            outlineItems(items, index, document, *entry->children, level + 1);
        }
        // What is left below this item (all of it when the item had no title) is not visited.
        while (index < items.size() && items[index].level > level) ++index;
    }
}

ReaderLinkTarget ReaderDocumentOutline::outlineEntryTarget(const PDFOutlineEntry& item, const PDFDocument& document) {
    switch (item.kind) {
        case PDFLink::Kind::Page:
            // Pages count from 1 up to and including the page count; a target outside that range
            // is dropped while the entry keeps its title.
            if (item.page >= 1 && item.page <= document.pageCount()) return item.page;
            return {};
        case PDFLink::Kind::URL: {
            platform::Url url(item.url);
            if (url.isValid()) return url;
            return {};
        }
        default: return {};
    }
}

void ReaderDocumentOutline::logDocumentOutlineArray(const DocumentOutline& array) {
    for (const auto& entry : array) {
        if (!entry) continue;
        // Two spaces per level, so level 2 is indented by four. The level is held at 0 or above
        // because a negative one would convert to a huge length.
        ZVLog("%s%s", std::string(size_t(std::max(0, entry->level)) * 2, ' ').c_str(), entry->description().c_str());
        if (entry->children) logDocumentOutlineArray(*entry->children);
    }
}
