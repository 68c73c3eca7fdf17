#include "templates/ZLRequestBridgeHandlers.h"

#include "templates/ZLRequestHandler.h"
#include "templates/ZVBridgeRouteTable.h"

namespace {

using Ctx = ZVRouteContext;
namespace Cmd = ZVBridgeCommand;

// An operation that answers "should it load?" with the request first.
template <bool (*Operation)(const platform::UrlRequest&, platform::WebView&)>
ZVBridgeHandled requestFirst(Ctx& c) {
    return fromShouldLoad(Operation(c.request, c.webView));
}

// An operation that answers "should it load?" with the web view first.
template <bool (*Operation)(platform::WebView&, const platform::UrlRequest&)>
ZVBridgeHandled webViewFirst(Ctx& c) {
    return fromShouldLoad(Operation(c.webView, c.request));
}

}  // namespace

void installRequestBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(Cmd::handleUdateRegisterSettings,
                                       webViewFirst<&ZLRequestHandler::handleUdateRegisterSettings>);
    ZVBridgeRouteTable::installHandler(Cmd::appContextRequest, requestFirst<&ZLRequestHandler::appContextRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::iCloudRequest, requestFirst<&ZLRequestHandler::iCloudRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::customEventRequest, requestFirst<&ZLRequestHandler::customEventRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::hashRequest, requestFirst<&ZLRequestHandler::hashRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::handlePhotoCaptureRequest,
                                       requestFirst<&ZLRequestHandler::handlePhotoCaptureRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::processBooksRequest, requestFirst<&ZLRequestHandler::processBooksRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::processJsonRequest, [](Ctx& c) {
        ZLRequestHandler::processJsonRequest(c.request, c.webView);
        return ZVBridgeHandled::Taken;
    });
    ZVBridgeRouteTable::installHandler(Cmd::handlePublish, webViewFirst<&ZLRequestHandler::handlePublish>);
    ZVBridgeRouteTable::installHandler(Cmd::handleNativeQuery, webViewFirst<&ZLRequestHandler::handleNativeQuery>);
    ZVBridgeRouteTable::installHandler(Cmd::handleImageSaveRequest, [](Ctx& c) {
        return ZLRequestHandler::handleImageSaveRequest(c.request, c.webView) == 1 ? ZVBridgeHandled::Taken
                                                                                   : ZVBridgeHandled::NotTaken;
    });
    ZVBridgeRouteTable::installHandler(Cmd::randomAppsUrlRequest, requestFirst<&ZLRequestHandler::randomAppsUrlRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::handleRemoteAdhocCall, webViewFirst<&ZLRequestHandler::handleRemoteAdhocCall>);
}
