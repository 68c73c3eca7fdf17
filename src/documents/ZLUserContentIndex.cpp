/*
 * Forwards each change notice to a function held in one process-wide struct, and logs a line when
 * that function is empty. The operations are checked one by one, so an index that sets just some
 * of them gets those calls while the rest are logged.
 */
#include "documents/ZLUserContentIndex.h"

#include "platform/Log.h"
#include "platform/SharedInstances.h"

namespace {

// Built on first use, so code that runs during static initialisation in another file still finds a
// constructed struct.
ZLUserContentIndexOperations& installed() {
    static ZLUserContentIndexOperations operations;
    return operations;
}

// The reset assigns an empty struct, after which every call falls back to its log line.
[[maybe_unused]] const bool kUserContentIndexResetRegistered = platform::SharedInstances::registerReset(
    "ZLUserContentIndex", platform::ResetStage::Model, [] { installed() = {}; });

void notIndexed(const char* what) { ZVLog("[SEARCH_INDEX] no search index installed: %s not indexed", what); }

}  // namespace

// Replaces the whole struct: an operation left empty here is gone even if the former struct had
// it.
void ZLUserContentIndex::install(ZLUserContentIndexOperations operations) { installed() = std::move(operations); }

void ZLUserContentIndex::generateBookIndexing() {
    if (installed().generateBookIndexing) installed().generateBookIndexing();
    else notIndexed("the books");
}

void ZLUserContentIndex::indexBook(const platform::Json& book) {
    if (installed().indexBook) installed().indexBook(book);
    else notIndexed("a book");
}

void ZLUserContentIndex::deleteBookIndex(const std::string& bookName, const std::string& ownerId) {
    if (installed().deleteBookIndex) installed().deleteBookIndex(bookName, ownerId);
    else notIndexed("a removed book");
}

void ZLUserContentIndex::generateCustomContentIndexing() {
    if (installed().generateCustomContentIndexing) installed().generateCustomContentIndexing();
    else notIndexed("the custom content");
}

void ZLUserContentIndex::indexCustomContent(const platform::Json& entity) {
    if (installed().indexCustomContent) installed().indexCustomContent(entity);
    else notIndexed("a custom-content entity");
}

void ZLUserContentIndex::deleteCustomContentIndex(const platform::Json& entity) {
    if (installed().deleteCustomContentIndex) installed().deleteCustomContentIndex(entity);
    else notIndexed("a removed custom-content entity");
}
