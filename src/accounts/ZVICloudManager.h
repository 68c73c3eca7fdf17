#pragma once
// The values, favourites and tags that follow the user through the cloud.
//
// Values: text that pages keep per user (setICloud, appendICloud, getICloud), in the platform's
// cloud key-value store; every change is synchronized at once.
// Documents: the favourites list ("addFav") and the tag table ("tags") mirrored as cloud documents
// of the container named by the app setting "iCloudContainerName" (the app's own without it), and
// copied back into the local cache by startiCloudFavObserver. Only these two fixed names are read
// or written. A copy replaces the local file whole, but only with a document that reads as the
// list (a JSON array) or the table (a JSON object): an empty document, one that is no property
// list or holds other text leaves the user's local copy as it is.
//
// Without a container (no account, or its folder cannot be made) the document calls do nothing;
// the values work as usual. Main thread, except the document saves, which may come from any
// thread.

#include "core/ZVDataManager.h"

#include <string>

class ZVICloudManager : public ZVDataManager {
public:
    static ZVICloudManager& shared();
    static void resetShared();

    bool set(const platform::Json& value, const std::string& key) override;
    std::optional<platform::Json> get(const std::string& key) override;
    // Removes the key without synchronizing.
    void remove(const std::string& key) override;

    // Writes `content` as the document `name` ("addFav" or "tags"), replacing it. False when there
    // is no container, the name is not one of the two, or the write failed.
    bool saveDocument(const std::string& content, const std::string& name);
    // Copies the container's "addFav" and "tags" into the local favourites and tags. Answers how
    // many local copies were replaced.
    int startiCloudFavObserver();
};
