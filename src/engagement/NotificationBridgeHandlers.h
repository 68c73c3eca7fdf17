#pragma once
// The pages' notification command ("appsurl/notifications/…": the list and the read marks),
// asked at the end of the route table when push notifications are on.

void installNotificationBridgeHandlers();
