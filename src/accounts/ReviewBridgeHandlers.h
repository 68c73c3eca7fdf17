#pragma once
// The reviews and replies commands of template pages ("…/appsurl/feedback/…"), performed by
// ZLUserReviewManager.

void installReviewBridgeHandlers();
