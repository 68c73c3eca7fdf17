#pragma once
// Loads a thumbnail's PNG file on the load queue; without a readable file it hands the request to
// a render.

#include <memory>

#include "pdfreader/ReaderThumbQueue.h"
#include "platform/ui/Image.h"

class ReaderThumbRequest;

class ReaderThumbQueue;

class ReaderThumbFetch : public ReaderThumbOperation {
public:
    explicit ReaderThumbFetch(std::shared_ptr<ReaderThumbRequest> request);
    void main() override;
    void cancel() override;
    // "<thumbnail folder>/<name>.png"; "" when the GUID names no folder.
    std::string thumbFileURL() const;
    const std::shared_ptr<ReaderThumbRequest>& request() const { return request_; }
    // The queues that run this fetch: its render goes to their work queue, not to whichever
    // queues are shared by the time it runs (those of a new process state, after these ended).
    void setQueue(ReaderThumbQueue* queue) { queue_ = queue; }

private:
    std::shared_ptr<ReaderThumbRequest> request_;
    ReaderThumbQueue* queue_ = nullptr;
};

// What fetches and renders share: clearing the view's operation, the cancel rule and the delivery.
namespace reader_thumbs {
std::string thumbFilePath(const ReaderThumbRequest& request);
void clearViewOperation(const ReaderThumbRequest& request, const platform::Operation* operation);
void cancelRequest(ReaderThumbRequest& request, const platform::Operation* operation);
// Shows the picture on the main loop, on the view only while it still waits for this request.
void deliver(const ReaderThumbRequest& request, const platform::Image& image);
}  // namespace reader_thumbs
