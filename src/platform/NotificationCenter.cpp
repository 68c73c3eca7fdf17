/*
 * Keeps a locked list of registrations and calls the matching ones on the posting thread. A post
 * copies its targets under the center's mutex and calls them after releasing it, so callbacks may
 * add, remove or post themselves. Removal takes registrations off the list first, then retires
 * each one under its own mutex, which is what stops a post that already holds a copy. The two
 * mutexes are not held together.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <thread>
#include "platform/SharedInstances.h"

namespace platform {

// The fields down to the callback are set before the registration enters the list and stay
// unchanged, so they are read without its mutex; that mutex guards `removed` and `callers`.
struct NotificationCenter::Registration {
    uint64_t id = 0;
    const void* observer = nullptr;
    std::string name;
    const void* object = nullptr;
    NotificationCallback callback;

    std::mutex mutex;
    std::condition_variable callEnded;
    bool removed = false;
    std::vector<std::thread::id> callers;  // threads inside the callback now

    bool matches(const Notification& n) const {
        return (name.empty() || name == n.name) && (!object || object == n.object);
    }

    // Calls the callback unless the registration was removed meanwhile.
    void deliver(const Notification& n) {
        const auto self = std::this_thread::get_id();
        {
            // Checking and entering under one lock leaves no gap: either retire() sees this thread
            // in `callers`, or this call sees `removed`.
            std::lock_guard<std::mutex> lock(mutex);
            if (removed) return;
            callers.push_back(self);
        }
        // A destructor does the signing off, so a callback that throws does not leave an entry for
        // retire() to wait on for ever.
        struct EndCall {
            Registration& r;
            std::thread::id self;
            ~EndCall() {
                {
                    std::lock_guard<std::mutex> lock(r.mutex);
                    // Erases one entry only: a callback that posts to itself again has its thread
                    // listed twice, and the outer call is still running.
                    r.callers.erase(std::find(r.callers.begin(), r.callers.end(), self));
                }
                r.callEnded.notify_all();
            }
        } endCall{*this, self};
        callback(n);
    }

    // After this returns the callback runs no more, except in a call of the removing thread itself.
    void retire() {
        const auto self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(mutex);
        removed = true;
        // The caller's own entries do not count, or a callback removing itself would wait for its
        // own return. With callers A and B and A removing, the wait ends when only A is left.
        callEnded.wait(lock, [&] {
            return std::all_of(callers.begin(), callers.end(), [&](auto id) { return id == self; });
        });
    }
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Lives for the process: observers may remove themselves from static destructors.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::resetDefaultCenter() {
    defaultCenter().remove([](const Registration&) { return true; });
}

ObserverToken NotificationCenter::addObserver(const std::string& name, const void* object,
                                              NotificationCallback callback) {
    return addObserver(nullptr, name, object, std::move(callback));
}

ObserverToken NotificationCenter::addObserver(const void* observer, const std::string& name, const void* object,
                                              NotificationCallback callback) {
    if (!callback) return {};
    auto r = std::make_shared<Registration>();
    r->observer = observer;
    r->name = name;
    r->object = object;
    r->callback = std::move(callback);
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbering and appending share one lock, so ids rise in list order.
    r->id = nextId_++;
    registrations_.push_back(r);
    return ObserverToken{r->id};
}

void NotificationCenter::removeObserver(ObserverToken token) {
    if (!token) return;
    remove([&](const Registration& r) { return r.id == token.id; });
}

void NotificationCenter::removeObserver(const void* observer) {
    // Null would match the registrations that were added without an observer.
    if (!observer) return;
    remove([&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object) {
    if (!observer) return;
    remove([&](const Registration& r) {
        // The registered name must be equal: removing "A" leaves the same observer's every-name
        // registration in place.
        return r.observer == observer && (name.empty() || r.name == name) && (!object || r.object == object);
    });
}

void NotificationCenter::remove(const std::function<bool(const Registration&)>& which) {
    std::vector<std::shared_ptr<Registration>> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stable, because the list order is the delivery order. `which` runs under the mutex and
        // must not call back into the center.
        auto keep = std::stable_partition(registrations_.begin(), registrations_.end(),
                                          [&](const auto& r) { return !which(*r); });
        removed.assign(std::make_move_iterator(keep), std::make_move_iterator(registrations_.end()));
        registrations_.erase(keep, registrations_.end());
    }
    // Done without the center's mutex, since a callback being waited for may need that mutex to
    // finish.
    for (auto& r : removed) r->retire();
}

void NotificationCenter::postNotification(const Notification& notification) {
    // Shared ownership keeps a target alive if it is removed during the post. Observers added by a
    // callback miss this post.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& r : registrations_)
            if (r->matches(notification)) targets.push_back(r);
    }
    for (auto& r : targets) r->deliver(notification);
}

void NotificationCenter::postNotificationName(const std::string& name, const void* object, Json userInfo) {
    postNotification(Notification{name, object, std::move(userInfo)});
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registrations_.size();
}

}  // namespace platform

// A new process's NotificationCenter (tests).
[[maybe_unused]] static const bool kNotificationCenterResetRegistered = platform::SharedInstances::registerReset(
    "NotificationCenter", platform::ResetStage::Platform, &platform::NotificationCenter::resetDefaultCenter);
