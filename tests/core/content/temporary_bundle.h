#pragma once
// A throwaway app bundle whose Info.plist holds the given build settings (texts), so that the
// settings can point at a server of the test. The repository's bundle comes back afterwards.

#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"

#include <map>
#include <string>

class TemporaryBundle {
public:
    explicit TemporaryBundle(const std::map<std::string, std::string>& settings) {
        path_ = platform::Paths::tmpDirectory() + "/bundle";
        platform::createDirectories(path_);
        std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : settings)
            plist += "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
        plist += "</dict>\n</plist>\n";
        platform::writeFileAtomically(path_ + "/Info.plist", plist);
        platform::Bundle::setMainBundlePath(path_);
        ZVBuildSetting::reloadAll();
    }
    ~TemporaryBundle() {
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
    }
    TemporaryBundle(const TemporaryBundle&) = delete;
    TemporaryBundle& operator=(const TemporaryBundle&) = delete;

private:
    std::string path_;
};
