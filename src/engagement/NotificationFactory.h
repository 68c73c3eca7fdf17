#pragma once
// Chooses the push service once per run: the platform's own push server (ZLNotificationManager)
// or, when the app settings name the hosted backend ("pushNotificationSettings"."apigee"."enabled"),
// APIGeeNotificationManager. With push notifications off there is no service: every caller asks
// and does nothing on nullptr. The choice is made once the app settings are in and is never
// revised during the run.

#include <memory>

#include "engagement/NotificationDelegate.h"

class NotificationFactory {
public:
    static NotificationFactory& shared();
    static void resetShared();

    // The chosen service, or nullptr when push notifications are off.
    NotificationDelegate* getNotificationService();

private:
    NotificationFactory() = default;
    std::unique_ptr<NotificationDelegate> service_;
    bool chosen_ = false;
};
