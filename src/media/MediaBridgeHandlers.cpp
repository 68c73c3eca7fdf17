/*
 * Connects the bridge's media commands to operations of the screen held in the route context. A
 * handler calls its operation and answers whether the request is settled: Taken ends the matter,
 * NotTaken lets routing go on. installMediaBridgeHandlers() enters the handlers and one URL test
 * into the route table, so it has to run before a command is looked up there.
 */
#include "media/MediaBridgeHandlers.h"

#include "core/ZVConstants.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

namespace {

namespace Cmd = ZVBridgeCommand;
namespace Test = ZVBridgeUrlTest;
using Handled = ZVBridgeHandled;

Handled loadPhotoGallery(ZVRouteContext& c) {
    c.screen.loadPhotoGallery(c.request);
    return Handled::Taken;
}

Handled loadVideoInYoutubePlayer(ZVRouteContext& c) {
    c.screen.loadVideoInYoutubePlayer(c.request);
    return Handled::Taken;
}

Handled loadVideoInMoviePlayer(ZVRouteContext& c) {
    c.screen.loadVideoInMoviePlayer(c.request);
    return Handled::Taken;
}

// The page's own web view holds the embedded player, which plays in with an animation.
Handled putYoutubePlayerViewInView(ZVRouteContext& c) {
    c.screen.putYoutubePlayerViewInView(c.webView, c.request, true);
    return Handled::Taken;
}

Handled clsoseAllYoutubeVideoPlayer(ZVRouteContext& c) {
    c.screen.clsoseAllYoutubeVideoPlayer();
    return Handled::Taken;
}

// Before the page URLs are looked at, every player over the page goes.
Handled closeAllPlayers(ZVRouteContext& c) {
    c.screen.youTubeVideoClosed();
    c.screen.removeMoviePlayer();
    c.screen.clsoseAllYoutubeVideoPlayer();
    // NotTaken although work was done: closing the players is only a side effect, and the same
    // request still has to find its page route.
    return Handled::NotTaken;
}

}  // namespace

void installMediaBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(Cmd::loadPhotoGallery, loadPhotoGallery);
    ZVBridgeRouteTable::installHandler(Cmd::loadVideoInYoutubePlayer, loadVideoInYoutubePlayer);
    ZVBridgeRouteTable::installHandler(Cmd::loadVideoInMoviePlayer, loadVideoInMoviePlayer);
    ZVBridgeRouteTable::installHandler(Cmd::putYoutubePlayerViewInView, putYoutubePlayerViewInView);
    ZVBridgeRouteTable::installHandler(Cmd::clsoseAllYoutubeVideoPlayer, clsoseAllYoutubeVideoPlayer);
    ZVBridgeRouteTable::installHandler(Cmd::closeAllPlayers, closeAllPlayers);
    // A test, not a handler: it only answers whether the request is the kVideoViewerURLString
    // command and starts no player itself.
    ZVBridgeRouteTable::installUrlTest(Test::shouldLoadVideoForRequest,
                                       [](const ZVRouteContext& c) { return c.isCommand(kVideoViewerURLString); });
}
