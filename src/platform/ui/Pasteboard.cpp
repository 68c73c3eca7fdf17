/*
 * Keeps the last copy in one shared state, next to the backend that may pass it on. Each setter
 * clears first and then stores its own form, so the text, URL and picture of different copies
 * never mix. Only the general pasteboard forwards to the backend; another instance just keeps its
 * contents.
 */
#include "platform/ui/Pasteboard.h"

#include "platform/Log.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

struct PasteboardState {
    Pasteboard general;
    PasteboardBackend* backend = nullptr;
};

PasteboardState& pasteboardState() {
    static PasteboardState s;
    return s;
}

}  // namespace

Pasteboard& Pasteboard::generalPasteboard() { return pasteboardState().general; }

void Pasteboard::setBackend(PasteboardBackend* backend) { pasteboardState().backend = backend; }

// The change count rises here, once per setter call, even when the same content is copied again.
void Pasteboard::clear() {
    string_.reset();
    url_.reset();
    image_.reset();
    ++changeCount_;
}

void Pasteboard::setString(const std::string& text) {
    clear();
    string_ = text;
    // Never the text: it is the user's.
    ZVLog("[UI] text copied to the pasteboard");
    if (this == &pasteboardState().general && pasteboardState().backend) pasteboardState().backend->copyText(text);
}

// Fills both forms, so string() answers after a link was copied as well. The backend gets the link
// as plain text.
void Pasteboard::setURL(const Url& url) {
    clear();
    url_ = url;
    // A URL pastes as its text elsewhere.
    string_ = url.absoluteString();
    ZVLog("[UI] link copied to the pasteboard");
    if (this == &pasteboardState().general && pasteboardState().backend) pasteboardState().backend->copyText(url.absoluteString());
}

void Pasteboard::setImage(const Image& image) {
    clear();
    image_ = image;
    ZVLog("[UI] picture copied to the pasteboard");
    if (this == &pasteboardState().general && pasteboardState().backend) pasteboardState().backend->copyImage(image);
}

// Puts the change count back to 0 along with the contents; the installed backend stays.
void Pasteboard::resetForTesting() { pasteboardState().general = Pasteboard(); }

}  // namespace platform

[[maybe_unused]] static const bool kPasteboardResetRegistered = platform::SharedInstances::registerReset(
    "Pasteboard", platform::ResetStage::Platform, &platform::Pasteboard::resetForTesting);
