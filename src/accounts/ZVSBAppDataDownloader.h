#pragma once
// The springboard's download of an app's data: a JSON download whose answer, when it has loaded
// or failed, goes to the springboard (its delegate) on the main thread, unless it was cancelled.
// The springboard keeps what arrived in its cache folder.

#include "networking/ZVJsonDownloader.h"

class ZVSBAppDataDownloader : public ZVJsonDownloader {
public:
    // An app's data is judged as content.
    ZVSBAppDataDownloader() : ZVJsonDownloader(ZVDownloadKind::Content) {}

    int operationIndex = 0;

    // Returns at once without an address.
    void main() override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;
    // Not part of a launch's batch of downloads.
    bool countsInBatch() const override { return false; }

private:
    void tellSpringBoard(bool loaded);
};
