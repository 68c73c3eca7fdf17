#pragma once
// The scripts a page view runs in every page, in a script world of its own that the page's own
// scripts cannot reach, and the one message handler they report through:
// - the route, in the top frame only: it hands the page's navigations to the view and announces
//   what it leaves to the engine (see PageScripts.cpp);
// - the frames' script, in every frame below the top: what a person does there and the frames'
//   links and forms aimed at the whole page or a new window;
// - the typing script, in every frame: whether the keyboard focus is in a field that takes text.
// What they report ("kind" and "url" of each message) tells the view whose a navigation is
// (FrameClaims.h).

#include <webkit/webkit.h>

namespace gui {

// The world our scripts run in, and the name of the handler they post to.
extern const char* const kPageScriptWorld;
extern const char* const kPageScriptHandler;

// Registers the handler and adds the three scripts to the view's content manager.
void addPageScripts(WebKitUserContentManager* content);

}  // namespace gui
