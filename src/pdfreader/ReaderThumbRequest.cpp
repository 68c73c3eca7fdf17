/*
 * Derives the thumb name, the cache key and the tag from one another in that order, then stamps
 * the tag on the view, so view and request agree on which picture is awaited. The view reference
 * is the one field with a setter, and the one that takes a lock.
 */
#include "pdfreader/ReaderThumbRequest.h"

#include <cstdio>
#include <functional>

#include "pdfreader/ReaderThumbView.h"
#include "platform/ui/Application.h"

std::string ReaderThumbRequest::thumbNameFor(int page, platform::Size size) {
    // The widths are minimums and the casts drop fractions: page 12 at 100.9 x 140 gives
    // "0000012-0100x0140".
    char name[64];
    std::snprintf(name, sizeof name, "%07i-%04ix%04i", page, int(size.width), int(size.height));
    return name;
}

std::shared_ptr<ReaderThumbRequest> ReaderThumbRequest::newForView(const std::shared_ptr<ReaderThumbView>& view,
                                                                   const platform::Url& fileURL,
                                                                   const std::optional<std::string>& password,
                                                                   const std::string& guid, int page,
                                                                   platform::Size size) {
    auto request = std::make_shared<ReaderThumbRequest>();
    request->thumbView_ = view;
    request->thumbPage_ = page;
    request->thumbSize_ = size;
    request->fileURL_ = fileURL;
    request->password_ = password;
    request->guid_ = guid;
    request->thumbName_ = thumbNameFor(page, size);
    // The guid keeps the same page and size of two documents apart.
    request->cacheKey_ = request->thumbName_ + "+" + guid;
    // Never 0: a view with tag 0 waits for nothing.
    request->targetTag_ = std::hash<std::string>{}(request->cacheKey_) | 1u;
    request->scale_ = platform::Application::shared().screenScale();
    if (view) view->setTargetTag(request->targetTag_);
    return request;
}

std::shared_ptr<ReaderThumbView> ReaderThumbRequest::thumbView() const {
    std::lock_guard lock(viewMutex_);
    // Null once the view is gone, so callers must check.
    return thumbView_.lock();
}

void ReaderThumbRequest::setThumbView(std::shared_ptr<ReaderThumbView> view) {
    std::lock_guard lock(viewMutex_);
    thumbView_ = std::move(view);
}
