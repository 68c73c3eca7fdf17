#pragma once
// The in-app browser's bars as the app's customization file colours them: a top bar with a back
// arrow and the page title (tag 1052), a bottom bar with back (tag 2001), forward (tag 2002) and
// refresh. Each bar takes "RGBA" and "Style" of its entry under "InAppBrowser" ("TopToolbarColor",
// "BottomToolbarColor"); without an entry, grey 66, 65, 67 in the light style. Style 1 (or none)
// is light: white text and plain icons; any other value is dark: black text and "black_" icons.
//
// Main thread only.

#include "core/CustomizationFactoryInterface.h"
#include "platform/Values.h"

#include <memory>
#include <optional>

namespace platform {
class Button;
class Label;
}  // namespace platform

class DefaultInAppBrowserCustomizationController : public BrowserCustomizationInterface {
public:
    // Reads the customization file.
    DefaultInAppBrowserCustomizationController();

    std::shared_ptr<platform::View> getCustomTopToolbar() override;
    std::shared_ptr<platform::View> getCustomBottomToolbar() override;
    void setInAppBrowserDelegate(InAppBrowserCustomizationDelegate* browser) override { inAppBrowserDelegate = browser; }
    void onViewDidFinishLoad(const platform::UrlRequest& request) override;
    void didOrientationChanged(const platform::Size& size) override;

    // The bars' buttons, forwarded to the browser.
    void back();
    void goBack();
    void goForward();
    void refresh();
    void launchInSafariWithWebRequest();
    void appsurlBack() {}

    InAppBrowserCustomizationDelegate* inAppBrowserDelegate = nullptr;
    std::shared_ptr<platform::View> topToolbarViewBrowser;
    std::shared_ptr<platform::View> bottomToolbarViewBrowser;
    // The colour entries of the customization file (empty objects when it has none).
    platform::Json topToolbarColorDict = platform::Json::object();
    platform::Json bottomToolbarColorDict = platform::Json::object();

    // The light style of an entry: "Style" missing or 1.
    static bool isLightStyle(const platform::Json& colorDict);
    // The image of a control in the entry's style ("black_" before the name when dark).
    static std::string imageNameForStyle(const std::string& name, const platform::Json& colorDict);

private:
    std::shared_ptr<platform::Button> addButton(platform::View& bar, const platform::Rect& frame,
                                                const std::string& image, const platform::Json& colorDict,
                                                void (DefaultInAppBrowserCustomizationController::*action)());
};
