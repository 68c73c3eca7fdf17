#pragma once
// The build's customization factory: a new customizer on every call.
//
// The in-app browser's customizer is DefaultInAppBrowserCustomizationController unless another
// maker is registered (setInAppBrowserCustomizerMaker). The photo viewer's is a class of its own
// screen, which registers how it is made (setPhotoViewerCustomizerMaker); until it has, the
// factory answers nullptr for it.

#include "core/CustomizationFactoryInterface.h"

#include <functional>
#include <memory>
#include <string>

class DefaultCustomizationFactory : public CustomizationFactoryInterface {
public:
    // The factory by its class name; nullptr for any other name.
    static std::shared_ptr<CustomizationFactoryInterface> createByClassName(const std::string& className);

    std::shared_ptr<BrowserCustomizationInterface> getInAppBrowserCustomizer() override;
    std::shared_ptr<PhotoViewerCustomizationInterface> getPhotoViewerCustomizer() override;
    std::shared_ptr<StatusBarCustomizationInterface> getStatusBarCustomizer() override;

    static void setInAppBrowserCustomizerMaker(std::function<std::shared_ptr<BrowserCustomizationInterface>()> maker);
    static void setPhotoViewerCustomizerMaker(std::function<std::shared_ptr<PhotoViewerCustomizationInterface>()> maker);
};
