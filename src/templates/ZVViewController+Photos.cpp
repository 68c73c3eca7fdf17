// A photo a page asked for ("http://appsurl/capture"): the picker the screen presents and what
// becomes of the picture (the photo slots, the page's answer).

#include "templates/ZVViewController.h"

#include "core/ZVPixbuf.h"
#include "networking/ZVFailureWords.h"
#include "platform/Log.h"
#include "templates/ZLRequestHandler.h"
#include "templates/ZVBridgeAnswer.h"

namespace {

// The presence of "success" marks a failure: an answer for a stored photo carries "imagePath"
// alone. The picking method relies on this when it decides whether to log a reason.
platform::Json failure(const std::string& reason) {
    return platform::Json{{"imagePath", nullptr}, {"success", false}, {"reason", reason}};
}

}  // namespace

// Falls back to the screen's own web view when no page is shown. The result can still be null, so
// the callers test it before answering.
platform::WebView* ZVViewController::photoAnswerWebView() const {
    if (platform::WebView* page = currentPageWebView()) return page;
    return webView.get();
}

void ZVViewController::presentImagePickerForCapture() {
    // One picker serves both requests. The callback's name is read from the member only when the
    // picker finishes, so the answer goes to the latest request.
    if (imagePicker && imagePicker->isVisible()) {
        ZVLog("[BRIDGE] capture: a picker is already shown; the page's callback now names the new request");
        return;
    }
    imagePicker = platform::ImagePickerController::create();
    imagePicker->setSourceType(platform::ImagePickerSourceType::Camera);
    imagePicker->setDelegate(this);
    imagePicker->present(true);
}

void ZVViewController::imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
                                                                  const platform::Image& image,
                                                                  const platform::Json&) {
    // Resetting imagePicker below may drop the last other owner, while the reference is still in
    // use; this pointer keeps the picker alive to the end of the method.
    auto keep = picker.shared_from_this();
    // Without a callback there is nobody to tell the path to, so the picture is not stored and the
    // picker is only dismissed.
    if (!cameraCaptureCallBack.empty()) {
        platform::Json answer;
        std::string reason;
        // The picture is decoded, encoded as PNG and then stored. A failure in the first two steps
        // gives one fixed reason; a failed store gives the reason storePhoto wrote.
        const ZVPixbuf pixels = ZVDecodePixbuf(image);
        const auto png = pixels ? ZVEncodePng(pixels.get()) : std::nullopt;
        if (!png) {
            answer = failure("the picture cannot be read");
        } else if (const auto path = ZLRequestHandler::storePhoto(*png, &reason)) {
            answer = platform::Json{{"imagePath", *path}};
            ZVLog("[BRIDGE] capture: the photo is kept in its slot");
        } else {
            answer = failure(reason);
        }
        if (answer.contains("success"))
            ZVLog("[BRIDGE] capture: the photo was not kept: %s", platform::textForKey(answer, "reason").c_str());
        if (platform::WebView* page = photoAnswerWebView()) ZVBridgeAnswer::answer(*page, cameraCaptureCallBack, answer);
    }
    picker.dismiss(true);
    // The member is cleared only if it still names this picker, so a newer one is not lost.
    if (imagePicker.get() == &picker) imagePicker.reset();
}

void ZVViewController::imagePickerControllerDidFailPicking(platform::ImagePickerController& picker,
                                                           const platform::Error& error) {
    // As on success, the picker must outlive the reset of the member. The page gets the same shape
    // of answer as for a photo that could not be stored.
    auto keep = picker.shared_from_this();
    if (!cameraCaptureCallBack.empty()) {
        if (platform::WebView* page = photoAnswerWebView())
            ZVBridgeAnswer::answer(*page, cameraCaptureCallBack,
                                   failure(ZVFailureWords::wordsFor(ZVSystemFailure::PictureNotPicked, error.localizedDescription()).detail()));
    }
    picker.dismiss(true);
    if (imagePicker.get() == &picker) imagePicker.reset();
}

void ZVViewController::imagePickerControllerDidCancel(platform::ImagePickerController& picker) {
    if (imagePicker.get() == &picker) imagePicker.reset();
}
