#pragma once
// Downloads one content picture (a category or article picture, a picture inside an article's
// text, an ad picture) for the network facade, which stores it. Before going to the network it
// looks whether the cache holds the picture already, and while the server is known to be
// unreachable it does not try at all: the facade gets the code-100 error at once.
//
// Only a non-empty 2xx answer counts as the picture; an error page or an empty answer reaches the
// facade as a failure, so nothing wrong is ever stored. The transfer is given 30 s.

#include <atomic>

#include "core/ZVImageLocator.h"
#include "networking/ZVOperation.h"
#include "platform/Values.h"

class ZVImageDownloader : public ZVOperation {
public:
    static constexpr double kTimeout = 30.0;

    int imageType = 0;
    ZVImageLocator modelObject;
    bool isNeedToCheckCache = false;
    bool isCachedImage = false;
    bool isPreRenderType = false;
    std::string imageReplaceKey;
    bool isSponserImageType = false;
    // Set once the picture has been counted in its preload run.
    std::atomic<bool> preRenderCounted{false};

    // The class-wide "server reachable" switch: YES at start; a failed download sets it to the
    // facade's probe; each preloading run sets it to YES again.
    static bool isServerReachable();
    static void setIsServerReachable(bool reachable);

    void main() override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;

private:
    bool listensForCancelNotification() const override { return false; }
    void finishWithError(platform::Error error);
    void tellDelegate();
};

// Downloads an icon or a slideshow picture for the screen that asked the facade for it, and hands
// the answer to that screen. No reachability test, no cache lookup (the facade skips icons it
// holds); the transfer is given 600 s. It counts as one file of the facade's batch.
class ZVIconDownloader : public ZVOperation {
public:
    static constexpr double kTimeout = 600.0;

    platform::Json modelObject;
    int operationIndex = 0;

    void main() override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;

private:
    bool listensForCancelNotification() const override { return false; }
    void tellDelegate();
};
