/*
 * Takes a picker from being shown to a choice, a cancel or a dismissal, with one process-wide
 * state behind all pickers. present hands the picker to the installed presenter or, without one,
 * posts the next queued file to the main loop. Either way a chosen file goes through chooseFile,
 * which checks it and tells the delegate. A choice, good or bad, leaves the picker shown; dismiss
 * or cancel takes it away. Nothing is locked, so calls belong on the main thread.
 */
#include "platform/ui/ImagePicker.h"

#include <algorithm>
#include <deque>
#include <sys/stat.h>

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

struct PickerState {
    // Shared ownership keeps a shown picker alive even when its creator has let it go.
    std::vector<std::shared_ptr<ImagePickerController>> visible;
    // Raw pointers, so being listed keeps nothing alive. create adds an entry and the destructor
    // removes it, which forgetDelegate relies on when it walks the list.
    std::vector<ImagePickerController*> living;
    std::deque<std::string> queued;
    ImagePickerPresenter* presenter = nullptr;
};

PickerState& pickerState() {
    static PickerState state;
    return state;
}

Error pickError(int code, const std::string& reason) {
    return Error(kImagePickerErrorDomain, code, {{"NSLocalizedDescription", reason}});
}

// The picture in the file, or why there is none. The size is checked before anything is read.
std::optional<Image> readPicture(const std::string& path, std::optional<Error>& error) {
    struct stat info {};
    // Only regular files pass: a folder is no picture, and reading a pipe could block.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = pickError(ImagePickerErrorUnreadable, "the chosen file cannot be read");
        return std::nullopt;
    }
    if (static_cast<size_t>(info.st_size) > ImagePickerController::kMaxImageBytes) {
        error = pickError(ImagePickerErrorTooLarge, "the chosen file is too large for a picture");
        return std::nullopt;
    }
    std::string reason;
    auto bytes = readFile(path, &reason);
    if (!bytes) {
        error = pickError(ImagePickerErrorUnreadable, "the chosen file cannot be read: " + reason);
        return std::nullopt;
    }
    // No scale is passed, so a picked file counts as scale 1 even when its name ends in "@2x".
    auto image = Image::withData(std::move(*bytes));
    if (!image) {
        error = pickError(ImagePickerErrorNotAnImage, "the chosen file is not a PNG, JPEG or GIF picture");
        return std::nullopt;
    }
    // The byte limit alone is not enough, since a small compressed file can state a huge pixel
    // size in its header.
    if (!Image::isDrawable(image->pixelSize())) {
        error = pickError(ImagePickerErrorTooLarge, "the chosen picture is larger than the reader draws");
        return std::nullopt;
    }
    return image;
}

}  // namespace

ImagePickerControllerDelegate::~ImagePickerControllerDelegate() { ImagePickerController::forgetDelegate(this); }

std::shared_ptr<ImagePickerController> ImagePickerController::create() {
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<ImagePickerController> picker(new ImagePickerController());
    pickerState().living.push_back(picker.get());
    return picker;
}

ImagePickerController::~ImagePickerController() {
    auto& living = pickerState().living;
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType) { return true; }

// Called from the delegate's base destructor, when its derived part is already gone, so the
// pointer is only compared and never called.
void ImagePickerController::forgetDelegate(const ImagePickerControllerDelegate* delegate) {
    for (ImagePickerController* picker : pickerState().living)
        if (picker->delegate_ == delegate) picker->delegate_ = nullptr;
}

void ImagePickerController::present(bool) {
    // presentedOnce_ is never cleared, so a dismissed picker cannot be shown again; a new one must
    // be created.
    if (visible_ || presentedOnce_) return;
    visible_ = true;
    presentedOnce_ = true;
    auto self = shared_from_this();
    pickerState().visible.push_back(self);
    ZVLog("[UI] image picker shown");
    auto& state = pickerState();
    if (state.presenter) {
        state.presenter->showPicker(*this);
        return;
    }
    if (state.queued.empty()) return;
    std::string path = std::move(state.queued.front());
    state.queued.pop_front();
    // The weak pointer keeps the posted call from prolonging the picker's life. The file has
    // already left the queue, so it is dropped if the picker is gone or no longer visible by then.
    std::weak_ptr<ImagePickerController> weak = self;
    runOnMain([weak, path] {
        if (auto picker = weak.lock()) picker->chooseFile(path);
    });
}

void ImagePickerController::dismiss(bool) {
    if (!visible_) return;
    auto self = shared_from_this();  // the visible list may hold the last reference
    // Cleared before the presenter is called, so a dismiss made from inside dismissPicker returns
    // at once.
    visible_ = false;
    auto& list = pickerState().visible;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (pickerState().presenter) pickerState().presenter->dismissPicker(*this);
    ZVLog("[UI] image picker closed");
}

bool ImagePickerController::chooseFile(const std::string& path) {
    if (!visible_) return false;
    // The delegate may dismiss the picker from its callback, which can release the list's
    // reference; this one keeps *this valid until the return.
    auto self = shared_from_this();
    std::optional<Error> error;
    auto image = readPicture(path, error);
    if (!image) {
        // The path is the user's; the reason is enough.
        ZVLog("[UI] image picker: %s", error->localizedDescription().c_str());
        if (delegate_) delegate_->imagePickerControllerDidFailPicking(*this, *error);
        // True means that the picker was shown and took the choice, not that the file was a
        // picture.
        return true;
    }
    ZVLog("[UI] image picker: a %s picture of %.0fx%.0f pixels chosen", image->mimeType().c_str(),
          image->pixelSize().width, image->pixelSize().height);
    if (delegate_) delegate_->imagePickerControllerDidFinishPickingImage(*this, *image, Json{{"path", path}});
    return true;
}

bool ImagePickerController::cancel() {
    if (!visible_) return false;
    auto self = shared_from_this();
    // Leaves the visible list before the delegate hears of it, so a delegate that asks for
    // topPicker or isVisible sees the picker gone; self keeps it alive for the call.
    dismiss(true);
    if (delegate_) delegate_->imagePickerControllerDidCancel(*this);
    return true;
}

std::vector<std::shared_ptr<ImagePickerController>> ImagePickerController::visiblePickers() {
    return pickerState().visible;
}

std::shared_ptr<ImagePickerController> ImagePickerController::topPicker() {
    const auto& list = pickerState().visible;
    return list.empty() ? nullptr : list.back();
}

void ImagePickerController::setPresenter(ImagePickerPresenter* presenter) { pickerState().presenter = presenter; }

void ImagePickerController::queuePickedFile(const std::string& path) { pickerState().queued.push_back(path); }

void ImagePickerController::resetForTesting() {
    // Pickers held elsewhere outlive the list, so their flags are cleared first; a late chooseFile
    // on one then returns false. The presenter stays installed.
    for (auto& picker : pickerState().visible) picker->visible_ = false;
    pickerState().visible.clear();
    pickerState().queued.clear();
}

}  // namespace platform

// A new process's image pickers (tests).
[[maybe_unused]] static const bool kImagePickerResetRegistered = platform::SharedInstances::registerReset(
    "ImagePickerController", platform::ResetStage::Platform, &platform::ImagePickerController::resetForTesting);
