#pragma once
// Draws a page's thumbnail on the work queue, keeps it in memory and writes its PNG file.

#include <memory>

#include "pdfreader/ReaderThumbQueue.h"
#include "platform/ui/Geometry.h"

class ReaderThumbRequest;

class ReaderThumbRender : public ReaderThumbOperation {
public:
    explicit ReaderThumbRender(std::shared_ptr<ReaderThumbRequest> request);
    void main() override;
    void cancel() override;
    std::string thumbFileURL() const;

    // The size in points a page of `page` points gets in a thumbnail of `thumb` points: the longer
    // fitting side decides, each side truncated and made even.
    static platform::Size targetSizeFor(platform::Size page, platform::Size thumb);

private:
    std::shared_ptr<ReaderThumbRequest> request_;
};
