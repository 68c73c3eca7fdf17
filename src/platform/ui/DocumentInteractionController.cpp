/*
 * Tracks "open in" menus for local files and records which program each file went to. A controller
 * joins a process-wide list when its menu is shown, and the presenter, if installed, draws it. A
 * pick is recorded first and then goes through the same dismissal as a plain close, which leaves
 * the list, tells the presenter and finally the delegate. No program is launched here.
 */
#include "platform/ui/DocumentInteractionController.h"

#include <algorithm>
#include <filesystem>

#include "platform/Log.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

struct InteractionState {
    std::vector<std::shared_ptr<DocumentInteractionController>> visible;
    std::vector<HandedFile> handed;
    DocumentInteractionPresenter* presenter = nullptr;
};

InteractionState& interactionState() {
    static InteractionState state;
    return state;
}

}  // namespace

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    const Url& url) {
    // Only the form of the URL is checked here; whether the file exists is tested when the menu is
    // presented.
    if (!url.fileSystemPath()) return nullptr;
    return std::shared_ptr<DocumentInteractionController>(new DocumentInteractionController(url));
}

DocumentInteractionController::~DocumentInteractionController() = default;

bool DocumentInteractionController::presentOpenInMenuFromRect(const Rect&, View&, bool) {
    if (visible_) return false;
    std::error_code error;
    const auto path = url_.fileSystemPath();
    // The error_code overload reports a failed lookup as false instead of throwing. A directory is
    // refused as well.
    if (!path || !std::filesystem::is_regular_file(*path, error)) {
        ZVLog("[UI] open in: the file is not there");
        return false;
    }
    visible_ = true;
    // Listed before the presenter runs, so a pick made from within showOpenInMenu is accepted.
    interactionState().visible.push_back(shared_from_this());
    if (auto* presenter = interactionState().presenter) presenter->showOpenInMenu(*this);
    return true;
}

void DocumentInteractionController::dismissMenuAnimated(bool) {
    if (!visible_) return;
    // Cleared first, so a presenter or delegate that dismisses again does not cause a second
    // notification.
    visible_ = false;
    // Kept alive until the delegate has heard it: the list may hold the last reference.
    auto self = shared_from_this();
    auto& visible = interactionState().visible;
    visible.erase(std::remove(visible.begin(), visible.end(), self), visible.end());
    if (auto* presenter = interactionState().presenter) presenter->dismissOpenInMenu(*this);
    if (delegate_) delegate_->documentInteractionControllerDidDismissOpenInMenu(*this);
}

bool DocumentInteractionController::handedToApplication(const std::string& application) {
    if (!visible_) return false;
    // Recorded before the dismissal, so a delegate that reads handedFiles when it hears the menu
    // go already finds this entry.
    interactionState().handed.push_back({url_.fileSystemPath().value_or(""), application});
    ZVLog("[UI] open in: a file was handed to %s", application.c_str());
    dismissMenuAnimated(true);
    return true;
}

std::vector<std::shared_ptr<DocumentInteractionController>> DocumentInteractionController::visibleControllers() {
    return interactionState().visible;
}

std::vector<HandedFile> DocumentInteractionController::handedFiles() { return interactionState().handed; }

void DocumentInteractionController::setPresenter(DocumentInteractionPresenter* presenter) {
    interactionState().presenter = presenter;
}

void DocumentInteractionController::resetForTesting() {
    auto& state = interactionState();
    // Controllers held elsewhere survive the clearing of the list and must not go on believing
    // that their menu is up. Their delegates and the presenter are left in place.
    for (auto& controller : state.visible) controller->visible_ = false;
    state.visible.clear();
    state.handed.clear();
}

}  // namespace platform

// The initialiser is there for its side effect of registering the reset; the constant itself is
// not read.
[[maybe_unused]] static const bool kDocumentInteractionControllerResetRegistered = platform::SharedInstances::registerReset(
    "DocumentInteractionController", platform::ResetStage::Platform,
    &platform::DocumentInteractionController::resetForTesting);
