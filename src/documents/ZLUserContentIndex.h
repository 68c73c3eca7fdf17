#pragma once
// Where the books and custom-content services tell the on-device search index what changed. The
// index installs its operations here when it is part of the build; until one is installed every
// call is a log line, and the services work the same without it.
//
// Main thread only.

#include <functional>
#include <string>

#include "platform/Values.h"

struct ZLUserContentIndexOperations {
    // Every stored book anew; one book record; the entry of a book name for its owner.
    std::function<void()> generateBookIndexing;
    std::function<void(const platform::Json& book)> indexBook;
    std::function<void(const std::string& bookName, const std::string& ownerId)> deleteBookIndex;
    // Every stored entity anew; one entity record; the entry of one entity record.
    std::function<void()> generateCustomContentIndexing;
    std::function<void(const platform::Json& entity)> indexCustomContent;
    std::function<void(const platform::Json& entity)> deleteCustomContentIndex;
};

class ZLUserContentIndex {
public:
    ZLUserContentIndex() = delete;

    // Installs the index's operations (cleared when the process state is reset).
    static void install(ZLUserContentIndexOperations operations);

    static void generateBookIndexing();
    static void indexBook(const platform::Json& book);
    static void deleteBookIndex(const std::string& bookName, const std::string& ownerId);
    static void generateCustomContentIndexing();
    static void indexCustomContent(const platform::Json& entity);
    static void deleteCustomContentIndex(const platform::Json& entity);
};
