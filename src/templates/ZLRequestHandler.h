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
#include "core/ZVBridgeCommandUrl.h"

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
    static bool processBooksRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    static bool appContextRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    static bool hashRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    static bool iCloudRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    // The answer getICloud gives for a stored value: JSON text as its value, other text as a string,
    // nothing stored as null.
    static platform::Json cloudValueForPage(const std::optional<platform::Json>& stored);
    static bool customEventRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    static bool handleUdateRegisterSettings(platform::WebView& webView, const platform::UrlRequest& request);
    static bool handleNativeQuery(platform::WebView& webView, const platform::UrlRequest& request);
    static bool handlePublish(platform::WebView& webView, const platform::UrlRequest& request);
    static bool randomAppsUrlRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    // 1 when the request was the save command (consumed), 0 otherwise.
    static int handleImageSaveRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    static bool handlePhotoCaptureRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);
    // No command reaches it: always true.
    static bool workSpaceAppsUrlRequest(const platform::UrlRequest& request, platform::WebView& webView);

    // ---- remote ad-hoc calls (ZLRequestHandler+RemoteAdhoc.cpp) -------------------------------
    // "remoteAdhocURL": the page has a web service called for it and gets the answer as
    // {"status":true,"response":…,"requestUrl":…} (a 2xx answer; a body that is no JSON goes on as
    // a JSON string) or {"status":false,"reason":…,"requestUrl":…} (offline, refused, a transport
    // failure, or another status, given as "httpStatus" too). Only the platform's servers and the
    // hosts of the app settings' "remoteAdhocHosts" are called; those outside hosts over https only
    // and without the user's profile and location. Without "urlScheme" the call is a GET. Always
    // consumes the command.
    static bool handleRemoteAdhocCall(platform::WebView& webView, const platform::UrlRequest& request);
    // Who a call goes to: the platform's own servers get everything a POST body may carry; an
    // outside host gets neither the signed-in user's profile nor the location.
    enum class RemoteAudience { Platform, OutsideHost };
    // The body of a POST call: the page data's entries (`pageData`, JSON text of a dictionary; may
    // be absent or empty), "analytics" (the app's and device's fields, the current article's, and the
    // page data's own "analytics" entries merged in) and, for the platform, "ZelvoUserProfile".
    static platform::Json fromPostBodyDict(const std::optional<std::string>& pageData,
                                           RemoteAudience audience = RemoteAudience::OutsideHost);
    // The URL of a GET call: the page data's pairs form-encoded after "?" (or "&" when the URL has a
    // query already); the URL unchanged when the data hold no pairs.
    static std::string remoteAdhocGetURL(const std::string& url, const platform::Json& pageData);
    // Who may be called: the platform's servers (any scheme), the listed hosts (https only); nullopt
    // for a URL that may not be called, with the reason.
    static std::optional<RemoteAudience> remoteAdhocAudience(const std::string& url, std::string* reason = nullptr);
    // The longest wait without progress of a call (seconds) and the most bytes of its answer.
    static inline double remoteAdhocTimeOut = 20.0;
    static constexpr long long kMaxRemoteAdhocAnswerBytes = 4 * 1024 * 1024;
    static constexpr size_t kMaxRemoteAdhocPageData = 256 * 1024;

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
