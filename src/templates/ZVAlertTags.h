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
// No connection for the page script's favourite of the current article ("fav"): "TryAgain" adds again.
inline constexpr int kFavouriteAddAlertTag = 5;
// The favourite of the current article is removed by the page script: "Ok" removes it.
inline constexpr int kFavouriteArticleDeleteAlertTag = 9;
// The page reloads its request: "Ok" loads it again.
inline constexpr int kReloadPageAlertTag = 12;
// A favourite's delete confirmation: "Ok" deletes the kept request's item.
inline constexpr int kFavouriteDeleteConfirmAlertTag = 13;
// Posting and sign-in alerts of the sharing commands.
inline constexpr int kTweetAlertTag = 2;
inline constexpr int kMailAlertTag = 3;
inline constexpr int kFacebookAlertTag = 4;
inline constexpr int kTwitterSignInAlertTag = 101;
// The articles a list template shows all at once did not come: "Yes" asks again.
inline constexpr int kFetchAllFailAlertTag = 12321;
// No connection for a page's custom popover (not the sections page).
inline constexpr int kPopoverOfflineAlertTag = 7;

}  // namespace zvalert
