/*
 * A request that remembers its asking page weakly: it does not keep the page alive, and
 * askingPage() gives null afterwards.
 */
#include "documents/ZLPageRequest.h"

#include "platform/ui/WebView.h"

ZLPageRequest::ZLPageRequest(const platform::UrlRequest& request, platform::WebView* askingPage)
    : platform::UrlRequest(request) {
    if (askingPage) mAskingPage = askingPage->weak_from_this();
}

platform::WebView* ZLPageRequest::askingPage() const {
    const auto page = mAskingPage.lock();
    return page ? static_cast<platform::WebView*>(page.get()) : nullptr;
}
