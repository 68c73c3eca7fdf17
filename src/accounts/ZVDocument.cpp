/*
 * Stores a document's text as an XML property list, a dictionary with the text under one key, and
 * reads it back. Loading replaces the text only after the data has parsed and the key holds a
 * string, so a failed load leaves the old text in place.
 */
#include "accounts/ZVDocument.h"

#include "platform/Bundle.h"

#include <memory>
#include <plist/plist.h>

namespace {

const char* const kArchiveKey = "kArchiveKey";
const std::string kDocumentErrorDomain = "ZVDocumentErrorDomain";

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

}  // namespace

bool ZVDocument::loadFromContents(std::string_view data, const std::string& /*typeName*/, platform::Error* error) {
    // Empty data counts as an empty document, not as a parse error.
    if (data.empty()) {
        mContent.clear();
        return true;
    }
    platform::Error why;
    const auto list = platform::Bundle::propertyListFromData(data, &why);
    const platform::Json* text = list && list->is_object() ? platform::objectForKey(*list, kArchiveKey) : nullptr;
    if (!text || !text->is_string()) {
        if (error) {
            *error = list ? platform::Error(kDocumentErrorDomain, 1,
                                            {{"NSLocalizedDescription", "the document holds no text under kArchiveKey"}})
                          : why;
        }
        return false;
    }
    mContent = text->get<std::string>();
    return true;
}

std::string ZVDocument::contentsForType(const std::string& /*typeName*/) const {
    std::unique_ptr<void, PlistFree> root(plist_new_dict());
    // The dictionary takes ownership of the string node, so freeing the root frees both.
    plist_dict_set_item(root.get(), kArchiveKey, plist_new_string(mContent.c_str()));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string bytes = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    return bytes;
}
