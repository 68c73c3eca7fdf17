/*
 * Chooses between a registered protocol and the shared HTTP client for a request, and turns a
 * protocol's callbacks into one blocking result. The registry is a process-wide list under its own
 * mutex, copied for each lookup. SynchronousClient gathers response, body and end under a second
 * mutex while the caller sits in wait. It lives on the caller's stack, so a protocol must make no
 * callback once it has been destroyed.
 */
#include "networking/URLProtocol.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<URLProtocol::Class>& registry() {
    static std::vector<URLProtocol::Class> classes;
    return classes;
}

// Collects what a protocol reports into one result and wakes the waiting caller.
class SynchronousClient : public URLProtocolClient {
public:
    void didReceiveResponse(URLProtocol&, const platform::UrlResponse& response, URLCacheStoragePolicy) override {
        std::lock_guard<std::mutex> lock(mutex_);
        result_.response = response;
    }
    void didLoadData(URLProtocol&, const std::string& data) override {
        std::lock_guard<std::mutex> lock(mutex_);
        result_.appendBody(data);
    }
    void didFinishLoading(URLProtocol&) override { end(std::nullopt); }
    void didFailWithError(URLProtocol&, const platform::Error& error) override { end(error); }

    // Waits for the end; a raised cancel flag stops the protocol and answers "cancelled".
    platform::HttpResult wait(URLProtocol& protocol, const std::atomic<bool>* cancelFlag) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ended_) {
            if (cancelFlag && cancelFlag->load()) {
                // The lock is released because a protocol may report its end from inside
                // stopLoading, and end() takes this same mutex; holding it here would deadlock.
                lock.unlock();
                protocol.stopLoading();
                lock.lock();
                // The protocol may have ended while the lock was free; its own result then stands
                // instead of "cancelled".
                if (!ended_) {
                    result_.error = platform::Error(platform::kURLErrorDomain, platform::URLErrorCancelled,
                                                    {{"NSLocalizedDescription", "cancelled"}});
                    ended_ = true;
                }
                break;
            }
            // Raising the cancel flag does not signal the condition variable, so the wait wakes at
            // least every 50 ms to look at it.
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
        return result_;
    }

private:
    void end(std::optional<platform::Error> error) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first end wins; a later finish or failure changes nothing.
        if (ended_) return;
        if (error) result_.error = std::move(error);
        ended_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    platform::HttpResult result_;
    bool ended_ = false;
};

}  // namespace

URLProtocol::URLProtocol(platform::UrlRequest request, URLProtocolClient* client)
    : request_(std::move(request)), client_(client) {}

std::optional<platform::Json> URLProtocol::propertyForKey(const std::string& key, const platform::UrlRequest& request) {
    const platform::Json* value = platform::objectForKey(request.properties, key);
    if (!value) return std::nullopt;
    return *value;
}

void URLProtocol::setProperty(const platform::Json& value, const std::string& key, platform::UrlRequest& request) {
    // Properties that are not yet an object are replaced by an empty one, so the key can be set.
    if (!request.properties.is_object()) request.properties = platform::Json::object();
    request.properties[key] = value;
}

bool URLProtocol::registerClass(Class protocolClass) {
    // canonicalRequestForRequest may be left empty; the request is then passed on unchanged.
    if (!protocolClass.canInitWithRequest || !protocolClass.create) return false;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& classes = registry();
    // Registering a known name again also moves the class to the end of the list, so it is asked
    // first from then on.
    std::erase_if(classes, [&](const Class& c) { return c.name == protocolClass.name; });
    classes.push_back(std::move(protocolClass));
    return true;
}

void URLProtocol::unregisterClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    std::erase_if(registry(), [&](const Class& c) { return c.name == name; });
}

bool URLProtocol::isRegistered(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (const auto& c : registry())
        if (c.name == name) return true;
    return false;
}

std::unique_ptr<URLProtocol> URLProtocol::protocolForRequest(const platform::UrlRequest& request, URLProtocolClient* client) {
    std::vector<Class> classes;
    {
        // Works on a copy so that the classes' functions run without the lock. They may then
        // register or unregister classes, or start another load, without a deadlock.
        std::lock_guard<std::mutex> lock(registryMutex());
        classes = registry();
    }
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
        if (!it->canInitWithRequest(request)) continue;
        const platform::UrlRequest canonical = it->canonicalRequestForRequest ? it->canonicalRequestForRequest(request) : request;
        // The first class that accepts decides. If its maker answers null, older classes are not
        // asked and sendSynchronousRequest uses the HTTP client.
        return it->create(canonical, client);
    }
    return nullptr;
}

platform::HttpResult URLLoadingSystem::sendSynchronousRequest(const platform::UrlRequest& request,
                                                              const std::atomic<bool>* cancelFlag) {
    SynchronousClient client;
    if (auto protocol = URLProtocol::protocolForRequest(request, &client)) {
        protocol->startLoading();
        platform::HttpResult result = client.wait(*protocol, cancelFlag);
        // Runs after every end, and so a second time after a cancel: stopLoading must tolerate
        // repeated calls and calls after the load has finished.
        protocol->stopLoading();
        return result;
    }
    platform::SendOptions options;
    options.cancelFlag = cancelFlag;
    return platform::HttpClient::shared().send(request, options);
}
