#pragma once
// The status-bar customizer: a 20-point strip behind the status bar coloured for the page being
// shown, and the bar's text style, both read from the "StatusBar" entry of the customization
// property list in the bundle. Main thread only.
//
// The property list is named by the app setting "appCustomisation" ("newsfeed" when absent); a
// name that is not plain letters, digits, "_" and "-" is refused and the default is used.

#include "core/StatusBarCustomizationInterface.h"
#include "platform/Values.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ImageView;
}

class DefaultStatusBarCustomizationController : public StatusBarCustomizationInterface {
public:
    using Json = platform::Json;
    using OptURL = std::optional<std::string>;

    // A separate shared instance (the holder makes its own through the factory).
    static DefaultStatusBarCustomizationController& sharedInstance();

    bool isPhotoViewerInvoked = false;
    std::optional<Json> dictionary;
    std::optional<Json> statusBarColorDict;
    std::optional<Json> defaultColorDict;
    std::optional<Json> splashViewColorDict;
    std::optional<Json> videoViewColorDict;
    std::optional<Json> photoViewColorDict;
    std::optional<Json> inAppBrowserViewColorDict;
    std::shared_ptr<platform::ImageView> statusImageView;

    void initValues();
    bool isRefreshRequired(const OptURL& url) override;
    bool isHidden(const OptURL& url) override;
    void setCustomStatusBarStyle(const OptURL& url) override;
    std::shared_ptr<platform::View> getUIView(const OptURL& url) override;
    platform::Color getCustomColor() const;
    std::optional<std::string> getCustomImage() const;
    void appGoesToBackground();
    void appGoesToForeground();

    // The name of the customization property list now in force.
    static std::string customizationPlistName();
    // Its dictionary, read afresh; nullopt when the bundle has no such list or it holds no
    // dictionary.
    static std::optional<Json> customizationPlist();

private:
    // Makes the strip for the first page asked about and gives it to the application.
    void makeStatusImageView(const OptURL& url);
    std::optional<platform::Color> colorForEntry(const std::optional<Json>& entry) const;
    std::optional<platform::Color> stripColorForURL(const OptURL& url) const;
};
