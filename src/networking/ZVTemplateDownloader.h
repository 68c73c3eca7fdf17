#pragma once
// Downloads one template page (HTML) with a platform POST on the facade's serial queue and tells
// its delegate `templateDidFinish` on the main thread. Search, favourites, sections, community and
// social pages (kinds 4 to 8) first ask the server for the kind's template names and download the
// first one; without a name the download ends at once.
//
// A delegate tells success by `error()` being empty. An answer outside 2xx, or an empty one, is a
// failure without text, so an error page is never stored as a template.

#include <optional>
#include <string>

#include "networking/ZVOperation.h"
#include "platform/Values.h"

class ZVTemplateDownloader : public ZVOperation {
public:
    // The answer as UTF-8 text (empty on failure).
    std::string templateString;
    // Page kind.
    int templateType = 0;
    // The template's name, given by the caller or looked up for kinds 4 to 8.
    std::string templateName;

    void main() override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;

    bool countsInBatch() const override { return true; }
    bool countsAsTemplate() const override { return true; }

    // The kind's template-name list from the server, stored in the templates folder; its first
    // name, or nothing (no list, an empty one, or a failed request: the stored list is kept then).
    // Synchronous on the calling thread.
    static std::optional<std::string> getTemplateNameOfType(int type);
    // Stores the list of a kind (kinds 4 to 8) in the templates folder.
    static bool writeTemplateNames(const platform::Json& names, int type);
    // "search", "favorites", "sections", "community", "social" for kinds 4 to 8.
    static std::optional<std::string> templateKindName(int type);

private:
    void tellDelegateAndCount();
};
