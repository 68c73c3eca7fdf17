// The registry of the process's shared instances: one reset per name, run by stage, and the
// platform's own instances put back to new through it.

#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::ResetStage;
using platform::SharedInstances;

std::vector<std::string>& runs() {
    static std::vector<std::string> all;
    return all;
}

// Registered out of stage order, and one name twice: the registry puts them in order and keeps the
// first reset of a name.
[[maybe_unused]] const bool kRegistered = [] {
    SharedInstances::registerReset("test.platform", ResetStage::Platform, [] { runs().push_back("test.platform"); });
    SharedInstances::registerReset("test.shell.a", ResetStage::Shell, [] { runs().push_back("test.shell.a"); });
    SharedInstances::registerReset("test.network", ResetStage::Network, [] { runs().push_back("test.network"); });
    SharedInstances::registerReset("test.shell.b", ResetStage::Shell, [] { runs().push_back("test.shell.b"); });
    SharedInstances::registerReset("test.shell.a", ResetStage::Platform, [] { runs().push_back("test.shell.a again"); });
    return true;
}();

std::vector<std::string> ours(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::copy_if(names.begin(), names.end(), std::back_inserter(out),
                 [](const std::string& n) { return n.rfind("test.", 0) == 0; });
    return out;
}

TEST(SharedInstances, ResetsRunOnceEachByStageThenInRegistrationOrder) {
    const std::vector<std::string> expected = {"test.network", "test.shell.a", "test.shell.b", "test.platform"};
    EXPECT_EQ(ours(SharedInstances::names()), expected);
    runs().clear();
    SharedInstances::resetAll();
    EXPECT_EQ(runs(), expected);
}

TEST(SharedInstances, ThePlatformsInstancesComeBackNew) {
    // The alert view registers its reset in its own source: used here, that source is linked in
    // whatever else this program happens to take from the libraries.
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    const auto names = SharedInstances::names();
    for (const char* name : {"UserDefaults", "NotificationCenter", "Application", "AlertView"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    platform::TemporaryHome home;
    platform::UserDefaults* defaults = &platform::UserDefaults::standardUserDefaults();
    int heard = 0;
    [[maybe_unused]] auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        "SharedInstancesTest", nullptr, [&heard](const platform::Notification&) { ++heard; });
    platform::Application* before = &platform::Application::shared();

    SharedInstances::resetAll();

    platform::NotificationCenter::defaultCenter().postNotificationName("SharedInstancesTest", nullptr);
    EXPECT_EQ(heard, 0);
    EXPECT_NE(&platform::Application::shared(), before);
    EXPECT_NE(&platform::UserDefaults::standardUserDefaults(), defaults);
}

}  // namespace
