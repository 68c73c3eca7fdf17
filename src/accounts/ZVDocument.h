#pragma once
// One text value kept as a cloud document: the file is a property list holding the text under
// "kArchiveKey". The cloud store's favourites and tags are documents of this kind.

#include "platform/Error.h"

#include <optional>
#include <string>
#include <string_view>

class ZVDocument {
public:
    ZVDocument() = default;
    explicit ZVDocument(std::string content) : mContent(std::move(content)) {}

    const std::string& content() const { return mContent; }
    void setContent(std::string content) { mContent = std::move(content); }

    // Reads `content` from a file's bytes: empty bytes give the empty text; bytes that are no
    // property list, or hold no text under "kArchiveKey", give false and the reason in *error, and
    // `content` stays as it was.
    bool loadFromContents(std::string_view data, const std::string& typeName, platform::Error* error = nullptr);
    // The file's bytes for `content` (an XML property list).
    std::string contentsForType(const std::string& typeName) const;

private:
    std::string mContent;
};
