// The app's screens under the window's keys (platform/ui/KeyCommand.h). Every command is a
// control the screen already has, pressed: the gallery's close, previous and next; the PDF
// reader's Done and its page turns; the close of the app's panel and of the section menu. Commands
// a screen has no control for go on down the screens, and then to the way back every covering
// screen has (platform/ui/WayBack.h: a template page's back link, a close button, a bar's back).

#include "appshell/ZVKeyCommands.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "media/ALThumbsViewController.h"
#include "media/KMThumbsViewController.h"
#include "pdfreader/ReaderMainToolbar.h"
#include "pdfreader/ReaderViewController.h"
#include "pdfreader/ThumbsMainToolbar.h"
#include "pdfreader/ThumbsViewController.h"
#include "platform/ui/KeyCommand.h"
#include "screens/ZVCustomPopover+Shared.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVViewController.h"

namespace {

using platform::KeyCommand;

bool galleryKey(ALThumbsViewController& gallery, KeyCommand command) {
    const long last = gallery.photoSource() ? gallery.photoSource()->maxPhotoIndex() : -1;
    switch (command) {
        case KeyCommand::Close:
        case KeyCommand::Back: gallery.backButton(); return true;
        case KeyCommand::Next:
        case KeyCommand::NextPage: gallery.nextAction(); return true;
        case KeyCommand::Previous:
        case KeyCommand::PreviousPage: gallery.previousAction(); return true;
        // As a picked thumbnail does: the photo becomes the centre one and the pages follow.
        case KeyCommand::First:
            if (last >= 0) gallery.setCenterPhoto(gallery.photoSource()->photoAtIndex(0));
            return true;
        case KeyCommand::Last:
            if (last >= 0) gallery.setCenterPhoto(gallery.photoSource()->photoAtIndex(last));
            return true;
    }
    return false;
}

bool readerKey(ReaderViewController& reader, KeyCommand command) {
    switch (command) {
        case KeyCommand::Close:
        case KeyCommand::Back:
            if (ReaderMainToolbar* toolbar = reader.mainToolbar()) toolbar->doneButtonTapped(toolbar->doneButton());
            return true;
        case KeyCommand::Next:
        case KeyCommand::NextPage: reader.incrementPageNumber(); return true;
        case KeyCommand::Previous:
        case KeyCommand::PreviousPage: reader.decrementPageNumber(); return true;
        case KeyCommand::First:
            if (reader.maximumPage() > 0) reader.showDocumentPage(1);
            return true;
        case KeyCommand::Last:
            if (reader.maximumPage() > 0) reader.showDocumentPage(reader.maximumPage());
            return true;
    }
    return false;
}

// Close closes the app's panel or the section menu when one is open; otherwise the screen leaves
// by its way back (platform/ui/WayBack.h: a template screen's page back link).
bool templateKey(ZVViewController&, KeyCommand command) {
    auto& app = ZVUtilities::getAppDelegate();
    if (command != KeyCommand::Close) return false;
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
    platform::KeyCommands::setHandler("app screens", [](platform::ViewController& screen, KeyCommand command) {
        if (auto* gallery = dynamic_cast<ALThumbsViewController*>(&screen)) return galleryKey(*gallery, command);
        if (auto* grid = dynamic_cast<KMThumbsViewController*>(&screen)) {
            if (command != KeyCommand::Close && command != KeyCommand::Back) return false;
            grid->backAction();
            return true;
        }
        if (auto* reader = dynamic_cast<ReaderViewController*>(&screen)) return readerKey(*reader, command);
        if (auto* thumbs = dynamic_cast<ThumbsViewController*>(&screen)) {
            if (command != KeyCommand::Close && command != KeyCommand::Back) return false;
            if (ThumbsMainToolbar* toolbar = thumbs->mainToolbar()) toolbar->doneButtonTapped(toolbar->doneButton());
            return true;
        }
        if (auto* page = dynamic_cast<ZVViewController*>(&screen)) return templateKey(*page, command);
        return false;
    });
}
