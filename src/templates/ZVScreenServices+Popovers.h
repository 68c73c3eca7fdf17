#pragma once
// What template screens ask of the content screens' popovers and entity pages. Declared here,
// defined with those screens (src/screens/ZVScreenServices+Pages.cpp, src/screens/GenericVC.cpp).
//
// Main thread only.

#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

class ZVCustomPopover;
class ZVPopoverController;
class ZVViewController;

namespace zvscreens {

// The app's own popover box for `content`: the application's window, the frame "Settings_Bg.png"
// and arrow "SettingsArrow.png" (both turned upside down for an arrow on the bottom edge), the
// content size `size` and no borders.
std::shared_ptr<ZVPopoverController> makeWindowPopover(std::shared_ptr<ZVViewController> content, platform::Size size,
                                                       int arrowDirection);
// Shows the box beside `anchor` (navigation view coordinates) at once.
void presentWindowPopover(ZVPopoverController& popover, const platform::Rect& anchor, int arrowDirection);

// The app's one panel for `url` (kept while the same page is asked for), given its page, its
// outside-touch rule, its frame and `opener` as delegate, its view loaded and marked shown.
std::shared_ptr<ZVCustomPopover> openScreenPopover(const std::string& url, bool autoclose, const platform::Rect& frame,
                                                   ZVViewController& opener);

// Opens the page of a generic entity for the URL-mapping entry, the page request and its record
// (nil: none): the top screen waits without touches under the wheel until the page has rendered,
// then the page is pushed (or replaces the stack above the root when it came from the section
// menu or asks "clearStack"). A failure answer ("success" 0) is no record.
void openGenericEntityPage(const platform::Json& pageInfo, const platform::UrlRequest& request,
                           const std::optional<platform::Json>& record, bool isDataURL);

}  // namespace zvscreens
