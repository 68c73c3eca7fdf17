#pragma once
// Common ground of the shell's user-interface tests: a manual main loop with virtual time, a fresh
// application, delegate, settings, content model and cache in a throwaway home, and an app bundle
// written per test (its Info.plist and images), so build settings and launch images are the
// test's own.

#include <gtest/gtest.h>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "support/ProcessState.h"
#include "core/CustomizationSingleton.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// The bytes of a PNG header of the given pixel size (enough for the view tree, which reads only
// the size).
inline std::string pngBytes(unsigned width, unsigned height) {
    auto be32 = [](unsigned v) {
        return std::string{char((v >> 24) & 0xFF), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += be32(13) + "IHDR" + be32(width) + be32(height);
    png += std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
    return png;
}

// Info.plist values of a test bundle: texts, switches and lists of texts.
struct InfoValue {
    enum class Kind { Text, Bool, List } kind = Kind::Text;
    std::string text;
    bool flag = false;
    std::vector<std::string> list;
    InfoValue(const char* t) : text(t) {}
    InfoValue(std::string t) : text(std::move(t)) {}
    InfoValue(bool b) : kind(Kind::Bool), flag(b) {}
    InfoValue(std::vector<std::string> l) : kind(Kind::List), list(std::move(l)) {}
};

struct ShellUiTest : ::testing::Test {
    std::shared_ptr<platform::ManualMainLoop> loop = std::make_shared<platform::ManualMainLoop>();
    platform::LogCapture log{false};
    platform::TemporaryHome home;
    std::string bundleDir = home.path() + "/TestBundle";
    std::map<std::string, InfoValue> info{
        {"CFBundleIdentifier", "com.example.reader"},
        {"netId", "12345"},
        {"ZVDomainURL", "http://127.0.0.1:8089/6.0/"},
        {"popoverPassThroughNetId", "40374"},
        {"dynamicSplashScreen", false},
        {"UISupportedInterfaceOrientations",
         std::vector<std::string>{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                                  "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"}},
    };

    ShellUiTest() {
        zvtest::resetSharedInstances(loop);
        platform::Animations::setEnabled(true);
        writeBundle();
    }
    ~ShellUiTest() override {
        loop->drain();
        Zelvo_IPadAppDelegate::sharedInstance().stopReachability();
        zvtest::releaseProcessState();
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
    }

    Zelvo_IPadAppDelegate& delegate() { return Zelvo_IPadAppDelegate::sharedInstance(); }

    // Writes the bundle's Info.plist from `info` and points the app at the bundle.
    void writeBundle() {
        platform::createDirectories(bundleDir);
        std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : info) {
            plist += "<key>" + key + "</key>\n";
            switch (value.kind) {
                case InfoValue::Kind::Text: plist += "<string>" + value.text + "</string>\n"; break;
                case InfoValue::Kind::Bool: plist += value.flag ? "<true/>\n" : "<false/>\n"; break;
                case InfoValue::Kind::List:
                    plist += "<array>\n";
                    for (const auto& item : value.list) plist += "<string>" + item + "</string>\n";
                    plist += "</array>\n";
                    break;
            }
        }
        plist += "</dict>\n</plist>\n";
        platform::writeFileAtomically(bundleDir + "/Info.plist", plist);
        platform::Bundle::setMainBundlePath(bundleDir);
        ZVBuildSetting::reloadAll();
    }
    void setInfo(const std::string& key, InfoValue value) {
        info.insert_or_assign(key, std::move(value));
        writeBundle();
    }
    // An image file of the bundle.
    void addBundleImage(const std::string& name, unsigned width = 4, unsigned height = 4) {
        platform::writeFileAtomically(bundleDir + "/" + name, pngBytes(width, height));
    }
    void setAppSettings(platform::Json settings) { ZVAppSettingsManager::sharedInstance().setAppSettingsDict(std::move(settings)); }
};

// A view that counts the touches that reach it.
class CountingView : public platform::View {
public:
    using platform::View::View;
    void touchesBegan(const std::vector<platform::Touch>&, const platform::Event&) override { ++began; }
    void touchesEnded(const std::vector<platform::Touch>&, const platform::Event&) override { ++ended; }
    int began = 0;
    int ended = 0;
};

// Views of `host` (direct subviews) with the tag.
inline int countTagged(const platform::View& host, int tag) {
    int n = 0;
    for (const auto& v : host.subviews()) n += v->tag() == tag;
    return n;
}

}  // namespace shelltest
