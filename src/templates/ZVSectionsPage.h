#pragma once
// What template screens ask of the shared sections page (the screen of kind Sections that the
// content model keeps and every screen shows in its sections popover). The sections screen
// answers it; the base screen reaches the kept page through zvscreens::sharedSectionsPage and asks
// these, never the screen's class.
//
// Main thread only.

#include "platform/UrlRequest.h"

#include <cstdint>
#include <optional>

class ZVSectionsPage {
public:
    virtual ~ZVSectionsPage() = default;
    // Set while the page's first load has not reported: a screen that wants the sections waits.
    virtual bool isNeedToRedrawThroughJS() const = 0;
    virtual void setIsNeedToRedrawThroughJS(bool value) = 0;
    // The sections request a screen made while the page was still loading.
    virtual const std::optional<platform::UrlRequest>& tappedRequest() const = 0;
    virtual void setTappedRequest(std::optional<platform::UrlRequest> request) = 0;
    // Both the request and the page's own request carry the same category id.
    virtual bool isSectionHaveSameCategoryForRequest(const std::optional<platform::UrlRequest>& request) const = 0;
    // Re-renders the loaded page for its new parameters ("_callback").
    virtual void rederContextThroughJS() = 0;
    // 1 portrait, 0 landscape, 2 before the first render.
    virtual int32_t orientationMode() const = 0;
    virtual void setOrientationMode(int32_t mode) = 0;
};
