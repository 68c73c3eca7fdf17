// The common analytics parameters every event starts from. The signed-in user's profile and the
// settings' "_all" entries are not part of them yet.

#include "networking/ZVDataSource.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/ui/Application.h"

platform::Json ZVDataSource::getAnalyticsDataDict() {
    platform::Json dict = platform::Json::object();
    dict[kNetworkID] = ZVUtilities::getNetId().value_or("");
    dict[kDeviceIdentifier] = UIDevice::deviceUniqueIdentifier();
    dict[kDeviceType] = ZVUtilities::getDeviceType();
    dict[kOrientationMode] = std::to_string(ZVUtilities::getDeviceCurrentOrientaion());
    dict[kOSVersion] = platform::Application::shared().systemVersion();
    dict[kOSBundleIdentifier] = ZVUtilities::getAppBundleIdentifier().value_or("");
    dict[kAppVersion] = ZVUtilities::getAppVersion().value_or("");
    dict[kAppBuildNumber] = ZVUtilities::getAppBuildNumber().value_or("");
    return dict;
}

const std::vector<std::string>& ZVDataSource::returnDefaultKeys() {
    static const std::vector<std::string> keys = {"ZelvoEventStartTime", "ZelvoEventCategoryId", "ZelvoEventCategoryTitle",
                                                  "ZelvoEventArticleTitle"};
    return keys;
}
