#pragma once
// A factory of the customizers that restyle the native chrome: the in-app browser's toolbars,
// the photo viewer and the status bar.

#include "core/StatusBarCustomizationInterface.h"
#include "platform/UrlRequest.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <string>

namespace platform {
class View;
}

// What the in-app browser's bars ask of the browser: their buttons' actions and whether its
// page history goes back ("back") or forward ("next").
class InAppBrowserCustomizationDelegate {
public:
    virtual ~InAppBrowserCustomizationDelegate() = default;
    virtual void back() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void refresh() = 0;
    virtual void launchInSafariWithWebRequest() = 0;
    virtual bool isNavigationPossible(const std::string& direction) const = 0;
};

// The in-app browser's customizer: it builds the browser's top and bottom bars (each once, the
// same views after that) and hears when a page has loaded and when the screen's size changed.
class BrowserCustomizationInterface {
public:
    virtual ~BrowserCustomizationInterface() = default;
    virtual std::shared_ptr<platform::View> getCustomTopToolbar() = 0;
    virtual std::shared_ptr<platform::View> getCustomBottomToolbar() = 0;
    // Held weakly: the browser clears it before it goes.
    virtual void setInAppBrowserDelegate(InAppBrowserCustomizationDelegate* browser) = 0;
    virtual void onViewDidFinishLoad(const platform::UrlRequest& /*request*/) {}
    // `size`: the screen without the status bar.
    virtual void didOrientationChanged(const platform::Size& /*size*/) {}
};

// The photo viewer's customizer; its screen declares what it asks.
class PhotoViewerCustomizationInterface {
public:
    virtual ~PhotoViewerCustomizationInterface() = default;
};

class CustomizationFactoryInterface {
public:
    virtual ~CustomizationFactoryInterface() = default;
    virtual std::shared_ptr<BrowserCustomizationInterface> getInAppBrowserCustomizer() = 0;
    virtual std::shared_ptr<PhotoViewerCustomizationInterface> getPhotoViewerCustomizer() = 0;
    virtual std::shared_ptr<StatusBarCustomizationInterface> getStatusBarCustomizer() = 0;
};
