/*
 * Shows a picture in one image view and tracks the operation that works for it. Reuse, removal
 * from a superview and destruction all cancel that operation; the first two zero the tag before
 * cancelling, so a late picture finds no matching tag.
 */
#include "pdfreader/ReaderThumbView.h"

ReaderThumbView::ReaderThumbView(const platform::Rect& frame) : platform::View(frame) {
    setAutoresizesSubviews(false);
    setUserInteractionEnabled(false);
    setContentMode(platform::ContentMode::Redraw);
    setAutoresizingMask(0);
    setBackgroundColor(std::nullopt);
    imageView_ = std::make_shared<platform::ImageView>(bounds());
    imageView_->setUserInteractionEnabled(false);
    imageView_->setAutoresizingMask(0);
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    addSubview(imageView_);
}

ReaderThumbView::~ReaderThumbView() { cancelOperation(); }

void ReaderThumbView::showImage(const std::optional<platform::Image>& image) { imageView_->setImage(image); }

void ReaderThumbView::reuse() {
    targetTag_ = 0;
    cancelOperation();
    imageView_->setImage(std::nullopt);
}

std::shared_ptr<platform::Operation> ReaderThumbView::operation() const {
    std::lock_guard lock(operationMutex_);
    return operation_;
}

void ReaderThumbView::setOperation(std::shared_ptr<platform::Operation> operation) {
    std::lock_guard lock(operationMutex_);
    operation_ = std::move(operation);
}

void ReaderThumbView::willMoveToSuperview(platform::View* newSuperview) {
    // A move to another parent keeps the wait; removal, with a null superview, ends it.
    if (newSuperview) return;
    targetTag_ = 0;
    cancelOperation();
}

void ReaderThumbView::cancelOperation() {
    // Cancelling clears this view's operation; take it out first so the lock is not held then.
    std::shared_ptr<platform::Operation> running = operation();
    // The local reference keeps the operation alive while cancelling clears the member.
    if (running) running->cancel();
}
