#pragma once
// The photo browser toolkit's model: something that loads (at once or over time) and tells its
// delegates when loading starts, finishes, fails or the content changes. Screens that show a model
// pick what they show from its state (`KMModelViewState`): a spinner while it loads, an empty or
// an error overlay, or the data.
//
// Also the toolkit's object root (`KMObject`): the things a table shows (photos, "more" items)
// derive from it, so that a table's data source can hand any of them to a cell.
//
// Main thread only.

#include "platform/Error.h"

#include <memory>
#include <optional>
#include <vector>

class KMObject {
public:
    virtual ~KMObject() = default;
};

class KMModel;

class KMModelDelegate {
public:
    virtual ~KMModelDelegate() = default;
    virtual void modelDidStartLoad(KMModel& /*model*/) {}
    virtual void modelDidFinishLoad(KMModel& /*model*/) {}
    virtual void modelDidFailLoadWithError(KMModel& /*model*/, const platform::Error& /*error*/) {}
    virtual void modelDidChange(KMModel& /*model*/) {}
};

// What a screen shows for its model.
enum class KMModelViewState {
    Empty,    // loaded, nothing to show
    Loading,  // loading the first time
    Error,    // the last load failed
    Data,     // loaded with something to show
};

// How a load may use what is cached (the toolkit's request cache policies; a model that fetches
// nothing ignores it).
enum KMURLRequestCachePolicy { KMURLRequestCachePolicyDefault = 0, KMURLRequestCachePolicyNetwork = 1 };

class KMModel {
public:
    virtual ~KMModel() = default;

    // Delegates are not owned: each removes itself before it goes away.
    const std::vector<KMModelDelegate*>& delegates() const { return delegates_; }
    void addDelegate(KMModelDelegate* delegate);
    void removeDelegate(KMModelDelegate* delegate);

    virtual bool isLoaded() const { return true; }
    virtual bool isLoading() const { return false; }
    virtual bool isLoadingMore() const { return false; }
    // The last load's failure, if it failed.
    const std::optional<platform::Error>& loadError() const { return loadError_; }
    // Whether a loaded model has nothing to show (the empty overlay).
    virtual bool isEmpty() const { return false; }
    // Asks for the content (or for more of it); the base fetches nothing.
    virtual void load(KMURLRequestCachePolicy /*cachePolicy*/, bool /*more*/) {}

    // What a screen shows for this model.
    KMModelViewState viewState() const;

protected:
    // Tell the delegates (each call copes with delegates leaving while it is told).
    void didStartLoad();
    void didFinishLoad();
    void didFailLoadWithError(const platform::Error& error);
    void didChange();

private:
    template <typename Call>
    void tellDelegates(Call call);

    std::vector<KMModelDelegate*> delegates_;
    std::optional<platform::Error> loadError_;
};
