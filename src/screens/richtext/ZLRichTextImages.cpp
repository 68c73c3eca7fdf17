#include "screens/richtext/ZLRichTextImages.h"

#include <memory>

#include "platform/SharedInstances.h"

namespace {

// Pictures are decoded for a screen of up to this many pixels per point.
constexpr double kPictureScale = 2;

std::unique_ptr<KMURLRequestQueue> gQueue;
bool gQueueGone = false;  // after the process's statics ended
// At the process's end the queue is left to the system: the main loop its threads report to may
// already be gone.
struct QueueEnd {
    ~QueueEnd() {
        (void)gQueue.release();
        gQueueGone = true;
    }
} gQueueEnd;
[[maybe_unused]] const bool kQueueReset = platform::SharedInstances::registerReset(
    "ZLRichTextImageQueue", platform::ResetStage::Network, [] { gQueue.reset(); });

}  // namespace

KMURLRequestQueue& ZLRichTextImageQueue() {
    if (!gQueue) {
        gQueue = std::make_unique<KMURLRequestQueue>();
        gQueue->timeout = kZLRichTextImageTimeout;
    }
    return *gQueue;
}

KMURLRequestQueue* ZLExistingRichTextImageQueue() { return gQueueGone ? nullptr : gQueue.get(); }

void ZLLoadPicture(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView, const void* owner) {
    if (url.empty() || !imageView) return;
    const platform::Size size = imageView->bounds().size;
    std::weak_ptr<platform::ImageView> weak = imageView;
    ZLRichTextImageQueue().loadImage(url, {size.width * kPictureScale, size.height * kPictureScale}, owner,
                                     [weak](const KMImageResult& result) {
                                         auto view = weak.lock();
                                         if (view && result.image) view->setImage(result.image);
                                     });
}
