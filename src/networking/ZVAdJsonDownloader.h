#pragma once
// Downloads the ads JSON with a plain GET (no body, no bearer header) on the facade's serial
// queue, stores it under "Ads" when asked to, and tells its delegate `adJsonDidFinish` on the
// main thread. It reports to no facade counter.
//
// Only a 2xx answer that is JSON is stored; anything else leaves the stored ads as they were and
// reaches the delegate with `error()` set.

#include "networking/ZVOperation.h"

class ZVAdJsonDownloader : public ZVOperation {
public:
    // Store the answer in the cache.
    bool isNeedToCache = false;

    void main() override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;

private:
    void tellDelegate();
};
