/*
 * Keeps a model's delegates and its last load error, and works out the view state from that error
 * and what the subclass answers. The protected notifiers update the error before they tell anyone,
 * so a delegate that calls viewState() from inside the call sees the new state.
 */
#include "media/KMModel.h"

#include <algorithm>

void KMModel::addDelegate(KMModelDelegate* delegate) {
    if (delegate && std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end())
        delegates_.push_back(delegate);
}

void KMModel::removeDelegate(KMModelDelegate* delegate) {
    delegates_.erase(std::remove(delegates_.begin(), delegates_.end(), delegate), delegates_.end());
}

KMModelViewState KMModel::viewState() const {
    // A retry after a failed first load shows Loading, not the old error. A loaded model that
    // reloads keeps its data, but a failed reload gives Error.
    if (isLoading() && !isLoaded()) return KMModelViewState::Loading;
    if (loadError_) return KMModelViewState::Error;
    if (!isLoaded()) return KMModelViewState::Loading;
    return isEmpty() ? KMModelViewState::Empty : KMModelViewState::Data;
}

template <typename Call>
void KMModel::tellDelegates(Call call) {
    // A copy: a delegate told may remove itself (or another) from the list.
    const std::vector<KMModelDelegate*> told = delegates_;
    // Looking each delegate up again skips those removed meanwhile, which may already be
    // destroyed.
    for (KMModelDelegate* delegate : told)
        if (std::find(delegates_.begin(), delegates_.end(), delegate) != delegates_.end()) call(*delegate);
}

void KMModel::didStartLoad() {
    loadError_.reset();
    tellDelegates([this](KMModelDelegate& d) { d.modelDidStartLoad(*this); });
}

void KMModel::didFinishLoad() {
    loadError_.reset();
    tellDelegates([this](KMModelDelegate& d) { d.modelDidFinishLoad(*this); });
}

void KMModel::didFailLoadWithError(const platform::Error& error) {
    loadError_ = error;
    tellDelegates([this, &error](KMModelDelegate& d) { d.modelDidFailLoadWithError(*this, error); });
}

void KMModel::didChange() {
    tellDelegates([this](KMModelDelegate& d) { d.modelDidChange(*this); });
}
