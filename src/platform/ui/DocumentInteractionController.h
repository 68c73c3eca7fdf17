#pragma once
// Handing a local file to another program: the "open in" menu lists the desktop's programs for
// the file's type, and the one the user picks opens it.
//
// While the menu is shown the controller stays in the list of shown controllers; the GUI
// installs a presenter that shows the desktop's application chooser. Headless the menu stays
// until a test picks a program or dismisses it; a file handed over is kept in the list of handed
// files (file, program) with a log line. Either way the delegate hears when the menu goes.
//
// Main thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Url.h"
#include "platform/ui/Geometry.h"

namespace platform {

class View;
class DocumentInteractionController;

class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    virtual void documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController& /*controller*/) {}
};

// Draws the menu for a user (the GUI); headless there is none.
class DocumentInteractionPresenter {
public:
    virtual ~DocumentInteractionPresenter() = default;
    virtual void showOpenInMenu(DocumentInteractionController& controller) = 0;
    virtual void dismissOpenInMenu(DocumentInteractionController& controller) = 0;
};

// A file handed to a program.
struct HandedFile {
    std::string filePath;
    std::string application;  // the program's desktop id ("org.gnome.Evince.desktop", …)
};

class DocumentInteractionController : public std::enable_shared_from_this<DocumentInteractionController> {
public:
    // Nothing for a URL that is not a local file.
    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(const Url& url);
    ~DocumentInteractionController();

    const Url& URL() const { return url_; }
    // Held weakly: the owner clears it before it goes.
    DocumentInteractionControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(DocumentInteractionControllerDelegate* delegate) { delegate_ = delegate; }

    // Shows the menu anchored at a rectangle of a view. False when the file is gone or the menu
    // is shown already.
    bool presentOpenInMenuFromRect(const Rect& rect, View& view, bool animated);
    // Takes the menu away; the delegate hears it.
    void dismissMenuAnimated(bool animated);
    bool isMenuVisible() const { return visible_; }

    // The user's pick (the presenter; tests headless): records the hand-over and takes the menu
    // away. False when the menu is not shown.
    bool handedToApplication(const std::string& application);

    static std::vector<std::shared_ptr<DocumentInteractionController>> visibleControllers();
    // Every file handed over in this run, oldest first.
    static std::vector<HandedFile> handedFiles();
    static void setPresenter(DocumentInteractionPresenter* presenter);
    // Forgets the shown menus and the hand-overs without telling anyone (between tests).
    static void resetForTesting();

private:
    explicit DocumentInteractionController(Url url) : url_(std::move(url)) {}

    Url url_;
    DocumentInteractionControllerDelegate* delegate_ = nullptr;
    bool visible_ = false;
};

}  // namespace platform
