#pragma once
// Process-wide notifications by name, with the sending object and a user-info dictionary.
//
// A post is delivered synchronously on the posting thread to every observer registered for its
// name (or for every name) and for its object (or for any object), in the order they registered.
// Removing an observer is safe at any time: once removeObserver() has returned the callback is not
// called again, also when a post is under way on this thread (an observer removing another) or on
// another thread (removeObserver then waits for that thread's running call of it to end, unless
// the removal comes from inside that very call).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Values.h"

namespace platform {

struct Notification {
    std::string name;
    // The sender, used for filtering and for identity; an observer casts it back only when the
    // notification's name fixes its type.
    const void* object = nullptr;
    Json userInfo;  // null when the sender gave none
};

using NotificationCallback = std::function<void(const Notification&)>;

// Identifies one registration; 0 is none.
struct ObserverToken {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ObserverToken&) const = default;
};

class NotificationCenter {
public:
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();
    // Tests: drops every registration of the default center.
    static void resetDefaultCenter();

    // `name` empty observes every name; `object` null observes every sender.
    ObserverToken addObserver(const std::string& name, const void* object, NotificationCallback callback);
    // The same, remembering `observer` so that removeObserver(observer...) can find it.
    ObserverToken addObserver(const void* observer, const std::string& name, const void* object,
                              NotificationCallback callback);

    void removeObserver(ObserverToken token);
    // Every registration of `observer`.
    void removeObserver(const void* observer);
    // The registrations of `observer` for `name` (empty: any) and `object` (null: any).
    void removeObserver(const void* observer, const std::string& name, const void* object = nullptr);

    void postNotification(const Notification& notification);
    void postNotificationName(const std::string& name, const void* object = nullptr, Json userInfo = nullptr);
    void post(const std::string& name, const void* object = nullptr, Json userInfo = nullptr) {
        postNotificationName(name, object, std::move(userInfo));
    }

    size_t observerCount() const;

    struct Registration;

private:
    void remove(const std::function<bool(const Registration&)>& which);

    mutable std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform
