/*
 * Registers two handlers in the bridge route table: one passes a page's contact request and web
 * view to a new picker, the other puts the barcode screen on the navigation stack. Both answer
 * Taken on each path, even when nothing could be shown.
 */
#include "engagement/DeviceServicesBridgeHandlers.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVLocalizedString.h"
#include "engagement/ZLContactPicker.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVViewController.h"

namespace {

// A new picker for each request; it lives until it has answered or been cancelled.
ZVBridgeHandled getContact(ZVRouteContext& c) {
    ZLContactPicker::create()->processContactsRequest(c.request, &c.webView);
    return ZVBridgeHandled::Taken;
}

ZVBridgeHandled qrReader(ZVRouteContext& c) {
    if (!Zelvo_IPadAppDelegate::isIOS7()) {
        auto alert = platform::AlertView::create(ZVLocalizedString("Info"), ZVLocalizedString("iOS7Feature"), nullptr,
                                                 ZVLocalizedString("Cancel"));
        alert->setTag(zvalert::kScannerAlertTag);
        alert->show();
        return ZVBridgeHandled::Taken;
    }
    // With no navigation controller there is no stack to push on, yet the command still counts as
    // taken.
    auto* navigation = c.screen.navigationController();
    if (!navigation) return ZVBridgeHandled::Taken;
    // A null screen from the factory is skipped, so nothing is pushed in that case.
    if (auto scanner = makeScreenOfKind(ZVScreenKind::Barcode)) navigation->pushViewController(scanner, false);
    return ZVBridgeHandled::Taken;
}

}  // namespace

void installDeviceServicesBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::processContactsRequest, getContact);
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::QRReader, qrReader);
}
