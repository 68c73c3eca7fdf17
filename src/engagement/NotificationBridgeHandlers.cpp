#include "engagement/NotificationBridgeHandlers.h"

#include "engagement/NotificationFactory.h"
#include "templates/ZVBridgeRouteTable.h"

void installNotificationBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::processNotificationRequest, [](ZVRouteContext& c) {
        // Without a service (push off) the command is not taken and the table goes on.
        NotificationDelegate* service = NotificationFactory::shared().getNotificationService();
        if (!service || !c.command) return ZVBridgeHandled::NotTaken;
        return service->processNotificationRequest(*c.command, &c.webView) ? ZVBridgeHandled::Taken
                                                                          : ZVBridgeHandled::NotTaken;
    });
}
