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

// The kind's word in log lines.
const char* kindName(ZVScreenKind kind) {
    switch (kind) {
        case ZVScreenKind::Template: return "template";
        case ZVScreenKind::Home: return "home";
        case ZVScreenKind::Articles: return "article list";
        case ZVScreenKind::Article: return "article";
        case ZVScreenKind::Search: return "search";
        case ZVScreenKind::Favorites: return "favourites";
        case ZVScreenKind::Sections: return "sections";
        case ZVScreenKind::General: return "general page";
        case ZVScreenKind::Social: return "social page";
        case ZVScreenKind::Generic: return "generic home page";
        case ZVScreenKind::Popover: return "popover";
        case ZVScreenKind::Splash: return "splash";
    }
    return "unknown";
}

std::shared_ptr<ZVViewController> makeFromLine(const Line& line) {
    return line.make(ZVUtilities::getNibNameForKey(line.className));
}

}  // namespace

std::shared_ptr<ZVViewController> ZVScreenFactory::screenOfKind(ZVScreenKind kind) {
    for (const Line& line : kLines)
        if (line.kind == kind) return makeFromLine(line);
    ZVLog("[APP_STATE] the %s screen is not part of this build", kindName(kind));
    return nullptr;
}

std::shared_ptr<ZVViewController> ZVScreenFactory::screenForClassName(const std::string& className) {
    for (const Line& line : kLines)
        if (className == line.className) return makeFromLine(line);
    ZVLog("[APP_STATE] the screen %s is not part of this build", className.c_str());
    return nullptr;
}

std::shared_ptr<ZVViewController> makeScreenOfKind(ZVScreenKind kind) { return ZVScreenFactory::screenOfKind(kind); }
