#pragma once
// Fetches the common web resources the app settings list ("preLoadCommonResourcesList" and
// "preLoadResourcesList": scripts, style sheets, fonts, pictures, and at most one zip bundle)
// into the resource folder of the cache right after a new design has arrived, so every page can
// take them from the first load on, also offline.
//
// A resource text is an absolute URL ("http…") or a path below the app's folder on the resources
// server. Every place is inside "resources_6.0.x" (anything else is refused and logged). Only a
// non-empty 2xx answer is stored; a file already there is not fetched again. While a new design's
// resources are staged, the prefetched files are staged with them. A bundle is unpacked by the
// platform's checked unzip (within its bounds on entries and unpacked bytes) and merged entry by
// entry; a refused bundle leaves nothing, and the staged update then keeps the common files the
// home had (ZVCache::templateResourceBundleArrived is told only of a whole bundle). Calls block
// until done (on the main thread the loop keeps turning).

#include <optional>
#include <string>
#include <vector>

#include "networking/ZVFailureWords.h"

class ZLPreloadResources {
public:
    // NO when offline or when there is nothing to fetch; otherwise the bundle (when the list
    // starts with one) and the single files are fetched, and YES.
    static bool prefetchResources();
    // What one such pass brought: whether it ran (as prefetchResources answers), and whether the
    // bundle the lists name is whole in place (also when they name none). A bundle that failed,
    // was cut or was refused, or a pass that could not run, leaves it NO: the design it came with
    // is not announced, and the next launch asks for both again. A bundle refused (its answer, or
    // its unpacking) brings the words it is told in.
    struct Pass {
        bool ran = false;
        bool bundleWhole = false;
        std::optional<ZVFailureText> bundleRefusal{};
    };
    static Pass prefetchDesignResources();
    // The single files still missing (no bundle, no reachability test); NO for an empty list.
    static bool verifyPrefetchResources();

    // The bundle first (only the last one listed), then the common list's files, then the app's.
    static std::vector<std::string> resourcesUrlArray();
    // The absolute URL of a resource text; nothing for an empty text.
    static std::optional<std::string> urlStringFormString(const std::optional<std::string>& text);
    // Where a resource URL is kept: inside the resource folder only.
    static std::optional<std::string> placeForUrl(const std::string& url);
    // Fetches and unpacks the bundle into the resource folder; `refusal` gets the words of a bundle
    // that did not arrive whole or was refused as it was unpacked.
    static bool prefetchZippedResourcesFromUrl(const std::string& url, std::optional<ZVFailureText>* refusal = nullptr);
    // Fetches the single files of the list in parallel; returns when all are done.
    static void prefetchResources(const std::vector<std::string>& urls);
    static bool isFileAlreadyDownloadedForUrl(const std::string& url);
    // The bytes of a non-empty 2xx answer, or nothing (and, in `refusal`, the failure's words).
    static std::optional<std::string> downloadFile(const std::string& url, std::optional<ZVFailureText>* refusal = nullptr);
};
