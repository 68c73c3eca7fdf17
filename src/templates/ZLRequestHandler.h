#pragma once
// The bridge's request handlers: class operations, each serving one family of commands that pages
// send (the content model as JSON, books, the sign-in context, values pages keep, cloud values,
// custom analytics events, toolbar settings, calendar queries, page-to-page events, the network
// status, saving a picture and taking a photo). The router asks them at fixed places of its
// table; each answers the page in the web view that asked, always through ZVBridgeAnswer.
//
// Each operation answers the web view's question "should it load?": false when it took the
// request, true when the request is not its own (operations that are only called for their own
// command take it always).
//
// What pages may reach is bounded:
// - values pages keep (addhash, gethash, deletekey) are only those pages stored
//   (ZVPageKeyValueStore); a key the app keeps is refused;
// - sign-in tokens go to the keychain's provider store and never into a log; getAppContext
//   answers the signed-in profile only;
// - publish refuses the names of the system's own notifications;
// - saveImage reads only files inside the document folder and the image folders of the cache.
//
// Main thread only (inside the router); the custom event goes to its sender on a global queue.

#include "platform/HookTable.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class WebView;
}

// What the toolbar settings command asks of the toolbar pages, installed where they are built:
// lay the toolbars out again for the orientation 0 and show or hide the page of the toolbar whose
// settings changed (`toolbarKey`) by its new settings.
struct ZLToolbarSettingsCalls : platform::HookTable<ZLToolbarSettingsCalls> {
    std::function<void(const std::string& toolbarKey)> toolbarSettingsChanged;
};

class ZLRequestHandler {
public:
    ZLRequestHandler() = delete;

    // The limits on what a command may carry before it is looked at: toolbar settings and publish
    // parameters (bytes of their JSON text).
    static constexpr size_t kMaxSettingsLength = 256 * 1024;
    static constexpr size_t kMaxPublishLength = 64 * 1024;

    // ---- the router's operations ------------------------------------------------------------
    static void processJsonRequest(const platform::UrlRequest& request, platform::WebView& webView);
    static bool processBooksRequest(const platform::UrlRequest& request, platform::WebView& webView);
    static bool appContextRequest(const platform::UrlRequest& request, platform::WebView& webView);
    static bool hashRequest(const platform::UrlRequest& request, platform::WebView& webView);
    static bool iCloudRequest(const platform::UrlRequest& request, platform::WebView& webView);
    // The answer getICloud gives for a stored value: JSON text as its value, other text as a string,
    // nothing stored as null.
    static platform::Json cloudValueForPage(const std::optional<platform::Json>& stored);
    static bool customEventRequest(const platform::UrlRequest& request, platform::WebView& webView);
    static bool handleUdateRegisterSettings(platform::WebView& webView, const platform::UrlRequest& request);
    static bool handleNativeQuery(platform::WebView& webView, const platform::UrlRequest& request);
    static bool handlePublish(platform::WebView& webView, const platform::UrlRequest& request);
    static bool randomAppsUrlRequest(const platform::UrlRequest& request, platform::WebView& webView);
    // 1 when the request was the save command (consumed), 0 otherwise.
    static int handleImageSaveRequest(const platform::UrlRequest& request, platform::WebView& webView);
    static bool handlePhotoCaptureRequest(const platform::UrlRequest& request, platform::WebView& webView);
    // No command reaches it: always true.
    static bool workSpaceAppsUrlRequest(const platform::UrlRequest& request, platform::WebView& webView);

    // ---- helpers --------------------------------------------------------------------------------
    // The key of a gethash or deletekey URL: the text after the last "/" (a query stays part of it).
    static std::string getHashKeyFromRequest(const platform::UrlRequest& request);
    // Whether a page's event would pass for one of the system's own notifications.
    static bool isSystemNotificationName(const std::string& name);
    // The custom event's parameters: the common analytics fields, the page's JSON entries, the
    // fixed fields over them, then "default.<key>" values and "custom." keys resolved.
    static platform::Json customEventParameters(const std::optional<std::string>& jsonParam);

    // ---- photo slots ------------------------------------------------------------------------
    // "<JSON data base>/tempImgFolder".
    static std::string photoSlotFolder();
    // The slot's file (1 to 3): the MD5 of "00<n>" and ".png".
    static std::string photoSlotPath(int slot);
    // The slot the next photo goes to: the first without a file, else the oldest (lowest of equals).
    static int nextPhotoSlot();
    // Writes the PNG bytes into the next slot (the folder made first, the file written whole);
    // its path, or nullopt with the reason.
    static std::optional<std::string> storePhoto(const std::string& pngBytes, std::string* reason = nullptr);
};
