#pragma once
// Tags of the alerts the template screens show and answer. A screen's alert answer tells its
// alerts apart by these; the places that show an alert and the one that answers it use the same
// name.

namespace zvalert {

// The page's prompt ("prompt"): its second button answers the page true, any other false.
inline constexpr int kPromptAlertTag = 2342;
// The scanner is not there on this system.
inline constexpr int kScannerAlertTag = 9898;
// No connection for a page's "target=articles".
inline constexpr int kNoConnectionAlertTag = 104;
// No connection for more articles (a page's data request, a list's pull-up): "TryAgain" asks again.
inline constexpr int kOfflineFetchAlertTag = 10;
// No connection for a kept request: "TryAgain" loads it again in the page that made it.
inline constexpr int kOfflineRetryAlertTag = 14;
// The articles a list template shows all at once did not come: "Yes" asks again.
inline constexpr int kFetchAllFailAlertTag = 12321;

}  // namespace zvalert
