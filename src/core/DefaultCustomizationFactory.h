#pragma once
// The build's customization factory: a new customizer on every call.
//
// The in-app browser's and the photo viewer's customizers are classes of their own screens; each
// registers how it is made (setInAppBrowserCustomizerMaker, setPhotoViewerCustomizerMaker). Until
// one has registered, the factory has none of that kind to hand out and answers nullptr.

#include "core/CustomizationFactoryInterface.h"

#include <functional>
#include <memory>
#include <string>

class DefaultCustomizationFactory : public CustomizationFactoryInterface {
public:
    // The factory by its class name; nullptr for any other name.
    static std::shared_ptr<CustomizationFactoryInterface> createByClassName(const std::string& className);

    std::shared_ptr<InAppBrowserCustomizationInterface> getInAppBrowserCustomizer() override;
    std::shared_ptr<PhotoViewerCustomizationInterface> getPhotoViewerCustomizer() override;
    std::shared_ptr<StatusBarCustomizationInterface> getStatusBarCustomizer() override;

    static void setInAppBrowserCustomizerMaker(std::function<std::shared_ptr<InAppBrowserCustomizationInterface>()> maker);
    static void setPhotoViewerCustomizerMaker(std::function<std::shared_ptr<PhotoViewerCustomizationInterface>()> maker);
};
