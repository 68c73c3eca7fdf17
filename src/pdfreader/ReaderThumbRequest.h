#pragma once
// One ask for a page's thumbnail: which document, page and size, and the view that waits for it.
// The view is named weakly: it holds the operation that works for it, which holds the request, and
// a view let go of needs no picture.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Url.h"
#include "platform/ui/Geometry.h"

class ReaderThumbView;

class ReaderThumbRequest {
public:
    // Also sets the view's targetTag to the request's, so that older pictures no longer show on it.
    static std::shared_ptr<ReaderThumbRequest> newForView(const std::shared_ptr<ReaderThumbView>& view,
                                                          const platform::Url& fileURL,
                                                          const std::optional<std::string>& password,
                                                          const std::string& guid, int page, platform::Size size);

    // "%07i-%04ix%04i" of page, width and height in whole points.
    static std::string thumbNameFor(int page, platform::Size size);

    std::shared_ptr<ReaderThumbView> thumbView() const;
    void setThumbView(std::shared_ptr<ReaderThumbView> view);
    int thumbPage() const { return thumbPage_; }
    platform::Size thumbSize() const { return thumbSize_; }
    const platform::Url& fileURL() const { return fileURL_; }
    const std::optional<std::string>& password() const { return password_; }
    const std::string& guid() const { return guid_; }
    const std::string& thumbName() const { return thumbName_; }
    const std::string& cacheKey() const { return cacheKey_; }
    std::size_t targetTag() const { return targetTag_; }
    double scale() const { return scale_; }

private:
    mutable std::mutex viewMutex_;
    std::weak_ptr<ReaderThumbView> thumbView_;
    int thumbPage_ = 0;
    platform::Size thumbSize_;
    platform::Url fileURL_;
    std::optional<std::string> password_;
    std::string guid_;
    std::string thumbName_;
    std::string cacheKey_;
    std::size_t targetTag_ = 0;
    double scale_ = 1;
};
