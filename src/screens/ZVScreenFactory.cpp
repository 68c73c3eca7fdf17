#include "screens/ZVScreenFactory.h"

#include "core/ZVUtilities.h"
#include "engagement/ZVSocialViewController.h"
#include "platform/Log.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVGeneralViewController.h"
#include "screens/ZVHomeViewController.h"

namespace {

using Maker = std::shared_ptr<ZVViewController> (*)(const std::string& nibName);

template <class Screen>
std::shared_ptr<ZVViewController> make(const std::string& nibName) {
    return std::make_shared<Screen>(nibName);
}

struct Line {
    ZVScreenKind kind;
    const char* className;
    Maker make;
};

// One line per screen of this build.
const Line kLines[] = {
    {ZVScreenKind::Home, "ZVHomeViewController", make<ZVHomeViewController>},
    {ZVScreenKind::Articles, "ZVArticlesViewController", make<ZVArticlesViewController>},
    {ZVScreenKind::General, "ZVGeneralViewController", make<ZVGeneralViewController>},
    {ZVScreenKind::Social, "ZVSocialViewController", make<ZVSocialViewController>},
};

std::shared_ptr<ZVViewController> makeFromLine(const Line& line) {
    return line.make(ZVUtilities::getNibNameForKey(line.className));
}

}  // namespace

std::shared_ptr<ZVViewController> ZVScreenFactory::screenOfKind(ZVScreenKind kind) {
    for (const Line& line : kLines)
        if (line.kind == kind) return makeFromLine(line);
    ZVLog("[APP_STATE] the screen of kind %d is not part of this build", static_cast<int>(kind));
    return nullptr;
}

std::shared_ptr<ZVViewController> ZVScreenFactory::screenForClassName(const std::string& className) {
    for (const Line& line : kLines)
        if (className == line.className) return makeFromLine(line);
    ZVLog("[APP_STATE] the screen %s is not part of this build", className.c_str());
    return nullptr;
}

std::shared_ptr<ZVViewController> makeScreenOfKind(ZVScreenKind kind) { return ZVScreenFactory::screenOfKind(kind); }
