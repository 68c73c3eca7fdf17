#pragma once
// A factory of the customizers that restyle the native chrome: the in-app browser's toolbars,
// the photo viewer and the status bar.

#include "core/StatusBarCustomizationInterface.h"

#include <memory>

// The in-app browser's and the photo viewer's customizers; their screens declare what they ask.
class InAppBrowserCustomizationInterface {
public:
    virtual ~InAppBrowserCustomizationInterface() = default;
};
class PhotoViewerCustomizationInterface {
public:
    virtual ~PhotoViewerCustomizationInterface() = default;
};

class CustomizationFactoryInterface {
public:
    virtual ~CustomizationFactoryInterface() = default;
    virtual std::shared_ptr<InAppBrowserCustomizationInterface> getInAppBrowserCustomizer() = 0;
    virtual std::shared_ptr<PhotoViewerCustomizationInterface> getPhotoViewerCustomizer() = 0;
    virtual std::shared_ptr<StatusBarCustomizationInterface> getStatusBarCustomizer() = 0;
};
