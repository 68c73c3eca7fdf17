#include "platform/ui/Pasteboard.h"

#include "platform/Log.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

struct PasteboardState {
    Pasteboard general;
    PasteboardBackend* backend = nullptr;
};

PasteboardState& state() {
    static PasteboardState s;
    return s;
}

}  // namespace

Pasteboard& Pasteboard::generalPasteboard() { return state().general; }

void Pasteboard::setBackend(PasteboardBackend* backend) { state().backend = backend; }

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
    if (this == &state().general && state().backend) state().backend->copyText(text);
}

void Pasteboard::setURL(const Url& url) {
    clear();
    url_ = url;
    // A URL pastes as its text elsewhere.
    string_ = url.absoluteString();
    ZVLog("[UI] link copied to the pasteboard");
    if (this == &state().general && state().backend) state().backend->copyText(url.absoluteString());
}

void Pasteboard::setImage(const Image& image) {
    clear();
    image_ = image;
    ZVLog("[UI] picture copied to the pasteboard");
    if (this == &state().general && state().backend) state().backend->copyImage(image);
}

void Pasteboard::resetForTesting() { state().general = Pasteboard(); }

}  // namespace platform

[[maybe_unused]] static const bool kPasteboardResetRegistered = platform::SharedInstances::registerReset(
    "Pasteboard", platform::ResetStage::Platform, &platform::Pasteboard::resetForTesting);
