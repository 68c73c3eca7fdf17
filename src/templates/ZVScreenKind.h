#pragma once
// The kinds of screen that template screens open and tell apart. Every template screen answers
// its kind (ZVViewController::screenKind); the base screen and the shell compare kinds and ask
// capability queries, never class names.
//
// New screens are made through `makeScreenOfKind`, whose one definition is the screen factory
// (src/screens/ZVScreenFactory.cpp): a subsystem that adds a screen adds its line there, and
// nothing here names the screen's class.
//
// Main thread only.

#include <memory>

class ALThumbsViewController;
class ZVViewController;

enum class ZVScreenKind {
    Template,   // a template screen of no kind below (the base itself, hand-made screens)
    Home,       // the home and category pages (template type 1)
    Articles,   // an article list (template type 2)
    Article,    // an article (template type 3)
    Search,     // search results (template type 4)
    Favorites,  // the favourites (template type 5)
    Sections,   // the sections page
    General,    // a plain page shown modally (about, settings pages)
    Settings,   // the settings page, in a popover or modally
    Social,     // a social-network page
    Generic,    // the generic home page
    Popover,    // a screen's own popover page
    Splash,     // the launch splash
    Url,        // an outside page between the toolbars (a "target=articles" link)
    Book,       // a user book (template type 14); made as such, it answers the article-list kind
    OAuthSignIn,  // the platform's sign-in page, shown by the shell in place of everything else
    Sponsor,      // the full-screen sponsor image with its link
    Barcode,      // the barcode scanner (a picture in place of the camera)
};

// A new screen of `kind` with its interface file; nil, and a log line, for a kind that no
// subsystem of this build makes. Defined by the screen factory.
std::shared_ptr<ZVViewController> makeScreenOfKind(ZVScreenKind kind);
// Whether this build makes screens of `kind`: a route to a kind it does not make is refused
// before the opener changes anything. Defined by the screen factory.
bool canMakeScreenOfKind(ZVScreenKind kind);
// The kind's word in log lines. Defined by the screen factory.
const char* screenKindName(ZVScreenKind kind);
// A new photo gallery screen, not yet configured. Defined by the screen factory.
std::shared_ptr<ALThumbsViewController> makeGalleryScreen();
