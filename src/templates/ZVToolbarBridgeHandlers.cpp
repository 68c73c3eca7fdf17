#include "templates/ZVToolbarBridgeHandlers.h"

#include "core/ZVDataSourceManager+Toolbars.h"
#include "templates/ZLRequestHandler.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

namespace {

namespace Cmd = ZVBridgeCommand;

ZVBridgeHandled loadPopOver(ZVRouteContext& c) {
    c.screen.loadPopOverForRequest(c.request);
    return ZVBridgeHandled::Taken;
}

ZVBridgeHandled updateContext(ZVRouteContext& c) {
    c.screen.updateToolbarContentAfterDelay();
    return ZVBridgeHandled::Taken;
}

// A toolbar template registered new settings: both pages are laid out again, and the page of that
// template shows or hides by them.
void toolbarSettingsChanged(const std::string& toolbarKey) {
    auto& model = ZVDataSourceManager::sharedInstance();
    resetDynamicToolBarFrameForOrientaion(model, 0);
    const auto page = getToolBarForName(model, toolbarKey);
    if (platform::View* view = zvscreens::viewOfWebPage(page.get())) view->setHidden(!shouldDisplayToolbar(model, toolbarKey));
}

}  // namespace

void installToolbarBridgeHandlers() {
    ZLToolbarSettingsCalls calls;
    calls.toolbarSettingsChanged = toolbarSettingsChanged;
    ZLToolbarSettingsCalls::install(calls);
    ZVBridgeRouteTable::installHandler(Cmd::loadPopOverForRequest, loadPopOver);
    ZVBridgeRouteTable::installHandler(Cmd::updateToolbarContentAfterDelay, updateContext);
}
