#pragma once
// Engine views kept for the next web views. The engine makes a view's page in the web process at
// its first load, and sets up its drawing the first time it is shown: on a small machine that is
// most of a new screen's wait for its page (about three times the page's own drawing). An engine
// view whose web view went is kept here instead, a few at a time, and the next GtkWebView made
// takes it: an article screen opened after another draws its page as a view already shown does.
//
// Only a view that can pass for a new one, and that has not served its bound of web views yet
// (kServicesPerEngineView), is kept: one of the web machinery's web process (its
// settings and scripts those every page view gets), whose page process is alive, whose history is
// empty (the pages the program hands over leave none: a view that went anywhere else is let go) and
// that is not showing the words of an ended page. Once its window has let go of its widget, it
// shows an empty page (the last page's scripts, timers and sounds stop; nothing of it stays to
// be read), and it is handed out only once that page is in. A view whose web process ends while
// kept is let go.
//
// Main thread only.

#include <webkit/webkit.h>

#include "GObjectPtr.h"

namespace gui {

// How many engine views are kept at most: a screen of pages (a pager's three) and one more.
inline constexpr unsigned kKeptEngineViews = 4;
// How many times one engine view serves a new web view. Its widget leaves one window's tree and
// comes into another each time, and the engine then gives the page a new frame buffer while
// keeping the old one, in both processes (about a page's size of shared memory, and more in the
// web process): after this many the view goes, and what it kept with it.
inline constexpr unsigned kServicesPerEngineView = 2;

// A kept engine view for a new web view (taken out of the pool), or nothing.
GObjectPtr<WebKitWebView> takeKeptEngineView();
// Offers the engine view of a web view that goes, with what its web view knows of it: whether
// its page process ended (or it shows the words of an ended page). Kept when it can pass for a
// new one and there is room.
void offerEngineView(GObjectPtr<WebKitWebView> view, bool processEnded);
// Lets every kept view go (the web machinery's end).
void dropKeptEngineViews();
// How many engine views are kept now; how many of them a new web view would take now (their
// window let go of them and their empty page is in).
unsigned keptEngineViewCount();
unsigned readyEngineViewCount();

}  // namespace gui
