// The app's screens under the window's keys (platform/ui/KeyCommand.h). The moves are controls a
// screen already has, pressed: the gallery's previous and next, the PDF reader's page turns. Close
// first closes the app's panel or the section menu when one is open; leaving a screen (Close, Back)
// is the way back's alone (platform/ui/WayBack.h), where each screen names its own control.

#include "appshell/ZVKeyCommands.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "media/ALThumbsViewController.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/ui/KeyCommand.h"
#include "screens/ZVCustomPopover+Shared.h"
#include "screens/ZVSectionViewController.h"

namespace {

using platform::MoveCommand;

bool galleryKey(ALThumbsViewController& gallery, MoveCommand command) {
    const long last = gallery.photoSource() ? gallery.photoSource()->maxPhotoIndex() : -1;
    switch (command) {
        case MoveCommand::Next:
        case MoveCommand::NextPage: gallery.nextAction(); return true;
        case MoveCommand::Previous:
        case MoveCommand::PreviousPage: gallery.previousAction(); return true;
        // As a picked thumbnail does: the photo becomes the centre one and the pages follow.
        case MoveCommand::First:
            if (last >= 0) gallery.setCenterPhoto(gallery.photoSource()->photoAtIndex(0));
            return true;
        case MoveCommand::Last:
            if (last >= 0) gallery.setCenterPhoto(gallery.photoSource()->photoAtIndex(last));
            return true;
    }
    return false;
}

bool readerKey(ReaderViewController& reader, MoveCommand command) {
    switch (command) {
        case MoveCommand::Next:
        case MoveCommand::NextPage: reader.incrementPageNumber(); return true;
        case MoveCommand::Previous:
        case MoveCommand::PreviousPage: reader.decrementPageNumber(); return true;
        case MoveCommand::First:
            if (reader.maximumPage() > 0) reader.showDocumentPage(1);
            return true;
        case MoveCommand::Last:
            if (reader.maximumPage() > 0) reader.showDocumentPage(reader.maximumPage());
            return true;
    }
    return false;
}

// The app's panel or the section menu, when one is open, closes.
bool closeOpenPanel() {
    auto& app = ZVUtilities::getAppDelegate();
    if (auto panel = currentSharedCustomPopover(); panel && panel->isPopOverPresented) {
        panel->closePopOver();
        return true;
    }
    if (auto menu = app.sectionViewController(); menu && menu->isOpen()) {
        app.closeSectionMenuAnimated(true);
        return true;
    }
    return false;
}

}  // namespace

void installKeyCommands() {
    platform::KeyCommands::setCloser("app panels", closeOpenPanel);
    platform::KeyCommands::setHandler("app screens", [](platform::ViewController& screen, MoveCommand command) {
        if (auto* gallery = dynamic_cast<ALThumbsViewController*>(&screen)) return galleryKey(*gallery, command);
        if (auto* reader = dynamic_cast<ReaderViewController*>(&screen)) return readerKey(*reader, command);
        return false;
    });
}
