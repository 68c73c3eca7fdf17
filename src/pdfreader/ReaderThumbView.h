#pragma once
// A view that receives a page's thumbnail from the thumbnail pipeline. `targetTag` names the
// picture it waits for: a picture of another tag (an older request) is not shown.

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/OperationQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class ReaderThumbView : public platform::View {
public:
    explicit ReaderThumbView(const platform::Rect& frame);
    // A view let go of needs no picture: its wait ends (a render not yet begun is not drawn).
    ~ReaderThumbView() override;
    std::string className() const override { return "ReaderThumbView"; }

    // Subclasses place the picture their own way.
    virtual void showImage(const std::optional<platform::Image>& image);
    // Subclasses draw a touched state; nothing here.
    virtual void showTouched(bool touched) { (void)touched; }
    // Ready for another page: no picture, no wanted tag, no operation.
    virtual void reuse();

    std::size_t targetTag() const { return targetTag_.load(); }
    void setTargetTag(std::size_t tag) { targetTag_ = tag; }
    // The operation working for this view; operations clear it from their threads.
    std::shared_ptr<platform::Operation> operation() const;
    void setOperation(std::shared_ptr<platform::Operation> operation);

    const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }

protected:
    // Leaving its superview ends the wait as reuse() does.
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    void cancelOperation();

    std::shared_ptr<platform::ImageView> imageView_;
    std::atomic<std::size_t> targetTag_{0};
    mutable std::mutex operationMutex_;
    std::shared_ptr<platform::Operation> operation_;
};
