/*
 * Connects the route table to the screen's link handling: two handlers act on a request, three URL
 * tests only classify it. Both handlers answer Taken unconditionally, so the row that runs one
 * must already have recognised the link.
 */
#include "templates/ZVLinkBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

namespace {

namespace Cmd = ZVBridgeCommand;
namespace Test = ZVBridgeUrlTest;

ZVBridgeHandled loadInAppBrowser(ZVRouteContext& c) {
    c.screen.loadInAppBrowserWithRequest(c.request);
    return ZVBridgeHandled::Taken;
}

ZVBridgeHandled presentAppStore(ZVRouteContext& c) {
    // Taken is answered whatever id the URL yields, so the web view does not load the link itself.
    c.screen.presentAppStoreForID(ZVViewController::iTunesAppIdFromUrl(c.request.url));
    return ZVBridgeHandled::Taken;
}

}  // namespace

void installLinkBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(Cmd::loadInAppBrowserWithRequest, loadInAppBrowser);
    ZVBridgeRouteTable::installHandler(Cmd::presentAppStoreForID, presentAppStore);
    // This test needs the context's screen; the two below are static and look at the request
    // without one.
    ZVBridgeRouteTable::installUrlTest(Test::isExternalLink,
                                       [](const ZVRouteContext& c) { return c.screen.isExternalLink(c.request); });
    ZVBridgeRouteTable::installUrlTest(Test::isiTunesLink,
                                       [](const ZVRouteContext& c) { return ZVViewController::isiTunesLink(c.request); });
    ZVBridgeRouteTable::installUrlTest(Test::isOtherAppUrl,
                                       [](const ZVRouteContext& c) { return ZVViewController::isOtherAppUrl(c.request); });
}
