/*
 * Connects bridge command names to the operations of ZLRequestHandler by installing one handler
 * for each in ZVBridgeRouteTable. The operations differ in their arguments and results, so two
 * templates adapt those that answer with a bool and lambdas adapt the rest.
 */
#include "templates/ZLRequestBridgeHandlers.h"

#include "templates/ZLRequestHandler.h"
#include "templates/ZVBridgeRouteTable.h"

namespace {

using Ctx = ZVRouteContext;
namespace Cmd = ZVBridgeCommand;

// An operation on a bridge command that answers "should it load?": any other URL is not its own.
template <bool (*Operation)(const ZVBridgeCommandUrl&, platform::WebView&)>
ZVBridgeHandled commandFirst(Ctx& c) {
    // The operation is a template argument, so each use becomes a plain function with nothing to
    // capture. The command is tested first because it is dereferenced for the call.
    return c.command ? fromShouldLoad(Operation(*c.command, c.webView)) : ZVBridgeHandled::NotTaken;
}

// An operation that answers "should it load?" with the web view first.
template <bool (*Operation)(platform::WebView&, const platform::UrlRequest&)>
ZVBridgeHandled webViewFirst(Ctx& c) {
    // Hands over the whole request and does not look at c.command, so the operation runs even when
    // no command is set.
    return fromShouldLoad(Operation(c.webView, c.request));
}

}  // namespace

void installRequestBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(Cmd::handleUdateRegisterSettings,
                                       webViewFirst<&ZLRequestHandler::handleUdateRegisterSettings>);
    ZVBridgeRouteTable::installHandler(Cmd::appContextRequest, commandFirst<&ZLRequestHandler::appContextRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::iCloudRequest, commandFirst<&ZLRequestHandler::iCloudRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::customEventRequest, commandFirst<&ZLRequestHandler::customEventRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::hashRequest, commandFirst<&ZLRequestHandler::hashRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::handlePhotoCaptureRequest,
                                       commandFirst<&ZLRequestHandler::handlePhotoCaptureRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::processBooksRequest, commandFirst<&ZLRequestHandler::processBooksRequest>);
    // No result is read from this operation, so the command counts as taken whatever comes of it.
    ZVBridgeRouteTable::installHandler(Cmd::processJsonRequest, [](Ctx& c) {
        ZLRequestHandler::processJsonRequest(c.request, c.webView);
        return ZVBridgeHandled::Taken;
    });
    ZVBridgeRouteTable::installHandler(Cmd::handlePublish, webViewFirst<&ZLRequestHandler::handlePublish>);
    ZVBridgeRouteTable::installHandler(Cmd::handleNativeQuery, webViewFirst<&ZLRequestHandler::handleNativeQuery>);
    ZVBridgeRouteTable::installHandler(Cmd::handleImageSaveRequest, [](Ctx& c) {
        // This operation answers with a number: exactly 1 means taken. Without a command it is not
        // called at all.
        return c.command && ZLRequestHandler::handleImageSaveRequest(*c.command, c.webView) == 1
                   ? ZVBridgeHandled::Taken
                   : ZVBridgeHandled::NotTaken;
    });
    ZVBridgeRouteTable::installHandler(Cmd::randomAppsUrlRequest, commandFirst<&ZLRequestHandler::randomAppsUrlRequest>);
    ZVBridgeRouteTable::installHandler(Cmd::handleRemoteAdhocCall, webViewFirst<&ZLRequestHandler::handleRemoteAdhocCall>);
}
