#pragma once
// A platform server that misbehaves on one route: it serves a publication as the sample server
// does (by passing requests on to one running behind it) and answers the requests of one path
// with something no honest server sends — a body that never ends, a gzip bomb, one byte a second,
// silence, an answer broken off half way, or a text of the test's choosing.
//
// It keeps its port for its whole life, so that a reader's cache made through it in one run is
// the same cache (the cache knows its files by their URLs) in the next.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Publication.h"
#include "SampleServer.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace hostile {

// What the misbehaving route answers.
enum class Misbehaviour {
    Text,      // `body` (any bytes) with `status`
    Endless,   // a chunked JSON-looking body that never ends
    GzipBomb,  // about 2 MB of gzip that inflates to 2 GiB, sent whole
    Trickle,   // one byte a second, never finishing
    Silence,   // reads the request and never answers
    Cut,       // the honest answer, its whole length announced, broken off after half of it
};

// How the one request a test stops is answered.
enum class Stop {
    Hold,    // not at all, until the stop is lifted or the server stops (the reader is ended meanwhile)
    Fail,    // HTTP 500 with an error page
    Cut,     // the honest answer's headers and half its body, then the connection closes
    Refuse,  // HTTP 200 with a maintenance page in place of what was asked for
    Less,    // HTTP 200 with less than the honest answer: JSON with every list in it emptied, an
             // archive with no files, anything else empty
};

// What Stop::Less answers in place of the honest answer `body`.
std::string lessThan(const std::string& body);

struct HostileRoute {
    // The request path without query; a trailing "*" matches any path beginning with the rest.
    std::string path;
    Misbehaviour misbehaviour = Misbehaviour::Text;
    std::string body{};
    std::string contentType = "application/json";
    int status = 200;  // of a Text answer
};

class HostileServer {
public:
    explicit HostileServer(sampleserver::Publication publication);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // Starts the honest server behind and the front on free ports of 127.0.0.1.
    bool start(std::string* error);
    void stop();

    // The server goes as a server that was shut down does (its port refuses every connection;
    // held requests are let go), and comes back on the same port with the same publication.
    void goAway();
    bool comeBack(std::string* error);
    // While away: the server behind starts again with the publication's first edition, as it was
    // made (the editions served since are gone).
    bool serveFirstEdition(std::string* error);

    // The route that misbehaves from now on (nullopt: none, every request is served honestly).
    // Requests already held by the previous one are let go.
    void setRoute(std::optional<HostileRoute> route);
    // Every request served honestly is answered `ms` late from now on (0: at once), as a slow
    // connection answers.
    void setDelay(int ms) { delayMs_ = ms; }
    // How many requests the misbehaving route has taken since it was set.
    int hits() const { return hits_; }
    // The `n`th request to come from now on (1 is the next one, whatever its path) is stopped as
    // `how`; every other is served as before. 0 lifts the stop (a held request is let go) and
    // any stop awaiting an arrival.
    void stopAtRequest(int n, Stop how);
    // When the `occurrence`th request from now whose path holds `pathPart` comes, `atArrival`
    // runs before it is served (it may change the publication), and the request `offset` requests
    // on from it (1: that very request) is stopped as `how` (0: none is).
    void stopAfterArrival(const std::string& pathPart, int occurrence, std::function<void()> atArrival, int offset, Stop how);
    // Whether the stopped request has come.
    bool stopReached() const;
    // The paths of the requests that came so far (answered or not), in order.
    std::vector<std::string> requestPaths() const;
    // Serves the next edition of one cache-status tab (SampleServer::bumpEdition).
    bool bumpEdition(int tab, const std::string& categoryId);

    std::string domainURL() const;  // the content base to give the reader: root + "/6.0/"
    // Whether a request whose path holds `part` has come to the front (answered or not yet).
    bool wasAskedFor(const std::string& part) const;
    // The requests served honestly, as the server behind received them.
    std::vector<sampleserver::RequestRecord> requests() const;

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void misbehave(const HostileRoute& route, httplib::Response& res);
    void passOn(const httplib::Request& req, httplib::Response& res);
    // Makes the front and listens on `port` (0: a free one); false when the port cannot be bound.
    bool listenFront(int port, std::string* error);
    // Waits up to `ms` unless the route changes or the server stops; false when it did.
    bool waitUnlessReleased(int ms, unsigned generation);

    sampleserver::Publication firstEdition_;
    std::unique_ptr<sampleserver::SampleServer> backend_;
    std::unique_ptr<httplib::Server> front_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::optional<HostileRoute> route_;
    unsigned generation_ = 0;  // changes with the route and at stop
    bool stopping_ = false;
    std::atomic<int> hits_{0};
    std::atomic<int> delayMs_{0};
    std::vector<std::string> asked_;  // every request path, as it came (guarded by mutex_)
    size_t stopAt_ = 0;               // the index in asked_ + 1 of the request stopped; 0: none
    Stop stopHow_ = Stop::Hold;
    struct Arrival {
        std::string pathPart;
        int left = 0;  // requests holding pathPart still to come before the one awaited
        std::function<void()> action;
        int offset = 0;
        Stop how = Stop::Hold;
    };
    std::optional<Arrival> arrival_;  // guarded by mutex_
};

// Raw gzip (header, deflate blocks, trailer) that inflates to `inflatedBytes` zero bytes, made by
// repeating one compressed mebibyte: cheap to build whatever the size.
std::string gzipBomb(unsigned long long inflatedBytes);

}  // namespace hostile
