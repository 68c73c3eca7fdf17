// The one list of the parts that perform bridge commands, installed once at launch.
//
// A part that performs commands adds src/<part>/<Name>BridgeHandlers.{h,cpp} with one
// install<Name>BridgeHandlers() that installs its handlers and URL tests by their names in
// ZVBridgeCommands.h, and one line below. The rows that still ask for a handler nobody installs
// are listed by ZVBridgeRouteTable::rowsWithoutHandlers(); until a part installs one, its commands
// are consumed and logged as unavailable.

#include "accounts/AccessTokenBridgeHandlers.h"
#include "accounts/ReviewBridgeHandlers.h"
#include "documents/ZLDocumentBridgeHandlers.h"
#include "engagement/DeviceServicesBridgeHandlers.h"
#include "engagement/NotificationBridgeHandlers.h"
#include "engagement/SocialBridgeHandlers.h"
#include "media/MediaBridgeHandlers.h"
#include "networking/GenericBridgeHandlers.h"
#include "templates/ZLRequestBridgeHandlers.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVLinkBridgeHandlers.h"
#include "templates/ZVFavoritesBridgeHandlers.h"
#include "templates/ZVIssueBridgeHandlers.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVToolbarBridgeHandlers.h"
#include "templates/ZVViewController.h"

void installBridgeHandlers() {
    // The router's own commands: page services and navigation.
    installRouterBridgeHandlers();
    installAccessTokenBridgeHandlers();
    installDocumentBridgeHandlers();
    installLinkBridgeHandlers();
    installFavoritesBridgeHandlers();
    // Issue downloads, deletes and single files.
    installIssueBridgeHandlers();
    // Pages' values, sign-in context, events, pictures and the other request handlers.
    installRequestBridgeHandlers();
    installToolbarBridgeHandlers();
    // Interstitials, the banner's refresh and the sponsor page.
    ZVViewController::installAdsBridgeHandlers();
    // The photo gallery and the video commands.
    installMediaBridgeHandlers();
    // Reviews and replies.
    installReviewBridgeHandlers();
    // The pages' notification list and read marks.
    installNotificationBridgeHandlers();
    // Page loads and calls of the generic backend.
    installGenericBridgeHandlers();
    // Posting through the page: Facebook feeds and tweets.
    installSocialBridgeHandlers();
    // Contacts and the barcode scanner.
    installDeviceServicesBridgeHandlers();
}
