#pragma once
// Picking a picture for a page: the user chooses one image, or cancels. Its delegate hears which.
//
// A desktop has no camera roll, so a picture is chosen from the files the user can read: the GUI
// installs a presenter that shows the desktop's file chooser for images (the source type is kept
// but every source picks a file). Headless there is no chooser: the files a test queues with
// queuePickedFile() are picked, one per presented picker and in order, on the next turn of the
// main loop; a picker presented with nothing queued stays shown until it is cancelled or a file
// is chosen.
//
// A chosen file that cannot be read, is larger than kMaxImageBytes, is no PNG, JPEG or GIF (its
// bytes are looked at, not its name) or is a picture larger than the reader draws
// (Image::isDrawable) is never handed on as a picture: the delegate hears the failure with its
// reason.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Values.h"
#include "platform/ui/Image.h"

namespace platform {

class ImagePickerController;

// Where the picture is to come from.
enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// A delegate that goes away is taken off every picker that names it.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate();
    // The user picked a picture; `editingInfo` holds "path" (the chosen file).
    virtual void imagePickerControllerDidFinishPickingImage(ImagePickerController& picker, const Image& image,
                                                            const Json& editingInfo) = 0;
    // The chosen file is no picture (or cannot be read); the picker is still shown.
    virtual void imagePickerControllerDidFailPicking(ImagePickerController& picker, const Error& error) {
        (void)picker;
        (void)error;
    }
    // The user closed the picker without a choice; the picker is gone already.
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) { (void)picker; }
};

// Draws pickers for a user (the GUI); headless there is none.
class ImagePickerPresenter {
public:
    virtual ~ImagePickerPresenter() = default;
    virtual void showPicker(ImagePickerController& picker) = 0;
    virtual void dismissPicker(ImagePickerController& picker) = 0;
};

inline constexpr const char* kImagePickerErrorDomain = "ZVImagePickerErrorDomain";
enum ImagePickerErrorCode { ImagePickerErrorUnreadable = 1, ImagePickerErrorTooLarge = 2, ImagePickerErrorNotAnImage = 3 };

class ImagePickerController : public std::enable_shared_from_this<ImagePickerController> {
public:
    static constexpr size_t kMaxImageBytes = 32 * 1024 * 1024;

    static std::shared_ptr<ImagePickerController> create();
    ~ImagePickerController();

    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    ImagePickerControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(ImagePickerControllerDelegate* delegate) { delegate_ = delegate; }

    // Shows the picker (once).
    void present(bool animated);
    // Takes the picker away without telling the delegate (its owner closes it after a choice).
    void dismiss(bool animated);
    bool isVisible() const { return visible_; }

    // The user's choices. chooseFile reads the file and hands the picture (or the failure) to the
    // delegate; cancel takes the picker away and tells the delegate. False when not shown.
    bool chooseFile(const std::string& path);
    bool cancel();

    static std::vector<std::shared_ptr<ImagePickerController>> visiblePickers();
    static std::shared_ptr<ImagePickerController> topPicker();
    static void setPresenter(ImagePickerPresenter* presenter);

    // Headless: a file the next presented picker picks.
    static void queuePickedFile(const std::string& path);
    // Forgets every visible picker and queued file without telling anyone (between tests).
    static void resetForTesting();
    static void forgetDelegate(const ImagePickerControllerDelegate* delegate);

private:
    ImagePickerController() = default;

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    ImagePickerControllerDelegate* delegate_ = nullptr;
    bool visible_ = false;
    bool presentedOnce_ = false;
};

}  // namespace platform
