#pragma once
// A factory of the customizers that restyle the native chrome: the in-app browser's toolbars,
// the photo viewer and the status bar.

#include "core/StatusBarCustomizationInterface.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class View;
class ViewController;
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
    // The tag of the top bar's control that closes the browser.
    static constexpr int kCloseButtonTag = 2000;
    virtual ~BrowserCustomizationInterface() = default;
    virtual std::shared_ptr<platform::View> getCustomTopToolbar() = 0;
    virtual std::shared_ptr<platform::View> getCustomBottomToolbar() = 0;
    // Held weakly: the browser clears it before it goes.
    virtual void setInAppBrowserDelegate(InAppBrowserCustomizationDelegate* browser) = 0;
    virtual void onViewDidFinishLoad(const platform::UrlRequest& /*request*/) {}
    // `size`: the screen without the status bar.
    virtual void didOrientationChanged(const platform::Size& /*size*/) {}
};

// The photo viewer's customizer: the look of the photo gallery (its toolbars, caption panels and
// pages of its own between the photos). The gallery asks before each call whether the customizer
// answers it (`respondsTo`); one that does not simply loses that feature.
class PhotoViewerCustomizationInterface {
public:
    // The tag of the bars' control that closes the gallery.
    static constexpr int kCloseButtonTag = 2001;
    enum class Operation {
        SetPhotoViewerDelegate,
        GetCustomViews,
        GetCustomTopToolbar,
        GetCustomBottomToolbar,
        GetTopToolbarForThumbsView,
        GetBottomToolbarForThumbsView,
        SetIndex,
        SetCurrentViewData,
        GetCaptionView,
        PhotoViewTapped,
        DisplayCaptionView,
        BeforeOrientationChange,
        DidOrientationChanged,
    };
    // A page of the customizer's own, inserted among the photos at `index` (a number as text).
    struct CustomView {
        std::shared_ptr<platform::View> view;
        std::string index;
    };

    virtual ~PhotoViewerCustomizationInterface() = default;
    virtual bool respondsTo(Operation /*operation*/) const { return false; }
    // The gallery (held weakly: it outlives its customizer) and the page's context JSON text.
    virtual void setPhotoViewerDelegate(platform::ViewController* /*gallery*/, const std::optional<std::string>& /*contextJson*/) {}
    virtual std::vector<CustomView> getCustomViews(const platform::Json& /*entries*/) { return {}; }
    virtual std::shared_ptr<platform::View> getCustomTopToolbar() { return nullptr; }
    virtual std::shared_ptr<platform::View> getCustomBottomToolbar() { return nullptr; }
    virtual std::shared_ptr<platform::View> getTopToolbarForThumbsView() { return nullptr; }
    virtual std::shared_ptr<platform::View> getBottomToolbarForThumbsView() { return nullptr; }
    // The position shown, counted from 1, as text.
    virtual void setIndex(const std::string& /*index*/) {}
    // The gallery entry on screen.
    virtual void setCurrentViewData(const platform::Json& /*entry*/) {}
    virtual std::shared_ptr<platform::View> getCaptionViewForIndex(long /*index*/, bool /*showCaption*/,
                                                                   const std::optional<std::string>& /*captionHtml*/) {
        return nullptr;
    }
    virtual void photoViewTapped() {}
    virtual void displayCaptionView() {}
    virtual void beforeOrientationChange(int /*orientation*/) {}
    virtual void didOrientationChanged(int /*orientation*/) {}
};

class CustomizationFactoryInterface {
public:
    virtual ~CustomizationFactoryInterface() = default;
    virtual std::shared_ptr<BrowserCustomizationInterface> getInAppBrowserCustomizer() = 0;
    virtual std::shared_ptr<PhotoViewerCustomizationInterface> getPhotoViewerCustomizer() = 0;
    virtual std::shared_ptr<StatusBarCustomizationInterface> getStatusBarCustomizer() = 0;
};
