#include "support/ProcessState.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"

namespace zvtest {

void resetProcessState(std::shared_ptr<platform::ManualMainLoop>& loop,
                       std::unique_ptr<platform::TemporaryHome>& home) {
    home.reset();
    home = std::make_unique<platform::TemporaryHome>();
    resetSharedInstances(loop);
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(platform::Json::object());
}

void resetSharedInstances(std::shared_ptr<platform::ManualMainLoop>& loop) {
    loop = std::make_shared<platform::ManualMainLoop>();
    platform::MainLoop::setMain(loop);
    platform::UserDefaults::resetStandardUserDefaults();
    platform::NotificationCenter::resetDefaultCenter();
    platform::Application::resetForTesting();
    platform::AlertView::resetForTesting();
    platform::Animations::clearRecords();
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    Zelvo_IPadAppDelegate::resetSharedInstance();
    ZVAppSettingsManager::resetSharedInstanceForTesting();
    ZVDataSourceManager::resetSharedInstanceForTesting();
    ZVCache::resetSharedCacheForTesting();
}

}  // namespace zvtest
