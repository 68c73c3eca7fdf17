#pragma once
// Bridge commands of a page whose screen is covered by a screen without pages (a document viewer,
// a player): most are consumed, since nothing on screen could answer them, but a command that
// opens a document the reader was asked for is kept and carried out once its screen is shown
// again, so that the person gets the document instead of a silent nothing.

#include "platform/UrlRequest.h"

class ZVViewController;
namespace platform {
class WebView;
}

namespace ZVHeldCommands {

// Whether a command `page` sends while its screen is covered waits for its screen rather than
// being consumed.
bool waitsForItsScreen(const platform::WebView& page, const platform::UrlRequest& request);
// Keeps `request` for `screen` (held weakly; a screen that goes takes its commands along). A
// command the screen already waits for with the same URL is kept once: it asks the same thing.
void hold(ZVViewController& screen, const platform::UrlRequest& request);
// Runs `screen`'s kept commands through its router, in the order they came, once the main loop
// turns again (when the screen is still on top and has a page then); called when it appears.
void replay(ZVViewController& screen);
// How many commands wait for `screen` (tests).
size_t waitingFor(const ZVViewController& screen);

}  // namespace ZVHeldCommands
