#include "pdfreader/ReaderThumbRequests.h"

#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderThumbRequest.h"

bool ReaderRequestThumb(ReaderThumbView& view, ReaderDocument& document, int page, platform::Size size,
                        bool priority) {
    // The request names the view through a weak reference, so the view must be shared.
    auto shared = std::static_pointer_cast<ReaderThumbView>(view.weak_from_this().lock());
    if (!shared) return false;
    auto request = ReaderThumbRequest::newForView(shared, document.fileURL(), document.password(), document.guid(),
                                                  page, size);
    std::optional<platform::Image> image = ReaderThumbCache::sharedInstance().thumbRequest(request, priority);
    if (!image) return false;
    view.showImage(image);
    return true;
}
