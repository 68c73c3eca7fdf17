#pragma once
// The one place where concrete template screens are made. Each line of its table names a screen
// kind, the class name the app's page tables and interface files know the screen by, and how to
// make it; a subsystem that brings a screen adds its line here. The base screen reaches the
// factory through `makeScreenOfKind` and `canMakeScreenOfKind` (templates/ZVScreenKind.h) and
// never names a concrete class: a route to a kind without a line is refused before anything
// changes on screen, and adding the line lifts the refusal.
//
// Main thread only.

#include "platform/Error.h"
#include "platform/Values.h"
#include "templates/ZVScreenKind.h"

#include <functional>
#include <memory>
#include <string>

class ALThumbsViewController;
class KMPhotoSource;
class KMThumbsViewController;
class KMThumbsViewControllerDelegate;
class ZVPDFViewController;
class ZVPDFViewControllerDelegate;
class ZVViewController;
namespace platform {
class ViewController;
}

// Viewer-mode screens: view controllers of their own (no template page), made with the interface
// file their creator names.
enum class ZVViewerScreenKind {
    SignIn,          // the native sign-in screen
    ForgotPassword,  // its password-reset screen
    AppList,         // the account's app list
    WorkSpace,       // a page of the platform's site (the viewer menu's terms and feedback)
    WebSignIn,       // the web sign-in on the platform's workspace page
    SpringBoard,     // the paged grid of the account's apps
};

class ZVScreenFactory {
public:
    using Maker = std::function<std::shared_ptr<ZVViewController>()>;

    // A new screen of `kind`, made with the interface file of its class; nil, and a log line, for
    // a kind that has no line.
    static std::shared_ptr<ZVViewController> screenOfKind(ZVScreenKind kind);
    // A new screen of the class named `className` (as the page table of the content model names
    // the screen of a template type); nil, and a log line, for a name that has no line.
    static std::shared_ptr<ZVViewController> screenForClassName(const std::string& className);
    // Whether this build makes screens of `kind`. Asks nothing and logs nothing.
    static bool canMakeScreenOfKind(ZVScreenKind kind);
    // The kind's word in log lines ("article list", "search", …).
    static const char* kindName(ZVScreenKind kind);

    // Tests: screens of `kind` come from `maker` (before the table's line, if any) until the
    // process state is reset; an empty maker removes it again.
    static void setMakerForTesting(ZVScreenKind kind, Maker maker);
    // Tests: the build answers as if it had no line for `kind` (a maker set for it still counts),
    // until the process state is reset or it is given back.
    static void withholdKindForTesting(ZVScreenKind kind, bool withheld);

    // ---- The PDF reader -----------------------------------------------------------------------
    // What the reader screen is made from: the stored file, the page data it reports with, the
    // orientation to restore when it closes, and the screen it reports to.
    struct ReaderRequest {
        std::string filePath;
        platform::Json pdfInfo = platform::Json::object();
        long long lastScreenInterfaceOrientation = 1;
        std::shared_ptr<void> delegate;
    };
    // The reader opens the file itself: a file that is no PDF, locked or damaged gives nil and
    // the reason in *error. This build's reader registers its maker here.
    using ReaderMaker = std::function<std::shared_ptr<platform::ViewController>(const ReaderRequest& request,
                                                                                platform::Error* error)>;
    // A new reader screen; nil with the reason in *error when the file does not open, nil and a
    // log line when the build has no reader.
    static std::shared_ptr<platform::ViewController> readerScreen(const ReaderRequest& request, platform::Error* error);
    static bool canMakeReaderScreen();
    // The reader's line; tests put one of theirs (cleared when the process state is reset).
    static void setReaderMaker(ReaderMaker maker);

    // ---- The generated PDF screen ------------------------------------------------------------
    // A new screen showing the PDF file at `pdfPath` with the interface file `nibName`, telling
    // `delegate` (not kept alive) of its buttons. The window's print command, over it, asks the
    // delegate to print.
    static std::shared_ptr<ZVPDFViewController> pdfScreen(const std::string& nibName, const std::string& pdfPath,
                                                          std::weak_ptr<ZVPDFViewControllerDelegate> delegate);

    // ---- Photo screens ------------------------------------------------------------------------
    // The thumbnail grid of a photo source, telling `delegate` (not owned) which photo is picked.
    static std::shared_ptr<KMThumbsViewController> thumbsScreen(std::shared_ptr<KMPhotoSource> photoSource,
                                                                KMThumbsViewControllerDelegate* delegate);
    // A new photo gallery over `entries` (gallery entries; null for none), not yet configured
    // further: its opener sets the page's settings, then pushes it.
    static std::shared_ptr<ALThumbsViewController> galleryScreen(platform::Json entries = nullptr);

    // ---- Viewer-mode screens ---------------------------------------------------------------
    using ViewerMaker = std::function<std::shared_ptr<platform::ViewController>(const std::string& nibName)>;
    // A new viewer-mode screen of `kind` with the interface file `nibName`; nil, and a log line,
    // for a kind that has no line.
    static std::shared_ptr<platform::ViewController> viewerScreenOfKind(ZVViewerScreenKind kind,
                                                                        const std::string& nibName);
    static bool canMakeViewerScreenOfKind(ZVViewerScreenKind kind);
    // Tests: screens of `kind` come from `maker` until the process state is reset.
    static void setViewerMakerForTesting(ZVViewerScreenKind kind, ViewerMaker maker);
};
