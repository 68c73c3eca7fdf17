#pragma once
// Downloads text with a platform POST on the facade's serial queue and tells its delegate
// `dataDownloadDidFinish` on the operation's own thread. It does not listen for
// "CancelOperation": it ends with its connection or when its queue cancels it.
//
// A delegate tells success by `error()` being empty; an answer outside 2xx is a failure without text.

#include <string>

#include "networking/ZVOperation.h"

class ZVDataDownloader : public ZVOperation {
public:
    // The answer as UTF-8 text (empty on failure).
    std::string dataString;
    // Page kind, read back by the delegate.
    int templateType = 0;

    void main() override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;

    bool countsInBatch() const override { return true; }

protected:
    bool listensForCancelNotification() const override { return false; }

private:
    void tellDelegate();
};
